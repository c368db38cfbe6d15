/*
 * Makes the road components known to the platform's component registry; call it before anything
 * looks them up there.
 */
#include "geometry/GeometryComponents.h"

#include "geometry/RoadGenerator.h"
#include "geometry/RoadPoint.h"
#include "platform/assets/ComponentRegistry.h"

namespace vantu {

void RegisterGeometryComponents() {
    platform::ComponentRegistry::Register<RoadPoint>();
    platform::ComponentRegistry::Register<RoadGenerator>();
}

}  // namespace vantu
