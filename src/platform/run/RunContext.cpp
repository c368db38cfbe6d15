#include "platform/run/RunContext.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/sequence/Sequences.h"

namespace platform {
namespace {
RunContext* innermost = nullptr;
}  // namespace

struct RunContext::Pieces {
    Time::State time;
    Tweens::State tweens;
    ManualCoroutineRunner sequences;
    PhysicsWorld physics;
};

RunContext::RunContext(ProcessTag)
    : _time(&Time::state()),
      _physics(&PhysicsWorld::Get()),
      _sequences(&Sequences::Runner()),
      _tweens(&Tweens::state()) {}

RunContext::RunContext() {
    // Made first, while the statics still show the process's own pieces.
    Process();
    _own = std::make_unique<Pieces>();
    _time = &_own->time;
    _tweens = &_own->tweens;
    _sequences = &_own->sequences;
    _physics = &_own->physics;
    _physics->SetGravity(kDefaultGravity);
    _previous = innermost;
    innermost = this;
    Bind();
}

RunContext::~RunContext() {
    if (!_own) return;
    // Sequences and tweens stop as they would in a reset, before the world goes.
    Bind();
    Sequences::Clear();
    Tweens::KillAll();
    if (innermost == this) {
        innermost = _previous;
    } else {
        // Destroyed out of order: the newer context falls back past this one.
        for (RunContext* c = innermost; c; c = c->_previous)
            if (c->_previous == this) c->_previous = _previous;
    }
    Current().Bind();
}

RunContext& RunContext::Process() {
    static RunContext process{ProcessTag{}};
    return process;
}

RunContext& RunContext::Current() { return innermost ? *innermost : Process(); }

void RunContext::Bind() const {
    const bool own = _own != nullptr;
    Time::Use(own ? _time : nullptr);
    Tweens::Use(own ? _tweens : nullptr);
    Sequences::Use(own ? _sequences : nullptr);
    PhysicsWorld::Use(own ? _physics : nullptr);
}

void RunContext::Reset() {
    RunContext& was = Current();
    Bind();
    Time::Reset();
    // Sequences before tweens, as when a context goes.
    Sequences::Clear();
    Tweens::KillAll();
    PhysicsWorld::Get().Reset();
    PhysicsWorld::Get().SetGravity(kDefaultGravity);
    was.Bind();
}

}  // namespace platform
