// vqx extract PKG [-C DIR] [NAME...]: members to files under DIR. A name that would land outside DIR is
// refused and the rest goes on; an existing file is replaced only with --force.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/exception.h"
#include "package/member_path.h"
#include "package/package.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/output_file.h"
#include "tools/vqx/package_input.h"

namespace fs = std::filesystem;

namespace vqx::tool {

namespace {

// A symbolic link on the way would lead the file somewhere else than DIR; the folders between DIR and the
// file must be real folders.
bool LeavesThroughLink(const fs::path& dir, const fs::path& relative)
{
    fs::path at = dir;
    const fs::path parent = relative.parent_path();
    for (const auto& part : parent) {
        at /= part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (ec || status.type() == fs::file_type::not_found)
            return false;  // nothing further exists yet
        if (status.type() == fs::file_type::symlink)
            return true;
    }
    return false;
}

}  // namespace

int RunExtract(const CommandArgs& words)
{
    Args args(words, {"--key", "--password", "-C"}, {"--force"});
    args.ExpectPositional(1, static_cast<size_t>(-1));
    const bool force = args.Has("--force");
    const fs::path dir = args.Value("-C", ".");
    package::Package pkg;
    pkg.PackageKey = KeyOption(args);
    const std::string& path = args.Positional()[0];
    OpenPackageFile(pkg, path);
    RequirePassword(args, pkg.Settings);

    // Which entries: the named ones, found as the viewer finds them, or all in directory order.
    int failed = 0;
    std::vector<size_t> entries;
    if (args.Positional().size() > 1) {
        for (size_t i = 1; i < args.Positional().size(); ++i) {
            std::string name = TypedToLatin1(args.Positional()[i]);
            if (pkg.ResolveMemberName(name)) {
                entries.push_back(pkg.FindMember(name));
            } else {
                std::fprintf(stderr, "vqx extract: \"%s\" is no member of %s\n",
                             Printable(args.Positional()[i]).c_str(), path.c_str());
                ++failed;
            }
        }
    } else {
        for (size_t i = 0; i < pkg.MemberNames().Count(); ++i)
            entries.push_back(i);
    }

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "vqx extract: cannot create the folder %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }

    size_t extracted = 0;
    base::MemoryStream member;
    for (size_t index : entries) {
        const std::string shown = Printable(pkg.MemberNames()[index]);
        std::string why;
        const auto relative = package::HostPathOf(pkg.MemberNames()[index], &why);
        if (!relative) {
            std::fprintf(stderr, "vqx extract: %s: refused, %s\n", shown.c_str(), why.c_str());
            ++failed;
            continue;
        }
        if (LeavesThroughLink(dir, *relative)) {
            std::fprintf(stderr, "vqx extract: %s: refused, a folder on its way is a symbolic link\n",
                         shown.c_str());
            ++failed;
            continue;
        }
        const fs::path target = dir / *relative;
        const fs::file_status status = fs::symlink_status(target, ec);
        if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::none) {
            if (!force) {
                std::fprintf(stderr, "vqx extract: %s: %s exists (use --force to replace it)\n", shown.c_str(),
                             target.c_str());
                ++failed;
                continue;
            }
            if (status.type() == fs::file_type::directory) {
                std::fprintf(stderr, "vqx extract: %s: %s is a folder\n", shown.c_str(), target.c_str());
                ++failed;
                continue;
            }
        }
        try {
            pkg.ExpandMemberAt(index, member);
            fs::create_directories(target.parent_path());
            // Replaces a link at target itself rather than writing through it.
            WriteFileAtomically(target, [&member](base::Stream& file) {
                if (!member.Bytes().empty())
                    file.WriteBuffer(member.Memory(), member.Bytes().size());
            });
            ++extracted;
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "vqx extract: %s: out of memory\n", shown.c_str());
            ++failed;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vqx extract: %s: %s\n", shown.c_str(), e.what());
            ++failed;
        }
    }
    std::printf("extracted %zu of %zu members to %s\n", extracted, entries.size(), dir.c_str());
    return failed ? 1 : 0;
}

}  // namespace vqx::tool
