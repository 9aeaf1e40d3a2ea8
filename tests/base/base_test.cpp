#include <gtest/gtest.h>

#include "base/fnv.h"
#include "base/mul_div.h"
#include "base/owning_list.h"
#include "base/short_text.h"
#include "base/string_list.h"
#include "base/windows1252.h"

using namespace vqx::base;

namespace {

TEST(MulDivTest, RoundsToNearestLikeThePlatform)
{
    struct Case {
        int32_t a, b, c, expected;
    };
    const Case cases[] = {
        {10, 24, 12, 20},      // a 24-point nominal run at base size 10
        {14, 15, 12, 18},      // 17.5 rounds up
        {10, 3, 4, 8},         // 7.5 rounds up
        {12, 3, 4, 9},
        {-10, 3, 4, -8},       // halves away from zero
        {7, 1, 2, 4},
        {100000, 100000, 100000, 100000},  // the product needs more than 32 bits
        {5, 5, 0, -1},         // the platform's answer for a zero denominator
        {0x7FFFFFFF, 2, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(ShortTextTest, CutsAt255AndFoldsOnlyAscii)
{
    EXPECT_EQ(ShortText(std::string(300, 'a')).size(), 255u);
    EXPECT_EQ(ShortText("abc"), "abc");
    EXPECT_TRUE(SameTextAscii("Index.HTM", "index.htm"));
    EXPECT_FALSE(SameTextAscii("\xC9t\xE9", "\xE9t\xE9"));  // Latin-1 É and é are different names
    EXPECT_EQ(AsciiUpper("a\xE9z"), "A\xE9Z");
    EXPECT_EQ(TrimSpaces("  x y\t\n"), "x y");
}

TEST(Windows1252Test, MapsTheWindowsCharactersAndBackThroughOneTable)
{
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    const Case cases[] = {
        {'A', u'A'},      {0x7F, 0x7F},       {0x80, u'\u20AC'}, {0x85, u'\u2026'}, {0x8A, u'\u0160'},
        {0x91, u'\u2018'}, {0x93, u'\u201C'}, {0x96, u'\u2013'}, {0x97, u'\u2014'}, {0x99, u'\u2122'},
        {0x9F, u'\u0178'}, {0x81, 0x81},       {0x9D, 0x9D},       {0xA0, 0xA0},       {0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Windows1252ToUnicode(c.byte), c.character) << int(c.byte);
        EXPECT_EQ(IsUnassignedWindows1252(c.byte), c.byte >= 0x80 && c.byte < 0xA0 && c.character == c.byte);
    }
    // Every byte comes back from its character.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(UnicodeToWindows1252(Windows1252ToUnicode(static_cast<unsigned char>(b))), b) << b;
    // Characters with no byte: beyond Latin-1 and not among the Windows ones, and the C1 controls
    // whose places the Windows characters took.
    for (char32_t c : {char32_t{0x100}, char32_t{0x80}, char32_t{0x93}, char32_t{0x1F600}})
        EXPECT_EQ(UnicodeToWindows1252(c), std::nullopt) << uint32_t(c);
    EXPECT_EQ(Windows1252ToUtf8("\x93q\x94 \x80\xE9"), "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC\xC3\xA9");
}

TEST(Windows1252Test, Utf8BecomesTheWindowsBytesAndQuestionMarks)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC", "caf\xE9 \x93q\x94 \x80"},
        {"\xE2\x89\xA0 \xF0\x9F\x98\x80 \xC4\x80", "? ? ?"},   // characters the set lacks
        {"a\xE9" "b", "a?b"},                                        // a Latin-1 byte is no UTF-8
        {"\xE2\x82", "??"},                                          // cut short at the end
        {"\xE2\x82x", "??x"},                                        // cut short before a character
        {"\xC0\xAF \xE0\x80\xAF \xED\xA0\x80 \xF4\x90\x80\x80", "?? ??? ??? ????"},  // overlong, surrogate, beyond
    };
    for (const auto& [utf8, expected] : cases)
        EXPECT_EQ(Utf8ToWindows1252(utf8), expected) << utf8;
}

TEST(StringListTest, KeepsAnObjectPerEntryAndFindsTheFirstMatch)
{
    StringList<int> list;
    list.Add("Index.htm", 1);
    list.Add("index.HTM", 2);
    EXPECT_EQ(list.IndexOf("index.HTM"), 1u);
    EXPECT_EQ(list.IndexOfText("INDEX.HTM"), 0u);
    EXPECT_EQ(list.ObjectAt(list.IndexOfText("INDEX.HTM")), 1);
    EXPECT_EQ(list.IndexOf("other"), StringList<int>::npos);
    list.Delete(0);
    EXPECT_EQ(list.IndexOfText("INDEX.HTM"), 0u);
}

struct Counted {
    explicit Counted(int* alive) : alive(alive) { ++*alive; }
    ~Counted() { --*alive; }
    int* alive;
};

TEST(OwningListTest, FreesItsItemsOnClearAndDestruction)
{
    int alive = 0;
    {
        OwningList<Counted> list;
        list.Emplace(&alive);
        list.Emplace(&alive);
        EXPECT_EQ(alive, 2);
        auto taken = list.Extract(0);
        list.Clear();
        EXPECT_EQ(alive, 1);
        list.Add(std::move(taken));
        list.Emplace(&alive);
    }
    EXPECT_EQ(alive, 0);
}

// The files the caches kept hold this hash: a changed constant would take every one of them for damaged.
TEST(FnvTest, IsTheStandardFnv1aWhetherFedWholeOrInPieces)
{
    struct Case {
        std::string_view bytes;
        uint64_t hash;
    };
    for (const Case& c : {Case{"", 0xCBF29CE484222325ull}, Case{"a", 0xAF63DC4C8601EC8Cull},
                          Case{"foobar", 0x85944171F73967E8ull}}) {
        EXPECT_EQ(Fnv::Of(c.bytes.data(), c.bytes.size()), c.hash) << c.bytes;
        Fnv pieces;
        for (char ch : c.bytes)
            pieces.AddValue(ch);
        EXPECT_EQ(pieces.Value(), c.hash) << c.bytes;
    }
}

}  // namespace
