#pragma once

#include <string>

#include "html/parser/lexer.h"

namespace vqx::html {

// Reads a TITLE element's text, the lexer standing on the TITLE tag: the text up to the first tag, with
// its entities expanded, leaves the lexer on that tag. The title is shown as the reader sees a title, so
// the blanks around it (the line breaks of a title written on a line of its own, most often) are left
// out, and only what remains counts towards the 255 characters of a short text.
std::string ReadTitleText(Lexer& lexer);

}  // namespace vqx::html
