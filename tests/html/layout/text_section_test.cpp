#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"

namespace vqx::html {
namespace {

using testing::DumpLines;
using testing::Page;

using testing::MakeImage;

// An image of a given size in pixels: a picture served by the page's bitmap request.
std::unique_ptr<InlineImage> SizedImage(const char* align, int width, int height)
{
    return MakeImage({{symSrc, std::to_string(width) + "x" + std::to_string(height) + ".bmp"}, {symAlign, align}});
}

// ---- building

TEST(TextSectionBuilding, SpacesCollapseAcrossCalls)
{
    struct Case {
        std::vector<std::string> pieces;
        std::string expected;
    } cases[] = {
        {{"one", " two", " ", " three"}, "one two three"},
        {{" lead"}, "lead"},
        {{"a ", " b"}, "a b"},
        {{"", "x"}, "x"},
    };
    for (const Case& c : cases) {
        Page page;
        TextSection& s = page.Text("");
        for (const std::string& piece : c.pieces)
            s.AddText(piece);
        EXPECT_EQ(s.Text, c.expected);
        EXPECT_EQ(s.CharCount, static_cast<int32_t>(c.expected.size()));
    }
}

TEST(TextSectionBuilding, TextStopsOnceBeyondTwentyThousandCharacters)
{
    Page page;
    TextSection& s = page.Text(std::string(19990, 'a'));
    EXPECT_EQ(s.AddText(std::string(255, 'b')), 20245);  // just below the mark: the whole piece
    EXPECT_EQ(s.AddText("more"), 20245);
    EXPECT_EQ(s.CharCount, 20245);
}

TEST(TextSectionBuilding, FontChangesMakeRunsAndLinksFollowThem)
{
    Page page;
    TextSection& s = page.Text("");
    DocFont big;
    big.Assign(page.base);
    big.SetNominalSize(page.doc, 24);
    // A change before any text re-assigns the open run instead of starting one.
    s.ChangeFont(page.builder, page.doc, big);
    EXPECT_EQ(s.Fonts.Count(), 1u);
    EXPECT_EQ(s.Fonts[0].Font().Size(), 24);
    s.ChangeFont(page.builder, page.doc, page.base);
    s.AddText("go ");
    UrlTarget url{"next.htm", "main"};
    s.SetLink(LinkKind::Start, page.builder, page.doc, &url, page.base);
    s.AddText("here");
    s.ChangeFont(page.builder, page.doc, big);  // still inside the link
    s.AddText("big");
    s.SetLink(LinkKind::End, page.builder, page.doc, nullptr, page.base);
    s.AddText(" now");
    ASSERT_EQ(s.Fonts.Count(), 4u);
    EXPECT_FALSE(s.Fonts[0].IsLink());
    EXPECT_EQ(s.Fonts[1].Link().Url, "next.htm");
    EXPECT_EQ(s.Fonts[1].Link().Target, "main");
    EXPECT_EQ(s.Fonts[2].Link().Url, "next.htm");
    EXPECT_EQ(s.Fonts[2].Font().Size(), 24);
    EXPECT_FALSE(s.Fonts[3].IsLink());
    EXPECT_EQ(s.Fonts[3].StartPos, 10);
}

TEST(TextSectionBuilding, BuilderStylesAndScriptKindReachNewRuns)
{
    Page page;
    page.builder.StyleFlags = platform::FontStyle::Bold;
    page.builder.CurrentScriptKind = Script::Superscript;
    auto& s = page.Add<NumberedItem>("x", int16_t{1}, int16_t{1}, '1', page.base, nullptr);
    EXPECT_EQ(page.builder.CurrentScriptKind, Script::Normal);  // a new section starts without
    EXPECT_TRUE(s.Fonts[0].Font().Style().Has(platform::FontStyle::Bold));
    EXPECT_TRUE(s.MarkerFont()->Style().Has(platform::FontStyle::Bold));
    page.builder.CurrentScriptKind = Script::Superscript;
    s.ChangeFont(page.builder, page.doc, page.base);
    EXPECT_EQ(s.Fonts.Last().ScriptKind, Script::Superscript);
    EXPECT_EQ(s.Fonts.Last().Font().NominalSize, 9);
}

TEST(TextSectionBuilding, ClearModeFromTheClearAttribute)
{
    struct Case {
        const char* value;
        uint8_t mode;
    } cases[] = {{"left", 1}, {"RIGHT", 2}, {"all", 3}, {"", 3}, {nullptr, 0}};
    for (const Case& c : cases) {
        Page page;
        AttributeList attributes;
        if (c.value)
            attributes.Emplace(symClear, 0, c.value);
        TextSection& s = page.Text("x");
        s.SetClear(attributes);
        EXPECT_EQ(s.ClearMode, c.mode) << (c.value ? c.value : "absent");
    }
}

TEST(TextSectionBuilding, EnsureNotEmptyGivesOneSpaceAndTheAlignment)
{
    Page page;
    TextSection& empty = page.Text("", kJustifyCenter);
    EXPECT_EQ(empty.EnsureNotEmpty(), kJustifyCenter);
    EXPECT_EQ(empty.Text, " ");
    TextSection& full = page.Text("ab");
    full.EnsureNotEmpty();
    EXPECT_EQ(full.Text, "ab");
}

// ---- line breaking

TEST(TextSectionLayout, RelayoutAtAnotherWidthReplacesTheLines)
{
    // One line, then many, then one again: the first line is kept in the list itself, the others
    // apart, and a relayout must not show lines of the layout before.
    Page page;
    TextSection& s = page.Text("aa bb cc dd ee ff gg");
    for (int16_t width : {500, 20, 500, 50, 20}) {
        page.Layout(width);
        std::string joined;
        int32_t next = 0;
        for (const TextLine& line : s.Lines) {
            EXPECT_EQ(line.Start, next) << width;
            next = line.Start + line.Count;
            joined += s.Text.substr(static_cast<size_t>(line.Start), static_cast<size_t>(line.Count));
        }
        EXPECT_EQ(joined, s.Text) << width;
        EXPECT_EQ(s.Lines.Count(), width == 500 ? 1u : width == 20 ? 7u : 4u) << width;
        EXPECT_EQ(&s.Lines.Last(), &s.Lines[s.Lines.Count() - 1]);
    }
}

TEST(TextSectionLayout, LinesBreakAtSpacesAndLongWordsOverflow)
{
    struct Case {
        const char* text;
        int16_t width;
        const char* lines;
    } cases[] = {
        // "aaaa bbbb " is 72 pixels and "c" would still fit at 80: the line ends after the space.
        {"aaaa bbbb cccc", 80, "[aaaa bbbb ] x=0 h=18\n[cccc] x=0 h=18\n"},
        {"aaaa bbbb cccc", 200, "[aaaa bbbb cccc] x=0 h=18\n"},
        // One word wider than the line takes a line of its own with the spaces after it.
        {"aaaaaaaaaaaa  bb", 40, "[aaaaaaaaaaaa  ] x=0 h=18\n[bb] x=0 h=18\n"},
        {"aaaaaaaaaaaa", 40, "[aaaaaaaaaaaa] x=0 h=18\n"},
        // The no-break space and the soft hyphen belong to their word.
        {"aaaa\xA0" "bbbb cc", 60, "[aaaa\xA0" "bbbb ] x=0 h=18\n[cc] x=0 h=18\n"},
        {"aaaa\xAD" "bbbb cc", 60, "[aaaa\xAD" "bbbb ] x=0 h=18\n[cc] x=0 h=18\n"},
        // Spaces at a break stay on the line they end.
        {"aaaa    bbbb", 40, "[aaaa    ] x=0 h=18\n[bbbb] x=0 h=18\n"},
    };
    for (const Case& c : cases) {
        Page page;
        TextSection& t = page.Text("");
        // The text as written, runs of spaces included, as a builder could hand it over.
        t.Text = c.text;
        t.CharCount = static_cast<int32_t>(t.Text.size());
        int32_t height = page.Layout(c.width);
        EXPECT_EQ(DumpLines(t), c.lines) << c.text << " at " << c.width;
        EXPECT_EQ(height, 18 * static_cast<int32_t>(t.Lines.Count()));
    }
}

TEST(TextSectionLayout, AlignmentPlacesLinesBetweenTheBoundaries)
{
    struct Case {
        const char* text;
        uint8_t justify;
        int16_t width;
        const char* lines;
    } cases[] = {
        {"aaaa", kJustifyCenter, 100, "[aaaa] x=34 h=18\n"},
        {"aaaa", kJustifyRight, 100, "[aaaa] x=67 h=18\n"},
        // A centred line wider than the room starts at the left boundary, never left of it.
        {"aaaaaaaaaaaaaaa", kJustifyCenter, 100, "[aaaaaaaaaaaaaaa] x=0 h=18\n"},
        // Trailing spaces do not count for the line's width.
        {"aaaa bbbb cccc", kJustifyRight, 80, "[aaaa bbbb ] x=11 h=18\n[cccc] x=47 h=18\n"},
    };
    for (const Case& c : cases) {
        Page page;
        TextSection& s = page.Text(c.text, c.justify);
        page.Layout(c.width);
        EXPECT_EQ(DumpLines(s), c.lines) << c.text;
    }
}

TEST(TextSectionLayout, LineHeightIsTheTallestRunOfTheLine)
{
    Page page;
    TextSection& s = page.Text("aa ");
    DocFont big;
    big.Assign(page.base);
    big.SetNominalSize(page.doc, 24);  // 32 pixels, descent 6, leading 4
    s.ChangeFont(page.builder, page.doc, big);
    s.AddText("bb");
    s.ChangeFont(page.builder, page.doc, page.base);
    s.AddText(" cc dd");
    page.Layout(60);
    // "aa bb cc " fits 60 with the wide b's: 8+8+4+16+16+4+8+8 = 72 does not, so "aa bb " breaks.
    EXPECT_EQ(DumpLines(s), "[aa bb ] x=0 h=36\n[cc dd] x=0 h=18\n");
    EXPECT_EQ(s.Lines[0].Descent, 6);
    EXPECT_EQ(s.FlowHeight, 54);
}

TEST(TextSectionLayout, ListItemsAreIndentedAndReportIndentedWidths)
{
    Page page;
    auto& item = page.Add<BulletItem>("aaaa bbbbbb", int16_t{2}, page.base, nullptr);
    page.Layout(300);
    EXPECT_EQ(item.FirstLineIndent, 70);
    EXPECT_EQ(DumpLines(item), "[aaaa bbbbbb] x=70 h=18\n");
    int16_t minWidth = 0, maxWidth = 0;
    item.MeasureWidths(page.screen, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 48 + 70);
    EXPECT_EQ(maxWidth, 32 + 4 + 48 + 70);
}

TEST(TextSectionLayout, ClearDistanceMovesTextBelowFloats)
{
    struct Case {
        uint8_t mode;
        int side;
        const char* text;
        int32_t height;
        size_t lines;
    } cases[] = {
        {3, 1, "", 30, 0}, {0, 1, "", 0, 0}, {1, 3, "", 0, 0}, {2, 3, "", 30, 0},
        {1, 1, "ab", 30 + 18, 2}, {0, 1, "ab", 18, 1},
    };
    for (const Case& c : cases) {
        Page page;
        TextSection& s = page.Text(c.text);
        s.ClearMode = c.mode;
        IndentMap indents;
        indents.Reset(0, 500);
        indents.Width = 500;
        indents.AddFloat(0, 50, 30, c.side);  // ends 30 pixels below the section top
        int16_t maxWidth = 0;
        int32_t curs = 0;
        EXPECT_EQ(s.Layout(page.screen, 0, indents, maxWidth, curs), c.height) << int{c.mode} << c.text;
        EXPECT_EQ(s.Lines.Count(), c.lines);
    }
}

TEST(TextSectionLayout, FloatsAndInlineImagesShapeTheLines)
{
    {
        // A left float at the paragraph start sits at its top and pushes the first line right.
        Page page;
        page.ServeBitmaps();
        TextSection& s = page.Text("");
        auto image = SizedImage("left", 50, 40);
        InlineImage* raw = image.get();
        s.AddImageObject(std::move(image));
        s.AddText(" aaaa");
        EXPECT_EQ(s.Text, "\x04" "aaaa");  // the space after a leading float is dropped
        EXPECT_EQ(page.Layout(200), 40);   // the float reaches below the text
        EXPECT_TRUE(raw->PlacedAtLineStart);
        EXPECT_EQ(raw->FloatX, 0);
        EXPECT_EQ(s.Lines[0].LineX, 55);  // the width and the default HSPACE of 5
        EXPECT_EQ(s.PaintHeight, 40);
    }
    {
        // A float in the middle of a line goes below that line.
        Page page;
        page.ServeBitmaps();
        TextSection& s = page.Text("aa ");
        auto image = SizedImage("left", 50, 40);
        InlineImage* raw = image.get();
        s.AddImageObject(std::move(image));
        s.AddText("bb");
        page.Layout(200);
        EXPECT_FALSE(raw->PlacedAtLineStart);
        EXPECT_EQ(s.Lines[0].LinePaintHeight, 58);
    }
    {
        // An image after the last fitting character begins the next line; a bottom-aligned image
        // raises its line by its height plus the descent less the text height.
        Page page;
        page.ServeBitmaps();
        TextSection& s = page.Text("aaaa");
        s.AddImageObject(SizedImage("bottom", 30, 40));
        s.AddText("b");
        page.Layout(40);
        EXPECT_EQ(DumpLines(s), "[aaaa] x=0 h=18\n[\x04" "b] x=0 h=18 above=25\n");
    }
    {
        Page page;
        page.ServeBitmaps();
        TextSection& s = page.Text("a");
        s.AddImageObject(SizedImage("top", 30, 40));
        page.Layout(200);
        EXPECT_EQ(DumpLines(s), "[a\x04] x=0 h=18 below=22\n");
    }
}

TEST(TextSectionLayout, PositionsAreNumberedThroughTheDocument)
{
    Page page;
    TextSection& a = page.Text("abc");
    page.Place(std::make_unique<ParagraphSpace>());
    TextSection& b = page.Text("de");
    page.Layout(200);
    EXPECT_EQ(a.FirstPos, 0);
    EXPECT_EQ(b.FirstPos, 3);
    EXPECT_EQ(page.doc.CharCount, 5);
    EXPECT_EQ(b.TopY, 18 + 14);
}

// ---- drawing

TEST(TextSectionDrawing, RunsAreDrawnOnTheirBaselineBelowTheScrollOffset)
{
    Page page;
    page.Text("aaaa bbbb cccc");
    page.Layout(80);
    page.doc.SetYOffset(5);
    page.Draw(80, 100);
    const auto& texts = page.screen.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "aaaa bbbb ");
    EXPECT_EQ(texts[0].at, (platform::Point{0, 18 - 3 - 5}));
    EXPECT_EQ(texts[0].align, platform::TextAlign::Baseline);
    EXPECT_EQ(texts[0].mode, platform::BackgroundMode::Transparent);
    EXPECT_EQ(texts[1].at, (platform::Point{0, 36 - 3 - 5}));
}

TEST(TextSectionDrawing, SelectedTextIsDrawnInverted)
{
    Page page;
    page.Text("aaaa bbbb");
    page.Layout(200);
    page.doc.SelFrom = 2;
    page.doc.SelTo = 6;
    page.Draw(200, 100);
    const auto& texts = page.screen.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "aa");
    EXPECT_EQ(texts[1].text, "aa b");
    EXPECT_EQ(texts[1].mode, platform::BackgroundMode::Opaque);
    EXPECT_EQ(texts[1].background, platform::kBlack.PaletteRelative());  // a box of the text colour
    EXPECT_EQ(texts[1].font.color, platform::kWhite);                     // glyphs of the background
    EXPECT_EQ(texts[1].at.x, 16);
    EXPECT_EQ(texts[2].text, "bbb");
    EXPECT_EQ(texts[2].at.x, 16 + 28);
}

