#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "package/package.h"
#include "tools/vqx/args.h"

// What the commands on packages share: opening a package as the viewer would, the --key option and texts
// for the terminal.
namespace vqx::tool {

// The key option of every command that reads members: --key N, the package key by default.
int32_t KeyOption(const Args& args);

// Opens a separate package file or an executable with an appended package, whichever the file is,
// with the key already set on pkg. A later format version is a warning on stderr; the package is used.
package::PackageForm OpenPackageFile(package::Package& pkg, const std::string& path);

// The document's password, when it has one, before any of its content is shown, as the viewer asks for
// it: from --password PW, or asked on the terminal without echo. Raises base::Exception when it is not
// given or not the document's.
void RequirePassword(const Args& args, const package::DocSettings& settings);

// What the viewer would not let its reader do with the document, refused as the window refuses it: print
// (Restrict with NoPrint) or copy its text (Restrict with NoCopy). Raises base::Exception naming the file.
enum class Permission { Print, Copy };
void RequirePermission(const std::string& path, const package::DocSettings& settings, Permission what);

// A member name or password as the terminal types it (UTF-8), in the package's Windows set, as the
// viewer reads it; a text the set cannot hold, or bytes that are no UTF-8, are taken as they are.
std::string TypedToWindows1252(const std::string& typed);

// A text of the package (Windows set) for the terminal: UTF-8, with control characters and the five
// bytes the set leaves open shown as \xNN.
std::string Printable(std::string_view windows1252);

// A page's own text for the terminal: well-formed UTF-8 (a stray byte as its Windows character), with
// every control character but the line feed shown as \xNN, the five bytes the Windows character set
// leaves open among them.
std::string TerminalText(std::string_view engineText);

}  // namespace vqx::tool
