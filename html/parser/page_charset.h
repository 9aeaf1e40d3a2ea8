#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vqx::html {

// Every page's bytes become engine text (UTF-8) here, whatever their source: a page says what its
// bytes are by a byte-order mark, or by a META tag near its start; one that says nothing is in
// Windows' set, as every page of the era was.

// How far into a page its declaration is looked for.
inline constexpr size_t kCharsetDeclarationReach = 1024;

struct PageEncoding {
    std::string Encoding;   // as base::EncodingOfLabel names it
    size_t MarkLength = 0;  // the bytes of the byte-order mark that gave it, which are no text
};

// The encoding of a page from its first bytes (its first kCharsetDeclarationReach bytes or more): a
// byte-order mark of UTF-8 or UTF-16, else the first META whose CHARSET, or whose CONTENT with an
// HTTP-EQUIV of Content-Type, names a set the engine reads; else Windows-1252. A META cannot declare
// UTF-16, whose markup would not have been readable as ASCII: it means UTF-8, as browsers take it.
PageEncoding EncodingOfPage(std::string_view head);

// The page as engine text: a view of the page itself, past its mark, when its bytes are that text
// already; otherwise of decoded, which holds the text. Ascii tells a page of ASCII alone, which is
// most pages, whose characters are their bytes.
// A page the engine makes of its own text (UTF-8), such as an error page naming what could not be
// loaded, marked as UTF-8: the parser reads its characters as they are and a stray byte in it as the
// Windows character it stands for.
std::string PageOfEngineText(std::string_view html);

struct PageTextView {
    std::string_view Text;
    bool Ascii = false;
};
PageTextView PageText(std::string_view page, std::string& decoded);

}  // namespace vqx::html
