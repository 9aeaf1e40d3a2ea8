#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "package/package.h"

// What a reader of a document would stumble on, found before the document ships: every page of a
// package read as the viewer reads it, its links, pictures, anchors, maps, frames and sounds looked up
// as the viewer looks them up, and its pictures and tables given to the engine.
namespace vqx::tool {

enum class Severity { Error, Warning, Note };

struct Finding {
    std::string page;  // the member the finding is about, or document.ini for the settings
    int32_t line = 1;
    int32_t column = 1;
    Severity severity = Severity::Error;
    std::string message;
};

struct CheckOptions {
    // Links that leave the document are listed as notes.
    bool external = false;
};

struct CheckReport {
    size_t pages = 0;
    std::vector<Finding> findings;  // by page, then by place in it

    size_t Count(Severity severity) const;
};

// Reads pkg, which is open, whole. Needs a Qt application for the picture decoders and the layout.
CheckReport CheckDocument(package::Package& pkg, const CheckOptions& options);

// The same of the package file at path, opened with key.
CheckReport CheckPackageFile(const std::string& path, int32_t key, const CheckOptions& options);

// PAGE:LINE:COLUMN: error|warning|note: MESSAGE, the page in slashes and UTF-8.
std::string FormatFinding(const Finding& finding);
// "12 pages, 3 errors, 5 warnings".
std::string SummaryLine(const CheckReport& report);

// Whether the document may ship: no error, and with strict no warning either.
bool Passes(const CheckReport& report, bool strict);

// Every finding, a line each, then the summary line.
void PrintReport(const CheckReport& report, std::FILE* out);

}  // namespace vqx::tool
