// vqx extract PKG [-C DIR] [NAME...]: members to files under DIR. A name that would land outside DIR is
// refused and the rest goes on; an existing file is replaced only with --force.
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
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

// The folders that hold the member extracted last, each open, so that the next member of the same folder
// (packages list a folder's members together) is reached without walking its path again. A folder held
// here stays the folder it was when it was reached, whatever is renamed or linked in its place later.
class FolderWalk {
public:
    explicit FolderWalk(Folder root) : root_(std::move(root)) {}

    // The folder of relative's file, reached from the root one name at a time; NotAFolder when a link or
    // a file stands where a folder must be.
    const Folder& FolderOf(const fs::path& relative)
    {
        std::vector<std::string> parts;
        for (const auto& part : relative.parent_path())
            parts.push_back(part.string());
        size_t same = 0;
        while (same < held_.size() && same < parts.size() && held_[same].first == parts[same])
            ++same;
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(same), held_.end());
        for (size_t i = same; i < parts.size(); ++i)
            held_.emplace_back(parts[i], Innermost().Sub(parts[i]));
        return Innermost();
    }

private:
    const Folder& Innermost() const { return held_.empty() ? root_ : held_.back().second; }

    Folder root_;
    std::vector<std::pair<std::string, Folder>> held_;
};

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
            std::string name = TypedToWindows1252(args.Positional()[i]);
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

    std::optional<FolderWalk> walk;
    try {
        walk.emplace(Folder::Open(dir, true));
    } catch (const base::FileOpenError& e) {
        std::fprintf(stderr, "vqx extract: %s\n", e.what());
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
        try {
            const Folder& folder = walk->FolderOf(*relative);
            const std::string file = relative->filename().string();
            const std::string target = (folder.Path() / file).string();
            struct stat info {};
            const bool exists = ::fstatat(folder.Descriptor(), file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists && S_ISDIR(info.st_mode)) {
                std::fprintf(stderr, "vqx extract: %s: %s is a folder\n", shown.c_str(), target.c_str());
                ++failed;
                continue;
            }
            // Asked here to spare the expansion; the naming decides again, for a file made meanwhile.
            bool written = !exists || force;
            if (written) {
                pkg.ExpandMemberAt(index, member);
                // Without --force nothing that is there goes, also if it was made after the look above.
                // With it, the old file (or a link in its place, never what it points to) goes first.
                written = WriteFileAtomically(
                    folder, file,
                    [&member](base::Stream& out) {
                        if (!member.Bytes().empty())
                            out.WriteBuffer(member.Memory(), member.Bytes().size());
                    },
                    force ? Existing::RemoveFirst : Existing::Keep);
            }
            if (!written) {
                std::fprintf(stderr, "vqx extract: %s: %s exists (use --force to replace it)\n", shown.c_str(),
                             target.c_str());
                ++failed;
                continue;
            }
            ++extracted;
        } catch (const NotAFolder& e) {
            std::fprintf(stderr, "vqx extract: %s: refused, %s\n", shown.c_str(), e.what());
            ++failed;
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
