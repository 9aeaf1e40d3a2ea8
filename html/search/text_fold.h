#pragma once

#include <string>
#include <string_view>

// How the search compares Windows-1252 text: word characters, letters without case and, on request,
// without accents. Every fold maps one byte to one byte, so a folded text lines up with its original
// and a match found in the one is a place in the other.
namespace vqx::search {

// Letters (with the Windows letters at 128..159 and the Latin-1 letters) and digits.
bool IsWordChar(unsigned char c);

// The lower-case form of a letter; other bytes as they are.
unsigned char FoldCase(unsigned char c);

// The lower-case letter without its accent ("É" and "é" as "e"); letters that are no accented form of
// a Latin letter (æ, ß, þ, œ) stay as they are.
unsigned char FoldAccent(unsigned char c);

// For each byte, the lower-case form when it is a word character and 0 when it is none: one look-up a
// byte for the loops that split and fold whole pages.
const unsigned char* WordFoldTable();

std::string FoldCase(std::string_view text);
std::string FoldAccents(std::string_view text);

}  // namespace vqx::search
