/*
 * Writes a laid-out cell as indented text by walking it recursively: a cell writes its sections, a
 * table section writes its caption and cells, and each of those starts again as a cell. Every step
 * appends to one shared string, while the depth is passed down as an argument and sets the
 * indentation. Nothing is measured here: the numbers are those that the last layout left in the
 * boxes, so the cell must have been laid out first.
 */
#include "html/layout/layout_dump.h"

#include <string_view>

#include "html/layout/block_elements.h"
#include "html/layout/table.h"
#include "html/layout/text_section.h"

namespace vqx::html {

namespace {

class Dumper {
public:
    std::string out;

    // Ends its own line before it visits the sections. TableBox calls back into it for captions
    // and table cells, which is how nested tables of any depth are reached.
    void CellBox(const Cell& cell, int depth)
    {
        Begin(depth);
        out += "cell y=" + N(cell.StartY) + " w=" + N(cell.Indents.Width) + Positions(cell.FirstPos, cell.CharCount);
        if (cell.HasBackground)
            out += " bg=" + Hex(cell.BackgroundColor);
        out += '\n';
        for (const auto& section : cell)
            SectionBox(*section, depth + 1);
    }

private:
    static std::string N(int64_t value) { return std::to_string(value); }
    // First position and count, not first and last: " pos=12+5" covers characters 12 to 16.
    static std::string Positions(int32_t first, int32_t count) { return " pos=" + N(first) + "+" + N(count); }
    // Splits each byte into two hex digits and so keeps leading zeros: red 10, green 0, blue 255
    // gives "#0a00ff".
    static std::string Hex(platform::Color color)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text = "#";
        for (uint8_t byte : {color.Red(), color.Green(), color.Blue()}) {
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    }
    void Begin(int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }

    // The first cast that succeeds names the section, so a class has to be tested before any class
    // it derives from. A kind without a test of its own falls through to a base that has one, or
    // to "section".
    static const char* KindOf(const Section& section)
    {
        if (dynamic_cast<const Table*>(&section))
            return "table";
        if (dynamic_cast<const PreformattedLine*>(&section))
            return "pre";
        if (dynamic_cast<const NumberedItem*>(&section))
            return "numbered-item";
        if (dynamic_cast<const DefinitionItem*>(&section))
            return "definition-item";
        if (dynamic_cast<const BulletItem*>(&section))
            return "bullet-item";
        if (dynamic_cast<const TextSection*>(&section))
            return "text";
        if (dynamic_cast<const HorizontalRule*>(&section))
            return "rule";
        if (dynamic_cast<const HeadingSpace*>(&section))
            return "heading-space";
        if (dynamic_cast<const ParagraphSpace*>(&section))
            return "paragraph-space";
        if (dynamic_cast<const PageBreak*>(&section))
            return "page-break";
        return "section";
    }

    // Writes the part common to all kinds and leaves the line open; the table, text and plain
    // branches each finish it with their own newline.
    void SectionBox(const Section& section, int depth)
    {
        Begin(depth);
        out += KindOf(section);
        out += " top=" + N(section.TopY) + " flow=" + N(section.FlowHeight);
        // Shown only where the two differ, as for a floating table, which paints its full height
        // but has a flow of 0.
        if (section.PaintHeight != section.FlowHeight)
            out += " paint=" + N(section.PaintHeight);
        out += Positions(section.FirstPos, section.CharCount);
        if (const auto* table = dynamic_cast<const Table*>(&section)) {
            // Takes the same depth, not one more, because the table's figures continue the line
            // already begun.
            TableBox(*table, depth);
            return;
        }
        const auto* text = dynamic_cast<const TextSection*>(&section);
        if (!text) {
            out += '\n';
            return;
        }
        if (text->ListLevel)
            out += " level=" + N(text->ListLevel);
        out += '\n';
        // A line does not store its top, so it is summed up from the section's: with TopY 100 and
        // totals of 14 and 16 the lines start at 100, 114 and 130.
        int32_t y = text->TopY;
        for (const auto& line : text->Lines) {
            Begin(depth + 1);
            out += "line \"";
            // substr cuts a count that runs past the end of the text, but throws when the start
            // itself lies beyond it.
            for (char c : std::string_view(text->Text).substr(static_cast<size_t>(line.Start),
                                                               static_cast<size_t>(line.Count))) {
                if (c == TextSection::kImageChar)
                    out += "{img}";
                else if (c == TextSection::kControlChar)
                    out += "{ctl}";
                else
                    out += c;
            }
            out += "\" x=" + N(line.LineX) + " y=" + N(y) + " h=" + N(line.TextHeight);
            if (line.SpaceAbove)
                out += " above=" + N(line.SpaceAbove);
            if (line.SpaceBelow)
                out += " below=" + N(line.SpaceBelow);
            out += '\n';
            y += line.Total();
        }
    }

