/*
 * Classifies and folds Windows-1252 bytes through four 256-entry tables that are filled once and
 * then only read. MakeTables fills them in a fixed order, as the accent and word tables are
 * derived from the lower-case and word-character ones. The functions for one byte are plain
 * look-ups, and those for strings apply them to a copy of the text.
 */
#include "html/search/text_fold.h"

#include <array>

namespace vqx::search {

namespace {

struct Tables {
    std::array<bool, 256> word{};
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> bare{};
    std::array<unsigned char, 256> wordFold{};
};

Tables MakeTables()
{
    Tables t;
    for (int c = 0; c < 256; ++c) {
        t.lower[c] = static_cast<unsigned char>(c);
        // 0xD7 and 0xF7 are the multiplication and division signs, which stand among the letters
        // from 0xC0 up.
        t.word[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    }
    for (int c = 'A'; c <= 'Z'; ++c)
        t.lower[c] = static_cast<unsigned char>(c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            t.lower[c] = static_cast<unsigned char>(c + 32);
    // The Windows letters: S, OE and Z with caron, Y with diaeresis, and their small forms.
    const std::array<std::pair<int, int>, 4> windowsPairs{{{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}}};
    for (auto [upper, lower] : windowsPairs) {
        t.lower[upper] = static_cast<unsigned char>(lower);
        t.word[upper] = t.word[lower] = true;
    }
    t.word[0x83] = true;                           // f with hook
    t.word[0xAA] = t.word[0xB5] = t.word[0xBA] = true;  // ordinal indicators, micro sign

    // Starting from lower keeps letters without an entry below, such as 0xE6, in their small form.
    // The later pass takes 0xC9 through 0xE9 to 'e'; it can work in place because a small letter
    // is its own lower-case form.
    for (int c = 0; c < 256; ++c)
        t.bare[c] = t.lower[c];
    auto bare = [&t](int from, int to, char letter) {
        for (int c = from; c <= to; ++c)
            t.bare[c] = static_cast<unsigned char>(letter);
    };
    bare(0xE0, 0xE5, 'a');
    bare(0xE7, 0xE7, 'c');
    bare(0xE8, 0xEB, 'e');
    bare(0xEC, 0xEF, 'i');
    bare(0xF0, 0xF0, 'd');
    bare(0xF1, 0xF1, 'n');
    bare(0xF2, 0xF6, 'o');
    bare(0xF8, 0xF8, 'o');
    bare(0xF9, 0xFC, 'u');
    bare(0xFD, 0xFD, 'y');
    bare(0xFF, 0xFF, 'y');
    bare(0x9A, 0x9A, 's');
    bare(0x9E, 0x9E, 'z');
    // Capitals fold through their small forms.
    for (int c = 0; c < 256; ++c)
        t.bare[c] = t.bare[t.lower[c]];
    // No word character folds to 0, so 0 is free to mark the bytes between words.
    for (int c = 0; c < 256; ++c)
        t.wordFold[c] = t.word[c] ? t.lower[c] : 0;
    return t;
}

const Tables& TheTables()
{
    // Built on the first call, and just once even when several threads arrive together.
    static const Tables tables = MakeTables();
    return tables;
}

}  // namespace

bool IsWordChar(unsigned char c) { return TheTables().word[c]; }
unsigned char FoldCase(unsigned char c) { return TheTables().lower[c]; }
unsigned char FoldAccent(unsigned char c) { return TheTables().bare[c]; }
const unsigned char* WordFoldTable() { return TheTables().wordFold.data(); }

std::string FoldCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    return out;
}

std::string FoldAccents(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(FoldAccent(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace vqx::search