TEST(TextSectionDrawing, ScriptsMoveOffTheBaseline)
{
    Page page;
    TextSection& s = page.Text("a");
    page.builder.CurrentScriptKind = Script::Superscript;
    s.ChangeFont(page.builder, page.doc, page.base);
    s.AddText("b");
    page.builder.CurrentScriptKind = Script::Subscript;
    s.ChangeFont(page.builder, page.doc, page.base);
    s.AddText("c");
    page.Layout(200);
    page.Draw(200, 100);
    const auto& texts = page.screen.Texts();
    ASSERT_EQ(texts.size(), 3u);
    const FontRun& sup = s.Fonts[1];
    const FontRun& sub = s.Fonts[2];
    int baseline = texts[0].at.y;
    EXPECT_EQ(texts[1].at.y, baseline - sup.LineHeight() / 3);
    EXPECT_EQ(texts[2].at.y, baseline + sub.Descent() / 2 + 1);
}

TEST(TextSectionDrawing, NumberTextFollowsTheStyle)
{
    struct Case {
        int16_t number;
        char style;
        const char* text;
    } cases[] = {
        {3, 'a', "c."}, {3, 'A', "C."}, {30, 'a', "z."}, {4, 'i', "iv."}, {14, 'I', "XIV."},
        {19, 'i', "xix."}, {25, 'i', "xx."}, {7, '1', "7."}, {0, 'a', "0."}, {12345, '1', "12345."},
    };
    for (const Case& c : cases) {
        Page page;
        auto& item = page.Add<NumberedItem>("x", int16_t{1}, c.number, c.style, page.base, nullptr);
        EXPECT_EQ(item.NumberText(), c.text);
    }
}

