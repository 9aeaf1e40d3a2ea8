#pragma once

#include <filesystem>
#include <string_view>

namespace vqx::platform {

// A DOS name as documents write them (backslashes, perhaps a drive letter, engine text: UTF-8 with a
// stray byte as its Windows character) as a path of this host, for names that reach the file system:
// links to files outside the package and temporary copies. Backslashes become the host's separators and
// the characters become the host's UTF-8. A relative name is taken relative to folder; a drive letter is dropped, so "C:\DOCS\A.TXT"
// names /DOCS/A.TXT. Member names inside a package never pass through here.
std::filesystem::path HostPathFromDosName(std::string_view dosName, const std::filesystem::path& folder = {});

}  // namespace vqx::platform
