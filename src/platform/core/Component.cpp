/*
 * Numbers component types and runs lifecycle callbacks when a component's own enabled flag
 * changes.
 */
#include "platform/core/Component.h"

#include <atomic>

#include "platform/core/GameObject.h"

namespace platform {

int NextComponentTypeSlot() {
    static std::atomic<int> next{0};
    return next++;
}

Transform& Component::transform() const { return _gameObject->transform(); }

bool Component::IsActiveAndEnabled() const {
    return _enabled && _gameObject && _gameObject->activeInHierarchy() && !_gameObject->destroyed();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    GameObject::StructureChanged();
    // Outside a scene or under an inactive object only the flag changes; GameObject::NotifyEnable
    // reads it later.
    if (!_gameObject || !_gameObject->scene() || !_gameObject->activeInHierarchy()) return;
    if (enabled && !_enabledCalled) {
        if (!_awoken) {
            // Set before the call, so a nested change cannot run Awake twice.
            _awoken = true;
            Awake();
        }
        _enabledCalled = true;
        OnEnable();
    } else if (!enabled && _enabledCalled) {
        _enabledCalled = false;
        OnDisable();
    }
}

}  // namespace platform
