/*
 * Steps many sequences together and reuses finished ManualCoroutine instances: Start takes one
 * from _idles, and MoveNext puts it back when it has no work left.
 */
#include "platform/sequence/ManualCoroutineRunner.h"

#include <utility>

namespace platform {

SequenceHandle ManualCoroutineRunner::Start(CoSequence root) {
    return Start(ManualCoroutine::Wrap(std::move(root)));
}

SequenceHandle ManualCoroutineRunner::Start(std::unique_ptr<StepSequence> root) {
    std::shared_ptr<ManualCoroutine> co;
    if (_idles.empty()) {
        co = std::make_shared<ManualCoroutine>();
    } else {
        co = std::move(_idles.back());
        _idles.pop_back();
    }
    // An instance is reused, so a new number tells this run from earlier ones that old handles may
    // still refer to.
    unsigned run = ++co->_runId;
    _actives.push_back(co);
    co->Start(std::move(root));
    return SequenceHandle(co, run);
}

void ManualCoroutineRunner::MoveNext() {
    size_t kept = 0;
    // Indexes, not iterators: a step may start more sequences on this runner.
    for (size_t i = 0; i < _actives.size(); ++i) {
        // A copy keeps the instance alive even if the step makes _actives reallocate.
        std::shared_ptr<ManualCoroutine> co = _actives[i];
        if (co->MoveNext())
            _actives[kept++] = std::move(co);
        else
            _idles.push_back(std::move(co));
    }
    _actives.resize(kept);
}

void ManualCoroutineRunner::Clear() {
    // Stopped instances have empty stacks, so the MoveNext below moves them to _idles.
    for (auto& co : _actives) co->Stop();
    MoveNext();
}

}  // namespace platform
