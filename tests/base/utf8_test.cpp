#include "base/utf8.h"

#include "base/unicode_chars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vqx::base {
namespace {

// Every character of text as (code, start) pairs, read forwards.
std::vector<std::pair<char32_t, size_t>> Chars(std::string_view text)
{
    std::vector<std::pair<char32_t, size_t>> out;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        out.emplace_back(NextChar(text, i), start);
    }
    return out;
}

TEST(Utf8Test, ReadsSequencesAndStrayBytesAsTheirWindowsCharacters)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<std::pair<char32_t, size_t>> chars;
    } cases[] = {
        {"ascii", "ab", {{'a', 0}, {'b', 1}}},
        {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {{0xE9, 0}, {0x20AC, 2}, {0x1F600, 5}}},
        {"a Windows page's bytes", "caf\xE9 \x93q\x94", {{'c', 0}, {'a', 1}, {'f', 2}, {0xE9, 3}, {' ', 4}, {0x201C, 5}, {'q', 6}, {0x201D, 7}}},
        {"a cut sequence at the end", "a\xE2\x82", {{'a', 0}, {0xE2, 1}, {0x201A, 2}}},
        {"an overlong form", "\xC0\xAF", {{0xC0, 0}, {0xAF, 1}}},
        {"a surrogate", "\xED\xA0\x80", {{0xED, 0}, {0xA0, 1}, {0x20AC, 2}}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {{0xF4, 0}, {0x0090, 1}, {0x20AC, 2}, {0x20AC, 3}}},
        {"a lead before ascii", "\xC3" "a", {{0xC3, 0}, {'a', 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Chars(c.text), c.chars) << c.name;
        EXPECT_EQ(CountChars(c.text), c.chars.size()) << c.name;
        // Every byte belongs to the character the forward reading gives it, and the steps back visit
        // the same starts.
        for (size_t k = 0; k < c.chars.size(); ++k) {
            const size_t start = c.chars[k].second;
            const size_t end = k + 1 < c.chars.size() ? c.chars[k + 1].second : c.text.size();
            for (size_t i = start; i < end; ++i)
                EXPECT_EQ(CharStart(c.text, i), start) << c.name << " byte " << i;
            EXPECT_EQ(PreviousCharStart(c.text, end), start) << c.name;
        }
        EXPECT_EQ(CharStart(c.text, c.text.size()), c.text.size()) << c.name;
    }
}

TEST(Utf8Test, ReadingOnAgreesWithReadingAtForEveryLeadAndNextByte)
{
    // NextChar reads the characters of Latin text itself and leaves the rest to CharAt: both must give
    // the same character of the same length wherever a character starts.
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int next = -1; next < 0x100; ++next) {
            for (const char* tail : {"", "\x80", "\x80\x80", "a"}) {
                std::string text(1, static_cast<char>(lead));
                if (next >= 0)
                    text += static_cast<char>(next);
                text += tail;
                size_t i = 0;
                const char32_t code = NextChar(text, i);
                const Utf8Char at = CharAt(text, 0);
                ASSERT_EQ(code, at.code) << lead << " " << next << " +" << std::strlen(tail);
                ASSERT_EQ(i, at.length) << lead << " " << next << " +" << std::strlen(tail);
            }
        }
    }
}

TEST(Utf8Test, CountsAndCutsInCharactersAndWritesWellFormedText)
{
    const std::string text = "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87";  // "été 中文"
    EXPECT_EQ(CountChars(text), 6u);
    EXPECT_EQ(PrefixOfChars(text, 0), 0u);
    EXPECT_EQ(PrefixOfChars(text, 2), 3u);
    EXPECT_EQ(FirstChars(text, 5), "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD");
    EXPECT_EQ(FirstChars(text, 99), text);

    std::string out;
    for (char32_t code : {U'A', U'\u00E9', U'\u4E2D', U'\U0001F600'})
        AppendUtf8(out, code);
    EXPECT_EQ(out, "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(Chars(out).size(), 4u);

    EXPECT_EQ(ToWellFormedUtf8(text), text);
    EXPECT_EQ(ToWellFormedUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(ToWellFormedUtf8("\xC3\xA9\xE9"), "\xC3\xA9\xC3\xA9");
}

TEST(UnicodeCharsTest, FoldsCaseInEveryScriptOneForOneAndKnowsWordCharacters)
{
    const struct {
        char32_t upper, folded;
    } folds[] = {{U'A', U'a'}, {U'z', U'z'}, {0xC9, 0xE9}, {0x178, 0xFF}, {0x391, 0x3B1}, {0x3A3, 0x3C3},
                 {0x3C2, 0x3C3}, {0x416, 0x436}, {0x130, U'i'}, {0xFF21, 0xFF41}, {0x4E2D, 0x4E2D}, {'1', '1'}};
    for (const auto& f : folds)
        EXPECT_EQ(FoldCaseChar(f.upper), f.folded) << uint32_t(f.upper);
    for (char32_t c : {U'a', U'Z', U'7', char32_t{0xE9}, char32_t{0x3B1}, char32_t{0x416}, char32_t{0x4E2D},
                       char32_t{0x3042}, char32_t{0x5D0}, char32_t{0x627}, char32_t{0x915}, char32_t{0x94D}})
        EXPECT_TRUE(IsWordChar(c)) << uint32_t(c);
    for (char32_t c : {U' ', U'.', U'-', char32_t{0xA0}, char32_t{0x2019}, char32_t{0x3001}, char32_t{0x3000}})
        EXPECT_FALSE(IsWordChar(c)) << uint32_t(c);
    // Combining: an acute written apart, a Thai tone mark, a Devanagari vowel sign; not a spacing accent
    // or the letters they sit on.
    for (char32_t c : {char32_t{0x301}, char32_t{0xE48}, char32_t{0x93E}})
        EXPECT_TRUE(IsCombiningMark(c)) << uint32_t(c);
    for (char32_t c : {U'e', char32_t{0xB4}, char32_t{0xE01}, char32_t{0x915}})
        EXPECT_FALSE(IsCombiningMark(c)) << uint32_t(c);
}

TEST(UnicodeCharsTest, KnowsTheCharactersWhoseRoomDependsOnTheirNeighbours)
{
    // Letters of scripts that set each character in a box of its own, and their punctuation.
    for (char32_t c : {U'A', U' ', U'~', U'5', U'-', U'\u00A0', U'\u00B2', U'\u00D7', U'\u00E9', U'\u00FF', U'\u2014',
                       U'\u2019', U'\u20AC', U'\u0416', U'\u03A9', U'\u05D0', U'\u4E2D', U'\u3042', U'\uD55C',
                       U'\U0001F600'})
        EXPECT_FALSE(ShapesWithNeighbours(c)) << uint32_t(c);
    // Marks, format and control characters, joining and clustering scripts, jamo, emoji modifiers, flags.
    for (char32_t c : {U'\u0301', U'\u05B4', U'\u00AD', U'\u200D', U'\t', U'\u0628', U'\u0710', U'\u0915', U'\u0E01',
                       U'\u1100', U'\U0001F3FB', U'\U0001F1E6', U'\uFE0F'})
        EXPECT_TRUE(ShapesWithNeighbours(c)) << uint32_t(c);
}

}  // namespace
}  // namespace vqx::base
