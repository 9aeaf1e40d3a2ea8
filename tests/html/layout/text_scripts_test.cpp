// Text sections holding UTF-8 text of other scripts than Latin: lines fit and break on whole
// characters, positions stay on character boundaries, and find folds the case of every script.
#include <gtest/gtest.h>

#include <string>
#include <unicode/uchar.h>

#include "base/utf8.h"
#include "layout_fixture.h"

namespace vqx::html {
namespace {

using testing::DumpLines;
using testing::Page;

// At the fixture's 12 points every character beyond ASCII is 8 pixels wide, a space 4.

TEST(TextMeasuring, CanvasesMeasureAndFitWholeCharacters)
{
    struct Case {
        const char* text;
        int width;       // fitted into
        size_t fitted;   // bytes
        int extent;      // of the whole text
    } cases[] = {
        // 12 pt: every character beyond ASCII is 8 pixels, however many bytes it takes.
        {"αβγ", 17, 4, 24},
        {"中文字", 16, 6, 24},
        {"a😀b", 15, 1, 24},
        // A byte that begins no sequence is one character: the Windows character it stands for.
        {"caf\xE9s", 33, 4, 40},
        // A sequence cut short is its bytes, one character each.
        {"\xE4\xB8x", 16, 2, 24},
    };
    for (const Case& c : cases) {
        platform::testing::FixedMetricCanvas canvas;
        canvas.SetFont(platform::FontDescription{"Times New Roman", 12, {}, platform::kBlack});
        EXPECT_EQ(canvas.TextExtent(c.text).width, c.extent) << c.text;
        EXPECT_EQ(canvas.FitText(c.text, c.width), c.fitted) << c.text;
        // The search every canvas inherits comes to the same count.
        EXPECT_EQ(canvas.Canvas::FitText(c.text, c.width), c.fitted) << c.text;
    }
}

// Every line starts on a character boundary and the lines hold the whole text in order.
void ExpectLinesCoverTheText(const TextSection& s)
{
    int32_t next = 0;
    for (const auto& line : s.Lines) {
        EXPECT_EQ(line.Start, next);
        EXPECT_EQ(base::CharStart(s.Text, static_cast<size_t>(line.Start)), static_cast<size_t>(line.Start));
        next = line.Start + line.Count;
    }
    EXPECT_EQ(next, s.CharCount);
}

TEST(TextSectionScripts, LinesBreakAtSpacesOrBetweenCharactersWhereTheScriptAllows)
{
    struct Case {
        const char* what;
        const char* text;
        int16_t width;
        const char* lines;
    } cases[] = {
        // Spaced scripts keep the rules of Latin text, two bytes a letter.
        {"Greek at spaces", "αβγδ εζηθ ικλμ", 80, "[αβγδ εζηθ ] x=0 h=18\n[ικλμ] x=0 h=18\n"},
        {"a Cyrillic word wider than the line", "абвгдежзий  кл", 40, "[абвгдежзий  ] x=0 h=18\n[кл] x=0 h=18\n"},
        // A stray Windows byte is one character.
        {"Windows bytes", "caf\xE9 cr\xE8me br\xFBl\xE9" "e", 90, "[caf\xE9 cr\xE8me ] x=0 h=18\n[br\xFBl\xE9" "e] x=0 h=18\n"},
        // Ideographs and kana break between any two of them.
        {"Chinese", "中文字符测试", 30, "[中文字] x=0 h=18\n[符测试] x=0 h=18\n"},
        {"Japanese kana", "ひらがなカタカナ", 30, "[ひらが] x=0 h=18\n[なカタ] x=0 h=18\n[カナ] x=0 h=18\n"},
        // A closing mark never begins a line, an opening one never ends one.
        {"full stop", "中文字。测试", 30, "[中文] x=0 h=18\n[字。测] x=0 h=18\n[试] x=0 h=18\n"},
        {"brackets", "中文「字符」", 30, "[中文] x=0 h=18\n[「字] x=0 h=18\n[符」] x=0 h=18\n"},
        // Between a Latin word and an ideograph a line may end; the spaces of mixed text still count.
        {"Latin beside Chinese", "abc中文", 30, "[abc] x=0 h=18\n[中文] x=0 h=18\n"},
        {"spaces among ideographs", "中文 字符", 22, "[中文 ] x=0 h=18\n[字符] x=0 h=18\n"},
        // The no-break space binds the ideographs around it.
        {"no-break space", "中\u00A0文字", 12, "[中\u00A0文] x=0 h=18\n[字] x=0 h=18\n"},
        // Hyphens and dashes of spaced text are no breaks here, though the Unicode rules allow them.
        {"hyphen", "aaaa-bbbb cc", 40, "[aaaa-bbbb ] x=0 h=18\n[cc] x=0 h=18\n"},
        {"em dash", "aaaa—bbbb cc", 40, "[aaaa—bbbb ] x=0 h=18\n[cc] x=0 h=18\n"},
    };
    for (const Case& c : cases) {
        Page page;
        TextSection& s = page.Text(c.text);
        page.Layout(c.width);
        EXPECT_EQ(DumpLines(s), c.lines) << c.what;
        ExpectLinesCoverTheText(s);
    }
}

TEST(TextSectionScripts, AFontChangeBetweenTheBytesOfWhatReadsAsOneCharacterStillLaysOut)
{
    // Windows bytes on either side of a tag may together make a UTF-8 sequence ("\xC3" then "\xA9"
    // reads as ©), so a run can start, or even lie, inside a character of the whole text.
    for (int16_t width = 4; width <= 120; width += 4) {
        Page page;
        TextSection& s = page.Text("aa \xC3");
        DocFont bold;
        bold.Assign(page.base);
        bold.SetStyle(bold.Style().With(platform::FontStyle::Bold));
        s.ChangeFont(page.builder, page.doc, bold);
        s.AddText("\xA9");
        s.ChangeFont(page.builder, page.doc, page.base);
        s.AddText("bbb cc");
        page.Layout(width);
        int32_t next = 0;
        for (const auto& line : s.Lines) {
            EXPECT_EQ(line.Start, next) << width;
            EXPECT_GT(line.Count, 0) << width;
            next = line.Start + line.Count;
        }
        EXPECT_EQ(next, s.CharCount) << width;
    }
}

TEST(TextSectionScripts, ThaiBreaksBetweenWordsAndNeverBeforeAMark)
{
    Page page;
    // "The Thai language is easy" and more, written without spaces; its tone marks and vowels above
    // and below are characters of their own.
    TextSection& s = page.Text("ภาษาไทยง่ายนิดเดียวถ้าตั้งใจเรียน");
    page.Layout(60);
    ExpectLinesCoverTheText(s);
    EXPECT_GT(s.Lines.Count(), 2u);
    for (const auto& line : s.Lines) {
        const char32_t first = base::CharAt(s.Text, static_cast<size_t>(line.Start)).code;
        EXPECT_NE(int{u_charType(static_cast<UChar32>(first))}, int{U_NON_SPACING_MARK}) << line.Start;
    }
}

TEST(TextSectionScripts, WidthsCountCharactersAndWordsOfScriptsWithoutSpaces)
{
    struct Case {
        const char* text;
        int16_t minWidth, maxWidth;
    } cases[] = {
        {"αβγ δε", 24, 44},
        // Each ideograph may stand alone on a line; a full stop keeps to the one before it.
        {"中文字符", 8, 32},
        {"中文。字", 16, 32},
        {"aaaa—bbbb", 72, 72},
    };
    for (const Case& c : cases) {
        Page page;
        TextSection& s = page.Text(c.text);
        page.Layout(200);
        int16_t minWidth = 0, maxWidth = 0;
        s.MeasureWidths(page.screen, minWidth, maxWidth);
        EXPECT_EQ(minWidth, c.minWidth) << c.text;
        EXPECT_EQ(maxWidth, c.maxWidth) << c.text;
    }
}

TEST(TextSectionScripts, TheLimitCountsCharactersAndALineHoldsThemAll)
{
    Page page;
    std::string alphas;
    for (int i = 0; i < 19990; ++i)
        alphas += "α";
    TextSection& s = page.Text(alphas);
    std::string betas;
    for (int i = 0; i < 255; ++i)
        betas += "β";
    // 39,980 bytes but 19,990 characters: below the mark, so the whole piece is taken.
    EXPECT_EQ(s.AddText(betas), 2 * (19990 + 255));
    EXPECT_EQ(s.AddText("γ"), 2 * (19990 + 255));
    // One word of 40,490 bytes overflows on a single line.
    page.Layout(400);
    ASSERT_EQ(s.Lines.Count(), 1u);
    EXPECT_EQ(s.Lines[0].Count, s.CharCount);
}

TEST(TextSectionScripts, ALongParagraphIsMeasuredInProportionToItsLength)
{
    // A canvas that shapes text measures every byte it is given; a paragraph whose rest is measured
    // for each of its lines costs the square of its length.
    for (const char* word : {"abc ", "\xCE\xB1\xCE\xB2\xCE\xB3 ", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "}) {
        Page page;
        std::string paragraph;
        while (paragraph.size() < 40000)
            paragraph += word;
        TextSection& s = page.Text(paragraph);
        page.Layout(200);
        ASSERT_GT(s.Lines.Count(), 300u) << word;
        int32_t covered = 0;
        for (const TextLine& line : s.Lines)
            covered += line.Count;
        EXPECT_EQ(covered, s.CharCount) << word;
        EXPECT_LT(page.screen.MeasuredBytes(), 8 * paragraph.size()) << word;
    }
}

TEST(TextSectionScripts, HitTestingAndPositionsLandOnCharacterBoundaries)
{
    Page page;
    page.Text("αβγδ εζηθ");  // β at bytes 2..3, drawn from x 8 to 16; ε from byte 9
    page.Text("中文字");     // from position 17; 文 at 20
    page.Layout(400);
    page.Draw(400, 200);
    struct Case {
        int16_t x;
        int32_t y;
        int32_t position;
    } cases[] = {
        {9, 5, 2},    // the left half of β: before it
        {13, 5, 4},   // its right half: after it
        {35, 5, 9},   // the right half of the space
        {3, 23, 17},  // the left half of 中
        {13, 23, 23},  // the right half of 文
        {100, 23, 26},  // past the end of the line
    };
    for (const Case& c : cases) {
        int16_t caretX = 0, caretHeight = 0;
        int32_t caretY = 0;
        Cell* cell = nullptr;
        bool inText = false;
        EXPECT_EQ(page.doc.PositionAt(page.screen, c.x, c.y, caretX, caretY, caretHeight, cell, inText), c.position)
            << c.x << "," << c.y;
    }
    // A combining mark stays with its letter: "e" and its acute (bytes 1 to 3 of "ae\u0301b", drawn
    // from 8 to 24) take the caret before or after them both.
    Page marks;
    marks.Text("ae\u0301b");
    marks.Layout(400);
    marks.Draw(400, 200);
    for (const Case& c : {Case{13, 5, 1}, Case{17, 5, 4}, Case{23, 5, 4}, Case{27, 5, 4}}) {
        int16_t caretX = 0, caretHeight = 0;
        int32_t caretY = 0;
        Cell* cell = nullptr;
        bool inText = false;
        EXPECT_EQ(marks.doc.PositionAt(marks.screen, c.x, c.y, caretX, caretY, caretHeight, cell, inText), c.position)
            << c.x;
    }
    int16_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(page.doc.PointOfPosition(page.screen, 9, x, y));
    EXPECT_EQ(x, 36);
    ASSERT_TRUE(page.doc.PointOfPosition(page.screen, 23, x, y));
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 18);
    char32_t ch = 0;
    Section* owner = nullptr;
    ASSERT_TRUE(page.doc.CharAt(2, ch, owner));
    EXPECT_EQ(ch, U'β');
    ASSERT_TRUE(page.doc.CharAt(21, ch, owner));  // the middle byte of 文 belongs to it
    EXPECT_EQ(ch, U'文');
}

TEST(TextSectionScripts, SelectionsCopyWholeCharacters)
{
    Page page;
    page.Text("αβγδ εζηθ ικλμ");  // lines "αβγδ εζηθ " and "ικλμ" at 80
    page.Layout(80);
    page.doc.SelFrom = 2;
    page.doc.SelTo = 22;
    page.doc.CopyToClipboard();
    ASSERT_EQ(page.clipboard.history.size(), 1u);
    EXPECT_EQ(page.clipboard.history[0], "βγδ εζηθ \r\nικ");
    // The length is what the text takes, in bytes, with the line break.
    EXPECT_EQ(page.doc.SelectionLength(), static_cast<int32_t>(std::string("βγδ εζηθ \r\nικ").size()));
}

TEST(TextSectionScripts, FindFoldsTheCaseOfEveryScript)
{
    struct Case {
        const char* text;
        int32_t from;
        const char* pattern;
        bool matchCase;
        int32_t found;
    } cases[] = {
        {"Ο ΛΟΓΟΣ", 0, "λογος", false, 3},  // final sigma and capital sigma fold alike
        {"Ο ΛΟΓΟΣ", 0, "λογος", true, -1},
        {"в Москве", 0, "МОСКВЕ", false, 3},
        {"в Москве", 4, "москве", false, -1},  // from inside a character: the match began before it
        {"中文和中文", 1, "中文", true, 9},
        // Simple folding keeps a character one character though not its bytes: the Kelvin sign is k.
        {"5 \u212A", 0, "5 k", false, 0},
        // A character matches whether it stands as a sequence or as its Windows byte.
        {"caf\xE9 au lait", 0, "café", true, 0},
        {"café", 0, "CAF\xC9", false, 0},
    };
    for (const Case& c : cases) {
        Page page;
        page.Text(c.text);
        page.Layout(1000);
        EXPECT_EQ(page.doc.FindText(c.from, c.pattern, c.matchCase), c.found) << c.text << " / " << c.pattern;
    }
}

}  // namespace
}  // namespace vqx::html
