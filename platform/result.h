#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vqx::platform {

// Why a platform service could not do what it was asked; a sentence the program may show as it is.
struct Error {
    std::string message;
};

// A value or the reason there is none. The platform's services answer with these instead of throwing,
// so that a damaged image or a missing program is an ordinary outcome at the call site.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }
    T& Value() & { return std::get<0>(state_); }
    const T& Value() const& { return std::get<0>(state_); }
    T&& Value() && { return std::get<0>(std::move(state_)); }
    const Error& Failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

// Success or the reason of a failure, for services that return nothing else.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : failed_(true), error_(std::move(error)) {}
    static Status Success() { return Status(); }

    bool Ok() const { return !failed_; }
    explicit operator bool() const { return Ok(); }
    const Error& Failure() const { return error_; }

private:
    bool failed_ = false;
    Error error_;
};

}  // namespace vqx::platform
