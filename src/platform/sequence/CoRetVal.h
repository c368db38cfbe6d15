#pragma once
// The result a sequence fills in for its caller, which waits on isDone. CoRetVal<> carries
// only success or an error; CoRetVal<T> adds the value.
#include <exception>
#include <utility>

namespace platform {

template <class T = void>
class CoRetVal;

template <>
class CoRetVal<void> {
public:
    virtual ~CoRetVal() = default;
    void Fail(std::exception_ptr e = nullptr) {
        exception = std::move(e);
        isDone = true;
    }

    bool isDone = false;
    std::exception_ptr exception;
};

template <class T>
class CoRetVal : public CoRetVal<void> {
public:
    void Succeed(T v) {
        value = std::move(v);
        isDone = true;
    }

    T value{};
};

}  // namespace platform
