#pragma once
// Registers the geometry library's components (RoadPoint, RoadGenerator) for prefabs.
namespace vantu {

void RegisterGeometryComponents();

}  // namespace vantu
