#pragma once
// The directional light: shines along its transform's +z. The first active one lights the
// scene and casts the shadow map.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Light : public ComponentT<Light> {
public:
    static constexpr const char* kTypeName = "Light";

    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    bool shadows = true;
    // How dark a full shadow is, 0..1.
    float shadowStrength = 0.6f;

    Vec3 direction() const;
    void Reflect(FieldVisitor& v) override;
    static Light* main();
};

}  // namespace platform
