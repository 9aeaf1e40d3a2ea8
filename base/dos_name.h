#pragma once

#include <string>
#include <string_view>

// Links and image references in pages are written URL-style ("images/a%20b.gif",
// "file:///C|/WEB/PAGE.HTM"); members of a package and files of the old desktop have DOS names with
// backslashes. These routines turn the one into the other. Every result is a short text, cut at 255
// characters.
namespace vqx::base {

// Decodes %XX escapes, one at a time from the start of the text, until a "%" is not followed by two
// hexadecimal digits. A "%" in first position stops the decoding: "%41BC" stays as it is. A decoded
// "%" takes part in the next round, so "a%2541" becomes "aA".
void PercentDecode(std::string& text);

// Percent-decodes; a text with a "/" then loses its first "file:///" (or else "file://"), in any case,
// and gets ":" for "|" and backslashes for "/". A text without "/" is only decoded. Letters keep their
// case.
std::string UrlToDosName(std::string_view url);

// As UrlToDosName; a result that begins with a backslash is put under root ("/img/x.gif" under
// "D:\Site" is "D:\Site\img\x.gif").
std::string UrlToDosNameWithRoot(std::string_view url, std::string_view root);

// Removes every character of code 32 or below from both ends.
std::string TrimControls(std::string_view text);

}  // namespace vqx::base
