/*
 * Writes a laid-out tree of cells as indented text, with a line for each cell, section, text line,
 * caption, row and table cell. DumpLayout first walks the whole tree to index its text sections,
 * then walks it again to print. CellBox, SectionBox and TableBox call one another as tables nest;
 * they append to one shared string, and the depth passed down sets the indent. Character positions
 * go through the index on their way out, so the tree must stay unchanged from the first walk to
 * the end of the second.
 */
#include "html/layout/layout_dump.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "html/layout/block_elements.h"
#include "html/layout/table.h"
#include "html/layout/text_section.h"

namespace vqx::html {

namespace {

// A document's places are bytes of its UTF-8 text; the dump gives them in characters, as a reader counts
// them, whatever bytes a character takes. The text sections in the order of their places,
// each with the bytes before it that continue a character, turn the one into the other.
class CharacterPlaces {
public:
    explicit CharacterPlaces(const Cell& cell)
    {
        Collect(cell);
        // Stable: an empty section and the one after it can start at the same place.
        std::stable_sort(texts_.begin(), texts_.end(), [](const Text& a, const Text& b) { return a.first < b.first; });
        // The running sum needs the sections in place order, so it has to follow the sort. With
        // "éa" (bytes C3 A9 61) at place 0 and "ü" at place 3, the second section gets before = 1.
        int64_t before = 0;
        for (Text& text : texts_) {
            text.before = before;
            before += Continuations(text.text);
        }
    }

    // Subtracts from pos the continuation bytes of the earlier sections and those of its own
    // section up to pos. With "éa" at 0 and "ü" at 3, Of(5) is 5 - 1 - 1 = 3.
    int64_t Of(int32_t pos) const
    {
        // The step back from this result gives the last section that starts at or before pos. When
        // an empty section shares its start with the next one, that is the later of the two, whose
        // text actually holds the position.
        auto after = std::upper_bound(texts_.begin(), texts_.end(), pos,
                                      [](int32_t p, const Text& text) { return p < text.first; });
        // No text starts at or before pos, so there is nothing to subtract.
        if (after == texts_.begin())
            return pos;
        const Text& text = *(after - 1);
        // pos can lie beyond the end of this text, and the clamp then counts the whole of it. The
        // search ensures pos >= first, so the cast gets no negative number.
        const size_t within = std::min(static_cast<size_t>(pos - text.first), text.text.size());
        return pos - text.before - Continuations(text.text.substr(0, within));
    }

private:
    struct Text {
        int32_t first;
        // A view into the section's own text, so the sections must outlive this object.
        std::string_view text;
        int64_t before = 0;
    };

    static int64_t Continuations(std::string_view text)
    {
        // UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80 and counts, while
        // the lead byte 0xC3 gives 0xC0 and does not.
        return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; });
    }

    void Collect(const Cell& cell)
    {
        for (const auto& section : cell) {
            if (const auto* table = dynamic_cast<const Table*>(section.get())) {
                // The order in which captions and cells are visited matters only for sections with
                // equal places, since the constructor sorts afterwards.
                Collect(*table->Caption->Content);
                for (size_t r = 0; r < table->Rows.Count(); ++r)
                    for (size_t k = 0; k < table->Rows[r].Count(); ++k)
                        if (!table->Rows[r][k].IsPlaceholder())
                            Collect(*table->Rows[r][k].Content);
            } else if (const auto* text = dynamic_cast<const TextSection*>(section.get())) {
                texts_.push_back({text->FirstPos, text->Text});
            }
        }
    }

    std::vector<Text> texts_;
};

class Dumper {
public:
    explicit Dumper(const Cell& document) : places_(document) {}

    std::string out;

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
    // Converts both ends and subtracts, because a byte count alone does not tell how many
    // characters it covers: "éa" at 0 with count 3 prints pos=0+2.
    std::string Positions(int32_t first, int32_t count) const
    {
        const int64_t start = places_.Of(first);
        return " pos=" + N(start) + "+" + N(places_.Of(first + count) - start);
    }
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

    CharacterPlaces places_;

    static const char* KindOf(const Section& section)
    {
        // dynamic_cast also succeeds for classes derived from the one tested, so a more specific
        // kind must be tested before any base of it, or it would be reported under the base's
        // name.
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

    void SectionBox(const Section& section, int depth)
    {
        Begin(depth);
        out += KindOf(section);
        out += " top=" + N(section.TopY) + " flow=" + N(section.FlowHeight);
        // Printed only when the two heights differ, so a missing value means paint equals flow.
        if (section.PaintHeight != section.FlowHeight)
            out += " paint=" + N(section.PaintHeight);
        out += Positions(section.FirstPos, section.CharCount);
        // TableBox continues the line begun here and ends it, so no newline is added before the
        // return.
        if (const auto* table = dynamic_cast<const Table*>(&section)) {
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
        // Each line's y is the section's top plus the Total() of the lines before it: with TopY
        // 100 and a first line of 20, the second prints y=120.
        int32_t y = text->TopY;
        for (const auto& line : text->Lines) {
            Begin(depth + 1);
            out += "line \"";
            // substr throws if Start lies beyond the text, but cuts an overlong Count at its end.
            for (char c : std::string_view(text->Text).substr(static_cast<size_t>(line.Start),
                                                               static_cast<size_t>(line.Count))) {
                // Testing single bytes is enough: both markers are ASCII codes, which do not occur
                // inside a multibyte UTF-8 character. Other bytes are copied unchanged, so such
                // characters come through whole.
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
        // Widths must hold at least ColumnCount entries, as the loop below indexes it by column.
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
            if (row.TallestCell != row.RowHeight)
                out += " tallest=" + N(row.TallestCell);
            out += '\n';
            for (size_t k = 0; k < row.Count(); ++k) {
                const TableCell& cell = row[k];
                Begin(depth + 2);
                // The slot keeps its index, so numbering follows the row's slots: if slot 1 is a
                // placeholder, the next real cell is td 2.
                if (cell.IsPlaceholder()) {
                    out += "spanned " + N(static_cast<int64_t>(k)) + '\n';
                    continue;
                }
                // Indexed by VAlign, so the names must stay in the order of its values; 3 or more
                // prints "?".
                static const char* const kVAligns[] = {"top", "middle", "bottom"};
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

// Character places are counted from the texts under this cell alone, and positions ahead of its
// first text print as byte places.
std::string DumpLayout(const Cell& cell)
{
    Dumper dumper(cell);
    dumper.CellBox(cell, 0);
    return dumper.out;
}

}  // namespace vqx::html
