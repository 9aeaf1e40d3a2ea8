// The builder's table routine, seen through a dump of the tables it makes: each table with its rows and
// cells, each cell with the sections it holds, as the viewer will lay them out.
#include <gtest/gtest.h>

#include <string>

#include "html/layout/block_elements.h"
#include "html/layout/document.h"
#include "html/layout/table.h"
#include "html/layout/text_section.h"
#include "html/parser/builder.h"
#include "html/parser/parse_error.h"
#include "platform/testing/fixed_metric_canvas.h"

namespace vqx::html {
namespace {

using platform::FontStyle;

// Checks what the HTML parser builds from table markup by comparing text dumps. Markup is parsed
// into the fixture's document, whose top-level sections DumpCell then walks; it hands tables to
// DumpTable, which calls DumpCell again for the caption and for each cell, so nesting shows as
// indentation. The dump helpers append to one string passed down by reference. The parameterised
// cases compare the whole dump, while the last test first expects the parser to throw and then
// dumps what the document holds.
const char* JustifyLetter(uint8_t j) { return j == 2 ? "C" : j == 3 ? "R" : "L"; }

std::string SectionLine(const TextSection& t)
{
    // PRE replaces both the T and the letter, so the justification of a preformatted line never
    // shows. For other sections a Justify of 2 gives TC, 3 gives TR and every other value TL.
    std::string line = dynamic_cast<const PreformattedLine*>(&t) ? "PRE" : std::string("T") + JustifyLetter(t.Justify);
    // Reads the first font entry only: the section must have one, and a change of font later in
    // its text does not show. Size 12 in bold gives [12B].
    line += " [" + std::to_string(t.Fonts[0].Font().NominalSize);
    if (t.Fonts[0].Font().Style().Has(FontStyle::Bold))
        line += "B";
    return line + "]" + t.Text;
}

// Declared ahead because DumpTable and DumpCell call each other.
void DumpCell(const Cell& cell, const std::string& indent, std::string& out);

void DumpTable(const Table& table, const std::string& indent, std::string& out)
{
    out += indent + "TABLE";
    if (table.Floating)
        out += " float";
    out += "\n";
    // Caption is dereferenced for every table, so a table without a caption still needs a caption
    // object with empty content. A caption is dumped ahead of the rows even when it stands below
    // them; only the word top or bottom tells its place.
    if (!table.Caption->Content->Empty()) {
        out += indent + " CAPTION " + (table.CaptionOnTop ? "top" : "bottom") + "\n";
        DumpCell(*table.Caption->Content, indent + "  ", out);
    }
    for (const auto& row : table.Rows) {
        out += indent + " TR\n";
        for (const auto& cell : *row) {
            out += indent + "  TD";
            // Spans appear only when one of them differs from 1, columns first: colspan=2
            // rowspan=3 gives TD 2x3.
            if (cell->ColSpan != 1 || cell->RowSpan != 1) {
                out += ' ';
                out += std::to_string(cell->ColSpan);
                out += 'x';
                out += std::to_string(cell->RowSpan);
            }
            out += " v";
            // The raw number is printed. In the cases below 1 appears where no valign is given, 0
            // for top and baseline, and 2 for bottom; an unknown word leaves the row's value.
            out += std::to_string(cell->VAlign);
            out += '\n';
            // Content sits one column deeper than its TD. For a table nested in a top-level
            // table's cell, TABLE starts after 3 spaces and its TD after 5.
            DumpCell(*cell->Content, indent + "   ", out);
        }
    }
}

// Text sections that hold nothing take no room and are left out.
void DumpCell(const Cell& cell, const std::string& indent, std::string& out)
{
    // A section of a type not tested for here adds no line, so a dump says nothing about it.
    for (const auto& section : cell) {
        if (auto* table = dynamic_cast<const Table*>(section.get()))
            DumpTable(*table, indent, out);
        else if (dynamic_cast<const ParagraphSpace*>(section.get()))
            out += indent + "P\n";
        else if (auto* h = dynamic_cast<const HeadingSpace*>(section.get()))
            out += indent + "H" + std::to_string(h->HeadLevel) + "\n";
        else if (auto* t = dynamic_cast<const TextSection*>(section.get()); t && !t->Text.empty())
            out += indent + SectionLine(*t) + "\n";
    }
}

struct TableCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* html;
    const char* dump;
};

// Dumps must match exactly, indentation and final newline included. They also depend on the
// default fonts: 12 for plain text, 10 for pre, 15 bold for h3.
const TableCase kCases[] = {
    {"HeaderCellsAreCentredAndBoldDataCellsLeftAndPlain", "<table><tr><th>head<td>data</table>",
     "TABLE\n TR\n  TD v1\n   TC [12B]head\n  TD v1\n   TL [12]data\n"},
    {"RowAlignmentIsTheDefaultAndTheCellsOwnAlignmentWins",
     "<table><tr align=right><td>r<th>r<td align=center>c</table>",
     "TABLE\n TR\n  TD v1\n   TR [12]r\n  TD v1\n   TR [12B]r\n  TD v1\n   TC [12]c\n"},
    {"CellsWithoutARowGetOne", "<table><td>a<td>b</table>", "TABLE\n TR\n  TD v1\n   TL [12]a\n  TD v1\n   TL [12]b\n"},
    {"VerticalAlignmentComesFromTheCellThenTheRow",
     "<table><tr valign=bottom><td>a<td valign=top>b<td valign=baseline>c<td valign=nonsense>d</table>",
     "TABLE\n TR\n  TD v2\n   TL [12]a\n  TD v0\n   TL [12]b\n  TD v0\n   TL [12]c\n  TD v2\n   TL [12]d\n"},
    {"TextBetweenRowAndCellIsShownBeforeTheTable", "<table><tr>stray<td>cell</table>",
     "TL [12]stray\nTABLE\n TR\n  TD v1\n   TL [12]cell\n"},
    {"APreWithoutItsEndTagEndsAtTheCellsEnd", "<table><tr><td><pre>fixed</td>after<td>next</table>",
     "TABLE\n TR\n  TD v1\n   PRE [10]fixed\n   TL [12]after\n  TD v1\n   TL [12]next\n"},
    {"AHeadingLeftOpenInACellEndsAtTheNextCell", "<table><tr><td><h3>big<td>small</table>after",
     "TABLE\n TR\n  TD v1\n   H3\n   TL [15B]big\n  TD v1\n   TL [12]small\nTL [12]after\n"},
    {"StylesLeftOpenInACellEndAtTheNextCell", "<table><tr><td><b>x<td>y</table>",
     "TABLE\n TR\n  TD v1\n   TL [12B]x\n  TD v1\n   TL [12]y\n"},
    {"DataCellsDropTheBoldOfTheirSurroundingsWhichComesBackAfterTheTable", "<b>bold<table><tr><td>x</table>z",
     "TL [12B]bold\nTABLE\n TR\n  TD v1\n   TL [12]x\nTL [12B]z\n"},
    // The row begun last stays, without the cell whose content was cut off.
    {"TheEndOfInputInsideATableKeepsTheFinishedRows", "<table><tr><td>done<tr><td>unfinished",
     "TABLE\n TR\n  TD v1\n   TL [12]done\n TR\n"},
    {"ACaptionIsCentredAndMayStandBelow", "<table><caption align=bottom>cap</caption><tr><td>a</table>",
     "TABLE\n CAPTION bottom\n  TC [12]cap\n TR\n  TD v1\n   TL [12]a\n"},
    {"AParagraphTagAtTheStartOfACellGivesNoSpace", "<table><tr><td><p>a<p>b</table>",
     "TABLE\n TR\n  TD v1\n   TL [12]a\n   P\n   TL [12]b\n"},
    {"NestedTablesStayInTheirCells", "<table><tr><td>out<table><tr><td>in</table>tail<td>x</table>",
     "TABLE\n TR\n  TD v1\n   TL [12]out\n   TABLE\n    TR\n     TD v1\n      TL [12]in\n   TL [12]tail\n  TD v1\n   TL [12]x\n"},
    {"ATableInAListItemKeepsTheItemsMarkerLine", "<ul><li><table align=left><tr><td>a</table></ul>",
     "TL [12] \nTABLE float\n TR\n  TD v1\n   TL [12]a\n"},
    // A caption's end tag in a cell ends the cell's content but not the cell: what the cell holds stays
    // in it, and the text after it stands before the table.
    {"AStrayCaptionEndLeavesTheCellsContentInTheCell", "<table><td>a<img src=x.gif></caption>b</table>",
     "TL [12]b\nTABLE\n TR\n  TD v1\n   TL [12]a\x04\n"},
    {"SpansAreTakenFromTheCell", "<table><tr><td colspan=2 rowspan=3>a</table>",
     "TABLE\n TR\n  TD 2x3 v1\n   TL [12]a\n"},
};

class TableBuilder : public ::testing::TestWithParam<TableCase> {
protected:
    // Must stay declared before document, whose initialiser uses it: members are constructed in
    // the order of declaration.
    platform::testing::FixedMetricCanvas canvas;
    Document document{ScreenServices(canvas)};
    AnchorNameList anchors;

