// vqx cat PKG NAME: one member to stdout, found the way the viewer finds the names of links and images.
#include <cstdio>

#include "base/exception.h"
#include "package/package.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/output_stream.h"
#include "tools/vqx/package_input.h"

namespace vqx::tool {

int RunCat(const CommandArgs& words)
{
    Args args(words, {"--key", "--password"}, {});
    args.ExpectPositional(2, 2);
    package::Package pkg;
    pkg.PackageKey = KeyOption(args);
    const std::string& path = args.Positional()[0];
    OpenPackageFile(pkg, path);
    RequirePassword(args, pkg.Settings);

    std::string name = TypedToWindows1252(args.Positional()[1]);
    if (!pkg.ResolveMemberName(name)) {
        std::fprintf(stderr, "vqx cat: \"%s\" is no member of %s\n", Printable(args.Positional()[1]).c_str(),
                     path.c_str());
        return 1;
    }
    // Out as it is expanded; a damaged member shows in the message and the exit code.
    WriteStdout([&](base::Stream& out) { pkg.ExpandMemberInto(pkg.FindMember(name), out); });
    return 0;
}

}  // namespace vqx::tool
