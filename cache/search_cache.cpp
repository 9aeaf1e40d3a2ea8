#include "cache/search_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/cache_file.h"
#include "base/fnv.h"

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

const char kIndexSuffix[] = ".index";

}  // namespace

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
    base::Fnv directory;
    directory.AddValue(package.PackageKey);
    directory.AddValue(package.PackageOffset);
    directory.AddValue(package.DirectoryCount());
    for (size_t i = 0; i < package.MemberNames().Count(); ++i) {
        const std::string& name = package.MemberNames()[i];
        directory.AddValue(name.size());
        directory.Add(name.data(), name.size());
        directory.AddValue(package.MemberNames().ObjectAt(i));
    }
    base::Fnv file;
    file.AddValue(document.st_dev);
    file.AddValue(document.st_ino);
    const uint64_t words[4] = {static_cast<uint64_t>(document.st_size),
                               static_cast<uint64_t>(Nanoseconds(document.st_mtim)), directory.Value(), file.Value()};
    std::memcpy(stamp_.data(), words, sizeof words);

    std::error_code error;
    fs::path absolute = fs::absolute(documentPath_, error);
    if (error)
        return std::nullopt;
    base::Fnv name;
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

// The index's file as the index is made into it, mapped back for the index to read, until it is renamed
// into place.
class SearchCache::Writing : public search::ImageFile {
public:
    // A file of at most limit bytes in folder.
    static std::unique_ptr<Writing> Create(const fs::path& folder, uint64_t limit)
    {
        auto writing = std::unique_ptr<Writing>(new Writing(folder, limit));
        return writing->Fd() >= 0 ? std::move(writing) : nullptr;
    }

    bool Write(uint64_t size, std::span<const search::ImageSegment> segments) override
    {
        if (size > limit_ || (size > 0 && ftruncate(Fd(), static_cast<off_t>(size)) != 0))
            return false;
        // Pieces that follow each other go out together, as many as one call takes.
        std::vector<iovec> pieces;
        for (size_t k = 0; k < segments.size();) {
            const uint64_t at = segments[k].at;
            uint64_t end = at;
            pieces.clear();
            for (; k < segments.size() && segments[k].at == end && pieces.size() < IOV_MAX; ++k) {
                pieces.push_back({const_cast<void*>(segments[k].data), segments[k].size});
                end += segments[k].size;
            }
            if (!WriteAll(pieces, at))
                return false;
        }
        return true;
    }

    bool Read(uint64_t at, std::span<std::byte> to) override
    {
        while (!to.empty()) {
            const ssize_t done = pread(Fd(), to.data(), to.size(), static_cast<off_t>(at));
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0)
                return false;
            if (done == 0) {
                std::fill(to.begin(), to.end(), std::byte{0});
                return true;
            }
            at += static_cast<uint64_t>(done);
            to = to.subspan(static_cast<size_t>(done));
        }
        return true;
    }

    std::pair<std::span<const std::byte>, std::shared_ptr<const void>> Map() override
    {
        struct stat file {};
        if (fstat(Fd(), &file) != 0 || file.st_size <= 0)
            return {};
        void* at = mmap(nullptr, static_cast<size_t>(file.st_size), PROT_READ, MAP_SHARED, Fd(), 0);
        if (at == MAP_FAILED)
            return {};
        mapped_ = at;
        return {std::span(static_cast<const std::byte*>(at), static_cast<size_t>(file.st_size)),
                std::make_shared<Mapping>(at, static_cast<size_t>(file.st_size))};
    }

    // Whether the bytes are this file's, mapped.
    bool Holds(const void* bytes) const { return bytes != nullptr && bytes == mapped_; }

    // Renames the file to name; false when it could not (it is then removed).
    bool Commit(const fs::path& name)
    {
        MarkUsed(Fd());
        // A disk that fails after the last write leaves a file whose checksums say so when it is read.
        return file_.Commit(name);
    }

private:
    Writing(const fs::path& folder, uint64_t limit) : file_(folder), limit_(limit) {}

    int Fd() const { return file_.Descriptor(); }

    bool WriteAll(std::vector<iovec>& pieces, uint64_t at)
    {
        size_t first = 0;
        while (first < pieces.size()) {
            const ssize_t done = pwritev(Fd(), pieces.data() + first, static_cast<int>(pieces.size() - first),
                                         static_cast<off_t>(at));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            at += static_cast<uint64_t>(done);
            // Past the pieces written whole, into the one written in part.
            for (size_t left = static_cast<size_t>(done); left > 0;) {
                const size_t step = std::min(left, pieces[first].iov_len);
                pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + step;
                pieces[first].iov_len -= step;
                left -= step;
                if (pieces[first].iov_len == 0)
                    ++first;
            }
            while (first < pieces.size() && pieces[first].iov_len == 0)
                ++first;
        }
        return true;
    }

    base::CacheWriting file_;
    uint64_t limit_;
    const void* mapped_ = nullptr;
};

SearchCache::~SearchCache() = default;

search::ImageFile* SearchCache::NewFile()
{
    writing_ = keepable_ ? Writing::Create(folder_, limit_) : nullptr;
    return writing_.get();
}

void SearchCache::Keep(const search::SearchIndex& index)
{
    std::unique_ptr<Writing> writing = std::move(writing_);
    const std::span<const std::byte> image = index.Image();
    if (!keepable_ || image.size() > limit_)
        return;
    // The build writes its image straight into the file; when that failed, or the image was built in memory,
    // it is written here in one piece.
    if (!writing || !writing->Holds(image.data())) {
        writing = Writing::Create(folder_, limit_);
        const search::ImageSegment whole{0, image.data(), image.size()};
        if (!writing || !writing->Write(image.size(), std::span(&whole, 1)))
            return;
    }
    if (writing->Commit(file_))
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
        if (name.starts_with(base::kCacheWritingPrefix)) {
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
