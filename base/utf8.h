#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Engine texts are UTF-8. A byte that begins no well-formed sequence (a stray byte of a page that was
// never decoded, a settings text of the package) reads as the Windows-1252 character it always stood
// for, so that every byte string reads as some characters, one per such byte, and nothing is lost.
namespace vqx::base {

// The character that begins at byte i and its length in bytes (1 to 4). Precondition: i < text.size().
struct Utf8Char {
    char32_t code;
    size_t length;
};
Utf8Char CharAt(std::string_view text, size_t i);

// The character at i, moving i past it.
inline char32_t NextChar(std::string_view text, size_t& i)
{
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        ++i;
        return byte;
    }
    // Read here the characters of Latin text: a two-byte sequence, and a byte of the upper half that
    // begins none, whose Windows-1252 character is the Latin-1 one of its code.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const bool continued = (next & 0xC0) == 0x80;
    if (byte >= 0xC2 && byte <= 0xDF && continued) {
        i += 2;
        return (char32_t{byte & 0x1Fu} << 6) | (next & 0x3Fu);
    }
    if (byte >= 0xA0 && !continued) {
        ++i;
        return byte;
    }
    const Utf8Char c = CharAt(text, i);
    i += c.length;
    return c.code;
}

// The start of the character that holds byte i (i itself when a character starts there); text.size()
// stays.
size_t CharStart(std::string_view text, size_t i);
// The start of the character before the one at i. Precondition: 0 < i <= text.size().
size_t PreviousCharStart(std::string_view text, size_t i);

void AppendUtf8(std::string& out, char32_t code);

// Characters, not bytes: a text's length and the bytes its first count characters take.
size_t CountChars(std::string_view text);
size_t PrefixOfChars(std::string_view text, size_t count);
// The text cut to its first count characters.
inline std::string_view FirstChars(std::string_view text, size_t count)
{
    return text.substr(0, PrefixOfChars(text, count));
}

// Well-formed UTF-8 for the desktop: sequences kept, every stray byte as its Windows-1252 character.
std::string ToWellFormedUtf8(std::string_view text);

}  // namespace vqx::base
