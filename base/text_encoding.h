#pragma once

#include <optional>
#include <string>
#include <string_view>

// The character sets pages are written in, and their bytes turned into engine text (UTF-8). An
// encoding is known by its preferred name in lower case ("windows-1252", "shift_jis", "utf-8").
namespace vqx::base {

inline constexpr std::string_view kUtf8 = "utf-8";
inline constexpr std::string_view kUtf16Le = "utf-16le";
inline constexpr std::string_view kUtf16Be = "utf-16be";
// What a page means when it says nothing, and what the labels of Latin-1 and ASCII mean too: pages
// that named those were written on systems that gave their bytes 128..159 Windows' characters.
inline constexpr std::string_view kWindows1252 = "windows-1252";

// The encoding a label names, read as browsers read it (blanks around it and case do not count;
// iso-8859-1, latin1 and us-ascii are windows-1252, gb2312 is gbk, iso-8859-9 is windows-1254).
// Nothing for a label no converter knows, and for one whose bytes would not stand for ASCII where
// ASCII stands (EBCDIC, UTF-7, UTF-32): markup declared in ASCII cannot be in those. The labels of
// UTF-16 give kUtf16Le or kUtf16Be.
std::optional<std::string> EncodingOfLabel(std::string_view label);

// bytes in an encoding that EncodingOfLabel gave, as UTF-8. Every byte that begins no character of
// the encoding, and every character the encoding leaves unassigned, becomes U+FFFD, so that nothing
// after it is lost. A byte-order mark is text here: the caller takes it off.
std::string DecodeToUtf8(std::string_view bytes, std::string_view encoding);

// Whether DecodeToUtf8 would give bytes back unchanged, so that they can be read where they are.
bool DecodesToItself(std::string_view bytes, std::string_view encoding);

}  // namespace vqx::base
