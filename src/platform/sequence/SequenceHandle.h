#pragma once
// Refers to one run of a sequence on a runner's pooled instance: running() turns false
// when that run ends, even after the instance is reused. Owners keep one to avoid
// starting a flow twice.
#include <memory>

#include "platform/sequence/ManualCoroutine.h"

namespace platform {

class SequenceHandle {
public:
    SequenceHandle() = default;
    SequenceHandle(std::weak_ptr<ManualCoroutine> co, unsigned runId)
        : _co(std::move(co)), _runId(runId) {}

    bool running() const {
        auto co = _co.lock();
        return co && co->runId() == _runId && !co->Idle();
    }
    // Ends the run; the runner pools the instance at its next step.
    void Stop() const {
        auto co = _co.lock();
        if (co && co->runId() == _runId) co->Stop();
    }

private:
    std::weak_ptr<ManualCoroutine> _co;
    unsigned _runId = 0;
};

}  // namespace platform
