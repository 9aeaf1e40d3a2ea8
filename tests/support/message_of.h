#pragma once

#include <string>

namespace vqx::test_support {

// The message of the exception of type E that f raises, or "no exception"; an exception of another
// type passes on and fails the test.
template <typename E, typename F>
std::string MessageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace vqx::test_support
