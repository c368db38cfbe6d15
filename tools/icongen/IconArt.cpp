/*
 * Draws one picture from shared constants in a unit square, once as pixels and once as SVG text.
 * RenderIcon averages a grid of Sample results for each pixel, and Sample stacks ball, rim, shadow
 * and digit with Over, measuring distances to a disc and to the polyline from DigitPath. IconSvg
 * writes the same shapes scaled by 512 and leaves gradient and strokes to the viewer. A changed
 * constant reaches both outputs, but the shadow's opacity of 0.55 and the white of the digit are
 * written out in each and must be changed together.
 */
#include "icongen/IconArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace icongen {
namespace {

struct P {
    double x, y;
};

// GradientColor divides by the gap between neighbouring stops, so `at` must rise strictly through
// kStops, from 0 to 1.
struct Stop {
    double at;
    std::array<double, 3> rgb;
};

// Unit square, y down.
constexpr P kCenter{0.5, 0.5};
constexpr double kRadius = 0.47;
// The rim lies inside kRadius, from 0.452 to 0.47. An SVG stroke straddles its circle, so IconSvg
// uses a radius of 0.47 - 0.009 = 0.461 to cover the same band.
constexpr double kRim = 0.018;
constexpr P kFocus{0.36, 0.31};  // the highlight
// The ball of a 2 in the game, lighter towards the light and darker at the rim.
const std::array<Stop, 3> kStops{
    {{0.0, {1.0, 0.93, 0.70}}, {0.55, {0.949, 0.757, 0.306}}, {1.0, {0.76, 0.50, 0.09}}}};
constexpr std::array<double, 3> kRimColor{0.52, 0.32, 0.04};
constexpr std::array<double, 3> kShadowColor{0.45, 0.27, 0.02};
constexpr double kStroke = 0.105;
// Both strokes are full widths around the same path, so the shadow shows (0.155 - 0.105) / 2 =
// 0.025 on each side of the digit.
constexpr double kShadowStroke = 0.155;

// The 2: an arc over the top, a diagonal down to the left and a flat foot.
std::vector<P> DigitPath() {
    std::vector<P> pts;
    const P c{0.5, 0.415};
    const double r = 0.135;
    const double pi = 3.141592653589793;
    const int steps = 24;
    // Angles grow counterclockwise because the sine is subtracted from y. The arc starts at the
    // left near (0.373, 0.369), passes over the top and ends at the right near (0.611, 0.492),
    // where the diagonal takes over.
    const double from = 160.0 * pi / 180.0, to = -35.0 * pi / 180.0;
    for (int i = 0; i <= steps; ++i) {
        double a = from + (to - from) * i / steps;
        pts.push_back({c.x + r * std::cos(a), c.y - r * std::sin(a)});
    }
    pts.push_back({0.355, 0.705});
    pts.push_back({0.655, 0.705});
    return pts;
}

double SegmentDistance(P p, P a, P b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // Clamping holds the nearest point within the segment, which rounds the stroke's ends like the
    // SVG's round caps. A segment of no length uses t = 0, the distance to a.
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

double PathDistance(P p, const std::vector<P>& path) {
    double best = 1e9;
    for (size_t i = 1; i < path.size(); ++i)
        best = std::min(best, SegmentDistance(p, path[i - 1], path[i]));
    return best;
}

// Where p falls between the focus (0) and the ball's edge (1), as an SVG radial gradient
// with a focal point measures it.
double GradientAt(P p) {
    double dx = p.x - kFocus.x, dy = p.y - kFocus.y;
    double len = std::sqrt(dx * dx + dy * dy);
    // At the focus itself there is no direction to divide by.
    if (len < 1e-12) return 0.0;
    dx /= len;
    dy /= len;
    double fx = kFocus.x - kCenter.x, fy = kFocus.y - kCenter.y;
    double b = fx * dx + fy * dy;
    double c = fx * fx + fy * fy - kRadius * kRadius;
    // The positive root of |focus + t * d - center| = kRadius, the distance from the focus to the
    // edge through p. It is positive because the focus lies inside the ball, which makes c
    // negative. For p = (0.645, 0.31), b is -0.14 and t about 0.57, so 0.285 / 0.57 gives 0.5.
    double t = -b + std::sqrt(std::max(0.0, b * b - c));
    return std::clamp(len / t, 0.0, 1.0);
}

std::array<double, 3> GradientColor(double t) {
    for (size_t i = 1; i < kStops.size(); ++i) {
        if (t <= kStops[i].at) {
            // For t = 0.775, between the stops at 0.55 and 1.0, f is 0.225 / 0.45 = 0.5.
            double f = (t - kStops[i - 1].at) / (kStops[i].at - kStops[i - 1].at);
            std::array<double, 3> out{};
            for (int k = 0; k < 3; ++k)
                out[k] = kStops[i - 1].rgb[k] + (kStops[i].rgb[k] - kStops[i - 1].rgb[k]) * f;
            return out;
        }
    }
    return kStops.back().rgb;
}

// Premultiplied "over".
void Over(std::array<double, 4>& dst, const std::array<double, 3>& rgb, double alpha) {
    for (int k = 0; k < 3; ++k) dst[k] = rgb[k] * alpha + dst[k] * (1 - alpha);
    dst[3] = alpha + dst[3] * (1 - alpha);
}

std::array<double, 4> Sample(P p, const std::vector<P>& digit) {
    std::array<double, 4> c{0, 0, 0, 0};
    double dc = std::hypot(p.x - kCenter.x, p.y - kCenter.y);
    // Leaving here keeps everything outside the ball transparent. Edges are hard in a single
    // sample; the averaging in RenderIcon smooths them.
    if (dc > kRadius) return c;
    Over(c, GradientColor(GradientAt(p)), 1.0);
    if (dc > kRadius - kRim) Over(c, kRimColor, 1.0);
    double dd = PathDistance(p, digit);
    if (dd < kShadowStroke / 2) Over(c, kShadowColor, 0.55);
    if (dd < kStroke / 2) Over(c, {1.0, 1.0, 1.0}, 1.0);
    return c;
}

std::string Hex(const std::array<double, 3>& rgb) {
    // Room for '#', six digits and the terminator, which holds while the components stay within 0
    // to 1.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(std::lround(rgb[0] * 255)),
                  int(std::lround(rgb[1] * 255)), int(std::lround(rgb[2] * 255)));
    return buf;
}

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v * 512.0);
    return buf;
}

}  // namespace

