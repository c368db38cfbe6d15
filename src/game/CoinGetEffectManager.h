#pragma once
// A fixed pool of copies of one particle effect; each Play takes the next copy, so the
// oldest one is reused when all are busy.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class ParticleSystem;
}

namespace tumblix {

class CoinGetEffectManager : public platform::ComponentT<CoinGetEffectManager> {
public:
    static constexpr const char* kTypeName = "CoinGetEffectManager";

    // The effect's prefab resource path; its root carries the particle system.
    std::string _effectPrefab;
    int _count = 0;
    std::optional<std::vector<platform::ParticleSystem*>> _instances;
    int _nextIndex = 0;

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Play(platform::Vec3 worldPosition);
};

}  // namespace tumblix
