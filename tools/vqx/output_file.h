#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/stream.h"

// How vqx writes the files it makes (extracted members, packages, executables with a document): through
// a new file of its own beside the target, which replaces the target only once it is whole.
namespace vqx::tool {

// Candidate names for temporary files; each call gives the next one to try.
using TemporaryNames = std::function<std::string()>;

// Short names of random letters and digits, so that a member name of up to 255 bytes still fits beside
// its temporary file and nobody can guess the next one.
std::string RandomTemporaryName();

// A file created in folder under a name that nothing had: never an existing file, never through a
// symbolic link planted under that name. Names that are taken are skipped; its mode is 0666 less the
// umask, as for any new file.
struct TemporaryFile {
    int descriptor = -1;
    std::filesystem::path path;
};
TemporaryFile CreateTemporaryFile(const std::filesystem::path& folder,
                                  const TemporaryNames& names = RandomTemporaryName);

// Writes path through a temporary file beside it that replaces path (a link at path itself, not what it
// points to) only when write returned and the bytes reached the system; on any failure the temporary file
// is removed and path is untouched.
void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(base::Stream&)>& write,
                         const TemporaryNames& names = RandomTemporaryName);

}  // namespace vqx::tool
