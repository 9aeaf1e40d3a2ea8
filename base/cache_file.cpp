/*
 * Creates a new file with a per-process, random name in the cache folder and exposes its
 * descriptor for filling. Commit then closes it and renames it over the target; without that call
 * the destructor removes it. fd_ is the state they share: -1 means nothing is left to close or
 * unlink.
 */
#include "base/cache_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace vqx::base {

namespace fs = std::filesystem;

CacheWriting::CacheWriting(const fs::path& given)
{
    // A file named without a folder is in the current one.
    const fs::path folder = given.empty() ? fs::path(".") : given;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        fs::create_directories(folder.parent_path(), error);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, "%s%d-%08x", kCacheWritingPrefix, static_cast<int>(getpid()), random());
    path_ = folder / name;
    // O_EXCL turns a name already taken into a failure, never a reuse.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

CacheWriting::~CacheWriting()
{
    if (fd_ >= 0) {
        close(fd_);
        unlink(path_.c_str());
    }
}

bool CacheWriting::Commit(const fs::path& name)
{
    if (fd_ < 0)
        return false;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    // A disk that filled up leaves no file behind.
    if (!closed || rename(path_.c_str(), name.c_str()) != 0) {
        unlink(path_.c_str());
        return false;
    }
    return true;
}

}  // namespace vqx::base
