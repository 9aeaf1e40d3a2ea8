#include "tools/vqx/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vqx::tool {

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// Names the temporary file as name, by the rules of existing; errno tells why when it fails. Keep needs
// a step that fails on a taken name; where the file system has none, a second link to the new file is
// made under name, and then the temporary name goes.
bool NameFile(int folder, const std::string& temp, const std::string& name, Existing existing)
{
    switch (existing) {
    case Existing::Keep:
        if (::renameat2(folder, temp.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        if (::linkat(folder, temp.c_str(), folder, name.c_str(), 0) != 0)
            return false;
        ::unlinkat(folder, temp.c_str(), 0);
        return true;
    case Existing::RemoveFirst:
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
            return false;
        [[fallthrough]];
    case Existing::Replace:
        return ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
    }
    return false;
}

// A new file without a name in folder, where the system makes one: nobody can open it, or plant
// anything under its name, before it is whole and named, and a crash before that leaves nothing behind.
// -1 where the file system or the system has no such file, or no way to name it afterwards.
int OpenUnnamedFile(int folder)
{
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
    return canName ? ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
}

// Gives the unnamed file behind descriptor its name in folder, by the rules of existing; false when
// existing is Keep and the name is taken.
bool NameUnnamedFile(int descriptor, int folder, const std::string& name, Existing existing,
                     const std::string& shown)
{
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    // Someone may make the name again between the removal and the link; --force lets that go too.
    constexpr int kTries = 3;
    for (int i = 0; i < kTries; ++i) {
        if (existing == Existing::RemoveFirst && ::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
            break;
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
        if (existing == Existing::Keep)
            return false;
    }
    throw base::WriteError("Cannot write \"" + shown + "\": " + Reason(errno));
}

}  // namespace

std::string RandomTemporaryName()
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}()};
    // sizeof counts the closing zero too: 36 characters make 37, and 37 - 2 = 35 is the index of
    // the last one, '9'.
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    std::string name = ".vqx";
    for (int i = 0; i < 8; ++i)
        name += kAlphabet[pick(random)];
    return name;
}

Folder Folder::Open(const std::filesystem::path& path, bool make)
{
    // An empty path is the current folder, and stays empty in messages, where names read as given.
    const std::filesystem::path opened = path.empty() ? std::filesystem::path(".") : path;
    if (make) {
        std::error_code ec;
        std::filesystem::create_directories(opened, ec);
        if (ec)
            throw base::FileOpenError("Cannot create the folder " + Quoted(opened) + ": " + ec.message());
    }
    const int descriptor = ::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throw base::FileOpenError("Cannot open the folder " + Quoted(opened) + ": " + Reason(errno));
    return Folder(descriptor, path);
}

Folder Folder::Sub(const std::string& name) const
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const std::filesystem::path shown = path_ / name;
    int descriptor = ::openat(descriptor_, name.c_str(), kFlags);
    if (descriptor < 0 && errno == ENOENT) {
        // Made by someone else in between is as good, if it is a folder: the open below decides.
        if (::mkdirat(descriptor_, name.c_str(), 0777) != 0 && errno != EEXIST)
            throw base::FileOpenError("Cannot create the folder " + Quoted(shown) + ": " + Reason(errno));
        descriptor = ::openat(descriptor_, name.c_str(), kFlags);
    }
    if (descriptor >= 0)
        return Folder(descriptor, shown);
    const int error = errno;
    // The refusal came from the open; looking again only finds the words for it, and finds a folder
    // when someone put one back in between.
    struct stat info {};
    if (error == ENOTDIR || error == ELOOP) {
        if (::fstatat(descriptor_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode))
            throw NotAFolder(Quoted(shown) + " is a symbolic link");
        if (S_ISDIR(info.st_mode))
            throw NotAFolder(Quoted(shown) + " was changed while it was opened");
        throw NotAFolder(Quoted(shown) + " is no folder");
    }
    throw base::FileOpenError("Cannot open the folder " + Quoted(shown) + ": " + Reason(error));
}

Folder::Folder(Folder&& other) noexcept : descriptor_(other.descriptor_), path_(std::move(other.path_))
{
    other.descriptor_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = other.descriptor_;
        path_ = std::move(other.path_);
        other.descriptor_ = -1;
    }
    return *this;
}

Folder::~Folder()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

TemporaryFile CreateTemporaryFile(const Folder& folder, const TemporaryNames& names)
{
    // Enough tries that only a folder filled on purpose runs out of them.
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        std::string name = names();
        // O_EXCL refuses any name that exists, a link included, so nothing is opened through one.
        const int descriptor =
            ::openat(folder.Descriptor(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return {descriptor, std::move(name)};
        if (errno != EEXIST)
            throw base::FileOpenError("Cannot create a file in " + Quoted(folder.Path()) + ": " + Reason(errno));
    }
    throw base::FileOpenError("Cannot create a file in " + Quoted(folder.Path()) + ": every name tried is taken");
}

bool WriteFileAtomically(const Folder& folder, const std::string& name,
                         const std::function<void(base::Stream&)>& write, Existing existing,
                         const TemporaryNames& names)
{
    const std::string shown = (folder.Path() / name).string();
    // Replace needs a name to rename from; the others are named by a link, which fails on a taken name
    // by itself and costs one change of the folder instead of two.
    if (existing != Existing::Replace) {
        if (const int unnamed = OpenUnnamedFile(folder.Descriptor()); unnamed >= 0) {
            base::FileStream file(unnamed, shown);
            write(file);
            file.Flush();
            return NameUnnamedFile(unnamed, folder.Descriptor(), name, existing, shown);
        }
    }
    const TemporaryFile temp = CreateTemporaryFile(folder, names);
    try {
        {
            base::FileStream file(temp.descriptor, (folder.Path() / temp.name).string());
            write(file);
            file.Flush();
        }
        if (!NameFile(folder.Descriptor(), temp.name, name, existing)) {
            const int error = errno;
            if (existing == Existing::Keep && error == EEXIST) {
                ::unlinkat(folder.Descriptor(), temp.name.c_str(), 0);
                return false;
            }
            throw base::WriteError("Cannot write \"" + shown + "\": " + Reason(error));
        }
    } catch (...) {
        ::unlinkat(folder.Descriptor(), temp.name.c_str(), 0);
        throw;
    }
    return true;
}

void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(base::Stream&)>& write,
                         const TemporaryNames& names)
{
    const Folder folder = Folder::Open(path.parent_path(), false);
    WriteFileAtomically(folder, path.filename().string(), write, Existing::Replace, names);
}

}  // namespace vqx::tool
