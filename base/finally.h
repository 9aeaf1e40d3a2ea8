#pragma once

#include <functional>
#include <utility>

namespace vqx::base {

// Runs its action when the scope ends, also when an exception passes: a busy flag cleared or a
// cursor put back however a load ends.
class Finally {
public:
    explicit Finally(std::function<void()> action) : action_(std::move(action)) {}
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    ~Finally() { action_(); }

private:
    std::function<void()> action_;
};

}  // namespace vqx::base
