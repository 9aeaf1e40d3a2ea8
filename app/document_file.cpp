/*
 * Settles which file is opened at start-up by trying the candidates in turn and returning at the
 * first that applies.
 */
#include "app/document_file.h"

#include "package/package.h"

namespace vqx::app {

DocumentChoice ChooseDocumentFile(const std::string& parameter, const std::filesystem::path& executable)
{
    DocumentChoice choice;
    if (!parameter.empty()) {
        choice.DocumentFile = parameter;
        return choice;
    }
    std::filesystem::path beside = executable;
    beside.replace_extension(".vqx");
    // With an error code exists does not throw; a check that fails counts as no file.
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) {
        choice.DocumentFile = beside.string();
        return choice;
    }
    choice.DocumentFile = executable.string();
    choice.PackageOffset = package::ReadPackageOffset(choice.DocumentFile);
    choice.EmbeddedPackage = true;
    return choice;
}

}  // namespace vqx::app
