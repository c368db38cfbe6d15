#pragma once
// A resumable function stepped by hand. CoSequence is the coroutine form; owners may
// also implement this interface directly.
#include <string>

#include "platform/sequence/StepValue.h"

namespace platform {

class StepSequence {
public:
    virtual ~StepSequence() = default;
    // Runs up to the next yield; false once the sequence has finished.
    virtual bool MoveNext() = 0;
    // The value last yielded.
    virtual StepValue& Current() = 0;
    virtual std::string TypeName() const = 0;
};

}  // namespace platform
