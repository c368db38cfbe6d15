/*
 * Owns a coroutine frame through its handle and resumes it one yield at a time; what the body
 * yielded waits in the promise until the next MoveNext.
 */
#include "platform/sequence/CoSequence.h"

#include "platform/core/Log.h"

namespace platform {

CoSequence& CoSequence::operator=(CoSequence&& o) noexcept {
    if (this != &o) {
        if (_h) _h.destroy();
        _h = std::exchange(o._h, {});
    }
    return *this;
}

CoSequence::~CoSequence() {
    if (_h) _h.destroy();
}

bool CoSequence::MoveNext() {
    if (Done()) return false;
    auto& p = _h.promise();
    // Dropped before resuming, so a body that ends or throws leaves no old wait or nested sequence
    // behind.
    p.current.Reset();
    _h.resume();
    if (p.error) {
        // Taken out of the promise so that it is reported once.
        std::exception_ptr e = std::exchange(p.error, nullptr);
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            Log::Exception(ex, std::string("sequence ") + p.name);
        } catch (...) {
            Log::Exception("unknown error", std::string("sequence ") + p.name);
        }
        return false;
    }
    return !_h.done();
}

StepValue& CoSequence::Current() {
    static StepValue none;
    if (!_h) return none;
    return _h.promise().current;
}

std::string CoSequence::TypeName() const { return _h ? _h.promise().name : "CoSequence"; }

}  // namespace platform