std::vector<uint8_t> RenderIcon(int size) {
    std::vector<uint8_t> out(size_t(size) * size * 4, 0);
    if (size <= 0) return out;
    const std::vector<P> digit = DigitPath();
    // Small icons need more samples per pixel to keep the edges smooth.
    const int ss = size <= 64 ? 8 : 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::array<double, 4> sum{0, 0, 0, 0};
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    // Samples sit at the centres of their subcells: at size 16 with 8 per side,
                    // the first is at 0.0625 / 16, about 0.0039.
                    P p{(x + (sx + 0.5) / ss) / size, (y + (sy + 0.5) / ss) / size};
                    auto c = Sample(p, digit);
                    for (int k = 0; k < 4; ++k) sum[k] += c[k];
                }
            const double n = double(ss) * ss;
            const double a = sum[3] / n;
            uint8_t* px = &out[(size_t(y) * size + x) * 4];
            // The sums are premultiplied, so dividing by the alpha restores the straight colour;
            // without it, edge pixels would darken. With half the samples white and half outside,
            // 0.5 / 0.5 gives 255 at alpha 128.
            for (int k = 0; k < 3; ++k)
                px[k] =
                    a > 0 ? uint8_t(std::lround(std::clamp(sum[k] / n / a, 0.0, 1.0) * 255)) : 0;
            px[3] = uint8_t(std::lround(a * 255));
        }
    }
    return out;
}

std::string IconSvg() {
    std::string d;
    const std::vector<P> digit = DigitPath();
    for (size_t i = 0; i < digit.size(); ++i)
        d += (i ? " L" : "M") + Num(digit[i].x) + "," + Num(digit[i].y);
    // The focal point is given relative to the ball's bounding box, as objectBoundingBox wants.
    auto box = [](double v, double origin) { return (v - origin + kRadius) / (2 * kRadius); };
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" "
         "viewBox=\"0 0 512 512\">\n";
    // fx comes to (0.36 - 0.5 + 0.47) / 0.94, about 0.351, and fy to about 0.298.
    s += "  <defs>\n    <radialGradient id=\"ball\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\" fx=\"" +
         std::to_string(box(kFocus.x, kCenter.x)) + "\" fy=\"" +
         std::to_string(box(kFocus.y, kCenter.y)) + "\">\n";
    for (const Stop& st : kStops)
        s += "      <stop offset=\"" + std::to_string(st.at) + "\" stop-color=\"" + Hex(st.rgb) +
             "\"/>\n";
    s += "    </radialGradient>\n  </defs>\n";
    s += "  <circle cx=\"" + Num(kCenter.x) + "\" cy=\"" + Num(kCenter.y) + "\" r=\"" +
         Num(kRadius - kRim / 2) + "\" fill=\"url(#ball)\" stroke=\"" + Hex(kRimColor) +
         "\" stroke-width=\"" + Num(kRim) + "\"/>\n";
    const std::string path =
        "  <path d=\"" + d + "\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" ";
    // SVG paints in document order, so the shadow has to come before the white stroke.
    s += path + "stroke=\"" + Hex(kShadowColor) + "\" stroke-opacity=\"0.55\" stroke-width=\"" +
         Num(kShadowStroke) + "\"/>\n";
    s += path + "stroke=\"#ffffff\" stroke-width=\"" + Num(kStroke) + "\"/>\n";
    s += "</svg>\n";
    return s;
}

}  // namespace icongen