    void TableBox(const Table& table, int depth)
    {
        out += " area=" + N(table.AreaX) + "+" + N(table.AreaWidth) + " grid=" + N(table.GridOffset) + "+" +
               N(table.GridWidth) + "x" + N(table.GridHeight) + " cols=" + N(table.ColumnCount) + " widths=";
        // Appended in two steps: g++ 12 at -O3 misreads the insertion that "," + N(...) makes as an
        // overlapping copy.
        for (int k = 0; k < table.ColumnCount; ++k) {
            if (k)
                out += ',';
            out += N(table.Widths[static_cast<size_t>(k)]);
        }
        out += " spacing=" + N(table.CellSpacing) + " padding=" + N(table.CellPadding);
        if (table.Border)
            out += " border";
        if (table.Floating)
            out += table.Justify == kJustifyRight ? " float=right" : " float=left";
        if (table.HasBackground)
            out += " bg=" + Hex(table.BackgroundColor);
        out += '\n';
        // An empty caption is left out together with its height, so a table without one shows only
        // rows.
        if (!table.Caption->Content->Empty()) {
            Begin(depth + 1);
            out += std::string("caption ") + (table.CaptionOnTop ? "top" : "bottom") + " h=" + N(table.CaptionHeight) +
                   '\n';
            CellBox(*table.Caption->Content, depth + 2);
        }
        for (size_t r = 0; r < table.Rows.Count(); ++r) {
            const TableRow& row = table.Rows[r];
            Begin(depth + 1);
            out += "row " + N(static_cast<int64_t>(r)) + " h=" + N(row.RowHeight);
            // The two differ where a cell spans rows: a row 20 high whose cell reaches into a next
            // row of 30 shows tallest=50.
            if (row.TallestCell != row.RowHeight)
                out += " tallest=" + N(row.TallestCell);
            out += '\n';
            for (size_t k = 0; k < row.Count(); ++k) {
                const TableCell& cell = row[k];
                Begin(depth + 2);
                // A placeholder still uses up its index, so the number after "td" or "spanned" is
                // the column and matches the entry in widths.
                if (cell.IsPlaceholder()) {
                    out += "spanned " + N(static_cast<int64_t>(k)) + '\n';
                    continue;
                }
                static const char* const kVAligns[] = {"top", "middle", "bottom"};
                // The alignment is checked against the array's length before it is used as an
                // index; other values print "?".
                out += "td " + N(static_cast<int64_t>(k)) + " span=" + N(cell.ColSpan) + "x" + N(cell.RowSpan) +
                       " w=" + N(cell.SpanWidth) + " h=" + N(cell.SpanHeight) + " content=" + N(cell.ContentHt) +
                       " voffset=" + N(cell.VOffset) + " valign=" + (cell.VAlign < 3 ? kVAligns[cell.VAlign] : "?");
                out += '\n';
                CellBox(*cell.Content, depth + 3);
            }
        }
    }
};

}  // namespace

std::string DumpLayout(const Cell& cell)
{
    Dumper dumper;
    dumper.CellBox(cell, 0);
    return dumper.out;
}

}  // namespace vqx::html
