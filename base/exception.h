#pragma once

#include <stdexcept>
#include <string>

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