TEST(TextSectionDrawing, MarkersStandLeftOfTheFirstLine)
{
    Page page;
    page.Add<NumberedItem>("one", int16_t{1}, int16_t{1}, '1', page.base, nullptr);
    page.Add<BulletItem>("two", int16_t{1}, page.base, nullptr);
    auto& plain = page.Add<BulletItem>("three", int16_t{1}, page.base, nullptr);
    plain.Plain = true;
    page.Add<DefinitionItem>("four", int16_t{1}, page.base, nullptr);
    page.Layout(300);
    page.Draw(300, 200);
    const auto& texts = page.screen.Texts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].text, "1.");
    EXPECT_EQ(texts[0].at, (platform::Point{35 - 12 - 5, 15}));  // "1." is 12 wide
    EXPECT_EQ(texts[1].text, "one");
    EXPECT_EQ(texts[1].at.x, 35);
    // One bullet only: the plain and the definition items draw none. Level 1 on white is navy,
    // centred 8 pixels left of the text and half the text height above the line bottom.
    std::string bullets;
    for (const std::string& op : page.screen.Operations())
        if (op.rfind("ellipse", 0) == 0)
            bullets += op + "\n";
    EXPECT_EQ(bullets, "ellipse (25,25,30,30) pen 00800000 1 solid brush 00800000\n");
}

