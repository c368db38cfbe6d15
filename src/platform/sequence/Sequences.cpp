/*
 * Routes the static calls to the runner given to Use, which is borrowed, or to a function-local
 * static.
 */
#include "platform/sequence/Sequences.h"

namespace platform {
namespace {
ManualCoroutineRunner* current = nullptr;
}  // namespace

ManualCoroutineRunner& Sequences::Runner() {
    static ManualCoroutineRunner runner;
    return current ? *current : runner;
}

void Sequences::Use(ManualCoroutineRunner* runner) { current = runner; }

}  // namespace platform
