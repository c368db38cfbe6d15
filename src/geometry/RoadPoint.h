#pragma once
// A control point of the road, on a child object of the road's points root. Its world
// position is the object's; Generate gives it the curve segments around it.
#include <optional>

#include "geometry/QuadraticBSpline.h"
#include "geometry/QuadraticBSpline3.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace vantu {

class RoadPoint : public platform::ComponentT<RoadPoint> {
public:
    static constexpr const char* kTypeName = "RoadPoint";

    bool isEnd = false;
    float width = 13;
    std::optional<QuadraticBSpline3> PositionCurve;
    std::optional<QuadraticBSpline> WidthCurve;

    bool IsEnd() const { return isEnd; }
    float Width() const { return width; }
    platform::Vec3 Position() const;
    void SetCurves(const QuadraticBSpline3& position, const QuadraticBSpline& widthCurve) {
        PositionCurve = position;
        WidthCurve = widthCurve;
    }

    void Reflect(platform::FieldVisitor& v) override {
        v("isEnd", isEnd);
        v("width", width);
    }
};

}  // namespace vantu
