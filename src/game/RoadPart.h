#pragma once
// A road piece of the endless mode: its length along the road and its kind.
#include "platform/core/Component.h"

namespace tumblix {

class RoadPart : public platform::ComponentT<RoadPart> {
public:
    static constexpr const char* kTypeName = "RoadPart";
    enum class RoadType { Normal = 0, PoleLeft = 1, PoleCenter = 2, PoleRight = 3 };

    float roadLength = 0;
    RoadType roadType = RoadType::Normal;

    // Two pole pieces of different kinds are never joined.
    bool CanConnectWith(const RoadPart* part) const;

    void Reflect(platform::FieldVisitor& v) override;
};

}  // namespace tumblix
