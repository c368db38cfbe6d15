#pragma once
// Helpers shared by the piecewise splines; Interval is any interval type over T.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Math.h"

namespace vantu {

class SplineUtility {
public:
    // Value at t: before the first piece the first piece at t = 0, after the last piece its
    // end value. No pieces give the zero value.
    template <class Interval>
    static auto Evaluate(const std::vector<Interval>& intervals, float t)
        -> decltype(intervals.front().Evaluate(t)) {
        using T = decltype(intervals.front().Evaluate(t));
        if (intervals.empty()) return T{};
        for (size_t i = 0; i < intervals.size(); ++i) {
            if (intervals[i].t0 > t) {
                if (i == 0) return intervals[0].Evaluate(0.0f);
                return intervals[i - 1].Evaluate(t);
            }
        }
        const Interval& last = intervals.back();
        return last.Evaluate(t > last.t1 ? last.t1 : t);
    }

    // Samples at t = 0, stepT, 2 stepT, ... up to the last piece's end.
    template <class Interval, class T>
    static void Evaluate(const std::vector<Interval>& intervals, std::vector<T>& output,
                         float stepT) {
        if (stepT <= 0) throw std::invalid_argument("stepT must > 0.");
        output.clear();
        if (intervals.empty()) return;
        const float end = intervals.back().t1;
        size_t k = 0;
        // Multiplying instead of accumulating keeps tiny steps from stalling.
        for (int64_t i = 0;; ++i) {
            float t = static_cast<float>(i) * stepT;
            if (!(t <= end)) break;
            while (intervals[k].t1 < t) ++k;
            output.push_back(intervals[k].Evaluate(t));
        }
    }

    // Largest distance between the piece at time i and points[i] for the interior indices.
    template <class Interval, class T>
    static float EvaluateMaxError(const Interval& interval, const std::vector<T>& points,
                                  int beginIndex, int endIndex) {
        float maxError = 0;
        for (int i = beginIndex + 1; i < endIndex; ++i) {
            float e =
                Distance(interval.Evaluate(static_cast<float>(i)), points[static_cast<size_t>(i)]);
            if (e > maxError) maxError = e;
        }
        return maxError;
    }

    template <class Interval>
    static void Dump(const std::vector<Interval>& intervals) {
        std::string text;
        for (size_t i = 0; i < intervals.size(); ++i) {
            if (i > 0) text += "\n";
            text += std::to_string(i) + "\t " + intervals[i].ToString();
        }
        platform::Log::Info(text);
    }

    static float Distance(float a, float b) { return std::fabs(a - b); }
    static float Distance(platform::Vec3 a, platform::Vec3 b) { return platform::Distance(a, b); }
};

}  // namespace vantu
