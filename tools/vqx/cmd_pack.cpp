// vqx pack SRC_DIR -o PKG [--strict]: every file under SRC_DIR becomes a member named by its path relative
// to SRC_DIR with backslashes. The settings come from SRC_DIR/document.ini (FieldName=value lines) and from
// flags of the same names (--HomePage index.html), the flags winning. What vqx check finds in the package
// is printed before it is written; with --strict a package with any finding is not written at all.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/exception.h"
#include "tools/vqx/document_check.h"
#include "tools/vqx/folder_document.h"
#include "tools/vqx/output_file.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/page_commands.h"
#include "tools/vqx/headless_qt.h"

namespace fs = std::filesystem;

namespace vqx::tool {

namespace {

std::set<std::string> PackValueOptions()
{
    std::set<std::string> options = {"-o", "--key"};
    for (const DocumentSetting& s : DocumentSettings())
        options.insert(std::string("--") + s.name);
    return options;
}

}  // namespace

int RunPack(const CommandArgs& words)
{
    Args args(words, PackValueOptions(), {"--strict"});
    args.ExpectPositional(1, 1);
    if (!args.Has("-o"))
        throw UsageError("the package to write must be given with -o PKG");
    const int32_t key = KeyOption(args);
    const fs::path source = args.Positional()[0];
    const fs::path output = args.Value("-o");

    // Flags are checked before anything is read, so that a mistyped value is a usage error.
    SettingValues values;
    for (const DocumentSetting& s : DocumentSettings()) {
        const std::string option = std::string("--") + s.name;
        if (!args.Has(option))
            continue;
        package::DocSettings scratch;
        if (std::string why = ApplySetting(scratch, s, args.Value(option)); !why.empty())
            throw UsageError("option " + option + " " + why);
        values.emplace_back(&s, args.Value(option));
    }

    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        std::fprintf(stderr, "vqx pack: %s is not a folder\n", source.c_str());
        return 1;
    }
    const FolderDocument document = ReadFolderDocument(source, values, output);

    // The package is made whole and checked before its file is written, so that --strict leaves nothing
    // behind and a package that is written is the one that was checked.
    HeadlessApplication app;
    const bool showProgress = document.files.size() >= 200 && ::isatty(STDERR_FILENO);
    const ScratchPackage scratch(document, key, showProgress);
    const CheckReport report = CheckPackageFile(scratch.Path(), key, {});
    PrintReport(report, stderr);
    if (args.Has("--strict") && !Passes(report, true)) {
        std::fprintf(stderr, "vqx pack: %s not written: with --strict a package has no errors or warnings\n",
                     output.c_str());
        return 1;
    }
    WriteFileAtomically(output, [&](base::Stream& file) {
        base::FileStream packed(scratch.Path(), base::FileMode::OpenRead);
        std::vector<uint8_t> chunk(1 << 16);
        while (size_t n = packed.Read(chunk.data(), chunk.size()))
            file.WriteBuffer(chunk.data(), n);
    });
    std::printf("packed %zu files into %s\n", document.files.size(), output.c_str());
    return 0;
}

}  // namespace vqx::tool
