/*
 * Joins consecutive text tokens into one bounded title, trimming the front before the cut and the
 * back after it.
 */
#include "html/parser/title_text.h"

#include <string_view>

#include "base/short_text.h"

namespace vqx::html {

std::string ReadTitleText(Lexer& lexer)
{
    std::string title;
    lexer.NextSymbol();
    while (lexer.CurSym() == symText) {
        std::string_view text = lexer.TokenText();
        // Blanks before the title would take room from it.
        if (title.empty())
            text.remove_prefix(static_cast<size_t>(base::TrimSpaces(text).data() - text.data()));
        base::AppendCut(title, text, base::kShortTextMax);
        // Reading goes on even when the title is full, so the lexer still ends on the tag.
        lexer.NextSymbol();
    }
    return std::string(base::TrimSpaces(title));
}

}  // namespace vqx::html
