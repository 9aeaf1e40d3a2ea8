#pragma once

#include <filesystem>

#include "tests/support/scoped_environment.h"

namespace vqx::test_support {

// Points XDG_CACHE_HOME at a folder of the test's own while the object lives, and back at what it was
// after: a search keeps its index in the user's cache, and a test must never write there.
class CacheHome {
public:
    explicit CacheHome(const std::filesystem::path& folder)
        : folder_(folder), variable_("XDG_CACHE_HOME", folder_.c_str())
    {
    }

    const std::filesystem::path& Path() const { return folder_; }

private:
    std::filesystem::path folder_;
    ScopedEnvironment variable_;
};

}  // namespace vqx::test_support
