/*
 * Shows a particle effect at a given place from copies made once in Awake, handing them out in
 * turn. The copies stay inactive until Play needs them, OnDisable hides them again, and OnDestroy
 * destroys them and empties the pool.
 */
#include "game/CoinGetEffectManager.h"

#include "platform/assets/Prefab.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/ParticleSystem.h"

namespace tumblix {

void CoinGetEffectManager::Reflect(platform::FieldVisitor& v) {
    v("_effectPrefab", _effectPrefab);
    v("_count", _count);
}

void CoinGetEffectManager::Awake() {
    _instances.emplace();
    _nextIndex = 0;
    for (int i = 0; i < _count; ++i) {
        platform::GameObject* g =
            platform::Prefab::Instantiate(_effectPrefab, gameObject(), gameObject()->scene());
        platform::ParticleSystem* ps = g ? g->GetComponent<platform::ParticleSystem>() : nullptr;
        // One bad copy gives up the whole pool: it and the copies made before it are destroyed, so
        // Play finds an empty list and does nothing.
        if (!ps) {
            platform::Log::Error("CoinGetEffectManager: " + _effectPrefab +
                                 " is not a particle effect; the pool stays empty");
            if (g && g->scene()) g->scene()->Destroy(g);
            for (platform::ParticleSystem* made : *_instances)
                if (made->gameObject()->scene())
                    made->gameObject()->scene()->Destroy(made->gameObject());
            _instances->clear();
            return;
        }
        g->SetActive(false);
        g->name = g->name + "_" + std::to_string(i);
        _instances->push_back(ps);
    }
}

// Moves the next copy into place and restarts it from time zero, clearing particles left from its
// last use. With three copies the order is 0, 1, 2, 0.
void CoinGetEffectManager::Play(platform::Vec3 worldPosition) {
    if (!_instances || _instances->empty()) return;
    if (_nextIndex >= static_cast<int>(_instances->size())) _nextIndex = 0;
    platform::ParticleSystem* ps = (*_instances)[static_cast<size_t>(_nextIndex)];
    platform::GameObject* g = ps->gameObject();
    g->SetActive(true);
    g->transform().SetPosition(worldPosition);
    ps->Clear();
    ps->SetTime(0);
    ps->Play();
    _nextIndex += 1;
    if (_nextIndex >= static_cast<int>(_instances->size())) _nextIndex = 0;
}

void CoinGetEffectManager::OnDisable() {
    if (!_instances) return;
    for (platform::ParticleSystem* ps : *_instances) ps->gameObject()->SetActive(false);
}

void CoinGetEffectManager::OnDestroy() {
    // No pool exists before Awake or after an earlier OnDestroy.
    if (!_instances) return;
    for (platform::ParticleSystem* ps : *_instances) {
        platform::GameObject* g = ps->gameObject();
        if (g->scene()) g->scene()->Destroy(g);
    }
    // Drops the pointers to the destroyed objects, so a later Play or OnDisable returns at once.
    _instances.reset();
}

}  // namespace tumblix
