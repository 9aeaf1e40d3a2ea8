#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/stream.h"
#include "package/package.h"
#include "tools/vqx/args.h"

// What the commands on packages share: opening a package as the viewer would, the --key option, texts
// for the terminal and files written so that a failure leaves nothing half-made.
namespace vqx::tool {

// The key option of every command that reads members: --key N, the package key by default.
int32_t KeyOption(const Args& args);

// Opens a separate package file or an executable with an appended package, whichever the file is,
// with the key already set on pkg. A later format version is a warning on stderr; the package is used.
package::PackageForm OpenPackageFile(package::Package& pkg, const std::string& path);

// A Latin-1 text for the terminal: UTF-8, with control characters shown as \xNN.
std::string Printable(std::string_view latin1);

// Writes path through a temporary file beside it that replaces path only when write returned; on any
// failure the temporary file is removed and path is untouched.
void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(base::Stream&)>& write);

}  // namespace vqx::tool
