/*
 * Checks the sizes, attributes and drawing of spaces, horizontal rules, preformatted lines and
 * page breaks against worked-out numbers. The tests build a page section by section, lay it out at
 * a chosen width, and then read either the sections' own fields or the operations that the
 * recording screen took down. Layout has to come before drawing, since the drawn coordinates
 * follow from it. Most tests walk a table of cases, so a new limit or spelling usually needs just
 * another row.
 */
#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"

namespace vqx::html {
namespace {

using testing::DumpLines;
using testing::Page;

// The number and the text of an attribute are given separately and neither is derived from the
// other, so a row such as 50 with "50%" must keep the two in step by hand.
AttributeList Attributes(std::initializer_list<std::tuple<Symbol, int32_t, const char*>> items)
{
    AttributeList list;
    for (const auto& [symbol, value, text] : items)
        list.Emplace(symbol, value, text);
    return list;
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
// The matches keep the order in which they were drawn.
std::vector<std::string> OperationsStartingWith(const Page& page, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& op : page.screen.Operations())
        if (op.rfind(prefix, 0) == 0)
            found.push_back(op);
    return found;
}

TEST(BlockSpaces, HeightsFollowTheBaseFontSize)
{
    struct Case {
        int16_t fontSize;
        int level;  // 0 for a paragraph space
        int32_t height;
    } cases[] = {
        {12, 0, 14}, {15, 0, 18}, {12, 1, 16}, {12, 2, 12}, {12, 3, 10}, {12, 4, 8}, {12, 5, 6}, {12, 6, 4},
        {12, 7, 8}, {24, 1, 32},
    };
    // Heights scale from their value at size 12, with rounding: a paragraph space at 15 is 14 × 15
    // / 12 = 17.5, so 18, and a level 1 heading at 24 is 16 × 2 = 32.
    for (const Case& c : cases) {
        Page page;
        page.doc.FontSize = c.fontSize;
        if (c.level == 0)
            page.Place(std::make_unique<ParagraphSpace>());
        else
            page.Place(std::make_unique<HeadingSpace>(static_cast<int16_t>(c.level)));
        page.Flush();
        EXPECT_EQ(page.doc.At(0)->FlowHeight, c.height) << c.fontSize << " " << c.level;
    }
}

TEST(HorizontalRules, AttributesAreReadWithTheirLimits)
{
    struct Case {
        AttributeList attributes;
        int16_t height, width;
        bool percent;
        uint8_t align;
        bool noShade, hasColor;
    };
    // A value out of range falls back to the default: size 30 gives 2 and width 0 gives -1. A
    // width of 150% also gives -1 but still counts as a percentage. The alignments read as 1 for
    // left, 2 for middle and 3 for right, and 2 when none is given.
    Case cases[] = {
        {Attributes({}), 2, -1, false, 2, false, false},
        {Attributes({{symSize, 5, "5"}, {symWidth, 300, "300"}}), 5, 300, false, 2, false, false},
        {Attributes({{symSize, 30, "30"}, {symWidth, 0, "0"}}), 2, -1, false, 2, false, false},
        {Attributes({{symWidth, 50, "50%"}, {symAlign, 0, "RIGHT"}}), 2, 50, true, 3, false, false},
        {Attributes({{symWidth, 150, "150%"}, {symAlign, 0, "left"}}), 2, -1, true, 1, false, false},
        {Attributes({{symAlign, 0, "middle"}, {symNoshade, 0, ""}}), 2, -1, false, 2, true, false},
        {Attributes({{symColor, 0, "#FF0000"}}), 2, -1, false, 2, false, true},
        {Attributes({{symColor, 0, "no such"}}), 2, -1, false, 2, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        HorizontalRule rule(c.attributes);
        EXPECT_EQ(rule.RuleHeight, c.height) << index;
        EXPECT_EQ(rule.RuleWidth, c.width) << index;
        EXPECT_EQ(rule.WidthIsPercent, c.percent) << index;
        EXPECT_EQ(rule.RuleAlign, c.align) << index;
        EXPECT_EQ(rule.NoShade, c.noShade) << index;
        EXPECT_EQ(rule.HasColor, c.hasColor) << index;
        ++index;
    }
    HorizontalRule red(Attributes({{symColor, 0, "red"}}));
    EXPECT_EQ(red.RuleColor, platform::Color::Rgb(255, 0, 0));
}

TEST(HorizontalRules, ExtentBetweenTheBoundaries)
{
    struct Case {
        AttributeList attributes;
        int x1, x2;
    };
    // Without a usable width the rule keeps 10 pixels clear at either side. With one it is placed
    // by its alignment in the full 400: 25% is 100 pixels, centred from (400 - 100) / 2 = 150 to
    // 250.
    Case cases[] = {
        {Attributes({}), 10, 390},
        {Attributes({{symWidth, 50, "50%"}, {symAlign, 0, "right"}}), 200, 400},
        {Attributes({{symWidth, 150, "150%"}}), 10, 390},
        {Attributes({{symWidth, 100, "100"}}), 150, 250},
        {Attributes({{symWidth, 100, "100"}, {symAlign, 0, "left"}}), 0, 100},
        {Attributes({{symWidth, 25, "25%"}}), 150, 250},
    };
    for (const Case& c : cases) {
        HorizontalRule rule(c.attributes);
        int x1 = 0, x2 = 0;
        rule.Extent(0, 400, x1, x2);
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(x2, c.x2);
    }
}

TEST(HorizontalRules, HeightGrowsWithSizeAndFontSize)
{
    Page page;
    page.Place(std::make_unique<HorizontalRule>(Attributes({})));
    page.Place(std::make_unique<HorizontalRule>(Attributes({{symSize, 8, "8"}})));
    page.Flush();
    // The height is the rule's thickness plus 18 at font size 12. A larger font scales the whole
    // sum, 20 × 18 / 12 = 30, and not just the 18, which would give 29.
    EXPECT_EQ(page.doc.At(0)->FlowHeight, 20);
    EXPECT_EQ(page.doc.At(1)->FlowHeight, 26);
    page.doc.SetFonts("Arial", "Courier New", 18, platform::kBlack, platform::kBlack, platform::kWhite);
    EXPECT_EQ(page.doc.At(0)->FlowHeight, 30);
}

TEST(HorizontalRules, DrawnEtchedFlatOrFilled)
{
    struct Case {
        AttributeList attributes;
        platform::Color background;
        std::vector<std::string> ops;
    };
    Case cases[] = {
        // A groove: shadow on the top and left, silver on a white page.
        {Attributes({}), platform::kWhite,
         {"polyline (10,11) (10,9) (390,9) pen 00A0A0A0 1 solid",
          "polyline (390,9) (390,11) (10,11) pen 00C0C0C0 1 solid"}},
        // On a dark page the light edge is the highlight colour.
        {Attributes({}), platform::Color::Rgb(0, 0, 64),
         {"polyline (10,11) (10,9) (390,9) pen 00A0A0A0 1 solid",
          "polyline (390,9) (390,11) (10,11) pen 00FFFFFF 1 solid"}},
        {Attributes({{symNoshade, 0, ""}}), platform::kWhite,
         {"polyline (10,11) (10,9) (390,9) pen 00000000 1 solid",
          "polyline (390,9) (390,11) (10,11) pen 00000000 1 solid"}},
        {Attributes({{symColor, 0, "lime"}, {symSize, 4, "4"}, {symWidth, 50, "50%"}}), platform::kWhite,
         {"fill (100,9,300,13) brush 0200FF00"}},
    };
    for (const Case& c : cases) {
        Page page;
        page.doc.Background = c.background;
        page.Place(std::make_unique<HorizontalRule>(c.attributes));
        page.Layout(400);
        page.Draw(400, 100);
        // Lines are gathered first and fills after them, so a row that expects one kind also
        // proves that none of the other was drawn. The rule is centred in its height: (20 - 2) / 2
        // = 9 for the default, and (22 - 4) / 2 = 9 for size 4.
        std::vector<std::string> ops = OperationsStartingWith(page, "polyline");
        for (const std::string& fill : OperationsStartingWith(page, "fill"))
            ops.push_back(fill);
        EXPECT_EQ(ops, c.ops);
    }
}

TEST(HorizontalRules, RulesAreIndentedWithTheList)
{
    Page page;
    page.Add<BulletItem>("x", int16_t{1}, page.base, nullptr);
    page.Place(std::make_unique<HorizontalRule>(Attributes({{symWidth, 50, "50%"}, {symAlign, 0, "left"}})));
    // The list indents by 35, which leaves 200 of the 235 pixels. Half of that is 100, so the rule
    // runs from 35 to 135, and 9 pixels below the item's 18-pixel line, at 27.
    page.Layout(235);
    page.Draw(235, 100);
    std::vector<std::string> ops = OperationsStartingWith(page, "polyline");
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0], "polyline (35,29) (35,27) (135,27) pen 00A0A0A0 1 solid");
}

TEST(PreformattedLines, KeepSpacesNeverWrapAndClaimAtMost500)
{
    Page page;
    page.base.IsFixed = true;
    page.base.SetName("Courier New");
    page.base.SetNominalSize(page.doc, kPreformattedNominalSize);  // 13 pixels high, 7 wide
    auto& pre = page.Add<PreformattedLine>("  two  spaces", int16_t{0}, page.base, nullptr, kJustifyLeft);
    // Together with the 13 characters already there this makes 120, or 840 pixels at 7 each, far
    // wider than the 100 pixels of the layout.
    pre.AddText(std::string(107, 'x'));
    EXPECT_EQ(pre.Text.substr(0, 13), "  two  spaces");
    page.Flush();
    int16_t maxWidth = 0;
    int32_t curs = 0;
    page.doc.Layout(page.screen, 0, 100, maxWidth, curs);
    EXPECT_EQ(pre.Lines.Count(), 1u);
    EXPECT_EQ(maxWidth, 120 * 7);
    int16_t minWidth = 0;
    pre.MeasureWidths(page.screen, minWidth, maxWidth);
    // The least width is capped at 500 although the line cannot wrap; the greatest width still
    // reports all 840.
    EXPECT_EQ(minWidth, 500);
    EXPECT_EQ(maxWidth, 840);
    EXPECT_EQ(page.doc.Indents.Width, 100);  // restored after the layout

    page.Draw(100, 100);
    ASSERT_EQ(page.screen.Texts().size(), 1u);
    const auto& drawn = page.screen.Texts()[0];
    EXPECT_EQ(drawn.clip, (platform::Rect{0, 0, 100, 14}));  // line height 13 + 1 of leading
}

TEST(PreformattedLines, StopTakingTextPastTheLimit)
{
    Page page;
    auto& pre = page.Add<PreformattedLine>(std::string(20001, 'x'), int16_t{0}, page.base, nullptr, kJustifyLeft);
    // The section already holds more than it will add to, so the three spaces are dropped, while
    // the text it was built with stays whole.
    pre.AddText("   ");
    EXPECT_EQ(pre.CharCount, 20001);
}

TEST(PageBreaks, EndThePrintedPageUnlessAtItsTop)
{
    struct Case {
        int32_t scrollY;
        int32_t pageEnd;
    } cases[] = {
        {0, 18},     // the break stands 18 below the page top: the page ends there
        {15, 100 + 15},  // only 3 pixels below the top: the page goes on
    };
    for (const Case& c : cases) {
        Page page;
        page.Text("above");
        page.Place(std::make_unique<PageBreak>());
        page.Text("below");
        page.Layout(200);
        page.doc.Printing = true;
        // The page end is in document coordinates: with the page scrolled to 15 and 100 pixels
        // high, a page that goes on ends at 115, not at 100.
        page.doc.SetYOffset(c.scrollY);
        page.Draw(200, 100);
        EXPECT_EQ(page.doc.PageEnd, c.pageEnd) << c.scrollY;
    }
}

}  // namespace
}  // namespace vqx::html
