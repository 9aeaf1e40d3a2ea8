#pragma once

#include <filesystem>

// How a file in the user's cache folder is replaced: what the caches keep there is written whole under
// a name of its own and renamed into place, so that a reader sees the old file or the new one, never
// half of one, and of two writers at once the one renaming last wins with a whole file.
namespace vqx::base {

// Every file being written in the cache folder starts its name so, whichever cache writes it: one left
// by a run that ended before renaming it is known by that and swept.
inline constexpr char kCacheWritingPrefix[] = ".writing-";

// A new file in a cache folder, removed again unless Commit names it.
class CacheWriting {
public:
    // Makes folder when it is not there, as the user's alone: it holds what they read.
    explicit CacheWriting(const std::filesystem::path& folder);
    ~CacheWriting();
    CacheWriting(const CacheWriting&) = delete;
    CacheWriting& operator=(const CacheWriting&) = delete;

    // -1 when the file could not be made.
    int Descriptor() const { return fd_; }
    // Closes the file and renames it to name; false when it could not (it is then removed).
    bool Commit(const std::filesystem::path& name);

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace vqx::base
