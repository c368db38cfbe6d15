#pragma once
// The game's one sequence runner. The frame loop calls Step() once per frame after the
// Update of the top-level components; multi-frame flows start on it.
#include "platform/sequence/ManualCoroutineRunner.h"

namespace platform {

class Sequences {
public:
    static ManualCoroutineRunner& Runner();
    static SequenceHandle Start(CoSequence root) { return Runner().Start(std::move(root)); }
    static void Step() { Runner().MoveNext(); }
    // Stops everything (tests, a fresh game).
    static void Clear() { Runner().Clear(); }
};

}  // namespace platform
