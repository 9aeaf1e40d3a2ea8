#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vqx::test_support {

// Points XDG_CACHE_HOME at a folder of the test's own while the object lives, and back at what it was
// after: a search keeps its index in the user's cache, and a test must never write there.
class CacheHome {
public:
    explicit CacheHome(const std::filesystem::path& folder) : folder_(folder)
    {
        if (const char* was = std::getenv("XDG_CACHE_HOME"))
            was_ = was;
        setenv("XDG_CACHE_HOME", folder_.c_str(), 1);
    }
    ~CacheHome()
    {
        if (was_)
            setenv("XDG_CACHE_HOME", was_->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    CacheHome(const CacheHome&) = delete;
    CacheHome& operator=(const CacheHome&) = delete;

    const std::filesystem::path& Path() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::optional<std::string> was_;
};

}  // namespace vqx::test_support
