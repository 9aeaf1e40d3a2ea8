/*
 * Converts between Windows-1252 bytes and Unicode, by single character and by whole UTF-8 text.
 * One table serves both directions for bytes 128..159; elsewhere byte and character share the same
 * number. Both conversions from UTF-8 run through one decoder, and differ only in whether a
 * character that has no byte is replaced or ends the work.
 */
#include "base/windows1252.h"

#include <array>

#include "base/utf8.h"

namespace vqx::base {

namespace {

// 128..159; the open places keep their own code.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 128..135
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 136..143
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 144..151
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 152..159
};

}  // namespace

char16_t Windows1252ToUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t{byte};
}

std::optional<unsigned char> UnicodeToWindows1252(char32_t character)
{
    // U+0080..U+009F are left to the table search, since most of those codes have no byte: U+0080
    // gives nothing, U+0081 gives 0x81, and U+20AC gives 0x80.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<unsigned char>(character);
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == character)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

bool IsUnassignedWindows1252(unsigned char byte)
{
    // An open place holds its own code, so equality marks it: 0x81 holds 0x0081, while 0x80 holds
    // 0x20AC.
    return byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] == byte;
}

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    // Only a first guess at the size: byte 0x80 alone grows to E2 82 AC.
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// UTF-8 into the character set; a character it lacks, and every byte of a broken sequence, become
// replacement, or without one end the decoding with nothing.
std::optional<std::string> Decode(std::string_view utf8, std::optional<char> replacement)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        // The sequence is checked here and not by CharAt, which would read a stray E9 as U+00E9
        // and hide the break.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length a lead byte announces, and the smallest character of that length (a longer
        // form of a smaller one is broken).
        const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                              : 0;
        static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        char32_t c = length ? lead & (0x7F >> length) : 0;
        size_t n = 1;
        // Stops at the end of the text or at the first byte that continues nothing; n then stays
        // below length, which marks the sequence broken.
        while (n < length && i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + n++]) & 0x3F);
        const bool broken =
            length == 0 || n < length || c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF);
        const auto byte = broken ? std::nullopt : UnicodeToWindows1252(c);
        if (!byte && !replacement)
            return std::nullopt;
        out += static_cast<char>(byte ? *byte : *replacement);
        i += broken ? 1 : length;
    }
    return out;
}

}  // namespace

// Given a replacement, Decode has no path that returns nothing, so the dereference holds.
std::string Utf8ToWindows1252(std::string_view utf8) { return *Decode(utf8, '?'); }

// A "?" already in the input is plain ASCII and passes through without counting as a failure.
std::optional<std::string> Utf8ToWindows1252Exactly(std::string_view utf8) { return Decode(utf8, std::nullopt); }

}  // namespace vqx::base
