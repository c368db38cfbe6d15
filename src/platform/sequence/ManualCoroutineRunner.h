#pragma once
// Keeps many ManualCoroutines, steps them together and pools the finished ones.
#include <memory>
#include <vector>

#include "platform/sequence/ManualCoroutine.h"
#include "platform/sequence/SequenceHandle.h"

namespace platform {

class ManualCoroutineRunner {
public:
    ManualCoroutineRunner() = default;
    ManualCoroutineRunner(const ManualCoroutineRunner&) = delete;
    ManualCoroutineRunner& operator=(const ManualCoroutineRunner&) = delete;

    // Takes a pooled instance (or makes one) and starts root on it at once.
    SequenceHandle Start(CoSequence root);
    SequenceHandle Start(std::unique_ptr<StepSequence> root);
    // Steps every active instance once, including those started during the walk.
    void MoveNext();
    // Stops every running sequence.
    void Clear();

    int activeCount() const { return static_cast<int>(_actives.size()); }
    int idleCount() const { return static_cast<int>(_idles.size()); }

private:
    std::vector<std::shared_ptr<ManualCoroutine>> _actives;
    std::vector<std::shared_ptr<ManualCoroutine>> _idles;
};

}  // namespace platform
