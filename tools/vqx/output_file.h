#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/exception.h"
#include "base/stream.h"

// How vqx writes the files it makes (extracted members, packages, executables with a document): through
// a new file of its own beside the target, which takes the target's name only once it is whole. Everything
// under a folder is reached from the folder's descriptor, one name at a time, so that a folder swapped for
// a link while vqx works cannot send a file anywhere else.
namespace vqx::tool {

// Candidate names for temporary files; each call gives the next one to try.
using TemporaryNames = std::function<std::string()>;

// Short names of random letters and digits, so that a member name of up to 255 bytes still fits beside
// its temporary file and nobody can guess the next one.
std::string RandomTemporaryName();

// A name inside a folder is a symbolic link, or a file, where a folder must be.
class NotAFolder : public base::FileOpenError {
public:
    using FileOpenError::FileOpenError;
};

// A folder held open by its descriptor.
class Folder {
public:
    // The folder at path as the user wrote it: links in it are the user's own choice and are followed.
    // With make, missing folders on the way are made.
    static Folder Open(const std::filesystem::path& path, bool make);

    // The folder of that name directly inside this one, made when missing. A link of that name is refused
    // (NotAFolder), never followed, whatever it points to.
    Folder Sub(const std::string& name) const;

    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    int Descriptor() const { return descriptor_; }
    // For messages only; nothing is opened by it.
    const std::filesystem::path& Path() const { return path_; }

private:
    Folder(int descriptor, std::filesystem::path path) : descriptor_(descriptor), path_(std::move(path)) {}

    int descriptor_ = -1;
    std::filesystem::path path_;
};

// A file created in folder under a name that nothing had: never an existing file, never through a
// symbolic link planted under that name. Names that are taken are skipped; its mode is 0666 less the
// umask, as for any new file.
struct TemporaryFile {
    int descriptor = -1;
    std::string name;
};
TemporaryFile CreateTemporaryFile(const Folder& folder, const TemporaryNames& names = RandomTemporaryName);

// What becomes of a file (or link, never what it points to) that already has the name written.
enum class Existing {
    // It stays; the write reports that the name was taken.
    Keep,
    // The new file takes its place in one step: anyone who opens the name finds the old file or the new
    // one, whole. On ext4 that step first writes the new file's data out to the disk.
    Replace,
    // It is removed, then the new file is named, which writes nothing out early. Between the two steps
    // the name is missing; after a crash there the new file lies under its temporary name.
    RemoveFirst,
};

// Writes name in folder through a temporary file beside it, named name only when write returned and
// the bytes reached the system; on any failure the temporary file is removed and name is untouched.
// Returns false, having changed nothing, only when existing is Keep and the name is taken.
bool WriteFileAtomically(const Folder& folder, const std::string& name,
                         const std::function<void(base::Stream&)>& write, Existing existing,
                         const TemporaryNames& names = RandomTemporaryName);

// The same for a path whose folder exists, replacing what is there.
void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(base::Stream&)>& write,
                         const TemporaryNames& names = RandomTemporaryName);

}  // namespace vqx::tool
