// vqx verify PKG: expands every member and reports those that fail their checksum or key.
#include <cstdio>

#include "base/exception.h"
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
    base::MemoryStream member;
    for (size_t i = 0; i < names.Count(); ++i) {
        try {
            pkg.ExpandMemberAt(i, member);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "vqx verify: %s: out of memory\n", Printable(names[i]).c_str());
            ++failed;
        } catch (const base::Exception& e) {
            std::fprintf(stderr, "vqx verify: %s: %s\n", Printable(names[i]).c_str(), e.what());
            ++failed;
        }
    }
    std::string home = pkg.Settings.HomePage;
    if (!home.empty() && !pkg.ResolveMemberName(home))
        std::fprintf(stderr, "vqx verify: warning: the home page \"%s\" is no member\n",
                     Printable(pkg.Settings.HomePage).c_str());
    if (failed) {
        std::printf("%s: %zu members, %zu failed\n", path.c_str(), names.Count(), failed);
        return 1;
    }
    std::printf("%s: %zu members, all good\n", path.c_str(), names.Count());
    return 0;
}

}  // namespace vqx::tool
