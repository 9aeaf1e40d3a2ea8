// Opens any bytes as a document package, in both forms, loads the directory, resolves names and expands
// every member. The bytes go into an in-memory file, since the package stream reads a file by its name.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "base/exception.h"
#include "base/stream.h"
#include "package/package.h"

namespace {

// Members that claim more than this are skipped: their expansion is bounded but slow, and the fuzzer
// learns more from many quick runs. The bound itself is checked by the reader before any allocation.
constexpr int32_t kLargestMemberTried = 1 << 20;

const std::string& ScratchPath()
{
    static const std::string path = [] {
        const int fd = memfd_create("vqx_open_package", 0);
        if (fd < 0)
            __builtin_trap();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void Exercise(const std::string& path, bool embedded)
{
    vqx::package::Package pkg;
    pkg.arc.MaxExpandedSize = kLargestMemberTried;
    try {
        pkg.Open(path, embedded, [](const std::string&) {});
    } catch (const vqx::base::Exception&) {
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    vqx::base::MemoryStream member;
    for (size_t i = 0; i < pkg.MemberNames().Count(); ++i) {
        try {
            const vqx::package::MemberRecord record = pkg.ReadMemberRecord(i);
            if (record.FullSize <= kLargestMemberTried)
                pkg.ExpandMemberAt(i, member);
        } catch (const vqx::base::Exception&) {
        }
        std::string name = pkg.MemberNames()[i];
        try {
            pkg.ResolveMemberName(name);
        } catch (const vqx::base::Exception&) {
        }
    }
    std::string home = pkg.Settings.HomePage;
    pkg.ResolveMemberName(home);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ScratchPath();
    const int fd = std::stoi(path.substr(path.rfind('/') + 1));
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        return 0;
    Exercise(path, false);
    Exercise(path, true);
    return 0;
}
