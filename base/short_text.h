#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.h"

// Engine texts are UTF-8 in std::string. Names, URLs, titles and settings are short texts of at most
// 255 characters; a longer result is cut there, where a character ends.
namespace vqx::base {

inline constexpr size_t kShortTextMax = 255;

inline std::string ShortText(std::string_view text)
{
    return std::string(FirstChars(text, kShortTextMax));
}

// Appends as much of more as keeps text within limit characters.
inline void AppendCut(std::string& text, std::string_view more, size_t limit)
{
    if (const size_t have = CountChars(text); have < limit)
        text.append(FirstChars(more, limit - have));
}

// Case folding of the ASCII letters only: the package's lookups and the vocabulary's comparisons never
// fold accented letters.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = AsciiUpper(c);
    return result;
}

inline std::string AsciiLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = AsciiLower(c);
    return result;
}

inline bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

inline std::string_view TrimSpaces(std::string_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

}  // namespace vqx::base
