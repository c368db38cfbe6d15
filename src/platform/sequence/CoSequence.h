#pragma once
// A step sequence written as an ordinary coroutine:
//
//   platform::CoSequence CoCompleteLevel() {
//       co_yield ManualCoroutine::Wait(2.6f);       // game time; Wait(s, true) for real time
//       co_yield ManualCoroutine::Wait([&] { return ready; });
//       co_yield CoShowInterstitial();              // runs to its end first
//       co_yield operation;                         // std::shared_ptr<AsyncOperation>
//       co_yield nullptr;                           // next step
//   }
//
// `co_await x` is the same as `co_yield x`. The body does not run until the first step.
// A lambda's captures live in the lambda object, not the coroutine: keep the lambda alive
// for the run, or pass what it needs as parameters.
// An exception escaping the body is logged and ends this sequence; its parent goes on.
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/sequence/Coroutine.h"
#include "platform/sequence/StepSequence.h"

namespace platform {

class CoSequence final : public StepSequence {
public:
    struct promise_type {
#if defined(__GNUC__) || defined(__clang__)
        // The default argument is evaluated inside the coroutine, so it names it. The tag
        // keeps a coroutine's own arguments from matching this constructor.
        struct Tag {};
        explicit promise_type(Tag = {}, const char* fn = __builtin_FUNCTION()) : name(fn) {}
#else
        promise_type() : name("CoSequence") {}
#endif
        CoSequence get_return_object() {
            return CoSequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        template <class T>
        coro::suspend_always yield_value(T&& v) {
            using D = std::remove_cvref_t<T>;
            if constexpr (std::is_same_v<D, std::nullptr_t>) {
                current.Reset();
            } else if constexpr (std::is_same_v<D, SequenceWait>) {
                current.SetWait(std::forward<T>(v));
            } else if constexpr (std::is_same_v<D, CoSequence>) {
                static_assert(std::is_rvalue_reference_v<T&&>,
                              "yield a nested sequence by value or std::move");
                current.SetNested(std::make_unique<CoSequence>(std::move(v)));
            } else if constexpr (std::is_convertible_v<D, std::unique_ptr<StepSequence>>) {
                current.SetNested(std::forward<T>(v));
            } else if constexpr (std::is_convertible_v<D, std::shared_ptr<AsyncOperation>>) {
                current.SetAsync(std::forward<T>(v));
            } else {
                current.SetOther();
            }
            return {};
        }
        template <class T>
        coro::suspend_always await_transform(T&& v) {
            return yield_value(std::forward<T>(v));
        }

        StepValue current;
        std::exception_ptr error;
        const char* name;
    };

    CoSequence() = default;
    CoSequence(CoSequence&& o) noexcept : _h(std::exchange(o._h, {})) {}
    CoSequence& operator=(CoSequence&& o) noexcept;
    CoSequence(const CoSequence&) = delete;
    CoSequence& operator=(const CoSequence&) = delete;
    ~CoSequence() override;

    bool MoveNext() override;
    StepValue& Current() override;
    std::string TypeName() const override;
    bool Done() const { return !_h || _h.done(); }

private:
    explicit CoSequence(coro::coroutine_handle<promise_type> h) : _h(h) {}
    coro::coroutine_handle<promise_type> _h;
};

}  // namespace platform
