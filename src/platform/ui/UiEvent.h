#pragma once
// A list of listeners for a UI event (a button's click, a slider's value change).
#include <functional>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    // Returns an id for RemoveListener.
    int AddListener(Listener l) {
        _listeners.emplace_back(++_nextId, std::move(l));
        return _nextId;
    }
    void RemoveListener(int id) {
        for (size_t i = 0; i < _listeners.size(); ++i)
            if (_listeners[i].first == id) {
                _listeners.erase(_listeners.begin() + static_cast<long>(i));
                return;
            }
    }
    void RemoveAllListeners() { _listeners.clear(); }
    size_t listenerCount() const { return _listeners.size(); }
    // A copy is called so a listener may add or remove listeners.
    void Invoke(Args... args) const {
        auto copy = _listeners;
        for (auto& [id, l] : copy)
            if (l) l(args...);
    }

private:
    std::vector<std::pair<int, Listener>> _listeners;
    int _nextId = 0;
};

}  // namespace platform
