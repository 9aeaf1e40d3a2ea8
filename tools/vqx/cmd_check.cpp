// vqx check SRC_DIR|PKG [--strict] [--external]: what a reader would stumble on, a line each in the form
// editors read, then a summary. A folder is checked as the package vqx pack makes of it.
#include <cstdio>
#include <filesystem>

#include "tools/vqx/document_check.h"
#include "tools/vqx/folder_document.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/page_commands.h"
#include "tools/vqx/headless_qt.h"

namespace vqx::tool {

int RunCheck(const CommandArgs& words)
{
    Args args(words, {"--key", "--password"}, {"--strict", "--external"});
    args.ExpectPositional(1, 1);
    const std::string path = args.Positional()[0];
    const int32_t key = KeyOption(args);
    const CheckOptions options{.external = args.Has("--external")};

    HeadlessApplication app;
    CheckReport report;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        const ScratchPackage scratch(ReadFolderDocument(path, {}), key, false);
        report = CheckPackageFile(scratch.Path(), key, options);
    } else {
        package::Package pkg;
        pkg.PackageKey = key;
        OpenPackageFile(pkg, path);
        RequirePassword(args, pkg.Settings);
        report = CheckDocument(pkg, options);
    }
    PrintReport(report, stdout);
    return Passes(report, args.Has("--strict")) ? 0 : 1;
}

}  // namespace vqx::tool
