#pragma once
// B-spline of a chosen degree over points at given times, evaluated with the Cox-de Boor
// recursion. The control points are padded at both ends so the curve reaches its ends.
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/NumberFormat.h"
#include "platform/core/Log.h"

namespace vantu {

template <class T>
class BSplineBase {
public:
    std::vector<T> points;
    int order = 0;
    std::vector<float> knots;

    // Throws std::invalid_argument for a negative order or a time count that differs from
    // the point count. No points give an empty spline whose value is zero.
    BSplineBase(const std::vector<T>& sourcePoints, const std::vector<float>& times, int order_,
                bool loop) {
        const int n = static_cast<int>(sourcePoints.size());
        if (order_ < 0) throw std::invalid_argument("BSpline: order must not be negative");
        if (times.size() != sourcePoints.size())
            throw std::invalid_argument("BSpline: one time per point is needed");
        order = n == 1 ? 0 : order_;
        if (n == 0) return;
        const int p = order;
        const int pad = p >= 1 ? order - 1 : 0;
        points.assign(static_cast<size_t>(n + 2 * pad), T{});
        for (int i = 0; i < n; ++i) At(points, pad + i) = sourcePoints[static_cast<size_t>(i)];

        knots.assign(static_cast<size_t>(n + 2 * pad + p + 1), 0.0f);
        const int knotCount = static_cast<int>(knots.size());
        const float first = times.front();
        const float last = times.back();
        const int k = p % 2 == 1 ? (p + 1) / 2 + pad : p / 2 + pad + 1;
        for (int i = 0; i < k; ++i) {
            At(knots, i) = first;
            At(knots, knotCount - 1 - i) = last;
        }
        if (p % 2 == 1) {
            for (int i = 0; i < n; ++i) At(knots, k + i) = times[static_cast<size_t>(i)];
        } else {
            for (int i = 0; i + 1 < n; ++i)
                At(knots, k + i) =
                    (times[static_cast<size_t>(i)] + times[static_cast<size_t>(i) + 1]) / 2;
        }

        for (int i = 0; i < pad; ++i) {
            if (loop) {
                // Wrapped so an order above the point count stays inside the points.
                At(points, i) = sourcePoints[static_cast<size_t>(Wrap(i + n - p, n))];
                At(points, pad + n + i) = sourcePoints[static_cast<size_t>(Wrap(i, n))];
            } else {
                At(points, i) = sourcePoints.front();
                At(points, pad + n + i) = sourcePoints.back();
            }
        }
    }
    virtual ~BSplineBase() = default;

    float BeginTimeOfKnots() const { return knots.empty() ? 0.0f : knots.front(); }
    float EndTimeOfKnots() const { return knots.empty() ? 0.0f : knots.back(); }

    float CalcBasis(int j, float t) const { return CalcBasis(j, order, t); }
    float CalcBasis(int j, int p, float t) const {
        const float kj = Knot(j);
        const float kj1 = Knot(j + p + 1);
        if (t < kj || t > kj1) return 0;
        if (p == 0) {
            // Spans are half-open so a value on an inner knot is not counted twice; the last
            // span also takes the end knot, and knots that all coincide are one point.
            if (t < kj1) return 1;
            const float endKnot = knots.back();
            if (kj < kj1) return kj1 == endKnot ? 1.0f : 0.0f;
            return knots.front() == endKnot ? 1.0f : 0.0f;
        }
        float sum = 0;
        const float kjp = Knot(j + p);
        if (kjp != kj) sum += (t - kj) * CalcBasis(j, p - 1, t) / (kjp - kj);
        const float kj1s = Knot(j + 1);
        if (kj1 != kj1s) sum += (kj1 - t) * CalcBasis(j + 1, p - 1, t) / (kj1 - kj1s);
        return sum;
    }

    T EvaluateAt(float t) const {
        if (knots.empty()) return T{};
        const float begin = knots.front();
        const float end = knots.back();
        if (t < begin) t = begin;
        if (t > end) t = end;
        T sum{};
        for (int i = 0; i < static_cast<int>(points.size()); ++i)
            sum += At(points, i) * CalcBasis(i, t);
        return sum;
    }

    void EvaluateSteps(std::vector<T>& output, float stepT) const {
        if (stepT <= 0) throw std::invalid_argument("stepT must > 0.");
        output.clear();
        const float begin = BeginTimeOfKnots();
        const float end = EndTimeOfKnots();
        // Multiplying instead of accumulating keeps tiny steps from stalling.
        for (long long i = 0;; ++i) {
            float t = begin + static_cast<float>(i) * stepT;
            if (!(t < end)) break;
            output.push_back(EvaluateAt(t));
        }
        output.push_back(EvaluateAt(end));
    }

    void DumpKnots(std::string& text) const {
        text += "Knots:";
        for (size_t i = 0; i < knots.size(); ++i)
            text += "\n" + std::to_string(i) + " " + NumberFormat::General(knots[i]);
    }

    void DumpAll() const {
        std::string text = "Points:";
        for (size_t i = 0; i < points.size(); ++i)
            text += "\n\t" + std::to_string(i) + " " + PointText(points[i]);
        text += "\n";
        DumpKnots(text);
        platform::Log::Info(text);
    }

private:
    static int Wrap(int i, int n) { return ((i % n) + n) % n; }
    template <class V>
    static auto& At(V& v, int i) {
        return v[static_cast<size_t>(i)];
    }
    static const T& At(const std::vector<T>& v, int i) { return v[static_cast<size_t>(i)]; }
    float Knot(int i) const { return knots[static_cast<size_t>(i)]; }
    static std::string PointText(float v) { return NumberFormat::General(v); }
    static std::string PointText(platform::Vec3 v) { return NumberFormat::Fixed(v, 2); }
};

}  // namespace vantu
