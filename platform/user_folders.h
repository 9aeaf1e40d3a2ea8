#pragma once

#include <cstdlib>
#include <filesystem>

namespace vqx::platform {

// Where the desktop keeps one kind of the user's files (configuration, state, caches): the folder the
// environment variable names, else belowHome under $HOME; empty when neither is an absolute folder. The
// XDG rule: a relative value is to be ignored.
inline std::filesystem::path UserFolder(const char* variable, const std::filesystem::path& belowHome)
{
    const char* xdg = std::getenv(variable);
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / belowHome;
    return {};
}

// This system's caches: $XDG_CACHE_HOME/vqx, else $HOME/.cache/vqx; empty when neither is set.
inline std::filesystem::path CacheFolder()
{
    const std::filesystem::path folder = UserFolder("XDG_CACHE_HOME", ".cache");
    return folder.empty() ? folder : folder / "vqx";
}

}  // namespace vqx::platform
