// Tables on the fixed-metric canvas: at 12 points "a" is 8 pixels wide and a line of text 18 high, so
// every column width and row height below follows from the words in the cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "html/layout/layout_dump.h"
#include "html/layout/table.h"
#include "html/resources/selection_collectors.h"
#include "layout_fixture.h"

namespace vqx::html {
namespace {

using Attrs = std::initializer_list<std::pair<Symbol, const char*>>;

// Each attribute carries both forms of its value: the text as written and the number atoi reads at
// its start. "50%" therefore gives 50 with the percent sign still in the text, and "red" or "left"
// give 0.
AttributeList MakeAttributes(Attrs attrs)
{
    AttributeList list;
    for (auto [symbol, text] : attrs)
        list.Add(std::make_unique<Attribute>(symbol, std::atoi(text), text));
    return list;
}

// One word without a space, so a line cannot be broken inside it and its whole width counts as the
// column's minimum: Word(30) is 30 * 8 = 240 pixels.
std::string Word(int letters) { return std::string(static_cast<size_t>(letters), 'a'); }

// A page to which tables are added cell by cell, as the builder adds them.
struct TablePage : testing::Page {
    // A table for a cell joins that cell at once, while a top-level table waits in the page's
    // pending list until the next Flush or Layout. Until then the document does not hold it, but
    // the returned reference can already be used to fill in rows and cells.
    Table& NewTable(Attrs attrs = {}, Cell* into = nullptr, uint8_t justify = kJustifyLeft)
    {
        auto table = std::make_unique<Table>(&doc, MakeAttributes(attrs), justify, into ? into : &doc, int16_t{0});
        // The reference is taken before the pointer is moved away. The table itself stays where it
        // is on the heap, so the reference outlives the move.
        Table& ref = *table;
        if (into)
            into->Add(std::move(table));
        else
            Place(std::move(table));
        return ref;
    }
    TableRow& Row(Table& table, Attrs attrs = {})
    {
        auto row = std::make_unique<TableRow>();
        row->SetBackground(MakeAttributes(attrs));
        return table.Rows.Add(std::move(row));
    }
    // Fills the row from left to right. The cell's index here is not yet its column: placeholders
    // for column and row spans come in front of it later. vAlign is 0 for top, 1 for middle and 2
    // for bottom.
    TableCell& CellIn(TableRow& row, std::string_view text, Attrs attrs = {}, uint8_t vAlign = 1)
    {
        auto cell = std::make_unique<TableCell>(&doc, vAlign, MakeAttributes(attrs));
        // With empty text the cell gets no section at all, not an empty one, so a nested table
        // added afterwards is the first thing in it.
        if (!text.empty()) {
            auto section = std::make_unique<TextSection>(builder, int16_t{0}, base, nullptr, kJustifyLeft);
            section->AddText(text);
            cell->Content->Add(std::move(section));
        }
        return row.Add(std::move(cell));
    }
    // A table of one row with a cell for each text.
    Table& OneRow(std::initializer_list<std::string> texts, Attrs tableAttrs = {})
    {
        Table& table = NewTable(tableAttrs);
        TableRow& row = Row(table);
        for (const std::string& text : texts)
            CellIn(row, text);
        return table;
    }
    // Only the first ColumnCount entries belong to the table. The count is known once the table
    // has been laid out, so call this after Layout.
    std::vector<int> Widths(const Table& table) const
    {
        return std::vector<int>(table.Widths.begin(), table.Widths.begin() + table.ColumnCount);
    }
};

int Sum(const std::vector<int>& values)
{
    int sum = 0;
    for (int v : values)
        sum += v;
    return sum;
}

// ---- the width algorithms on given column limits ----

struct LimitsCase {
    const char* name;
    // Percentages are in tenths of a percent: 300 of a table 200 wide is 200 * 300 / 1000 = 60. An
    // empty list means that no column has one; otherwise min, max and percents need an entry for
    // each column.
    std::vector<int> min, max, percents;
    int width;
    std::vector<int> widths;
};

// The widths one of the two algorithms gives for the case's limits and percentages.
std::vector<int> WidthsFor(const LimitsCase& c, void (Table::*algorithm)(const Table::ColumnLimits&, int))
{
    // The page only lends a document to the constructor. The table is neither added to it nor laid
    // out, so the algorithm sees just the limits given here.
    testing::Page page;
    Table table(&page.doc, AttributeList(), kJustifyLeft, &page.doc, 0);
    Table::ColumnLimits limits;
    // Layout would count the columns; without it the count has to be set by hand, before the
    // limits are summed and the algorithm runs.
    table.ColumnCount = static_cast<int16_t>(c.min.size());
    for (size_t k = 0; k < c.min.size(); ++k) {
        limits.Min[k] = static_cast<int16_t>(c.min[k]);
        limits.Max[k] = static_cast<int16_t>(c.max[k]);
        table.Percents[k] = static_cast<int16_t>(c.percents.empty() ? 0 : c.percents[k]);
    }
    // The totals are taken over the columns filled in above, so this comes after the loop and
    // before the algorithm that works from the limits.
    limits.Sum(table.ColumnCount);
    (table.*algorithm)(limits, c.width);
    return std::vector<int>(table.Widths.begin(), table.Widths.begin() + table.ColumnCount);
}

TEST(TableWidths, WithPercentagesForAGivenTableWidth)
{
    // In the third case 100 tenths of a percent of 400 would be 40, below the minimum of 100, so
    // that column stands at 100 and the other gets 300 instead of 360. In the last case each share
    // is 33, which makes 99, and the pixel left over goes to the first column.
    const LimitsCase cases[] = {
        {"percentages that fit are kept", {10, 10}, {20, 20}, {300, 700}, 200, {60, 140}},
        {"the free column takes what the percentages leave", {20, 20}, {100, 100}, {500, 0}, 300, {150, 150}},
        {"a share below the minimum is fixed there, the others give way", {100, 10}, {100, 10}, {100, 900}, 400,
         {100, 300}},
        {"free columns without room to grow share evenly", {50, 50}, {50, 50}, {0, 0}, 300, {150, 150}},
        {"a rounding rest goes to the first column", {0, 0, 0}, {0, 0, 0}, {333, 333, 333}, 100, {34, 33, 33}},
    };
    for (const LimitsCase& c : cases)
        EXPECT_EQ(WidthsFor(c, &Table::WidthsWithPercents), c.widths) << c.name;
}

TEST(TableWidths, FromMinimumAndMaximumWithoutPercentages)
{
    // In the last case the minimums take 50 of 175, leaving 125 to share. The columns could grow
    // by 80 and 170, together 250, so they get 125 * 80 / 250 = 40 and 125 * 170 / 250 = 85, which
    // gives 60 and 115.
    const LimitsCase cases[] = {
        {"room for every maximum", {20, 30}, {100, 200}, {}, 400, {100, 200}},
        {"less than the minimum keeps the minimum", {20, 30}, {100, 200}, {}, 40, {20, 30}},
        {"between them the slack is shared by how much each could grow", {20, 30}, {100, 200}, {}, 175, {60, 115}},
    };
    for (const LimitsCase& c : cases)
        EXPECT_EQ(WidthsFor(c, &Table::WidthsFromMinMax), c.widths) << c.name;
}

// ---- attributes ----

TEST(TableAttributes, SpacingPaddingAndSpaceAreBounded)
{
    struct Case {
        Attrs attrs;
        int spacing, padding, hspace;
    };
    // The first row shows the defaults. A border adds 2 to the spacing, whether it is written as 1
    // or 2, and does so after the bound: 100 is cut to 40 and then becomes 42. BORDER=0 adds
    // nothing, so a negative spacing ends at 0.
    const Case cases[] = {
        {{}, 2, 1, 5},
        {{{symBorder, "1"}}, 4, 1, 5},
        {{{symCellspacing, "100"}}, 40, 1, 5},
        {{{symCellspacing, "100"}, {symBorder, "2"}}, 42, 1, 5},
        {{{symCellpadding, "99"}, {symHspace, "-30"}}, 2, 50, 20},
        {{{symCellpadding, "-7"}, {symCellspacing, "-7"}, {symBorder, "0"}}, 0, 0, 5},
    };
    for (const Case& c : cases) {
        // The constructor already reads and bounds the attributes, so the values can be checked
        // without adding the table to the document or laying it out.
        testing::Page page;
        Table table(&page.doc, MakeAttributes(c.attrs), kJustifyLeft, &page.doc, 0);
        EXPECT_EQ(table.CellSpacing, c.spacing);
        EXPECT_EQ(table.CellPadding, c.padding);
        EXPECT_EQ(table.HSpace, c.hspace);
    }
}

// ---- spans ----

TEST(TableSpans, AColumnSpanMakesPlaceholdersAndSpansTheColumnsItCovers)
{
    // Two cells are put in the first row, but after layout it has three: the placeholder for the
    // second spanned column stands at index 1 and "b" has moved to index 2. The reference to the
    // wide cell stays good through that.
    TablePage page;
    Table& table = page.NewTable();
    TableRow& first = page.Row(table);
    TableCell& wide = page.CellIn(first, Word(30), {{symColspan, "2"}});
    page.CellIn(first, "b");
    TableRow& second = page.Row(table);
    for (const char* text : {"x", "y", "z"})
        page.CellIn(second, text);
    page.Layout(600);
    EXPECT_EQ(table.ColumnCount, 3);
    ASSERT_EQ(first.Count(), 3u);
    EXPECT_TRUE(first[1].IsPlaceholder());
    EXPECT_EQ(wide.SpanWidth, table.Widths[0] + table.Widths[1]);
    // The word takes 240 pixels and the cell 4 more: padding of 1 on both sides and one spacing of
    // 2. The one-letter cells below need far less, so the two spanned columns must have been
    // widened for it.
    EXPECT_GE(wide.SpanWidth, 30 * 8 + 4);
}

TEST(TableSpans, ARowSpanIsCutToTheRowsThereAreAndCoversTheirHeight)
{
    TablePage page;
    Table& table = page.NewTable();
    TableCell* tall = nullptr;
    for (int r = 0; r < 3; ++r) {
        TableRow& row = page.Row(table);
        // Only the first row has the spanning cell. The rows below are given one cell each, which
        // layout moves to column 1 behind a placeholder, so there are two columns throughout.
        if (r == 0)
            tall = &page.CellIn(row, "tall", {{symRowspan, "5"}});
        page.CellIn(row, "cell");
    }
    page.Layout(600);
    // A span of 5 from the first of three rows is cut to 3, so that it does not reach past the
    // last row.
    EXPECT_EQ(tall->RowSpan, 3);
    EXPECT_EQ(table.ColumnCount, 2);
    for (int r = 1; r < 3; ++r)
        EXPECT_TRUE(table.Rows[static_cast<size_t>(r)][0].IsPlaceholder()) << r;
    EXPECT_EQ(tall->SpanHeight, table.Rows[0].RowHeight + table.Rows[1].RowHeight + table.Rows[2].RowHeight);
    // TallestCell counts a spanning cell with its full height over all its rows, so it can be much
    // larger than the RowHeight of the row the cell starts in.
    EXPECT_EQ(table.Rows[0].TallestCell, tall->SpanHeight);
}

TEST(TableSpans, ARowSpanTallerThanItsRowsGrowsThemAndTheLastTakesTheRest)
{
    TablePage page;
    Table& table = page.NewTable();
    TableRow& first = page.Row(table);
    // HEIGHT includes the padding above and below, so 2 is taken off before the usual 4 for
    // padding and spacing is added.
    page.CellIn(first, "x", {{symRowspan, "2"}, {symHeight, "101"}});
    page.CellIn(first, "a");
    page.CellIn(page.Row(table), "b");
    page.Layout(600);
    // Each row needs 18 + 2 + 2; the spanning cell needs 101 - 2 + 4 = 103 over both: 59 more.
    EXPECT_EQ(table.Rows[0].RowHeight, 22 + 29);
    // 59 does not halve evenly: the first row gets 29 and the last the remaining 30. The rows are
    // then 51 and 52 high, exactly the 103 the spanning cell needs.
    EXPECT_EQ(table.Rows[1].RowHeight, 22 + 30);
}

// ---- column widths from content and WIDTH ----

TEST(TableLayout, APercentageTableWidthIsTakenOfTheCellLessTheSpacing)
{
    TablePage page;
    Table& table = page.OneRow({"a", "b"}, {{symWidth, "50%"}});
    page.Layout(600);
    // Half of 600 is 300. One spacing of 2 closes the grid after the last column, so the columns
    // share 298 and the grid comes out at 300.
    EXPECT_EQ(Sum(page.Widths(table)), 300 - table.CellSpacing);
    EXPECT_EQ(table.GridWidth, 300);
}

TEST(TableLayout, CellPercentagesOfATableWithoutWidthKeepTheirRatio)
{
    TablePage page;
    Table& table = page.NewTable();
    TableRow& row = page.Row(table);
    page.CellIn(row, "a", {{symWidth, "30%"}});
    page.CellIn(row, "a", {{symWidth, "70%"}});
    page.Layout(600);
    const std::vector<int> widths = page.Widths(table);
    // Multiplying crosswise checks the 30 to 70 ratio without a division that would round. Widths
    // of 12 and 28, for example, give 84 on both sides.
    EXPECT_EQ(widths[0] * 7, widths[1] * 3);
    EXPECT_LT(table.GridWidth, 100);  // little content: the table stays narrow
}

TEST(TableLayout, PercentagesThatLeaveNoRoomForTheOtherColumnsAreScaledDown)
{
    TablePage page;
    Table& table = page.NewTable();
    TableRow& row = page.Row(table);
    // The two halves alone claim all of the width, although the third column cannot go below its
    // 300 pixels.
    page.CellIn(row, "a", {{symWidth, "50%"}});
    page.CellIn(row, "a", {{symWidth, "50%"}});
    page.CellIn(row, Word(37));  // 296 + 4 of padding and spacing
    page.Layout(600);
    const std::vector<int> widths = page.Widths(table);
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_LT(widths[0], 299);  // half of the 598 pixels of columns
    EXPECT_EQ(widths[2], 300);
    // Columns and closing spacing may take 602 at most. With 300 for the word and 2 for the
    // spacing, each percentage column is left with no more than 150.
    EXPECT_LE(table.GridWidth, 600 + table.CellSpacing);
}

TEST(TableLayout, AbsoluteCellWidthsReplaceWhatTheContentWouldTake)
{
    TablePage page;
    Table& table = page.NewTable();
    TableRow& row = page.Row(table);
    page.CellIn(row, "a", {{symWidth, "100"}});
    page.CellIn(row, Word(10));
    page.Layout(600);
    // WIDTH counts the content alone, so the full 4 of padding and spacing is added: 100 + 4 =
    // 104. The column without a WIDTH follows its word: 10 * 8 + 4 = 84.
    EXPECT_EQ(page.Widths(table), (std::vector<int>{104, 84}));
}

TEST(TableLayout, AWordWiderThanTheTableWidensItsColumnBeyondTheCell)
{
    TablePage page;
    Table& table = page.OneRow({Word(50), "b"}, {{symWidth, "100"}});
    page.Layout(600);
    // The word needs 404 pixels, which outweighs the WIDTH of 100: a table does not cut a word to
    // keep its declared width.
    EXPECT_GE(table.Widths[0], 50 * 8 + 4);
    EXPECT_EQ(table.AreaWidth, table.GridWidth);
}

TEST(TableLayout, AbsurdWidthsSpansAndPaddingsGiveAWideTableNeverANegativeOne)
{
    TablePage page;
    Table& table = page.NewTable({{symCellpadding, "50"}, {symCellspacing, "40"}, {symWidth, "99999"}});
    TableRow& row = page.Row(table);
    // Six cells spanning five columns make 30, the most a table may have. Their WIDTHs add up to
    // 192,000, far beyond 16 bits, so a sum that wrapped round could show as a negative column or
    // grid width below.
    for (int k = 0; k < 6; ++k)
        page.CellIn(row, "a", {{symWidth, "32000"}, {symColspan, "5"}, {symHeight, "99999"}});
    page.Layout(600);
    EXPECT_EQ(table.ColumnCount, 30);
    for (int width : page.Widths(table))
        EXPECT_GE(width, 0);
    EXPECT_GT(table.GridWidth, 0);
    EXPECT_GE(table.AreaWidth, table.GridWidth);
    EXPECT_GE(table.FlowHeight, 32767) << "HEIGHT is held at the largest 16-bit value";
}

// ---- rows, cells and captions ----

TEST(TableLayout, CellsAlignTheirContentTopMiddleOrBottom)
{
    TablePage page;
    Table& table = page.NewTable();
    TableRow& row = page.Row(table);
    page.CellIn(row, "tall", {{symHeight, "62"}});
    TableCell& top = page.CellIn(row, "t", {}, 0);
    TableCell& middle = page.CellIn(row, "m", {}, 1);
    TableCell& bottom = page.CellIn(row, "b", {}, 2);
    page.Layout(600);
    // The row is 62 - 2 + 4 = 64 high; content 18 with 4 around it leaves 42.
    EXPECT_EQ(row.RowHeight, 64);
    EXPECT_EQ(top.VOffset, 0);
    EXPECT_EQ(middle.VOffset, 21);
    EXPECT_EQ(bottom.VOffset, 42);
    // Content starts below one spacing, the padding and the offset: 2 + 1 + 42 = 45. With the
    // text's 18 and the padding below it that reaches 64, the end of the row; the spacing under
    // the row belongs to what follows.
    EXPECT_EQ(bottom.Content->StartY, 2 + 1 + 42);
}

TEST(TableLayout, ACaptionStandsAboveOrBelowTheGridAcrossTheTableArea)
{
    for (bool onTop : {true, false}) {
        TablePage page;
        Table& table = page.OneRow({"cell"});
        // The side must be chosen before layout, which places the grid below or above the caption
        // accordingly.
        table.CaptionOnTop = onTop;
        auto caption = std::make_unique<TextSection>(page.builder, int16_t{0}, page.base, nullptr, kJustifyCenter);
        caption->AddText(Word(20));
        table.Caption->Content->Add(std::move(caption));
        page.Layout(600);
        const Cell& content = *table.Rows[0][0].Content;
        EXPECT_EQ(table.CaptionHeight, 18);
        // 20 letters of 8 pixels. The area takes the wider of caption and grid, and the grid is
        // then centred in it through GridOffset.
        EXPECT_EQ(table.AreaWidth, 160) << "the caption is wider than the grid";
        EXPECT_EQ(table.GridOffset, (160 - table.GridWidth) / 2);
        EXPECT_EQ(table.FlowHeight, 18 + table.GridHeight);
        if (onTop) {
            EXPECT_EQ(table.Caption->Content->StartY, 0);
            // The grid begins under the caption's 18 pixels, and its first content a further
            // spacing of 2 and padding of 1 down.
            EXPECT_EQ(content.StartY, 18 + 3);
        } else {
            EXPECT_EQ(content.StartY, 3);
            EXPECT_EQ(table.Caption->Content->StartY, table.GridHeight);
        }
    }
}

TEST(TableLayout, ATableIsPlacedByItsAlignment)
{
    for (uint8_t justify : {kJustifyLeft, kJustifyCenter, kJustifyRight}) {
        TablePage page;
        Table& table = page.NewTable({}, nullptr, justify);
        page.CellIn(page.Row(table), Word(10));
        page.Layout(600);
        // The ten letters make a column of 84 and an area of 86 with the closing spacing, so 514
        // pixels are left over: the table stands at 0, 257 or 514.
        const int rest = 600 - table.AreaWidth;
        EXPECT_EQ(table.AreaX, justify == kJustifyLeft ? 0 : justify == kJustifyCenter ? rest / 2 : rest);
        EXPECT_EQ(table.FlowHeight, table.GridHeight) << "only ALIGN floats";
    }
}

TEST(TableLayout, ALeftFloatingTableLetsTheFollowingTextFlowBesideIt)
{
    TablePage page;
    Table& table = page.NewTable({{symAlign, "left"}});
    page.CellIn(page.Row(table), Word(10));
    // The second cell goes into the row made on the line before, so the table is one row of two
    // columns.
    page.CellIn(table.Rows[0], Word(10));
    TextSection& text = page.Text("beside the table");
    page.Layout(600);
    EXPECT_TRUE(table.Floating);
    // A floating table takes no height in the flow, so the next section starts at the same top.
    // PaintHeight still holds how high the table is drawn.
    EXPECT_EQ(table.FlowHeight, 0);
    EXPECT_GT(table.PaintHeight, 0);
    EXPECT_EQ(text.TopY, 0);
    // Two columns of 84 and the closing spacing make 170; with the horizontal space of 5 and one
    // more pixel the text starts at 176.
    EXPECT_EQ(text.Lines[0].LineX, table.AreaWidth + table.HSpace + 1);
}

TEST(TableLayout, ARightFloatingTableStandsAtTheRightEdge)
{
    TablePage page;
    // The attribute is written in capitals here and still has to make the table float.
    Table& table = page.NewTable({{symAlign, "RIGHT"}});
    page.CellIn(page.Row(table), Word(10));
    TextSection& text = page.Text(Word(5));
    page.Layout(600);
    EXPECT_EQ(table.AreaX, 600 - table.AreaWidth);
    EXPECT_EQ(text.Lines[0].LineX, 0);
    // The table is 86 wide, so with 5 of space and one more pixel the text beside it has to end at
    // 508. Its left edge stays at 0.
    EXPECT_EQ(page.doc.Indents.RightAt(0), 600 - (table.AreaWidth + table.HSpace + 1));
}

TEST(TableLayout, ANestedTableFitsItsCellAndNumbersItsCharactersInOrder)
{
    TablePage page;
    Table& outer = page.NewTable({{symWidth, "400"}});
    TableRow& row = page.Row(outer);
    page.CellIn(row, "left");
    // The host cell has no text, so its only content is the inner table, which is put into it
    // directly rather than by way of the pending list.
    TableCell& host = page.CellIn(row, "");
    Table& inner = page.NewTable({{symWidth, "100%"}}, host.Content.get());
    page.CellIn(page.Row(inner), "in");
    page.CellIn(row, "right");
    page.Layout(600);
    // 100% means the width inside the host cell: its span less the padding on both sides and one
    // spacing of the outer table.
    EXPECT_EQ(inner.GridWidth, host.SpanWidth - 2 * outer.CellPadding - outer.CellSpacing);
    // Characters are numbered through nested tables in document order: "left" takes 0 to 3, "in"
    // takes 4 and 5, and "right" starts at 6, which makes 11 in all.
    EXPECT_EQ(inner.FirstPos, 4);
    EXPECT_EQ(outer.Rows[0][2].Content->FirstPos, 6);
    EXPECT_EQ(outer.CharCount, 11);
}

// A section that counts how often it is laid out.
class CountingSection : public Section {
public:
    // Counts the call and takes a fixed height of 10, then leaves the rest to Section. The known
    // height lets the test work out the height of the whole nest.
    int32_t Layout(platform::Canvas& canvas, int32_t y, IndentMap& indents, int16_t& maxWidth,
                   int32_t& curs) override
    {
        ++layouts;
        FlowHeight = 10;
        return Section::Layout(canvas, y, indents, maxWidth, curs);
    }
    int layouts = 0;
};

TEST(TableLayout, DeeplyNestedTablesLayTheirContentOutAFewTimesNotTwicePerLevel)
{
    TablePage page;
    Table* table = &page.NewTable();
    TableCell* cell = &page.CellIn(page.Row(*table), "");
    // Together with the table above this makes 20 levels, each in the only cell of the one before.
    // Were each level to lay its content out twice, the innermost section would be laid out 2^20
    // times, more than a million.
    for (int depth = 1; depth < 20; ++depth) {
        table = &page.NewTable({}, cell->Content.get());
        cell = &page.CellIn(page.Row(*table), "");
    }
    auto counting = std::make_unique<CountingSection>();
    // The reference is kept so that the counter can still be read after the cell has taken
    // ownership of the section.
    CountingSection& innermost = *counting;
    cell->Content->Add(std::move(counting));
    const int32_t height = page.Layout(600);
    EXPECT_LE(innermost.layouts, 3);
    // A level adds 6: padding of 1 above and below, the spacing of 2 above the row and the closing
    // spacing of 2 below it. That makes 130 in all.
    EXPECT_EQ(height, 10 + 20 * 6);  // each level adds its padding and spacing around the content
    // The second layout has the same width, so whatever the first one kept would still fit; the
    // count shows that it is not used again.
    innermost.layouts = 0;
    page.Layout(600);
    EXPECT_GE(innermost.layouts, 1) << "a new layout of the document lays everything out again";
}

TEST(TableLayout, MoreThanThirtyColumnsAreReportedOnceAndTheTableDropped)
{
    // Each shape gives more than 30 columns in its own way; the last is a hostile page's one row of
    // thousands of cells that each span every column there is, which is refused without a placeholder
    // being made for it.
    struct Shape {
        const char* name;
        int rows, cells;
        Attrs firstCell, otherCells;
    };
    // In the row span shape the first cell reaches into the second row, so a placeholder stands in
    // front of that row's own 30 cells and makes them 31 columns.
    const Shape shapes[] = {
        {"31 plain cells", 1, 31, {}, {}},
        {"one cell spanning 31 columns", 1, 1, {{symColspan, "31"}}, {}},
        {"spans that add up to 31", 1, 3, {{symColspan, "30"}}, {}},
        {"a row span pushing the row below to 31", 2, 30, {{symRowspan, "2"}}, {}},
        {"10,000 cells spanning 31 columns", 1, 10000, {{symColspan, "31"}}, {{symColspan, "31"}}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TablePage page;
        // The texts around the table show that it alone is dropped: two sections are left in the
        // document.
        page.Text("before");
        Table& wide = page.NewTable();
        for (int r = 0; r < shape.rows; ++r) {
            TableRow& row = page.Row(wide);
            for (int k = 0; k < shape.cells; ++k)
                page.CellIn(row, "c", r == 0 && k == 0 ? shape.firstCell : shape.otherCells);
        }
        page.Text("after");
        page.Layout(600);
        // A second layout at another width must not bring the message up again.
        page.Layout(500);
        // An assertion that ends the test, because the next line reads the first message.
        ASSERT_EQ(page.notifier.messages.size(), 1u);
        EXPECT_EQ(page.notifier.messages[0].text, "Table has too many Columns");
        EXPECT_EQ(page.doc.Count(), 2u);
    }
}

TEST(TableSpans, ThirtyColumnsOfWideCellsStand)
{
    // The limit is the columns: spans that reach exactly 30 make a table, row spans included.
    TablePage page;
    Table& table = page.NewTable();
    for (int r = 0; r < 200; ++r) {
        TableRow& row = page.Row(table);
        // An even row has 15 cells of two columns each, which is 30. In the odd row below, two
        // columns are taken by the cell reaching down from above, so 28 single cells fill the
        // rest.
        if (r % 2 == 0) {
            page.CellIn(row, "tall", {{symRowspan, "2"}, {symColspan, "2"}});
            for (int k = 0; k < 14; ++k)
                page.CellIn(row, "c", {{symColspan, "2"}});
        } else {
            for (int k = 0; k < 28; ++k)
                page.CellIn(row, "c");
        }
    }
    page.Layout(600);
    EXPECT_TRUE(page.notifier.messages.empty());
    EXPECT_EQ(table.ColumnCount, 30);
    // With the placeholders in, every row has an entry for each column: 15 cells and 15
    // placeholders in the even rows, 28 cells and 2 placeholders in the odd ones.
    for (const auto& row : table.Rows)
        EXPECT_EQ(row->Count(), 30u);
}

TEST(TableLayout, ATooWideTableInACellGoesWithoutItsNeighbours)
{
    TablePage page;
    Table& outer = page.NewTable();
    TableRow& row = page.Row(outer);
    TableCell& host = page.CellIn(row, "kept");
    // The inner table joins the cell behind the text "kept", so the cell holds two sections before
    // layout and one after the table is dropped.
    Table& inner = page.NewTable({}, host.Content.get());
    TableRow& innerRow = page.Row(inner);
    for (int k = 0; k < 31; ++k)
        page.CellIn(innerRow, "c");
    page.Layout(600);
    EXPECT_EQ(page.notifier.messages.size(), 1u);
    EXPECT_EQ(page.doc.Count(), 1u);
    EXPECT_EQ(host.Content->Count(), 1u);
}

// ---- points, positions and document order ----

TEST(TablePoints, PointsAndPositionsReachTheCellUnderThem)
{
    TablePage page;
    Table& table = page.NewTable();
    TableRow& row = page.Row(table);
    TableCell& first = page.CellIn(row, "one");
    TableCell& second = page.CellIn(row, "two");
    page.Layout(600);
    // The points below are counted from DrawX, the place where the table was drawn, so the page is
    // drawn before anything is asked.
    page.Draw(600, 400);
    const int secondLeft = table.DrawX + table.Widths[0];
    const int textX = secondLeft + table.CellSpacing + table.CellPadding;
    int16_t caretX = 0, caretHeight = 0;
    int32_t caretY = 0;
    Cell* cell = nullptr;
    bool inText = false;
    // Just right of the middle of "t", the first character of the second cell.
    EXPECT_EQ(table.PositionAt(page.screen, static_cast<int16_t>(textX + 5), 10, caretX, caretY, caretHeight, cell,
                               inText),
              second.Content->FirstPos + 1);
    EXPECT_EQ(cell, second.Content.get());
    // The caret's height is counted from the top of the table: the spacing of 2 and the padding of
    // 1 above the first line.
    EXPECT_EQ(caretY, table.CellSpacing + table.CellPadding);
    EXPECT_TRUE(inText);
    cell = nullptr;
    // Text in the first cell starts 3 pixels into the grid, so this point is one pixel into the
    // "o", left of its middle, and gives the place before it.
    EXPECT_EQ(table.PositionAt(page.screen, static_cast<int16_t>(table.DrawX + 4), 10, caretX, caretY, caretHeight,
                               cell, inText),
              first.Content->FirstPos);
    // Beside the grid and below the table no cell is hit, and the answer is -1, not the nearest
    // place.
    EXPECT_EQ(table.PositionAt(page.screen, static_cast<int16_t>(table.DrawX + table.GridWidth + 5), 10, caretX,
                               caretY, caretHeight, cell, inText),
              -1);
    EXPECT_EQ(table.PositionAt(page.screen, 5, table.PaintHeight + 1, caretX, caretY, caretHeight, cell, inText), -1);
}

// Drawing a screen and every point and position question go only to the rows concerned; the answers
// must stay those of visiting every row, over tables of many rows with cells of several lines, empty
// cells and rows, row spans that reach far down, and captions above or below.
TEST(TablePoints, ScreensAndQuestionsAnswerAsAWalkOverEveryRow)
{
    uint32_t seed = 11;
    // A linear congruential generator with a fixed seed, so each run of the test builds the same
    // tables and asks the same questions. The low bits of such a generator repeat quickly, so the
    // upper 16 are used, which gives 0 to 65535.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int run = 0; run < 10; ++run) {
        TablePage page;
        Table& table = page.NewTable(run % 3 == 0 ? Attrs{{symBorder, "1"}} : Attrs{});
        const int rowCount = 30 + static_cast<int>(next() % 120);
        int id = 0;
        for (int r = 0; r < rowCount; ++r) {
            TableRow& row = page.Row(table);
            // About one row in eight has no cells at all; the others have one to four, so rows of
            // a table end at different columns.
            const int cells = next() % 8 == 0 ? 0 : 1 + static_cast<int>(next() % 4);
            for (int k = 0; k < cells; ++k) {
                std::string text;
                if (next() % 5 != 0) {
                    text = "c";
                    // A running number makes the first word of each text unique, so a failure
                    // message names the cell it came from.
                    text += std::to_string(id++);
                    for (int w = static_cast<int>(next() % 12); w > 0; --w) {
                        text += ' ';
                        text += Word(1 + static_cast<int>(next() % 6));
                    }
                }
                // About one cell in ten spans two to seven rows. Near the end of the table this
                // asks for more rows than there are, which exercises the cut as well.
                if (next() % 10 == 0)
                    page.CellIn(row, text, {{symRowspan, std::to_string(2 + next() % 6).c_str()}});
                else
                    page.CellIn(row, text);
            }
        }
        // Even runs have no caption, runs 1, 5 and 9 have one above the grid, and runs 3 and 7 one
        // below it.
        if (run % 2 == 1) {
            table.CaptionOnTop = run % 4 == 1;
            auto caption = std::make_unique<TextSection>(page.builder, int16_t{0}, page.base, nullptr, kJustifyCenter);
            caption->AddText("caption c");
            table.Caption->Content->Add(std::move(caption));
        }
        page.Layout(300);
        const int32_t height = table.PaintHeight;

        // Everything the whole table draws, at its place in the document.
        using Drawn = std::tuple<int, int32_t, std::string>;
        // Adding the scroll position turns places on the screen into places in the document, so
        // that drawings made at different scroll positions can be compared item by item.
        auto record = [&](int32_t scrollY) {
            std::vector<Drawn> drawn;
            for (const auto& t : page.screen.Texts())
                drawn.emplace_back(t.at.x, t.at.y + scrollY, t.text);
            return drawn;
        };
        page.doc.ScrollY = 0;
        // The screen is higher than the table, so this one drawing contains all of it and serves
        // as the reference for every partial one.
        page.Draw(300, height + 100);
        const std::vector<Drawn> whole = record(0);
        // A cell draws all of its lines once any of it is on the screen.
        int32_t tallestCell = 0;
        for (const auto& row : table.Rows)
            tallestCell = std::max(tallestCell, row->TallestCell);
        // Guards the comparisons below against passing on a table that drew next to nothing.
        ASSERT_GT(whole.size(), static_cast<size_t>(rowCount / 2)) << run;

        // The oracle: every row in turn, as the cell under a point was once found.
        auto walkCell = [&](int16_t x, int32_t y, int32_t& offset) -> Cell* {
            // Returns the content of the cell under the point, or null. The offset tells how far
            // below the table's top that content starts. A point exactly at PaintHeight still
            // counts as inside.
            if (y > table.PaintHeight)
                return nullptr;
            // The caption reaches across the whole table area, which begins GridOffset to the left
            // of the grid, so a point can hit it even beside the grid.
            const int captionLeft = table.DrawX + table.AreaX - table.GridOffset;
            Cell* caption = captionLeft <= x && x <= captionLeft + table.AreaWidth ? table.Caption->Content.get()
                                                                                   : nullptr;
            int32_t gridY = y;
            // A point above the table, with a negative y, also falls to a caption on top, as there
            // is no lower bound here.
            if (table.CaptionOnTop && y < table.CaptionHeight) {
                offset = 0;
                return caption;
            }
            if (table.CaptionOnTop) {
                gridY -= table.CaptionHeight;
            } else if (y >= table.GridHeight) {
                offset = table.GridHeight;
                return caption;
            }
            if (x < table.DrawX || x > table.DrawX + table.GridWidth)
                return nullptr;
            int32_t rowTop = 0;
            for (const auto& row : table.Rows) {
                int left = table.DrawX;
                for (size_t k = 0; k < row->Count(); ++k) {
                    // Placeholders are not answered for, but their column still moves the left
                    // edge on; otherwise the cells after them would be looked for too far left. A
                    // point in a spanned place is caught by the box of the spanning cell, measured
                    // from the row that cell starts in.
                    const TableCell& cell = (*row)[k];
                    const int cellLeft = left;
                    left += table.Widths[k];
                    if (!cell.IsPlaceholder() && cellLeft <= x && x < cellLeft + cell.SpanWidth && rowTop <= gridY &&
                        gridY < rowTop + cell.SpanHeight) {
                        // y - gridY puts the caption's height back. With a caption of 18 on top,
                        // the first row and no vertical offset this gives 18 + 0 + 2 + 1 = 21.
                        offset = (y - gridY) + rowTop + table.CellSpacing + table.CellPadding + cell.VOffset;
                        return cell.Content.get();
                    }
                }
                rowTop += row->RowHeight;
            }
            return nullptr;
        };
        // Asks the cells in document order, with the caption first or last depending on its side,
        // and stops at the first that answers true. The questions below store their result and
        // return it in one expression to end the walk.
        auto walkInOrder = [&](auto&& ask) {
            if (table.CaptionOnTop && ask(*table.Caption->Content))
                return;
            for (const auto& row : table.Rows)
                for (const auto& cell : *row)
                    if (!cell->IsPlaceholder() && ask(*cell->Content))
                        return;
            if (!table.CaptionOnTop)
                ask(*table.Caption->Content);
        };

        for (int probe = 0; probe < 60; ++probe) {
            // A 120-pixel screen with its top anywhere from above the table to below it: what lies well
            // inside it is drawn, nothing of the cells off it, and all of it where the whole table drew it.
            const int32_t top = static_cast<int32_t>(next() % static_cast<uint32_t>(height + 200)) - 100;
            page.doc.ScrollY = top;
            page.Draw(300, 120);
            const std::vector<Drawn> screen = record(top);
            // Nothing may be drawn that the whole drawing lacks, or that lies too far off. As a
            // cell draws all of its lines at once, text may stand off the screen by as much as the
            // tallest cell, with 40 pixels to spare.
            for (const Drawn& d : screen) {
                ASSERT_NE(std::find(whole.begin(), whole.end(), d), whole.end()) << run << " at " << top;
                ASSERT_TRUE(std::get<1>(d) > top - tallestCell - 40 && std::get<1>(d) < top + 120 + tallestCell + 40)
                    << run << " at " << top << ": " << std::get<2>(d);
            }
            // The other direction: what stands at least 20 pixels inside both edges must be drawn.
            // The margin is larger than a line's 18 pixels, so lines cut by an edge are left out
            // of the demand.
            for (const Drawn& d : whole) {
                if (std::get<1>(d) >= top + 20 && std::get<1>(d) <= top + 100) {
                    ASSERT_NE(std::find(screen.begin(), screen.end(), d), screen.end())
                        << run << " at " << top << ": " << std::get<2>(d);
                }
            }

            // The ranges run a little past the table on purpose: x from 0 to 309 on a page of 300,
            // and y from 20 above the table to 19 below it.
            const auto x = static_cast<int16_t>(next() % 310);
            const int32_t y = static_cast<int32_t>(next() % static_cast<uint32_t>(height + 40)) - 20;
            int16_t caretX = -1, caretHeight = -1, wantX = -1, wantHeight = -1;
            int32_t caretY = -1, wantY = -1, offset = 0;
            Cell* cell = nullptr;
            Cell* wantCell = nullptr;
            bool inText = false, wantInText = false;
            const int32_t pos = table.PositionAt(page.screen, x, y, caretX, caretY, caretHeight, cell, inText);
            int32_t wantPos = -1;
            if (Cell* under = walkCell(x, y, offset)) {
                // A cell counts y from the top of its own content, so the offset is taken off for
                // the question and added again to the caret's answer.
                wantPos = under->PositionAt(page.screen, x, y - offset, wantX, wantY, wantHeight, wantCell, wantInText);
                wantY += offset;
            }
            ASSERT_EQ(pos, wantPos) << run << " point " << x << "," << y;
            // Without a hit only the -1 counts; the caret values are compared when there is a
            // place to show it at.
            if (pos >= 0) {
                ASSERT_EQ(std::make_tuple(caretX, caretY, caretHeight, cell, inText),
                          std::make_tuple(wantX, wantY, wantHeight, wantCell, wantInText))
                    << run << " point " << x << "," << y;
            }

            // Reaches from two places before the first character to one past the end, so questions
            // outside the table are asked too.
            const int32_t at = static_cast<int32_t>(next() % static_cast<uint32_t>(table.CharCount + 4)) - 2;
            char32_t ch = 0, wantCh = 0;
            Section* owner = nullptr;
            Section* wantOwner = nullptr;
            const bool found = table.CharAt(at, ch, owner);
            bool wantFound = false;
            // The place just behind the last character is still put to the cells; anything beyond
            // the range must be refused without asking them.
            if (at >= table.FirstPos && at <= table.FirstPos + table.CharCount)
                walkInOrder([&](Cell& c) { return wantFound = c.CharAt(at, wantCh, wantOwner); });
            ASSERT_EQ(found, wantFound) << run << " char at " << at;
            if (found) {
                ASSERT_EQ(std::make_pair(ch, owner), std::make_pair(wantCh, wantOwner)) << run << " char at " << at;
            }

            int16_t px = -1, wantPx = -1;
            int32_t py = -1, wantPy = -1;
            const bool placed = table.PointOfPosition(page.screen, at, px, py);
            bool wantPlaced = false;
            if (at >= table.FirstPos && at <= table.FirstPos + table.CharCount)
                walkInOrder([&](Cell& c) { return wantPlaced = c.PointOfPosition(page.screen, at, wantPx, wantPy); });
            ASSERT_EQ(placed, wantPlaced) << run << " point of " << at;
            // Compared even when no place was found: both pairs start at -1, so a failed question
            // must leave the same values behind as the walk does.
            ASSERT_EQ(std::make_pair(px, py), std::make_pair(wantPx, wantPy)) << run << " point of " << at;

            int32_t wantNext = -1;
            // The first cell with a match decides. Each non-empty text begins with "c", so the
            // search often has to go on from one cell to a later one.
            walkInOrder([&](Cell& c) { return (wantNext = c.FindText(at, "c", true)) != -1; });
            ASSERT_EQ(table.FindText(at, "c", true), wantNext) << run << " find from " << at;
        }
    }
}

TEST(TablePoints, FindCharactersAndSelectionGoCaptionFirstThenCellByCell)
{
    TablePage page;
    Table& table = page.NewTable();
    TableRow& row = page.Row(table);
    page.CellIn(row, "alpha");
    page.CellIn(row, "beta");
    page.CellIn(page.Row(table), "gamma");
    auto caption = std::make_unique<TextSection>(page.builder, int16_t{0}, page.base, nullptr, kJustifyCenter);
    caption->AddText("title");
    table.Caption->Content->Add(std::move(caption));
    // Layout numbers the characters: "title" from 0, "alpha" from 5, "beta" from 10 and "gamma"
    // from 14, 19 in all.
    page.Layout(600);
    EXPECT_EQ(table.FindText(0, "ALPHA", false), 5);
    EXPECT_EQ(table.FindText(0, "title", true), 0);
    // The search starts behind the first "a" of "alpha" at 5, so it finds the last one at 9.
    EXPECT_EQ(table.FindText(6, "a", true), 9);
    EXPECT_EQ(table.FindText(0, "delta", false), -1);
    char32_t ch = 0;
    Section* owner = nullptr;
    EXPECT_TRUE(table.CharAt(14, ch, owner));
    EXPECT_EQ(ch, 'g');
    EXPECT_FALSE(table.CharAt(table.FirstPos + table.CharCount + 1, ch, owner));

    // The whole table copies the caption and every row; a selection inside the rows copies only what it
    // covers, the caption's part too.
    struct Case {
        int32_t from, to;
        const char* copied;
    } cases[] = {{0, table.CharCount, "title\r\nalpha\r\nbeta\r\ngamma\r\n"},
                 {11, 16, "eta\r\nga"},
                 {0, 3, "tit"},
                 {14, 19, "gamma\r\n"},
                 {6, 7, "l"}};
    for (const Case& c : cases) {
        // The end is exclusive: 11 to 16 takes "eta" from 11 to 13, a line break, and "ga" from 14
        // and 15. A part that ends inside a text gets no line break after it.
        page.doc.SelFrom = c.from;
        page.doc.SelTo = c.to;
        std::vector<char> part(200);
        SelectionBuffer partCollector(part);
        page.doc.TextCollector = &partCollector;
        page.doc.CopySelection();
        // The collector lives only for this turn of the loop, so the document must let go of it
        // before it is destroyed.
        page.doc.TextCollector = nullptr;
        partCollector.Finish();
        EXPECT_STREQ(part.data(), c.copied) << c.from << ".." << c.to;
    }
}

TEST(TablePrinting, ATableThatWouldCrossThePageEndFromTheLowerHalfStartsTheNextPage)
{
    TablePage page;
    page.Place(std::make_unique<ParagraphSpace>());
    Table& table = page.NewTable();
    for (int r = 0; r < 4; ++r)
        page.CellIn(page.Row(table), "row");
    page.Flush();
    page.doc.Printing = true;
    page.Layout(600);
    // Set after a first layout and kept by the second, which moves the table down to 150.
    page.doc[0].FlowHeight = 150;  // the table starts 150 pixels down a page of 200
    page.Layout(600);
    page.doc.SetYOffset(0);
    page.screen.ClearRecord();
    page.doc.Draw(page.screen, {0, 0, 600, 200}, 600, 0, 0);
    // Four rows of 22 and the closing spacing make 90, so the table would end at 240 on a page of
    // 200. The page therefore ends where the table starts, and nothing of it is drawn yet.
    EXPECT_EQ(page.doc.PageEnd, 150);
    EXPECT_TRUE(page.screen.Texts().empty());
    // On the next page it is drawn whole.
    page.doc.SetYOffset(150);
    // The record is not cleared in between; it was empty, so the four texts all come from this
    // page.
    page.doc.Draw(page.screen, {0, 0, 600, 200}, 600, 0, 0);
    EXPECT_EQ(page.screen.Texts().size(), 4u);
}

TEST(TablePrinting, ARowThatWouldCrossThePageEndStartsTheNextPageJustAboveItself)
{
    TablePage page;
    Table& table = page.NewTable();
    // Twelve rows and the closing spacing make 266 pixels, more than a page holds, and the table
    // starts at the very top. Moving it whole would not help, so it is split between rows.
    for (int r = 0; r < 12; ++r)
        page.CellIn(page.Row(table), "row");
    page.Flush();
    page.doc.Printing = true;
    page.Layout(600);
    page.doc.SetYOffset(0);
    page.screen.ClearRecord();
    page.doc.Draw(page.screen, {0, 0, 600, 200}, 600, 0, 0);
    // Rows are 22 high: the tenth starts at 198 and would end at 220, below the page at 200. The next
    // page starts half the spacing above it.
    EXPECT_EQ(page.screen.Texts().size(), 9u);
    // Half the spacing is 1, so the page ends at 199.
    EXPECT_EQ(page.doc.PageEnd, 198 + table.CellSpacing / 2);
}

TEST(TableDocument, NewDefaultFontsReachEveryCellAndTheCaption)
{
    TablePage page;
    Table& table = page.OneRow({"cell"});
    auto caption = std::make_unique<TextSection>(page.builder, int16_t{0}, page.base, nullptr, kJustifyCenter);
    caption->AddText("title");
    table.Caption->Content->Add(std::move(caption));
    page.Layout(600);
    // The sections were made under the old defaults; the change has to reach them inside the cells
    // and the caption, and shows in the heights after a new layout.
    page.doc.SetFonts("Arial", "Courier New", 24, platform::kBlack, platform::kBlack, platform::kWhite);
    page.Layout(600);
    // 24 points are 32 pixels, a line of 36.
    EXPECT_EQ(table.CaptionHeight, 36);
    EXPECT_EQ(table.Rows[0][0].ContentHt, 36);
}

TEST(TableDocument, APrintedCopyHasTheSameBoxesWithoutBackgrounds)
{
    TablePage page;
    Table& table = page.NewTable({{symBgcolor, "yellow"}, {symBordercolor, "red"}, {symBorder, "1"}});
    TableRow& row = page.Row(table, {{symBgcolor, "blue"}});
    page.CellIn(row, "one", {{symColspan, "2"}});
    page.CellIn(row, "two", {{symBgcolor, "lime"}});
    page.CellIn(page.Row(table), "three");
    page.Layout(600);
    std::unique_ptr<Document> copy = page.doc.Clone();
    int16_t maxWidth = 0;
    int32_t curs = 0;
    // The copy is laid out on its own before it is dumped, at the same width, so that the boxes
    // can be compared.
    copy->Layout(page.screen, 0, 600, maxWidth, curs);
    std::string original = DumpLayout(page.doc);
    EXPECT_NE(original.find(" bg="), std::string::npos);
    // Removes each background from the dump: 4 characters for " bg=" and 7 for the colour. The
    // search starts again from the front because the text behind the cut has moved.
    for (size_t at = original.find(" bg="); at != std::string::npos; at = original.find(" bg="))
        original.erase(at, 11);
    EXPECT_EQ(DumpLayout(*copy), original);
    // A cast to a reference throws if the copy's first section is not a table, so the test cannot
    // go on with a wrong one.
    auto& printed = dynamic_cast<const Table&>((*copy)[0]);
    EXPECT_FALSE(printed.BorderColorSet);
    // The border itself stays although its colour goes: it adds to the spacing, and without it the
    // boxes would differ from the original's.
    EXPECT_TRUE(printed.Border);
}

TEST(TableDump, ShowsTheTableItsRowsAndCellsWithTheirBoxes)
{
    TablePage page;
    // The border makes the spacing 4. "one" is 24 wide, so its cell needs 24 + 2 + 4 = 30, and the
    // grid 34 with the closing spacing. A row is 18 + 2 + 4 = 24 high, two of them and the spacing
    // 52, and the second row's text starts at 24 + 4 + 1 = 29.
    Table& table = page.NewTable({{symBorder, "1"}});
    TableRow& row = page.Row(table);
    page.CellIn(row, "one", {{symColspan, "2"}});
    page.CellIn(page.Row(table), "a");
    page.Layout(300);
    // The spanning cell's width goes to the column that has content of its own.
    EXPECT_EQ(DumpLayout(page.doc),
              "cell y=0 w=300 pos=0+4\n"
              "  table top=0 flow=52 pos=0+4 area=0+34 grid=0+34x52 cols=2 widths=30,0 spacing=4 padding=1 border\n"
              "    row 0 h=24\n"
              "      td 0 span=2x1 w=30 h=24 content=18 voffset=0 valign=middle\n"
              "        cell y=5 w=24 pos=0+3\n"
              "          text top=5 flow=18 pos=0+3\n"
              "            line \"one\" x=0 y=5 h=18\n"
              "      spanned 1\n"
              "    row 1 h=24\n"
              "      td 0 span=1x1 w=30 h=24 content=18 voffset=0 valign=middle\n"
              "        cell y=29 w=24 pos=3+1\n"
              "          text top=29 flow=18 pos=3+1\n"
              "            line \"a\" x=0 y=29 h=18\n");
}

// Places are bytes of UTF-8 inside the engine; the dump counts characters, so a page whose letters take
// two or three bytes each dumps the places a page of as many ASCII letters does.
TEST(TableDump, CountsPlacesInCharacters)
{
    // Lays out a table of one column and two rows and joins the position fields of its dump in
    // order, leaving out the rest, since widths may differ between the letters.
    const auto places = [](const char* first, const char* second) {
        TablePage page;
        Table& table = page.NewTable({{symBorder, "1"}});
        page.CellIn(page.Row(table), first);
        page.CellIn(page.Row(table), second);
        page.Layout(300);
        const std::string dump = DumpLayout(page.doc);
        std::string out;
        // Each search goes on one character behind the last hit, and a field ends at the next
        // space or line break after its own leading space.
        for (size_t at = dump.find(" pos="); at != std::string::npos; at = dump.find(" pos=", at + 1))
            out += dump.substr(at, dump.find_first_of(" \n", at + 1) - at);
        return out;
    };
    // The first text is 5 bytes and the second 3, yet they must dump like 3 characters and 1.
    EXPECT_EQ(places("\u00E9t\u00E9", "\u4E2D"), places("ete", "z"));
    // Spelled out as well, so that two dumps that are wrong in the same way do not pass. The six
    // fields are the document, the table, and the cell and text of each row.
    EXPECT_EQ(places("\u00E9t\u00E9", "\u4E2D"), " pos=0+4 pos=0+4 pos=0+3 pos=0+3 pos=3+1 pos=3+1");
}

}  // namespace
}  // namespace vqx::html