TEST(TextSectionDrawing, BulletsOnADarkBackgroundAreHollowInTheTextColour)
{
    Page page;
    page.doc.Background = platform::Color::Rgb(0, 0, 64);
    page.doc.FontColor = platform::Color::Rgb(255, 255, 0);
    page.Add<BulletItem>("dark", int16_t{1}, page.base, nullptr);
    page.Layout(300);
    page.Draw(300, 200);
    bool found = false;
    for (const std::string& op : page.screen.Operations())
        if (op.rfind("ellipse", 0) == 0) {
            EXPECT_EQ(op, "ellipse (25,7,30,12) pen 0000FFFF 1 solid brush clear");
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(TextSectionDrawing, PrintingEndsThePageBeforeALineThatDoesNotFit)
{
    Page page;
    page.Text("aaaa bbbb cccc dddd");  // four lines of 18 at width 60
    page.Layout(60);
    page.doc.Printing = true;
    page.Draw(60, 40);
    EXPECT_EQ(page.screen.Texts().size(), 2u);
    EXPECT_EQ(page.doc.PageEnd, 36);  // moved up to the top of the third line
    // The next page starts there and draws only what was left.
    page.doc.SetYOffset(36);
    page.Draw(60, 40);
    ASSERT_EQ(page.screen.Texts().size(), 2u);
    EXPECT_EQ(page.screen.Texts()[0].text, "cccc ");
    EXPECT_EQ(page.screen.Texts()[0].at.y, 36 + 15 - 36);
    EXPECT_EQ(page.screen.Texts()[1].text, "dddd");
}

TEST(TextSectionDrawing, PaleTextIsPrintedGrey)
{
    Page page;
    TextSection& s = page.Text("pale");
    s.Fonts[0].EditFont().SetColor(platform::Color::Rgb(230, 240, 10));
    page.Layout(200);
    page.doc.Printing = true;
    page.Draw(200, 100);
    ASSERT_EQ(page.screen.Texts().size(), 1u);
    EXPECT_EQ(page.screen.Texts()[0].font.color, platform::Color::Rgb(160, 160, 160));
}

// A paragraph of a hundred lines of 18 pixels at width 40, one word a line: "w00 " to "w99".
TextSection& HundredLines(Page& page, uint8_t justify = kJustifyLeft)
{
    std::string words;
    for (int i = 0; i < 100; ++i)
        words += (i < 10 ? "w0" : "w") + std::to_string(i) + " ";
    return page.Text(words, justify);
}

TEST(TextSectionDrawing, ATallSectionDrawsTheLinesAtTheClipAndOneOnEitherSide)
{
    struct Case {
        int32_t scrollY, clipTop, clipBottom;
        int first, last;  // the words drawn
    } cases[] = {
        {0, 0, 90, 0, 5},         // the top of the section
        {900, 0, 90, 49, 55},     // the middle: lines 50 to 54 show
        {900, 40, 41, 51, 53},    // one pixel row, inside line 52
        {900, 36, 37, 51, 53},    // the first row of line 52, just below line 51
        {0, 1782, 1800, 98, 99},  // the last line
        {0, 0, 1800, 0, 99},      // all of it
    };
    for (const Case& c : cases) {
        Page page;
        HundredLines(page);
        page.Layout(40);
        page.doc.SetYOffset(c.scrollY);
        page.screen.ClearRecord();
        page.doc.Draw(page.screen, {0, c.clipTop, 40, c.clipBottom}, 40, 0, 0);
        const auto& texts = page.screen.Texts();
        const std::string where = std::to_string(c.scrollY) + "+" + std::to_string(c.clipTop);
        ASSERT_EQ(texts.size(), static_cast<size_t>(c.last - c.first + 1)) << where;
        for (size_t i = 0; i < texts.size(); ++i) {
            const int word = c.first + static_cast<int>(i);
            EXPECT_EQ(texts[i].text.substr(1, 2), std::to_string(100 + word).substr(1)) << where;
            EXPECT_EQ(texts[i].at.y, 18 * word + 15 - c.scrollY) << where;
        }
    }
}

TEST(TextSectionDrawing, LinesWithPicturesAreDrawnWhereverTheyAre)
{
    // Drawing records where a picture is for the mouse, so the picture at the end is drawn and
    // found with only the top of the section on the screen.
    Page page;
    page.ServeBitmaps();
    TextSection& s = HundredLines(page);
    auto image = SizedImage("", 20, 10);
    InlineImage* raw = image.get();
    s.AddImageObject(std::move(image));
    page.Layout(40);
    page.Draw(40, 90);
    EXPECT_EQ(page.screen.Texts().size(), 6u);  // w00 to w05; the picture has a line of its own
    EXPECT_NE(page.screen.Dump().find("bitmap ("), std::string::npos);
    const int32_t pictureY = s.Lines.Last().DrawY;
    EXPECT_GT(pictureY, 1700);
    InlineImage* found = nullptr;
    int16_t ix = 0, iy = 0;
    EXPECT_TRUE(page.doc.ImageAt(static_cast<int16_t>(raw->DrawX + 1), raw->DrawY + 1, found, ix, iy));
    EXPECT_EQ(found, raw);
}

TEST(TextSectionHitTesting, LinesLeftOutOfADrawAreFoundWhereTheyNowStand)
{
    // Centred lines move with the width. After a relayout, a draw of the top alone still tells the
    // mouse where every line stands.
    Page page;
    TextSection& s = HundredLines(page, kJustifyCenter);
    page.Layout(40);
    page.Draw(40, 1800);
    page.Layout(56);  // still one word a line
    page.Draw(56, 18);
    ASSERT_EQ(s.Lines.Count(), 100u);
    const TextLine& line = s.Lines[50];
    ASSERT_EQ(line.LineX, (56 - 28) / 2);
    int16_t caretX = 0, caretHeight = 0;
    int32_t caretY = 0;
    Cell* cell = nullptr;
    bool inText = false;
    EXPECT_EQ(page.doc.PositionAt(page.screen, static_cast<int16_t>(line.LineX + 1), 18 * 50 + 5, caretX, caretY,
                                  caretHeight, cell, inText),
              50 * 4);
    EXPECT_EQ(caretX, line.LineX);
    EXPECT_TRUE(inText);
}

// ---- hit testing

TEST(TextSectionHitTesting, CaretGoesToTheNearerSideOfACharacter)
{
    struct Case {
        int16_t x;
        int32_t pos;
        int16_t caretX;
        bool inText;
    } cases[] = {
        {3, 0, 0, true}, {4, 0, 0, true}, {5, 1, 8, true}, {13, 2, 16, true}, {200, 4, 32, false},
    };
    for (const Case& c : cases) {
        Page page;
        page.Text("abcd");
        page.Layout(200);
        page.Draw(200, 100);
        int16_t caretX = -1, caretHeight = 0;
        int32_t caretY = -1;
        Cell* cell = nullptr;
        bool inText = false;
        EXPECT_EQ(page.doc.PositionAt(page.screen, c.x, 5, caretX, caretY, caretHeight, cell, inText), c.pos) << c.x;
        EXPECT_EQ(caretX, c.caretX) << c.x;
        EXPECT_EQ(inText, c.inText) << c.x;
        EXPECT_EQ(caretHeight, 18);
        EXPECT_EQ(cell, &page.doc);
    }
}

TEST(TextSectionHitTesting, ClickLeftOfACentredLineGivesItsStart)
{
    Page page;
    page.Text("aaaa");
    page.Text("bbbb", kJustifyCenter);
    page.Layout(100);
    page.Draw(100, 100);
    int16_t caretX = 0, caretHeight = 0;
    int32_t caretY = 0;
    Cell* cell = nullptr;
    bool inText = true;
    EXPECT_EQ(page.doc.PositionAt(page.screen, 10, 20, caretX, caretY, caretHeight, cell, inText), 4);
    EXPECT_FALSE(inText);
    EXPECT_EQ(caretY, 18);
    // Below every section there is no position.
    EXPECT_EQ(page.doc.PositionAt(page.screen, 10, 90, caretX, caretY, caretHeight, cell, inText), -1);
}

TEST(TextSectionHitTesting, LinkUnderThePoint)
{
    Page page;
    TextSection& s = page.Text("go ");
    UrlTarget url{"a.htm", ""};
    s.SetLink(LinkKind::Start, page.builder, page.doc, &url, page.base);
    s.AddText("here");
    s.SetLink(LinkKind::End, page.builder, page.doc, nullptr, page.base);
    s.AddText(" ok");
    page.Layout(300);
    page.Draw(300, 100);
    struct Case {
        int16_t x;
        bool hit;
    } cases[] = {{5, false}, {21, true}, {50, true}, {55, false}, {250, false}};
    for (const Case& c : cases) {
        UrlTarget link;
        ImageInputControl* control = nullptr;
        EXPECT_EQ(page.doc.LinkAt(page.screen, c.x, 5, link, control), c.hit) << c.x;
        if (c.hit) {
            EXPECT_EQ(link.Url, "a.htm");
        }
    }
}

TEST(TextSectionHitTesting, AnImageDecidesTheLinkAlone)
{
    Page page;
    page.ServeBitmaps();
    TextSection& s = page.Text("");
    UrlTarget url{"map.htm", ""};
    s.SetLink(LinkKind::Start, page.builder, page.doc, &url, page.base);
    s.AddImageObject(MakeImage({{symSrc, "40x30.bmp"}, {symIsmap, ""}, {symBorder, "0"}}));
    s.SetLink(LinkKind::End, page.builder, page.doc, nullptr, page.base);
    s.AddImageObject(SizedImage("bottom", 40, 30));
    UrlTarget other{"text.htm", ""};
    s.SetLink(LinkKind::Start, page.builder, page.doc, &other, page.base);
    s.AddText("link");
    page.Layout(300);
    page.Draw(300, 100);
    int32_t top = s.Images[0].DrawY;
    EXPECT_EQ(s.Images[0].DrawX, 0);
    EXPECT_EQ(s.Images[1].DrawX, 40);
    UrlTarget link;
    ImageInputControl* control = nullptr;
    ASSERT_TRUE(page.doc.LinkAt(page.screen, 10, top + 5, link, control));
    EXPECT_EQ(link.Url, "map.htm?10,5");
    EXPECT_FALSE(page.doc.LinkAt(page.screen, 45, top + 5, link, control));  // the image without a link
    InlineImage* hit = nullptr;
    int16_t ix = 0, iy = 0;
    ASSERT_TRUE(page.doc.ImageAt(45, top + 5, hit, ix, iy));
    EXPECT_EQ(hit, s.Images.At(1));
    EXPECT_EQ(ix, 5);
}

TEST(TextSectionHitTesting, PointOfPositionAndCharAt)
{
    Page page;
    page.Text("aaaa bbbb cccc");
    page.Layout(80);
    int16_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(page.doc.PointOfPosition(page.screen, 2, x, y));
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 0);
    ASSERT_TRUE(page.doc.PointOfPosition(page.screen, 11, x, y));
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 18);
    EXPECT_FALSE(page.doc.PointOfPosition(page.screen, 14, x, y));

    char32_t ch = 0;
    Section* owner = nullptr;
    ASSERT_TRUE(page.doc.CharAt(5, ch, owner));
    EXPECT_EQ(ch, 'b');
    EXPECT_EQ(owner, page.doc.At(0));
    EXPECT_FALSE(page.doc.CharAt(14, ch, owner));  // one past the end: asked, and nobody has it
    EXPECT_FALSE(page.doc.CharAt(-1, ch, owner));
}

