#pragma once
// The game's one sequence runner. The frame loop calls Step() once per frame after the
// Update of the top-level components; multi-frame flows start on it. The runner is the
// current run context's (platform/run/RunContext.h); without one, the process's own.
#include "platform/sequence/ManualCoroutineRunner.h"

namespace platform {

class Sequences {
public:
    static ManualCoroutineRunner& Runner();
    // The runner the statics use; null gives back the process's own.
    static void Use(ManualCoroutineRunner* runner);
    static SequenceHandle Start(CoSequence root) { return Runner().Start(std::move(root)); }
    static void Step() { Runner().MoveNext(); }
    // Stops everything (tests, a fresh game).
    static void Clear() { Runner().Clear(); }
};

}  // namespace platform
