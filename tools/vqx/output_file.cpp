/*
 * Writes a file so that its target changes in one step or not at all. WriteFileAtomically creates
 * a new file in the target's folder, lets the caller fill it through a stream, and renames it over
 * the target; an exception on the way removes the new file and travels on.
 */
#include "tools/vqx/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "base/exception.h"

namespace vqx::tool {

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

TemporaryFile CreateTemporaryFile(const std::filesystem::path& folder, const TemporaryNames& names)
{
    // Enough tries that only a folder filled on purpose runs out of them.
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        const std::filesystem::path path = folder / names();
        // O_EXCL refuses any name that exists, a link included, so nothing is opened through one.
        const int descriptor =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return {descriptor, path};
        // Only a taken name is worth another try; a missing folder or a full disk would fail the
        // same way under the next one.
        if (errno != EEXIST)
            throw base::FileOpenError("Cannot create a file in \"" + folder.string() + "\": " + std::strerror(errno));
    }
    throw base::FileOpenError("Cannot create a file in \"" + folder.string() + "\": every name tried is taken");
}

void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(base::Stream&)>& write,
                         const TemporaryNames& names)
{
    // A bare name such as "out.bin" has no parent, and "." keeps the temporary file on the
    // target's file system, which rename needs.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const TemporaryFile temp = CreateTemporaryFile(folder, names);
    try {
        {
            base::FileStream file(temp.descriptor, temp.path.string());
            write(file);
            file.Flush();
        }
        std::filesystem::rename(temp.path, path);
    } catch (...) {
        // The error_code form does not throw, so the exception that brought control here is the
        // one the caller sees.
        std::error_code ignored;
        std::filesystem::remove(temp.path, ignored);
        throw;
    }
}

}  // namespace vqx::tool
