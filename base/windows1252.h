#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Windows character set of the pages' era: ISO-8859-1 with curly quotes, dashes, the euro sign and
// the like at 128..159. It is what a page that declares no set is written in, what the package's names
// and settings are held in, and what a stray byte of engine text (which is UTF-8) stands for.
namespace vqx::base {

// The character a byte stands for. The five bytes the character set leaves open (129, 141, 143, 144,
// 157) stand for the control characters of the same code, so that every byte reads as some character.
char16_t Windows1252ToUnicode(unsigned char byte);

// The byte for a character; nothing when the character set has none.
std::optional<unsigned char> UnicodeToWindows1252(char32_t character);

// Whether a byte of 128..159 is one of the five the character set leaves open.
bool IsUnassignedWindows1252(unsigned char byte);

std::string Windows1252ToUtf8(std::string_view text);

// UTF-8 turned into the character set: a character it lacks, and every byte of a broken sequence,
// becomes "?".
std::string Utf8ToWindows1252(std::string_view utf8);

// The same where a name must come through whole: nothing when any character would become "?".
std::optional<std::string> Utf8ToWindows1252Exactly(std::string_view utf8);

}  // namespace vqx::base
