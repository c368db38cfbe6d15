#pragma once
// The game's shared state in one place: the platform's run context (clock, physics world,
// tweens, sequences), the hub and the endless-mode flag. CoreServices::Instance and
// Main::infinityMode name fields of the current context. The process has one of its own,
// current whenever no other is; a context made here is fresh (a run context of its own,
// no hub, numbered levels) and current while it lives.
#include <memory>
#include <type_traits>

#include "platform/run/RunContext.h"

namespace tumblix {

class CoreServices;

class GameContext {
public:
    GameContext();
    ~GameContext();
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    static GameContext& Current();

    // The process's context plays on whatever run context is current.
    platform::RunContext& run() const { return _run ? *_run : platform::RunContext::Current(); }

    // The hub that lives for the whole run.
    CoreServices* services = nullptr;
    // True while the endless mode is active; Main::SetInfinityMode writes it.
    bool infinityMode = false;

    // Back to the start of a run: the run context reset, no hub, numbered levels.
    void Reset();

private:
    struct ProcessTag {};
    explicit GameContext(ProcessTag) {}
    static GameContext& Process();

    std::unique_ptr<platform::RunContext> _run;
    GameContext* _previous = nullptr;
};

// A static-looking name for a field of the current context: reads and writes go to
// GameContext::Current().
template <class T, T GameContext::*Field>
class ContextField {
public:
    constexpr ContextField() = default;
    ContextField(const ContextField&) = delete;
    ContextField& operator=(const ContextField&) = delete;

    operator T() const { return GameContext::Current().*Field; }
    const ContextField& operator=(T value) const {
        GameContext::Current().*Field = value;
        return *this;
    }
    T operator->() const requires std::is_pointer_v<T> { return GameContext::Current().*Field; }
    decltype(auto) operator*() const requires std::is_pointer_v<T> {
        return *(GameContext::Current().*Field);
    }
};

}  // namespace tumblix
