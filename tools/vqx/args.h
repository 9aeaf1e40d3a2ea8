#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vqx::tool {

// Bad usage: the tool prints the message and the command's usage, and exits 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words of one command: positional arguments, options that take a value ("-o OUT", "--key=N",
// "--key N") and flags ("--force"); long option names match without regard to ASCII case. Which is
// which is declared up front, so that an unknown option is a usage error rather than a positional
// argument.
class Args {
public:
    Args(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
         const std::set<std::string>& flags);

    const std::vector<std::string>& Positional() const { return positional_; }
    bool Has(const std::string& option) const { return values_.count(option) || flags_.count(option); }
    std::string Value(const std::string& option, const std::string& fallback = "") const;
    // A number option; raises UsageError when it is not a whole number in range.
    int64_t Number(const std::string& option, int64_t fallback, int64_t min, int64_t max) const;
    // All values of an option given several times, in order.
    std::vector<std::string> Values(const std::string& option) const;

    void ExpectPositional(size_t min, size_t max) const;

private:
    std::vector<std::string> positional_;
    std::multimap<std::string, std::string> values_;
    std::set<std::string> flags_;
};

}  // namespace vqx::tool
