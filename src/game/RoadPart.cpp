/*
 * Normal road joins any type, other types only their own, whichever part is asked; null joins
 * nothing.
 */
#include "game/RoadPart.h"

namespace tumblix {

bool RoadPart::CanConnectWith(const RoadPart* part) const {
    if (!part) return false;
    return part->roadType == RoadType::Normal || roadType == RoadType::Normal ||
           part->roadType == roadType;
}

void RoadPart::Reflect(platform::FieldVisitor& v) {
    v("roadLength", roadLength);
    v("roadType", roadType);
}

}  // namespace tumblix
