#pragma once
// The game scene's fog and ambient light, applied when the scene is created so the scene
// asset carries them like any other setting.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tumblix {

class SceneFog : public platform::ComponentT<SceneFog> {
public:
    static constexpr const char* kTypeName = "SceneFog";

    bool fog = true;
    platform::Color fogColor{0, 0.7947835f, 0.9339623f, 1};
    float fogStartDistance = 150;
    float fogEndDistance = 600;
    platform::Color ambientLight{0.45f, 0.5f, 0.55f, 1};

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override { Apply(); }
    void Apply() const;
};

}  // namespace tumblix
