/*
 * Holds one yielded value at a time: a setter first calls Reset to release the old payload, then
 * sets the kind and moves the new payload in.
 */
#include "platform/sequence/StepValue.h"

#include <utility>

#include "platform/sequence/StepSequence.h"

namespace platform {

// Defined here because destroying the unique_ptr needs the complete StepSequence, which the header
// only forward-declares.
StepValue::StepValue() = default;
StepValue::~StepValue() = default;
StepValue::StepValue(StepValue&&) noexcept = default;
StepValue& StepValue::operator=(StepValue&&) noexcept = default;

// Runs on every step, so only the member in use is cleared.
void StepValue::Reset() {
    switch (kind) {
        case Kind::Wait:
            wait.untilFunc = nullptr;
            break;
        case Kind::Async:
            async.reset();
            break;
        case Kind::Nested:
            nested.reset();
            break;
        default:
            break;
    }
    kind = Kind::None;
}

void StepValue::SetWait(SequenceWait w) {
    Reset();
    kind = Kind::Wait;
    wait = std::move(w);
}

void StepValue::SetAsync(std::shared_ptr<AsyncOperation> op) {
    Reset();
    kind = Kind::Async;
    async = std::move(op);
}

void StepValue::SetNested(std::unique_ptr<StepSequence> s) {
    Reset();
    kind = Kind::Nested;
    nested = std::move(s);
}

// Leaves nested null while kind stays Nested until the next Reset.
std::unique_ptr<StepSequence> StepValue::TakeNested() { return std::move(nested); }

}  // namespace platform
