#pragma once
// Steps a sequence by hand, nested sequences kept on a stack, so the owner decides when
// time passes.
#include <memory>
#include <string>
#include <vector>

#include "platform/sequence/CoSequence.h"
#include "platform/sequence/SequenceWait.h"
#include "platform/sequence/StepSequence.h"

namespace platform {

class ManualCoroutine {
public:
    using Wait = SequenceWait;

    ManualCoroutine() = default;
    explicit ManualCoroutine(CoSequence root);
    explicit ManualCoroutine(std::unique_ptr<StepSequence> root);
    ManualCoroutine(const ManualCoroutine&) = delete;
    ManualCoroutine& operator=(const ManualCoroutine&) = delete;

    // Pushes root and steps once at once.
    void Start(CoSequence root);
    void Start(std::unique_ptr<StepSequence> root);
    // Idle: root starts at the next step. Running: root runs once the stack empties
    // (replacing an earlier one).
    void SetNext(CoSequence root);
    void SetNext(std::unique_ptr<StepSequence> root);
    // One step; true while work remains.
    bool MoveNext();
    void Dispose();
    // Drops the stack and the next sequence but stays usable. From inside a step it takes
    // effect when that step returns.
    void Stop();

    bool Idle() const { return _stack.empty(); }
    bool Disposed() const { return _disposed; }
    std::string ExecutingTypeName() const;

    // Counts the runs a runner started on this instance; handles compare it.
    unsigned runId() const { return _runId; }

private:
    friend class ManualCoroutineRunner;
    static std::unique_ptr<StepSequence> Wrap(CoSequence root);
    void Push(std::unique_ptr<StepSequence> s);
    bool Step();

    std::vector<std::unique_ptr<StepSequence>> _stack;
    std::unique_ptr<StepSequence> _next;
    bool _disposed = false;
    bool _stepping = false;
    bool _stopRequested = false;
    unsigned _runId = 0;
};

}  // namespace platform
