#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vqx::html {

// The engine reads pages as bytes of the Windows character set. A page that declares UTF-8 is turned
// into that set before it is read; every page's bytes pass here and nowhere else, so a reader of
// other character sets replaces this alone.

// How far into a page its declaration is looked for.
inline constexpr size_t kCharsetDeclarationReach = 1024;

// Whether head, the first bytes of a page, holds a META tag that declares UTF-8: a CONTENT of
// "text/html; charset=utf-8" or a CHARSET of its own, in any case, with or without quotes.
bool DeclaresUtf8(std::string_view head);

// A page that declares UTF-8, in the engine's character set: "?" for each character the set lacks.
std::string DecodeUtf8Page(std::string_view page);

}  // namespace vqx::html
