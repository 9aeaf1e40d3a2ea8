#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vqx::base {

// The general failure: carries only a message, which is what the reader is shown.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The silent abort: ends an operation without any message being shown.
class Abort : public Exception {
public:
    Abort() : Exception("Operation aborted") {}
};

// A stream could not deliver the bytes asked of it (end of data or a device error).
class ReadError : public Exception {
public:
    using Exception::Exception;
};

// The failed read of a stream or a package, as the reader is told of it: "Stream read error: " and what.
inline ReadError StreamReadError(std::string_view what)
{
    return ReadError("Stream read error: " + std::string(what));
}

// Data cut short: what was being read, and how many of the bytes it needs came.
inline ReadError ShortReadError(std::string_view what, size_t got, size_t count)
{
    return StreamReadError(std::string(what) + " ends after " + std::to_string(got) + " of " + std::to_string(count) +
                           " bytes");
}

// A stream could not take the bytes given to it.
class WriteError : public Exception {
public:
    using Exception::Exception;
};

// A file could not be opened or created.
class FileOpenError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace vqx::base
