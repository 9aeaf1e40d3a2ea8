/*
 * Reads, steps through and writes UTF-8 in byte strings that may hold broken sequences. CharAt
 * judges a sequence as a whole: when one fails, its first byte alone counts as a character of
 * length 1. The steps backwards lean on that verdict directly, and counting, cutting and rewriting
 * reach it through NextChar, so they agree on where characters begin. Nothing is kept between
 * calls.
 */
#include "base/utf8.h"

#include "base/windows1252.h"

namespace vqx::base {

Utf8Char CharAt(std::string_view text, size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return {lead, 1};
    // The length a lead byte announces, and the smallest character of that length: a longer form of a
    // smaller character, a surrogate or a code past U+10FFFF is no sequence.
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                          : 0;
    // The size test comes before the loop below, which reads text[i + n] unchecked. A sequence cut
    // off by the end of the text thus reads as a single byte.
    if (length == 0 || i + length > text.size())
        return {Windows1252ToUnicode(lead), 1};
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The mask keeps the lead's payload bits: for E2 82 AC, length 3 gives 0x0F and code 2, then
    // 0x82, then 0x20AC.
    char32_t code = lead & (0x7F >> length);
    for (size_t n = 1; n < length; ++n) {
        const auto next = static_cast<unsigned char>(text[i + n]);
        if ((next & 0xC0) != 0x80)
            return {Windows1252ToUnicode(lead), 1};
        code = (code << 6) | (next & 0x3F);
    }
    // E0 80 80 passes the loop with code 0 and fails here, being below 0x800; ED A0 80 fails as
    // 0xD800.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {Windows1252ToUnicode(lead), 1};
    return {code, length};
}

size_t CharStart(std::string_view text, size_t i)
{
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
        return i;
    // A continuation byte belongs to the sequence of a lead at most three bytes back, when that lead
    // begins a well-formed sequence reaching over i; otherwise it stands alone.
    for (size_t back = 1; back <= 3 && back <= i; ++back) {
        const auto byte = static_cast<unsigned char>(text[i - back]);
        // In E2 82 AC with i on AC, the lead is 2 back and its length 3 reaches over i. In C3 A9
        // A9 the last byte is also 2 back, but the length is 2, so it stands alone.
        if ((byte & 0xC0) != 0x80)
            return CharAt(text, i - back).length > back ? i - back : i;
    }
    return i;
}

size_t PreviousCharStart(std::string_view text, size_t i) { return CharStart(text, i - 1); }

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

size_t CountChars(std::string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count)
        NextChar(text, i);
    return count;
}

size_t PrefixOfChars(std::string_view text, size_t count)
{
    size_t i = 0;
    // A count larger than the text holds ends at text.size().
    while (count-- > 0 && i < text.size())
        NextChar(text, i);
    return i;
}

std::string ToWellFormedUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t code = NextChar(text, i);
        // A one-byte step with a code of 0x80 or more can only be a stray byte: a lone E9 is
        // written as C3 A9.
        if (i - start > 1 || code < 0x80)
            out.append(text.substr(start, i - start));
        else
            AppendUtf8(out, code);
    }
    return out;
}

}  // namespace vqx::base
