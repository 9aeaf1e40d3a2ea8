#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the search reads text into words and compares them. Words are runs of the letters, marks and
// digits of every script; Chinese and Japanese, written without spaces, have no runs to go by, so each
// ideograph and kana is a word of its own, and a query of several is a phrase of them. So is each letter
// of Thai and the other scripts of South-East Asia written without spaces, with the marks on it. Words are
// compared without case and full-width forms (a word typed in full-width letters is the ASCII word)
// and, on request, without accents.
//
// Texts come in as engine text, read leniently (a stray byte is its Windows character); what is folded
// comes out as well-formed UTF-8, so that a word of a page still held in Windows bytes and the same word
// typed by the reader fold alike.
namespace vqx::search {

// What a character is to the words.
enum class CharKind : uint8_t {
    Other,  // parts words: spaces, punctuation, symbols
    Word,   // runs on into a word with the word characters around it
    Mark,   // a combining mark: part of the word of the character before it
    Solo,   // an ideograph, kana or Thai letter: a word by itself, with the marks that follow it
};
CharKind KindOf(char32_t code);

// The character as words are compared: a full-width form as its ASCII character, then without case.
char32_t FoldChar(char32_t code);

// The text with every character folded (FoldChar), as UTF-8.
std::string FoldCase(std::string_view text);

// Folded text without accents: each character decomposed and its combining marks dropped, as "é" is "e",
// "ά" is "α" and "が" is "か"; the Latin letters with a stroke (ø, đ, ł, ħ, ŧ) and the eth as their
// letters, the dotless i as i. A word of marks alone keeps them: it has nothing else to be found by.
std::string FoldAccents(std::string_view folded);

// The words of a text: (offset, length) pairs.
std::vector<std::pair<uint32_t, uint32_t>> WordsOf(std::string_view text);

// For a position on a character: past the word that holds the character there (the position itself
// when it parts words or is the end).
size_t WordEnd(std::string_view text, size_t at);
// The start of the word that holds the character before `at` (`at` when it parts words, or at the start).
size_t StartOfWordBefore(std::string_view text, size_t at);
// Where the next word starts: past the word that holds the character at `at`, then past what parts
// words; text.size() when no word follows. With a count, the count-th word after.
size_t NextWordStart(std::string_view text, size_t at, size_t count = 1);

// Where the folded words of FoldWords and the text part ways: from `folded` on, the folded bytes stand
// for the text's from `text` on, until the next shift.
struct FoldShift {
    uint32_t folded;
    uint32_t text;
};

// Writes the text's words folded (FoldChar, in UTF-8) into `to`, every character that parts words as
// zero bytes, and a zero byte between words that meet without one (ideographs), so that the words are the
// runs of bytes that are no zero. Returns the size written, at most three times the text's: `to` has room
// for that. Where the folded words take other bytes than the text, the places are recorded in `shifts`,
// which has room for one more than the text's bytes; shiftCount says how many.
size_t FoldWords(std::string_view text, char* to, FoldShift* shifts, size_t& shiftCount);

}  // namespace vqx::search
