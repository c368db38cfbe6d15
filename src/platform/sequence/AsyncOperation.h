#pragma once
// A platform operation that completes later (a file write, a clip load, an SDK call).
// A sequence that yields one is not advanced until it is done.
namespace platform {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
};

}  // namespace platform
