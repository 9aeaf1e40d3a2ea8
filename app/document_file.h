#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vqx::app {

// The document the program opens at start-up and how its package lies in that file.
struct DocumentChoice {
    std::string DocumentFile;
    bool EmbeddedPackage = false;  // DocumentFile is an executable with a package appended
    int32_t PackageOffset = 0;     // where that package starts; 0 when the executable carries none
};

// The document is the file named by parameter if there is one; else a .vqx file of the executable's
// name beside it; else the executable itself, whose last four bytes tell where its package starts (four
// zero bytes: it carries none). Raises base::Exception when the executable cannot be read.
DocumentChoice ChooseDocumentFile(const std::string& parameter, const std::filesystem::path& executable);

}  // namespace vqx::app