    // GoogleTest constructs a new fixture for each test, so no case sees sections left by another.
    std::string Build(const std::string& html)
    {
        ParseBuffer(document, anchors, html.data(), static_cast<int32_t>(html.size()));
        std::string out;
        // The document is itself dumped as a cell; the empty indent puts its sections at column 0.
        DumpCell(document, "", out);
        return out;
    }
};

TEST_P(TableBuilder, BuildsTheExpectedTable) { EXPECT_EQ(Build(GetParam().html), GetParam().dump); }

INSTANTIATE_TEST_SUITE_P(Cases, TableBuilder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Shares the fixture but runs without a parameter, so GetParam must not be called here.
TEST_F(TableBuilder, ACommentLeftOpenInACellRaisesAndKeepsTheFinishedRows)
{
    const std::string html = "<table><tr><td>kept<tr><td>lost <!-- never closed";
    // ParseBuffer is called directly because an exception passing through Build would leave it
    // before the dump is made.
    EXPECT_THROW(ParseBuffer(document, anchors, html.data(), static_cast<int32_t>(html.size())), ParseError);
    std::string out;
    DumpCell(document, "", out);
    // The second TR has no TD: its row was begun, but the cell holding the open comment is not
    // kept.
    EXPECT_EQ(out, "TABLE\n TR\n  TD v1\n   TL [12]kept\n TR\n");
}

}  // namespace
}  // namespace vqx::html
