#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a result shows of its page: the text around the first match, on one line. Engine text, cut
// between characters; a stray byte (a Windows character) is a character of its own.
namespace vqx::search {

// Appends one line of text: line ends, tabs and runs of blanks (the no-break space among them) become
// one space, none at either end.
void AppendOneLine(std::string& out, std::string_view text);

// Appends the text around the `length` bytes at `start`, on one line: 40 characters before and 80
// after, each end out to the end of its word, and "..." where the text goes on.
void AppendSnippet(std::string& snippet, std::string_view text, size_t start, size_t length);

}  // namespace vqx::search
