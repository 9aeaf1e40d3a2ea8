#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/stream.h"
#include "package/doc_settings.h"

// A document as its author keeps it: a folder of pages, pictures and sounds with a document.ini of
// settings. vqx pack makes a package of it, vqx check reads it as that package, vqx init starts one.
namespace vqx::tool {

// One setting an author chooses, by its name in document.ini and on the command line, with the line
// that vqx init writes above it. Signature, FormatVersion and DirectoryPos are the writer's own.
struct DocumentSetting {
    const char* name;
    std::variant<std::string package::DocSettings::*, bool package::DocSettings::*> field;
    const char* explanation;
};
const std::vector<DocumentSetting>& DocumentSettings();

// What the author leaves out: the menu and every toolbar button show. The exit button is left off, it
// only belongs to a borderless window that the author asks for.
package::DocSettings DefaultDocumentSettings();

// Sets a setting from its text; returns why the value cannot be taken, or nothing.
std::string ApplySetting(package::DocSettings& settings, const DocumentSetting& setting, const std::string& value);

struct FolderFile {
    std::filesystem::path path;
    std::string name;  // the member name: the path below the folder, with backslashes
};

struct FolderDocument {
    package::DocSettings settings;
    std::vector<FolderFile> files;  // ordered by member name
};

// Settings given on the command line, by setting name, already checked with ApplySetting.
using SettingValues = std::vector<std::pair<const DocumentSetting*, std::string>>;

// Reads folder/document.ini and lists the files under folder, leaving out document.ini and output (when
// it lies inside). The home page, unless named, is index.html or index.htm when there is one.
// Raises base::Exception for a file that cannot become a member and a document.ini that cannot be read.
FolderDocument ReadFolderDocument(const std::filesystem::path& folder, const SettingValues& values,
                                  const std::optional<std::filesystem::path>& output = std::nullopt);

// Writes the package of document into out. progress: a count of the files on stderr as they go in.
void WriteFolderPackage(const FolderDocument& document, base::Stream& out, int32_t key, bool progress);

// A package of a folder written to a file of its own in the temporary folder, removed with it: what the
// document check reads when it is given a folder, so that a folder is checked as its package would be.
class ScratchPackage {
public:
    ScratchPackage(const FolderDocument& document, int32_t key, bool progress);
    ~ScratchPackage();
    ScratchPackage(const ScratchPackage&) = delete;
    ScratchPackage& operator=(const ScratchPackage&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vqx::tool
