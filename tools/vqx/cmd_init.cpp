// vqx init DIR: a document.ini in DIR with every setting an author can choose, each at the value a package
// gets without it, below a line that says what it does.
#include <cstdio>
#include <string>

#include "base/exception.h"
#include "tools/vqx/args.h"
#include "tools/vqx/folder_document.h"
#include "tools/vqx/output_file.h"
#include "tools/vqx/package_commands.h"

namespace vqx::tool {

namespace {

std::string InitialSettings()
{
    const package::DocSettings defaults = DefaultDocumentSettings();
    std::string text =
        "; The settings of this document, which vqx pack and vqx check read from this folder.\n"
        "; One Name=value a line; 1 or 0 (yes or no) turns a setting on or off. Each value below is\n"
        "; what the document gets when its line is left out. Options of vqx pack with the same names\n"
        "; (--HomePage start.html) win over this file.\n";
    for (const DocumentSetting& setting : DocumentSettings()) {
        text += "\n; " + std::string(setting.explanation) + "\n" + setting.name + "=";
        if (auto field = std::get_if<std::string package::DocSettings::*>(&setting.field))
            text += defaults.*(*field);
        else
            text += defaults.*std::get<bool package::DocSettings::*>(setting.field) ? "1" : "0";
        text += "\n";
    }
    return text;
}

}  // namespace

int RunInit(const CommandArgs& words)
{
    Args args(words, {}, {});
    args.ExpectPositional(1, 1);
    const std::string dir = args.Positional()[0];
    const std::string text = InitialSettings();
    const Folder folder = Folder::Open(dir, true);
    const bool written = WriteFileAtomically(
        folder, "document.ini", [&](base::Stream& file) { file.WriteBuffer(text.data(), text.size()); },
        Existing::Keep);
    if (!written) {
        std::fprintf(stderr, "vqx init: %s/document.ini exists; it is left as it is\n", dir.c_str());
        return 1;
    }
    std::printf("wrote %s/document.ini\n", dir.c_str());
    return 0;
}

}  // namespace vqx::tool
