// vqx verify PKG: expands every member and reports those that fail their checksum or key, and checks that
// the directory and the member records tell the same story.
#include <cstdio>
#include <string>

#include "base/exception.h"
#include "compress/expander.h"
#include "compress/item_header.h"
#include "package/package.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/package_input.h"

namespace vqx::tool {

int RunVerify(const CommandArgs& words)
{
    Args args(words, {"--key"}, {});
    args.ExpectPositional(1, 1);
    package::Package pkg;
    pkg.PackageKey = KeyOption(args);
    const std::string& path = args.Positional()[0];
    OpenPackageFile(pkg, path);

    const auto& names = pkg.MemberNames();
    size_t failed = 0;
    auto fail = [&failed](const std::string& name, const std::string& why) {
        std::fprintf(stderr, "vqx verify: %s: %s\n", Printable(name).c_str(), why.c_str());
        ++failed;
    };
    base::MemoryStream member;
    std::string storedName;
    for (size_t i = 0; i < names.Count(); ++i) {
        int32_t locked = 0;
        try {
            const package::MemberRecord record = pkg.ReadMemberRecord(i, &storedName);
            locked = record.Locked;
            // The viewer finds members by the directory alone; a record that names another member means
            // the directory points at the wrong place.
            if (storedName != names[i]) {
                fail(names[i], "its record is named \"" + Printable(storedName) + "\"");
                continue;
            }
            pkg.ExpandMemberAt(i, member);
            // The viewer keeps the bytes of a last match that runs past the recorded size, but no writer
            // makes one: a size recorded too small is damage the checksum cannot see.
            if (member.Size() != record.FullSize)
                fail(names[i], "expands to " + std::to_string(member.Size()) + " bytes, though its record says " +
                                   std::to_string(record.FullSize));
        } catch (const std::bad_alloc&) {
            fail(names[i], "out of memory");
        } catch (const compress::InvalidKey& e) {
            // A wrong key and damaged data look alike once the key lock is undone.
            fail(names[i], std::string(e.what()) + (locked > 0 ? " (or the data is damaged)" : ""));
        } catch (const base::Exception& e) {
            fail(names[i], e.what());
        }
    }
    // The writer puts the records one after the other from the archive header up to the directory; the
    // chain shows how many records the package really holds, and sizes or name lengths that are off.
    size_t records = 0;
    int64_t at = compress::ItemHeader::kSize;
    try {
        while (at < pkg.Settings.DirectoryPos) {
            const package::MemberRecord record =
                pkg.ReadRecordAt(static_cast<int32_t>(at), "at package offset " + std::to_string(at));
            at += static_cast<int64_t>(package::MemberRecord::kSize) + record.NameLength + record.CompressedSize;
            ++records;
        }
    } catch (const base::Exception& e) {
        std::fprintf(stderr, "vqx verify: the member records break off: %s\n", e.what());
        ++failed;
    }
    if (at > pkg.Settings.DirectoryPos) {
        std::fprintf(stderr, "vqx verify: the member records run past the directory at package offset %d\n",
                     pkg.Settings.DirectoryPos);
        ++failed;
    }
    if (records > names.Count()) {
        std::fprintf(stderr, "vqx verify: the package holds %zu member records but the directory names only %zu\n",
                     records, names.Count());
        ++failed;
    }
    // Offsets without a name are members the viewer can never reach.
    if (pkg.DirectoryCount() > names.Count()) {
        std::fprintf(stderr, "vqx verify: the directory holds %u member offsets but names only %zu members\n",
                     pkg.DirectoryCount(), names.Count());
        ++failed;
    }
    std::string home = pkg.Settings.HomePage;
    if (home.empty()) {
        std::fprintf(stderr, "vqx verify: warning: the document names no home page\n");
    } else if (!pkg.ResolveMemberName(home)) {
        std::fprintf(stderr, "vqx verify: the home page \"%s\" is no member\n",
                     Printable(pkg.Settings.HomePage).c_str());
        ++failed;
    }
    if (failed) {
        std::printf("%s: %zu members, %zu failed\n", path.c_str(), names.Count(), failed);
        return 1;
    }
    std::printf("%s: %zu members, all good\n", path.c_str(), names.Count());
    return 0;
}

}  // namespace vqx::tool
