/*
 * Fits the renderer's resolution and antialiasing to the screen and the measured frame rate.
 * MeasureScreen must run first, because Update and the size getters work from the width, height
 * and dpi it stores. TryChange picks the next dpi and msaa from a frame time and passes them to
 * Update, which derives the render scale, chooses a preset by shadow map size and hands the edited
 * presets to the renderer. The dpi that comes back is what the record keeps for the next step.
 */
#include "framework/ResolutionAdapter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "framework/InvariantNumber.h"
#include "framework/SystemRecord.h"
#include "platform/core/Log.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"

namespace vantu {
namespace {
using platform::Log;

std::string Fixed(double v, int decimals) { return InvariantNumber::Fixed(v, decimals); }
std::string Num(float v) { return InvariantNumber::Format(v); }
}  // namespace

void ResolutionAdapter::MeasureScreen() {
    _physicalWidth = platform::Screen::width();
    _physicalHeight = platform::Screen::height();
    _physicalDpi = platform::Screen::dpi();
}

bool ResolutionAdapter::TryChange(const ResolutionSettings& settings, SystemRecord& record,
                                  float avgFrameTime) {
    const float fps = 1000.0f / avgFrameTime;
    const float oldDpi = record.urpDpi;
    const int oldMsaa = record.msaa;
    float dpi = oldDpi;
    int msaa = oldMsaa;
    if (fps > 55) {
        // On the way up dpi grows first, by a tenth a step; only when it has reached the screen's
        // does msaa double, from 1 to 2 to 4, where it stops.
        if (oldDpi >= platform::Screen::dpi()) {
            if (msaa == 1 || msaa == 2) msaa *= 2;
        } else {
            dpi = oldDpi * 1.1f;
        }
    } else if (msaa == 4 || msaa == 2) {
        // On the way down msaa goes first, at any rate up to 55. Dpi shrinks only with msaa
        // already off and the rate below 24, so at msaa 1 a rate of 24 to 55 changes nothing and
        // the quality does not swing back and forth.
        msaa /= 2;
    } else if (fps < 24) {
        dpi = oldDpi * 0.9f;
    }
    Log::Info("TryChangeReso: " + Fixed(fps, 2) + " dpi: " + Num(oldDpi) + " -> " + Num(dpi) +
              " msaa: " + std::to_string(oldMsaa) + " -> " + std::to_string(msaa));
    if (dpi == oldDpi && msaa == oldMsaa) return false;
    // The record takes the effective dpi, not the requested one. On a 400 dpi screen a step from
    // 380 asks for 418, the scale is capped at 1 and 400 is stored, so the next step up can move
    // on to msaa.
    record.urpDpi = Update(settings, dpi, msaa);
    record.msaa = msaa;
    return true;
}

float ResolutionAdapter::Update(const ResolutionSettings& settings, float dpi, int msaa) {
    const float w = static_cast<float>(_physicalWidth), h = static_cast<float>(_physicalHeight);
    // A screen that reports no dpi is drawn at full size.
    float scale = _physicalDpi > 0 ? dpi / _physicalDpi : 1.0f;
    float sw = scale * w, sh = scale * h;
    const float minVmin = static_cast<float>(settings.minVmin);
    // Keeps a portrait picture from getting too narrow: at a width of 1080 and a scale of 0.4, sw
    // is 432, below a minimum of 480, so the scale is raised to 480 / 1080, about 0.44.
    if (sw < sh && sw < minVmin) {
        scale = minVmin / w;
        sw = minVmin;
        sh = scale * h;
    }
    // The minimum width can push the scale above 1 on a small screen; the cap keeps drawing at
    // native size or below.
    _renderScale = std::min(scale, 1.0f);
    const float L = std::max(sw, sh);

    // The named presets that exist, with their index among the renderer's presets.
    std::vector<platform::RenderPreset> all = platform::QualitySettings::presets();
    // Holds positions in `all`, in the order of the settings' names; a name without a preset is
    // logged and left out.
    std::vector<int> found;
    for (const std::string& name : settings.urpAssets) {
        int index = -1;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].name == name) index = static_cast<int>(i);
        if (index < 0)
            Log::Error("SystemService: no render preset named " + name);
        else
            found.push_back(index);
    }
    if (found.empty()) throw std::runtime_error("解像度がありえない: " + Num(L));
    int chosen = -1, listIndex = -1;
    // Takes the smallest shadow map strictly larger than the longer side, the earlier one on a
    // tie. With 1024, 2048 and 4096, a side of 1500 picks 2048 and a side of 2048 picks 4096.
    for (size_t k = 0; k < found.size(); ++k) {
        const int size = all[found[k]].shadowMapSize;
        if (static_cast<float>(size) > L && (chosen < 0 || size < all[chosen].shadowMapSize)) {
            chosen = found[k];
            listIndex = static_cast<int>(k);
        }
    }
    // Kept before the fallback, so the log shows index -1 when no shadow map was large enough and
    // the largest one is used instead.
    const int reported = listIndex;
    if (chosen < 0)
        for (int i : found)
            if (chosen < 0 || all[i].shadowMapSize > all[chosen].shadowMapSize) chosen = i;
    Log::Info("SetReso: physicalDpi=" + Num(_physicalDpi) + " settingDpi=" + Num(dpi) + " " +
              std::to_string(_physicalWidth) + "x" + std::to_string(_physicalHeight) + " scale=" +
              Num(_renderScale) + " shadow=" + std::to_string(all[chosen].shadowMapSize) +
              " msaa=" + std::to_string(msaa) + " index=" + std::to_string(reported));
    if (msaa != 1 && msaa != 2 && msaa != 4) msaa = 1;
    all[chosen].msaaSamples = msaa;
    // The window keeps its size here; the renderer draws at the scaled resolution instead.
    all[chosen].renderScale = _renderScale;
    // `all` is a copy, so the edits above reach the renderer only through this call.
    platform::QualitySettings::SetPresets(all, chosen);
    return _physicalDpi * _renderScale;
}

int ResolutionAdapter::ScreenWidth() const {
    // Rounds up, so a partial pixel counts as a whole one: 300.3 becomes 301.
    return static_cast<int>(std::ceil(_renderScale * static_cast<float>(_physicalWidth)));
}
int ResolutionAdapter::ScreenHeight() const {
    return static_cast<int>(std::ceil(_renderScale * static_cast<float>(_physicalHeight)));
}

}  // namespace vantu
