#pragma once

#include <optional>
#include <string>
#include <utility>

namespace sms {

// A value, or why there is none: what the coding functions hand back for input that can be
// refused. `error` is a sentence for the user, empty when `value` is set.
template <typename T>
struct Result {
    std::optional<T> value;
    std::string error;

    static Result Failure(std::string why) { return Result{std::nullopt, std::move(why)}; }
    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const& { return *value; }
    T& operator*() & { return *value; }
    // By value from a temporary, so that `for (auto& x : *Encode(...))` holds what it loops on.
    T operator*() && { return std::move(*value); }
    const T* operator->() const { return &*value; }
    T* operator->() { return &*value; }
};

template <typename T>
Result<T> Success(T value) {
    return Result<T>{std::move(value), {}};
}

}  // namespace sms
