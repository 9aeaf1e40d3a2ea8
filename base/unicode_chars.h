#pragma once

// What the engine asks of a character beyond its code: its case, whether it is part of a word, and
// whether it combines with the one before.
// Answered from the Unicode character database that ICU carries.
namespace vqx::base {

// The character's simple case folding: one character for one, so that texts compared without case
// keep their lengths and their matches' places. The Turkish capital dotted I folds to i.
char32_t FoldCaseChar(char32_t code);

// Letters, marks and digits of every script make words; spaces and punctuation part them.
bool IsWordChar(char32_t code);

// A mark that combines with the character before it (an accent written apart, a vowel sign or tone
// mark of Thai or Devanagari): shown on that character, never on its own.
bool IsCombiningMark(char32_t code);

// Whether the room a character takes in a text may depend on the characters around it: marks, format
// and control characters, letters of the scripts that join or form clusters (Arabic, the Indic
// scripts, Thai, conjoining Hangul jamo), emoji modifiers and the halves of a flag.
bool ShapesWithNeighbours(char32_t code);

}  // namespace vqx::base
