/*
 * Runs a stack of sequences in which the top one steps and those below wait for it to finish.
 * MoveNext guards the step and carries out a Stop or Dispose requested during it, while Step does
 * the waiting, nesting and popping. A sequence set with SetNext gets its turn when the stack runs
 * empty.
 */
#include "platform/sequence/ManualCoroutine.h"

#include <exception>
#include <utility>

#include "platform/core/Log.h"

namespace platform {

ManualCoroutine::ManualCoroutine(CoSequence root) { Start(std::move(root)); }
ManualCoroutine::ManualCoroutine(std::unique_ptr<StepSequence> root) { Start(std::move(root)); }

std::unique_ptr<StepSequence> ManualCoroutine::Wrap(CoSequence root) {
    // An empty or finished root becomes null, which Push ignores.
    if (root.Done()) return nullptr;
    return std::make_unique<CoSequence>(std::move(root));
}

void ManualCoroutine::Push(std::unique_ptr<StepSequence> s) {
    if (_disposed) {
        Log::Error("ManualCoroutine: sequence started on a disposed instance");
        return;
    }
    if (s) _stack.push_back(std::move(s));
}

void ManualCoroutine::Start(CoSequence root) { Start(Wrap(std::move(root))); }
void ManualCoroutine::Start(std::unique_ptr<StepSequence> root) {
    Push(std::move(root));
    // From inside a step it waits on top of the stack for the next step.
    if (!_stepping) MoveNext();
}

void ManualCoroutine::SetNext(CoSequence root) { SetNext(Wrap(std::move(root))); }
void ManualCoroutine::SetNext(std::unique_ptr<StepSequence> root) {
    if (_disposed) {
        Log::Error("ManualCoroutine: sequence set on a disposed instance");
        return;
    }
    if (Idle())
        Push(std::move(root));
    else
        _next = std::move(root);
}

bool ManualCoroutine::MoveNext() {
    if (_disposed || _stack.empty()) return false;
    if (_stepping) {
        Log::Error("ManualCoroutine: MoveNext from inside its own step");
        return true;
    }
    _stepping = true;
    bool more = Step();
    _stepping = false;
    // A Stop or Dispose made during the step is carried out only now, because destroying a
    // sequence while its own body runs would free the frame it is executing in.
    if (_stopRequested) {
        _stopRequested = false;
        bool dispose = _disposed;
        _disposed = false;
        Stop();
        if (dispose) Dispose();
        return false;
    }
    return more;
}

bool ManualCoroutine::Step() {
    while (!_stack.empty()) {
        // The step may push more sequences, so this one is found again by index: if A at 0 starts
        // B and then yields N, the stack becomes A, N, B.
        size_t at = _stack.size() - 1;
        StepSequence* s = _stack[at].get();
        bool alive = false;
        try {
            StepValue& c = s->Current();
            // An unfinished operation or wait holds the whole stack, and the sequence is not
            // advanced.
            if (c.kind == StepValue::Kind::Async && c.async && !c.async->isDone()) return true;
            if (c.kind == StepValue::Kind::Wait && c.wait.keepWaiting()) return true;
            alive = s->MoveNext();
        } catch (const std::exception& e) {
            // alive is still false here, so a sequence that throws is removed like a finished one.
            Log::Exception(e, "ManualCoroutine " + s->TypeName());
        } catch (...) {
            Log::Exception("unknown error", "ManualCoroutine " + s->TypeName());
        }
        // Leaves the stack untouched; MoveNext clears it once _stepping is off.
        if (_stopRequested) return false;
        if (alive) {
            StepValue& c = s->Current();
            if (c.kind == StepValue::Kind::Nested) {
                // The nested sequence starts in this same step; one started from inside stays on
                // top.
                if (auto nested = c.TakeNested()) {
                    _stack.insert(_stack.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                  std::move(nested));
                    continue;
                }
            }
            return true;
        }
        // Finished (or failed): the parent, or the next sequence, continues this step.
        _stack.erase(_stack.begin() + static_cast<std::ptrdiff_t>(at));
        if (_stack.empty() && _next) _stack.push_back(std::move(_next));
    }
    return false;
}

void ManualCoroutine::Dispose() {
    if (_stepping) {
        _stopRequested = true;
        // Set at once, so that Push and SetNext refuse new sequences for the rest of the step.
        _disposed = true;
        return;
    }
    _stack.clear();
    _stack.shrink_to_fit();
    _next.reset();
    _disposed = true;
}

void ManualCoroutine::Stop() {
    if (_stepping) {
        _stopRequested = true;
        return;
    }
    _stack.clear();
    _next.reset();
}

std::string ManualCoroutine::ExecutingTypeName() const {
    if (_stack.empty()) return "[None]";
    return _stack.back()->TypeName();
}

}  // namespace platform
