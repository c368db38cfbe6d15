#include "platform/sequence/Sequences.h"

namespace platform {

ManualCoroutineRunner& Sequences::Runner() {
    static ManualCoroutineRunner runner;
    return runner;
}

}  // namespace platform
