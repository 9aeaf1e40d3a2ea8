#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vqx::test_support {

// Sets one environment variable (unsets it, for a null value) while the object lives, and puts back
// what the process had after, unset where it was: a test that points the program at folders of its
// own leaves the next test the environment it found.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        if (const char* was = std::getenv(name))
            was_ = was;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnvironment() { was_ ? setenv(name_.c_str(), was_->c_str(), 1) : unsetenv(name_.c_str()); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> was_;
};

}  // namespace vqx::test_support