TEST(TextSectionSearch, FindsWithAndWithoutCase)
{
    struct Case {
        int32_t from;
        const char* pattern;
        bool matchCase;
        int32_t found;
    } cases[] = {
        // The second section starts at position 3.
        {0, "world", false, 9}, {0, "WoRlD", false, 9}, {0, "world", true, 19}, {11, "world", false, 19},
        {0, "\xE9t\xC9", false, 25}, {0, "missing", false, -1}, {0, "worlds", false, -1}, {30, "x", false, -1},
        {0, "", false, -1},
    };
    for (const Case& c : cases) {
        Page page;
        page.Text("abc");
        page.Text("Hello World and world \xC9T\xE9");
        page.Layout(1000);
        EXPECT_EQ(page.doc.FindText(c.from, c.pattern, c.matchCase), c.found) << c.pattern << " from " << c.from;
    }
}

// ---- copying

TEST(TextSectionCopying, SelectionsKeepLineBreaksAndListIndents)
{
    struct Case {
        int32_t from, to;
        const char* text;
    } cases[] = {
        // Middle of the first line to the middle of the second: its tail with a break, then a head.
        {2, 12, "aa bbbb \r\ncc"},
        {0, 14, "aaaa bbbb \r\ncccc\r\n"},
        // The item at list level 2 starts 70 pixels in: two indents of three spaces.
        {14, 18, "      item\r\n"},
        {15, 17, "te"},
        {10, 18, "cccc\r\n\r\n      item\r\n"},
    };
    for (const Case& c : cases) {
        Page page;
        page.Text("aaaa bbbb cccc");
        page.Place(std::make_unique<ParagraphSpace>());
        page.Add<BulletItem>("item", int16_t{2}, page.base, nullptr);
        page.Layout(80);
        page.doc.SelFrom = c.from;
        page.doc.SelTo = c.to;
        page.doc.CopyToClipboard();
        ASSERT_EQ(page.clipboard.history.size(), 1u);
        EXPECT_EQ(page.clipboard.history[0], c.text) << c.from << ".." << c.to;
        EXPECT_EQ(page.doc.SelectionLength(), static_cast<int32_t>(std::string(c.text).size()));
    }
}

TEST(TextSectionCopying, NothingIsCopiedWithoutASelection)
{
    Page page;
    page.Text("abc");
    page.Layout(80);
    page.doc.SelFrom = 2;
    page.doc.SelTo = 2;
    page.doc.CopyToClipboard();
    EXPECT_TRUE(page.clipboard.history.empty());
    EXPECT_EQ(page.doc.SelectionLength(), 0);
}

}  // namespace
}  // namespace vqx::html
