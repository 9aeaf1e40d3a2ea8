// vqx embed PKG --viewer EXE -o OUT: a copy of the viewer with the package appended, so that the
// executable opens its own document.
#include <cstdio>
#include <filesystem>

#include "base/exception.h"
#include "base/stream.h"
#include "package/package.h"
#include "package/package_writer.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/output_file.h"
#include "tools/vqx/package_input.h"

namespace fs = std::filesystem;

namespace vqx::tool {

int RunEmbed(const CommandArgs& words)
{
    Args args(words, {"--viewer", "-o", "--key"}, {});
    args.ExpectPositional(1, 1);
    if (!args.Has("--viewer") || !args.Has("-o"))
        throw UsageError("the viewer must be given with --viewer EXE and the output with -o OUT");
    const std::string packagePath = args.Positional()[0];
    const std::string viewerPath = args.Value("--viewer");
    const fs::path output = args.Value("-o");

    // The package must be a separate file that opens: its trailer is rewritten for the new place.
    if (package::DetectPackageForm(packagePath).Embedded) {
        std::fprintf(stderr, "vqx embed: %s is appended to an executable already; give the separate package file\n",
                     packagePath.c_str());
        return 1;
    }
    package::Package pkg;
    pkg.PackageKey = KeyOption(args);
    OpenPackageFile(pkg, packagePath);

    base::FileStream viewer(viewerPath, base::FileMode::OpenRead);
    if (viewer.Size() < 4 || (viewer.Seek(-4, base::SeekOrigin::End), viewer.ReadU32("viewer trailer")) != 0) {
        std::fprintf(stderr,
                     "vqx embed: %s does not end in four zero bytes: it is not a plain viewer (it may carry a "
                     "document already)\n",
                     viewerPath.c_str());
        return 1;
    }
    base::FileStream separate(packagePath, base::FileMode::OpenRead);
    WriteFileAtomically(output, [&](base::Stream& file) { package::WriteEmbedded(file, viewer, separate); });

    std::error_code ec;
    fs::permissions(output, fs::status(viewerPath).permissions(), ec);
    std::printf("wrote %s: %s with %s appended\n", output.c_str(), viewerPath.c_str(), packagePath.c_str());
    return 0;
}

}  // namespace vqx::tool
