#pragma once
// What a step sequence last yielded: nothing, a wait condition, a platform asynchronous
// operation, a nested sequence (handed over to the stepper), or any other value.
#include <memory>

#include "platform/sequence/AsyncOperation.h"
#include "platform/sequence/SequenceWait.h"

namespace platform {

class StepSequence;

class StepValue {
public:
    enum class Kind { None, Wait, Async, Nested, Other };

    StepValue();
    ~StepValue();
    StepValue(StepValue&&) noexcept;
    StepValue& operator=(StepValue&&) noexcept;

    void Reset();
    void SetWait(SequenceWait w);
    void SetAsync(std::shared_ptr<AsyncOperation> op);
    void SetNested(std::unique_ptr<StepSequence> s);
    void SetOther() {
        Reset();
        kind = Kind::Other;
    }
    // The stepper takes ownership of a yielded nested sequence.
    std::unique_ptr<StepSequence> TakeNested();

    Kind kind = Kind::None;
    SequenceWait wait;
    std::shared_ptr<AsyncOperation> async;
    std::unique_ptr<StepSequence> nested;
};

}  // namespace platform
