#include "cache/search_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

namespace vqx::cache {

namespace fs = std::filesystem;

namespace {

// A file's bytes mapped into memory, for as long as an index reads them.
struct Mapping {
    void* at = MAP_FAILED;
    size_t size = 0;
    Mapping(void* at, size_t size) : at(at), size(size) {}
    ~Mapping()
    {
        if (at != MAP_FAILED)
            munmap(at, size);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
};

class Fnv {
public:
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            hash_ = (hash_ ^ bytes[i]) * 0x100000001B3ull;
    }
    template <typename T>
    void AddValue(const T& value)
    {
        Add(&value, sizeof value);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

int64_t Nanoseconds(const timespec& time) { return int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; }

// A kept file's time says when it was used last, which the bound goes by: set from the fine clock, since
// the file system's own stamp may be a few milliseconds coarse.
void MarkUsed(int fd)
{
    timespec now[2] = {};
    clock_gettime(CLOCK_REALTIME, &now[0]);
    now[1] = now[0];
    futimens(fd, now);
}

// A file left by a writer that did not get to rename it is this old before it is taken for abandoned.
constexpr int64_t kAbandonedAfter = int64_t{3600} * 1000000000;

const char kWritingPrefix[] = ".writing-";
const char kIndexSuffix[] = ".index";

}  // namespace

fs::path CacheFolder()
{
    // The XDG rule: a relative value is to be ignored.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return fs::path(xdg) / "vqx";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return fs::path(home) / ".cache" / "vqx";
    return {};
}

SearchCache::SearchCache(fs::path folder, std::string documentPath, search::ImageCheck check, uint64_t limit)
    : folder_(std::move(folder)), documentPath_(std::move(documentPath)), check_(check), limit_(limit)
{
}

std::optional<search::SearchIndex> SearchCache::Find(const package::Package& package)
{
    keepable_ = false;
    struct stat document {};
    if (folder_.empty() || !package.Settings.Password.empty() || stat(documentPath_.c_str(), &document) != 0)
        return std::nullopt;
    // The stamp: the file as the system knows it, and the directory as the package has read it.
    Fnv directory;
    directory.AddValue(package.PackageKey);
    directory.AddValue(package.PackageOffset);
    directory.AddValue(package.DirectoryCount());
    for (size_t i = 0; i < package.MemberNames().Count(); ++i) {
        const std::string& name = package.MemberNames()[i];
        directory.AddValue(name.size());
        directory.Add(name.data(), name.size());
        directory.AddValue(package.MemberNames().ObjectAt(i));
    }
    Fnv file;
    file.AddValue(document.st_dev);
    file.AddValue(document.st_ino);
    const uint64_t words[4] = {static_cast<uint64_t>(document.st_size),
                               static_cast<uint64_t>(Nanoseconds(document.st_mtim)), directory.Value(), file.Value()};
    std::memcpy(stamp_.data(), words, sizeof words);

    std::error_code error;
    fs::path absolute = fs::absolute(documentPath_, error);
    if (error)
        return std::nullopt;
    Fnv name;
    const std::string path = absolute.lexically_normal().string();
    name.Add(path.data(), path.size());
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(name.Value()));
    file_ = folder_ / (std::string(hex) + kIndexSuffix);
    keepable_ = true;

    const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat kept {};
    void* at = MAP_FAILED;
    if (fstat(fd, &kept) == 0 && S_ISREG(kept.st_mode) && kept.st_uid == geteuid() && kept.st_size > 0)
        at = mmap(nullptr, static_cast<size_t>(kept.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) {
        close(fd);
        return std::nullopt;
    }
    auto mapping = std::make_shared<Mapping>(at, static_cast<size_t>(kept.st_size));
    try {
        search::SearchIndex index = search::SearchIndex::Open(
            std::span(static_cast<const std::byte*>(at), mapping->size), mapping, check_);
        if (index.Stamp() != stamp_) {
            // The index of what the document was: the new one replaces it when it is kept.
            close(fd);
            return std::nullopt;
        }
        MarkUsed(fd);
        close(fd);
        return index;
    } catch (const search::DamagedIndex&) {
        close(fd);
        unlink(file_.c_str());
        return std::nullopt;
    }
}

void SearchCache::Keep(const search::SearchIndex& index)
{
    const std::span<const std::byte> image = index.Image();
    if (!keepable_ || image.size() > limit_)
        return;
    std::error_code error;
    if (!fs::is_directory(folder_, error)) {
        fs::create_directories(folder_.parent_path(), error);
        // The folder holds the text of the documents the user read: theirs alone.
        if (mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
    // Written under a name of its own, then renamed over the old one: a reader opens the old file or
    // the new one, and of two writers at once the one renaming last wins with a whole file.
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, "%s%d-%08x", kWritingPrefix, static_cast<int>(getpid()), random());
    const fs::path writing = folder_ / name;
    const int fd = open(writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    size_t written = 0;
    while (written < image.size()) {
        const ssize_t step = write(fd, image.data() + written, image.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        written += static_cast<size_t>(step);
    }
    MarkUsed(fd);
    // A disk that filled up leaves no file behind; one that fails later leaves a file whose checksums
    // say so when it is read.
    if (close(fd) != 0 || written != image.size() || rename(writing.c_str(), file_.c_str()) != 0) {
        unlink(writing.c_str());
        return;
    }
    Trim();
}

void SearchCache::Forget()
{
    if (!file_.empty())
        unlink(file_.c_str());
}

void SearchCache::Trim() const
{
    struct Kept {
        int64_t used;
        uint64_t size;
        fs::path path;
    };
    std::vector<Kept> kept;
    uint64_t total = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        struct stat file {};
        if (lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
            continue;
        if (name.starts_with(kWritingPrefix)) {
            if (Nanoseconds(now) - Nanoseconds(file.st_mtim) > kAbandonedAfter)
                unlink(path.c_str());
        } else if (name.ends_with(kIndexSuffix)) {
            kept.push_back({Nanoseconds(file.st_mtim), static_cast<uint64_t>(file.st_size), path});
            total += static_cast<uint64_t>(file.st_size);
        }
    }
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
    for (const Kept& file : kept) {
        if (total <= limit_)
            break;
        if (unlink(file.path.c_str()) == 0 || errno == ENOENT)
            total -= file.size;
    }
}

}  // namespace vqx::cache
