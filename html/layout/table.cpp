/*
 * Turns table markup into a grid, sizes it, draws it and maps points and character positions back
 * to its cells. The constructors read the attributes; Normalize then fills spans with
 * placeholders, so that an index in a row is a grid column, and the width and height steps depend
 * on that. Layout picks the column widths, measures the rows, then places the cells for good,
 * keeping results in reuse_ for as long as the document's layout generation and the table width
 * stay the same. Draw records DrawX, which the hit tests read, so they answer for the table as
 * last drawn. Row lookups go through an index that Layout marks stale and RowIndex rebuilds on
 * demand.
 */
#include "html/layout/table.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "base/mul_div.h"
#include "base/short_text.h"
#include "html/layout/bevel_frame.h"
#include "html/layout/document.h"
#include "html/resources/colors.h"

namespace vqx::html {

using base::MulDiv;

// Saturates instead of wrapping, as X values are kept in 16 bits: 40000 becomes 32767, where a
// bare cast would give -25536 and put the right edge of a wide table left of its start.
int16_t ClampX(int64_t value)
{
    return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

namespace {

constexpr char kTooManyColumns[] = "Table has too many Columns";

// A width the layout hands to a cell: never below 0, whatever the padding took from it.
int16_t ClampWidth(int64_t value) { return ClampX(std::max<int64_t>(value, 0)); }

// color is written only when the text parses. Callers join the result with the flag they already
// have, so an unreadable colour leaves an earlier one in force.
bool ParseColorOf(const Attribute& attribute, platform::Color& color)
{
    std::string text = attribute.Text;
    ColorRef value = 0;
    if (!ParseColor(text, value))
        return false;
    color = platform::Color(value).PaletteRelative();
    return true;
}

// Value is read the same way for pixels and for percentages, so only the sign in the raw text
// tells them apart.
bool HasPercent(const Attribute& attribute) { return attribute.Text.find('%') != std::string::npos; }

}  // namespace

// A border colour shows in the grid wherever no cell stands: the grid's rectangle with every drawn
// cell cut out of it, kept as the rectangles that remain.
class BorderRegion {
public:
    // An empty area leaves no parts, and then Cut and Fill have nothing to do.
    explicit BorderRegion(const platform::Rect& area)
    {
        if (!area.IsEmpty())
            parts_.push_back(area);
    }

    // Replaces each part the hole touches by up to four pieces that do not overlap, so the parts
    // stay disjoint from cut to cut. Cutting {10, 10, 40, 30} out of {0, 0, 100, 50} leaves the
    // bands from 0 to 10 and from 30 to 50 at full width, and between them the pieces from x 0 to
    // 10 and from x 40 to 100.
    void Cut(const platform::Rect& hole)
    {
        std::vector<platform::Rect> kept;
        kept.reserve(parts_.size() + 4);
        for (const platform::Rect& r : parts_) {
            platform::Rect overlap = r.Intersected(hole);
            if (overlap.IsEmpty()) {
                kept.push_back(r);
                continue;
            }
            // What stays of r: the bands above and below the hole, and the pieces left and right of it.
            const platform::Rect pieces[] = {
                {r.left, r.top, r.right, overlap.top},
                {r.left, overlap.bottom, r.right, r.bottom},
                {r.left, overlap.top, overlap.left, overlap.bottom},
                {overlap.right, overlap.top, r.right, overlap.bottom},
            };
            // A hole that reaches an edge of the part makes the piece on that side empty; dropping
            // it keeps the list from filling up with rectangles that paint nothing.
            for (const platform::Rect& piece : pieces)
                if (!piece.IsEmpty())
                    kept.push_back(piece);
        }
        parts_ = std::move(kept);
    }

    void Fill(platform::Canvas& canvas, platform::Color color) const
    {
        // The canvas is shared with the rest of the drawing, so the brush found there is put back
        // at the end.
        platform::Brush old = canvas.GetBrush();
        canvas.SetBrush({color, platform::BrushStyle::Solid});
        for (const platform::Rect& r : parts_)
            canvas.FillRect(r);
        canvas.SetBrush(old);
    }

private:
    std::vector<platform::Rect> parts_;
};

// ---- TableCell and TableRow ----

TableCell::TableCell(html::Document* document) : Content(std::make_unique<Cell>(document)) {}

TableCell::TableCell(html::Document* document, uint8_t vAlign, const AttributeList& attributes)
    : VAlign(vAlign), Content(std::make_unique<Cell>(document))
{
    for (const auto& a : attributes) {
        // Values out of range are passed over, so the member keeps the default it was declared
        // with; a span of 1 or less is treated the same way.
        switch (a->Symbol) {
        case symBgcolor:
            Content->HasBackground = ParseColorOf(*a, Content->BackgroundColor) || Content->HasBackground;
            break;
        // More than the columns a table may have cannot make a table that stands; the cap keeps a
        // COLSPAN of thousands from making thousands of placeholders before the table is refused.
        case symColspan:
            if (a->Value > 1)
                ColSpan = static_cast<int16_t>(std::min<int32_t>(a->Value, Table::kColumnSlots));
            break;
        case symRowspan:
            // The row count is not known yet while the cell is being built; Normalize later cuts
            // the span to the rows that exist.
            if (a->Value > 1)
                RowSpan = ClampX(a->Value);
            break;
        case symWidth:
            if (HasPercent(*a)) {
                // Percentages are kept in tenths, so 25% is stored as 250 and WidthIsPercent tells
                // it from 250 pixels. The sums and shares of the column limits use the same unit,
                // with 1000 for the whole table.
                if (a->Value >= 1 && a->Value <= 100) {
                    AttrWidth = static_cast<int16_t>(a->Value * 10);
                    WidthIsPercent = true;
                }
            } else if (a->Value > 0) {
                AttrWidth = ClampX(a->Value);
            }
            break;
        case symHeight:
            AttrHeight = ClampX(a->Value);
            break;
        default:
            break;
        }
    }
}

// Layout results are copied along with the attributes, and the content is rebuilt for the new
// document. Placeholders are copied like other cells, with their ColSpan of 0, so the copied grid
// keeps its columns.
TableCell::TableCell(html::Document* document, const TableCell& source)
    : ColSpan(source.ColSpan),
      RowSpan(source.RowSpan),
      SpanWidth(source.SpanWidth),
      SpanHeight(source.SpanHeight),
      ContentHt(source.ContentHt),
      AttrHeight(source.AttrHeight),
      VOffset(source.VOffset),
      VAlign(source.VAlign),
      AttrWidth(source.AttrWidth),
      WidthIsPercent(source.WidthIsPercent),
      Content(std::make_unique<Cell>(document, *source.Content))
{
}

// Holds a grid place covered by another cell's span. Its ColSpan of 0 matches none of the span
// passes, which count from 1. A column span hands down its cell's rowSpan, so that the place is
// carried into the rows below too; a row span passes 0, so that its placeholders do not spread
// again.
std::unique_ptr<TableCell> TableCell::Placeholder(html::Document* document, int16_t rowSpan)
{
    auto cell = std::make_unique<TableCell>(document);
    cell->ColSpan = 0;
    cell->RowSpan = rowSpan;
    return cell;
}

TableRow::TableRow(html::Document* document, const TableRow& source)
    : RowHeight(source.RowHeight),
      TallestCell(source.TallestCell),
      HasBackground(source.HasBackground),
      BackgroundColor(source.BackgroundColor)
{
    for (const auto& cell : source)
        Add(std::make_unique<TableCell>(document, *cell));
}

// As with a cell, a colour that cannot be read leaves the row's background as it was.
void TableRow::SetBackground(const AttributeList& attributes)
{
    if (const Attribute* a = attributes.Find(symBgcolor))
        HasBackground = ParseColorOf(*a, BackgroundColor) || HasBackground;
}

// The totals are not kept up to date by themselves: whoever changes Min or Max must call this
// again before reading them. Only the first columns entries count.
void Table::ColumnLimits::Sum(int columns)
{
    MinTotal = 0;
    MaxTotal = 0;
    for (int k = 0; k < columns; ++k) {
        MinTotal += Min[static_cast<size_t>(k)];
        MaxTotal += Max[static_cast<size_t>(k)];
    }
}

// ---- Table: building and copying ----

Table::Table(html::Document* document, const AttributeList& attributes, uint8_t justify, Cell* parentCell,
             int16_t listLevel)
    : Caption(std::make_unique<TableCell>(document)), Justify(justify), ListLevel(listLevel), ParentCell(parentCell)
{
    Document = document;
    for (const auto& a : attributes) {
        switch (a->Symbol) {
        case symAlign:
            // A table aligned to a side floats there; a centred one stays in the flow.
            if (uint8_t j = AlignmentOf(*a, std::string::npos)) {
                Justify = j;
                Floating = Floating || j != kJustifyCenter;
            }
            break;
        case symBgcolor:
            HasBackground = ParseColorOf(*a, BackgroundColor) || HasBackground;
            break;
        case symBorder:
            // Only the presence of a border is kept, not its thickness.
            Border = a->Value != 0;
            break;
        // Negative padding or spacing would overlap the cells; the page gets none instead.
        case symCellpadding:
            CellPadding = static_cast<int16_t>(std::clamp<int32_t>(a->Value, 0, kMaxCellPadding));
            break;
        case symCellspacing:
            CellSpacing = static_cast<int16_t>(std::clamp<int32_t>(a->Value, 0, kMaxCellSpacing));
            break;
        case symWidth:
            // The table's own width uses the same tenths of a percent as the cells: 50% is kept as
            // 500, and Layout takes that share of the room it finds.
            if (HasPercent(*a)) {
                WidthIsPercent = true;
                if (a->Value >= 1 && a->Value <= 100)
                    WidthAttr = static_cast<int16_t>(a->Value * 10);
            } else {
                WidthAttr = ClampX(a->Value);
            }
            break;
        case symBordercolor:
            BorderColorSet = ParseColorOf(*a, BorderColor) || BorderColorSet;
            break;
        case symHspace: {
            // Widened to 64 bits before the sign is turned, as the lowest 32-bit value has no
            // positive counterpart.
            int64_t value = a->Value;
            HSpace = static_cast<int16_t>(std::min<int64_t>(value < 0 ? -value : value, kMaxHSpace));
            break;
        }
        default:
            break;
        }
    }
    // Makes room for the frames: a cell's frame is drawn one pixel outside its box and the table's
    // frame at the grid's edge. With a spacing of 0 raised to 2, the first cell's box starts at
    // DrawX + 2, its frame at DrawX + 1 and the table's frame at DrawX. It is done after the loop,
    // so that a CELLSPACING read after BORDER cannot undo it.
    if (Border)
        CellSpacing = static_cast<int16_t>(CellSpacing + 2);
}

Table::Table(html::Document& newDocument, const Table& source)
    : Caption(std::make_unique<TableCell>(&newDocument, *source.Caption)),
      SpansDone(source.SpansDone),
      Border(source.Border),
      CaptionOnTop(source.CaptionOnTop),
      GridOffset(source.GridOffset),
      AreaX(source.AreaX),
      Justify(source.Justify),
      Floating(source.Floating),
      ColumnCount(source.ColumnCount),
      GridWidth(source.GridWidth),
      AreaWidth(source.AreaWidth),
      WidthAttr(source.WidthAttr),
      WidthIsPercent(source.WidthIsPercent),
      CellWidthsGiven(source.CellWidthsGiven),
      CaptionHeight(source.CaptionHeight),
      GridHeight(source.GridHeight),
      CellPadding(source.CellPadding),
      CellSpacing(source.CellSpacing),
      CaptionMinWidth(source.CaptionMinWidth),
      Widths(source.Widths),
      Percents(source.Percents),
      HSpace(source.HSpace),
      ListLevel(source.ListLevel),
      DrawX(source.DrawX),
      DrawY(source.DrawY),
      BackgroundColor(source.BackgroundColor),
      BorderColor(source.BorderColor)
{
    // The parent cell belongs to the other document; a printed copy takes no background from it.
    CopyBaseFrom(source);
    // The rows already hold the source's placeholders, and SpansDone is copied with them; if it
    // were not, Normalize would insert the placeholders a second time. Document is not set here
    // but through SetDocument.
    for (const auto& row : source.Rows)
        Rows.Add(std::make_unique<TableRow>(&newDocument, *row));
}

Table::~Table() = default;

std::unique_ptr<Section> Table::Clone(html::Document& newDocument) const
{
    return std::unique_ptr<Section>(new Table(newDocument, *this));
}

// ---- Spans and column limits ----

void Table::InheritBackground()
{
    // Normalize calls this before it looks at SpansDone, so a parent's colour set later still
    // reaches the table itself. The cells take the table's colour only in the pass that resolves
    // the spans. Nothing is inherited while printing.
    if (Document && !Document->Printing && !HasBackground && ParentCell && ParentCell->HasBackground) {
        HasBackground = true;
        BackgroundColor = ParentCell->BackgroundColor;
    }
}

// Resolves the spans once, after which cell k of a row stands in grid column k. For the rows [A
// with ROWSPAN 2, B] and [C], the second becomes [placeholder, C], so that C lies under B. On too
// many columns it throws with SpansDone still false. The measuring and layout steps rely on its
// having run.
void Table::Normalize()
{
    InheritBackground();
    if (SpansDone)
        return;
    html::Document* document = Document;
    ColumnCount = 0;
    // Row spans only ever lengthen rows, so a row whose column spans alone pass the limit refuses the
    // table before any placeholder is made: a row of thousands of wide cells costs a walk over its cells.
    for (const auto& row : Rows) {
        size_t columns = 0;
        for (const auto& cell : *row)
            columns += static_cast<size_t>(std::max<int16_t>(cell->ColSpan, 1));
        if (columns > kMaxColumns)
            throw TableError(kTooManyColumns);
    }
    size_t longest = 0;
    for (auto& row : Rows) {
        // Goes from right to left, so that the placeholders inserted after a cell do not shift the
        // cells still to be visited.
        for (size_t i = row->Count(); i-- > 0;) {
            TableCell& cell = (*row)[i];
            Cell& content = *cell.Content;
            // The nearest colour wins: the cell's own, then its row's, then the table's. The row
            // must therefore be asked before the table.
            if (!content.HasBackground && row->HasBackground) {
                content.HasBackground = true;
                content.BackgroundColor = row->BackgroundColor;
            }
            // One cell with a width in pixels is enough to make ColumnWidthsForLayout use MinMax
            // when the table itself has no width.
            if (cell.AttrWidth > 0 && !cell.WidthIsPercent)
                CellWidthsGiven = true;
            if (!content.HasBackground && HasBackground) {
                content.HasBackground = true;
                content.BackgroundColor = BackgroundColor;
            }
            // The placeholders carry the cell's RowSpan, so the pass over the columns below covers
            // the whole rectangle. A cell of 2 by 2 makes one placeholder beside it here, and then
            // it and that placeholder each put one into the next row.
            for (int16_t n = 1; n < cell.ColSpan; ++n)
                row->Insert(i + 1, TableCell::Placeholder(document, cell.RowSpan));
        }
        longest = std::max(longest, row->Count());
    }

    // A row span fills the rows below it with placeholders at its column. Columns are taken as long as
    // some row reaches them, so that a cell pushed right by the placeholders still spans its rows.
    const size_t rowCount = Rows.Count();
    // Columns are the outer loop because an insertion at k shifts only places from k on, which are
    // still to be visited in the rows below. longest can grow inside the loop; the loop stops once
    // it passes the limit, and the check further down refuses the table.
    for (size_t k = 0; k < longest && longest <= kMaxColumns; ++k) {
        for (size_t i = 0; i < rowCount; ++i) {
            TableRow& row = Rows[i];
            if (k >= row.Count())
                continue;
            TableCell& cell = row[k];
            // Cuts the span to the rows that are left, which also keeps the index below within
            // Rows: a ROWSPAN of 5 in the second of three rows becomes 2.
            cell.RowSpan = ClampX(std::min<int64_t>(cell.RowSpan, static_cast<int64_t>(rowCount - i)));
            for (size_t below = i + 1; below < i + static_cast<size_t>(cell.RowSpan); ++below) {
                TableRow& next = Rows[below];
                // A row too short to reach column k is filled up first; otherwise the new
                // placeholder would land further left and stand for the wrong column.
                while (next.Count() < k)
                    next.Add(TableCell::Placeholder(document, 0));
                next.Insert(k, TableCell::Placeholder(document, 0));
                longest = std::max(longest, next.Count());
            }
        }
    }
    for (const auto& row : Rows)
        longest = std::max(longest, row->Count());
    if (longest > kMaxColumns)
        throw TableError(kTooManyColumns);
    ColumnCount = static_cast<int16_t>(longest);
    SpansDone = true;
}

namespace {

// The greatest ColSpan of the table's cells: the number of span passes of the column limits.
int16_t GreatestColSpan(const base::OwningList<TableRow>& rows)
{
    // Placeholders count as 0, and a table without cells gives 0, so no span pass runs for it.
    int16_t greatest = 0;
    for (const auto& row : rows)
        for (const auto& cell : *row)
            greatest = std::max(greatest, cell->ColSpan);
    return greatest;
}

// Grows columns [first, first + n) so that they sum to at least need: in proportion to what each has,
// or evenly where the group has nothing yet.
void Spread(Table::Columns& columns, int first, int n, int32_t need)
{
    int32_t sum = 0;
    for (int k = first; k < first + n; ++k)
        sum += columns[static_cast<size_t>(k)];
    if (sum >= need)
        return;
    if (sum > 0) {
        // Example: columns of 30 and 60 that must reach 120 lack 30, and grow by 10 and 20 to 40
        // and 80. The test for a sum above 0 keeps the division valid.
        for (int k = first; k < first + n; ++k) {
            auto& c = columns[static_cast<size_t>(k)];
            c = ClampX(c + int64_t{MulDiv(c, need - sum, sum)});
        }
        return;
    }
    // The last column takes what the division leaves over: a need of 100 over three empty columns
    // gives 33, 33 and 34.
    int32_t each = need / n;
    for (int k = first; k < first + n; ++k)
        columns[static_cast<size_t>(k)] = ClampX(each);
    auto& last = columns[static_cast<size_t>(first + n - 1)];
    last = ClampX(last + int64_t{need - each * n});
}

}  // namespace

// Visits the cells by rising ColSpan, so that a spanning cell is measured against columns that the
// narrower cells have already widened and adds only what is still lacking. A cell whose span would
// run past columnCount is skipped, which keeps the column indexes handed to measure in range.
template <typename F>
static void ForEachSpanPass(const base::OwningList<TableRow>& rows, int columnCount, F&& measure)
{
    const int16_t passes = GreatestColSpan(rows);
    for (int16_t span = 1; span <= passes; ++span)
        for (const auto& row : rows)
            for (size_t k = 0; k < row->Count(); ++k) {
                TableCell& cell = (*row)[k];
                if (cell.ColSpan == span && static_cast<int>(k) + span <= columnCount)
                    measure(cell, static_cast<int>(k), span);
            }
}

// Finds the least and greatest width of each column from the contents and the pixel widths,
// leaving percentages aside. A column's width includes the padding on both sides and one
// CellSpacing; the one spacing that closes the grid is added by the callers. Content 50 wide with
// padding 1 and spacing 2 asks for 54.
Table::ColumnLimits Table::MinMax(platform::Canvas& canvas)
{
    ColumnLimits limits;
    const int32_t extra = 2 * CellPadding + CellSpacing;
    ForEachSpanPass(Rows, ColumnCount, [&](TableCell& cell, int k, int span) {
        int16_t contentMin = 0, contentMax = 0;
        cell.Content->MeasureWidths(canvas, contentMin, contentMax);
        int32_t mn = contentMin + extra;
        int32_t mx = contentMax + extra;
        if (span == 1) {
            if (cell.AttrWidth > 0 && !cell.WidthIsPercent) {
                // A given width pins both limits, so this cell does not ask for more when the
                // table has room to spare; content that cannot be narrowed still wins over the
                // attribute.
                mn = std::max(mn, cell.AttrWidth + extra);
                mx = mn;
            }
            auto i = static_cast<size_t>(k);
            limits.Min[i] = std::max(limits.Min[i], ClampX(mn));
            limits.Max[i] = std::max(limits.Max[i], ClampX(mx));
        } else {
            Spread(limits.Min, k, span, mn);
            Spread(limits.Max, k, span, mx);
        }
    });
    limits.Sum(ColumnCount);
    return limits;
}

// Like MinMax, but it also fills Percents with each column's share in tenths of a percent,
// starting from 0 on every call. Pixel widths are turned into shares of tableWidth; a tableWidth
// of 0 leaves them out. ColumnWidthsForLayout may change Percents afterwards, so they hold only
// for the run that filled them.
Table::ColumnLimits Table::MinMaxPct(platform::Canvas& canvas, int tableWidth)
{
    ColumnLimits limits;
    Percents.fill(0);
    auto& mins = limits.Min;
    auto& maxs = limits.Max;
    const int32_t extra = 2 * CellPadding + CellSpacing;
    ForEachSpanPass(Rows, ColumnCount, [&](TableCell& cell, int k, int span) {
        int16_t contentMin = 0, contentMax = 0;
        cell.Content->MeasureWidths(canvas, contentMin, contentMax);
        const int32_t mn = contentMin + extra;
        const int32_t mx = contentMax + extra;
        int32_t p = 0;
        // A width of 150 pixels in a table of 600 counts as 250, a quarter. The cap keeps a cell
        // wider than the table from claiming more than the whole of it.
        if (cell.AttrWidth >= 1) {
            if (cell.WidthIsPercent)
                p = cell.AttrWidth;
            else if (tableWidth >= 1)
                p = std::min(MulDiv(cell.AttrWidth, 1000, tableWidth), 1000);
        }
        const auto first = static_cast<size_t>(k);
        const auto end = first + static_cast<size_t>(span);
        if (span == 1) {
            maxs[first] = std::max(maxs[first], ClampX(mx));
            mins[first] = std::max(mins[first], ClampX(mn));
            Percents[first] = std::max(Percents[first], static_cast<int16_t>(p));
            return;
        }
        // What the spanned columns have so far, from the narrower cells; z counts those that have
        // no percentage yet.
        int32_t sMin = 0, sMax = 0, sp = 0;
        int z = 0;
        for (size_t i = first; i < end; ++i) {
            sMin += mins[i];
            sMax += maxs[i];
            sp += Percents[i];
            z += Percents[i] == 0 ? 1 : 0;
        }
        // What the spanning cell needs beyond its columns. At 0 or below they already hold it, and
        // the limits are left alone.
        const int32_t eMin = mn - sMin;
        const int32_t eMax = mx - sMax;
        if (p > 0 || sp > 0) {
            int32_t share = 0;
            // The columns without a percentage split what the cell's percentage leaves over: with
            // 600 asked for and columns at 200, 0 and 0, each of the last two gets 200. Where
            // every column has one but the sum falls short, they are scaled up instead: 100 and
            // 200 become 200 and 400 for the same 600.
            if (z >= 1) {
                share = (p - sp) / z;
                if (share < 1)
                    share = 0;
            }
            if (z == 0 && sp < p) {
                for (size_t i = first; i < end; ++i)
                    Percents[i] = ClampX(MulDiv(Percents[i], p, sp));
            } else if (share > 0) {
                for (size_t i = first; i < end; ++i)
                    if (Percents[i] == 0)
                        Percents[i] = ClampX(share);
            }
            sp = std::max(sp, p);
            // The columns still without a percentage once a share was handed out.
            int32_t freeMax = 0;
            // Counted after the shares are given, so both can be 0 although z is not. The
            // divisions by them run only for a column just found without a percentage, so
            // freeCount is at least 1 there.
            int freeCount = 0;
            for (size_t i = first; i < end; ++i)
                if (Percents[i] == 0) {
                    freeMax += maxs[i];
                    ++freeCount;
                }
            if (eMin >= 1) {
                if (z > 0) {
                    for (size_t i = first; i < end; ++i)
                        if (Percents[i] == 0)
                            mins[i] = ClampX(mins[i] + int64_t{freeMax > 0 ? MulDiv(eMin, maxs[i], freeMax)
                                                                           : eMin / freeCount});
                } else {
                    // With percentages throughout, each column must hold its part of the cell: a
                    // need of 300 over columns at 250 and 500 asks for at least 100 and 200.
                    // Taking the larger value never lowers what a narrower cell asked for.
                    for (size_t i = first; i < end; ++i)
                        mins[i] = std::max(mins[i], ClampX(MulDiv(mn, Percents[i], sp)));
                }
            }
            if (eMax >= 1) {
                if (z == 0) {
                    for (size_t i = first; i < end; ++i)
                        maxs[i] = std::max(maxs[i], ClampX(MulDiv(mx, Percents[i], sp)));
                } else {
                    for (size_t i = first; i < end; ++i)
                        if (Percents[i] == 0)
                            maxs[i] = ClampX(maxs[i] + int64_t{eMax / z});
                }
            }
        } else {
            // With no percentages in play, the columns are scaled to the cell's need in their
            // present proportion: 40 and 60 become 80 and 120 for a need of 200. Columns that are
            // all still 0 share it evenly.
            auto scale = [&](Columns& columns, int32_t need, int32_t sum) {
                for (size_t i = first; i < end; ++i)
                    columns[i] = ClampX(sum > 0 ? MulDiv(need, columns[i], sum) : need / span);
            };
            if (eMin >= 1)
                scale(mins, mn, sMin);
            if (eMax >= 1)
                scale(maxs, mx, sMax);
        }
    });
    limits.Sum(ColumnCount);
    return limits;
}

// ---- Column widths ----

void Table::WidthsFromMinMax(const ColumnLimits& limits, int width)
{
    // Between the two totals, each column gets its minimum and a share of the spare width in
    // proportion to how far it can grow. With minimums 50 and 50, maximums 100 and 250 and a width
    // of 225, half of the growth fits, giving 75 and 150. Above the greatest total the columns
    // stop at their maximums; below the least they keep their minimums and the table overflows.
    const int32_t minT = limits.MinTotal, maxT = limits.MaxTotal;
    for (int k = 0; k < ColumnCount; ++k) {
        auto i = static_cast<size_t>(k);
        if (minT < width && width < maxT) {
            const int32_t d = maxT - minT;
            const int32_t e = width - minT;
            Widths[i] = ClampWidth(d > 0 ? limits.Min[i] + int64_t{MulDiv(limits.Max[i] - limits.Min[i], e, d)}
                                         : limits.Min[i] + int64_t{MulDiv(limits.Min[i], e, minT)});
        } else if (minT < width) {
            Widths[i] = limits.Max[i];
        } else {
            Widths[i] = limits.Min[i];
        }
    }
}

// Fits the columns to a table that has a width of its own. Columns with a percentage start at
// their share, the others at their minimum; the difference from width is then handed out or taken
// back, and the last step settles what rounding left.
void Table::WidthsWithPercents(const ColumnLimits& limits, int width)
{
    const int n = ColumnCount;
    std::array<bool, kColumnSlots> fixed{};
    int z = 0;
    int32_t room = 0, ps = 0, sum = 0;
    for (int k = 0; k < n; ++k) {
        auto i = static_cast<size_t>(k);
        if (Percents[i] == 0) {
            Widths[i] = limits.Min[i];
            ++z;
            room += limits.Max[i] - limits.Min[i];
        } else {
            int32_t pw = MulDiv(width, Percents[i], 1000);
            if (limits.Min[i] < pw) {
                Widths[i] = ClampX(pw);
                ps += Percents[i];
            } else {
                // A share too small for the content gives way to the minimum. Such a column is
                // marked fixed and its percentage stays out of ps, so the later steps share the
                // difference among the others alone.
                Widths[i] = limits.Min[i];
                fixed[i] = true;
            }
        }
        sum += Widths[i];
    }
    auto unfixedPercent = [&](size_t i) { return Percents[i] != 0 && !fixed[i]; };
    int32_t diff = sum - width;
    // Spare width goes to the columns without a percentage, by how much each can still grow. With
    // 150 to give and growth of 100 and 200 left, they get 50 and 100; if none can grow, they
    // share it evenly. Columns with a percentage grow only when there are no others.
    if (diff < 0) {
        for (int k = 0; k < n; ++k) {
            auto i = static_cast<size_t>(k);
            if (z > 0 && Percents[i] == 0)
                Widths[i] = ClampWidth(Widths[i] + int64_t{room <= 0 ? -diff / z
                                                                    : MulDiv(-diff, limits.Max[i] - limits.Min[i], room)});
            else if (z == 0 && unfixedPercent(i) && ps > 0)
                Widths[i] = ClampWidth(Widths[i] + int64_t{MulDiv(-diff, Percents[i], ps)});
        }
    } else if (diff > 0) {
        bool fixedOne = true;
        // Columns without a percentage are at their minimum already, so only the others can
        // shrink. One that its share would push below its minimum is set to the minimum and taken
        // out of diff and ps. That raises the shares of those that remain, so they are tested
        // again, in at most four passes.
        for (int pass = 0; pass < 4 && fixedOne && ps > 0; ++pass) {
            fixedOne = false;
            for (int k = 0; k < n; ++k) {
                auto i = static_cast<size_t>(k);
                if (unfixedPercent(i) && Widths[i] - MulDiv(diff, Percents[i], ps) < limits.Min[i]) {
                    diff -= Widths[i] - limits.Min[i];
                    Widths[i] = limits.Min[i];
                    ps -= Percents[i];
                    fixed[i] = true;
                    fixedOne = true;
                }
            }
        }
        // What is left of the excess comes off the columns that are not fixed, by percentage; ps
        // is 0 when there are none, and the division is skipped.
        if (ps > 0)
            for (int k = 0; k < n; ++k) {
                auto i = static_cast<size_t>(k);
                if (unfixedPercent(i))
                    Widths[i] = ClampWidth(Widths[i] - int64_t{MulDiv(diff, Percents[i], ps)});
            }
    }
    sum = 0;
    for (int k = 0; k < n; ++k)
        sum += Widths[static_cast<size_t>(k)];
    // The shares are rounded one by one, so the sum can miss width. A shortfall goes to the first
    // column, an excess comes off the first column not marked fixed. A table without columns is
    // left alone.
    const int32_t rest = sum - width;
    if (n > 0 && rest <= 0) {
        Widths[0] = ClampWidth(Widths[0] - int64_t{rest});
    } else if (rest > 0) {
        for (int k = 0; k < n; ++k)
            if (!fixed[static_cast<size_t>(k)]) {
                Widths[static_cast<size_t>(k)] = ClampWidth(Widths[static_cast<size_t>(k)] - int64_t{rest});
                break;
            }
    }
}

// Chooses how the columns are sized. Pixel widths on cells, with none on the table, go by MinMax
// alone. Otherwise the percentages are gathered: minimums that already fill the table are taken as
// they are, a table with a width is filled to it, and one without is made only as wide as its
// columns ask, if that fits. tableWidth leaves out the one spacing that closes the grid.
void Table::ColumnWidthsForLayout(platform::Canvas& canvas, int tableWidth)
{
    // Clears the places past ColumnCount as well, so that no width of an earlier layout stays
    // behind.
    Widths.fill(0);
    const int n = ColumnCount;
    if (CellWidthsGiven && WidthAttr < 1) {
        WidthsFromMinMax(MinMax(canvas), tableWidth);
        return;
    }
    ColumnLimits limits = MinMaxPct(canvas, tableWidth);
    if (limits.MinTotal >= tableWidth) {
        Widths = limits.Min;
        return;
    }
    if (WidthAttr >= 1) {
        WidthsWithPercents(limits, tableWidth);
        return;
    }
    int32_t tp = 0;
    for (int k = 0; k < n; ++k)
        tp += Percents[static_cast<size_t>(k)];
    // Percentages that add up to more than 1000 cannot be met together; such a table, like one
    // with none, goes straight to the plain rule at the end.
    if (tp > 0 && tp <= 1000) {
        int32_t np = 0, pwMax = 0;
        for (int k = 0; k < n; ++k) {
            auto i = static_cast<size_t>(k);
            if (Percents[i] == 0)
                np += limits.Max[i];
            else
                pwMax = std::max(pwMax, MulDiv(limits.Max[i], 1000, Percents[i]));
        }
        // newW is the width at which every column reaches its maximum while the percentages hold.
        // A column at 250 with maximum 100 needs a table of 400; a free column with maximum 450
        // has 750 left to it and needs 600, so newW is 600 and the columns get 150 and 450. When
        // percentages take the full 1000 but free columns remain, nothing is left for those, and
        // 30000 sends a narrower table on to the rounds below.
        const int32_t nw = tp < 1000 ? MulDiv(np, 1000, 1000 - tp) : (np > 0 ? 30000 : 0);
        const int32_t newW = std::max(pwMax, nw);
        if (tableWidth >= newW) {
            // Every column gets what it asks for and the table is no wider than that.
            const int32_t rest = MulDiv(newW, 1000 - tp, 1000);
            for (int k = 0; k < n; ++k) {
                auto i = static_cast<size_t>(k);
                Widths[i] = Percents[i] == 0 ? ClampWidth(np < 1 ? 0 : MulDiv(limits.Max[i], rest, np))
                                             : ClampWidth(MulDiv(newW, Percents[i], 1000));
            }
            return;
        }
        // The percentages do not fit: drop those that fall below their column's minimum and scale the
        // others down until what is left fits. Each round drops a column or shrinks every percentage, so
        // the loop ends; the bound only guards against a mistake here.
        for (int round = 0; round < 4096; ++round) {
            int32_t ns = 0, pSum = 0;
            bool anyPercent = false;
            for (int k = 0; k < n; ++k) {
                auto i = static_cast<size_t>(k);
                if (Percents[i] <= 0) {
                    Percents[i] = 0;
                    ns += limits.Min[i];
                    continue;
                }
                int32_t pw = MulDiv(tableWidth, Percents[i], 1000) - 1;
                // A dropped column counts with its minimum from here on, in ns, and is treated
                // like a column that never had a percentage.
                if (pw < limits.Min[i]) {
                    Percents[i] = 0;
                    ns += limits.Min[i];
                } else {
                    pSum += pw;
                    anyPercent = true;
                }
            }
            // With no percentage left, the limits are still as measured and the plain rule below
            // decides.
            if (!anyPercent)
                break;
            // Scales the percentages to the room beside the minimums. In a table of 400 with 100
            // of minimums, shares of 500 and 400 take 199 and 159, which is too much; they become
            // 418 and 335, take 166 and 133 in the next round, and fit. The shrunken shares are
            // tested against the minimums again there.
            if (tableWidth < pSum + ns) {
                for (int k = 0; k < n; ++k) {
                    auto i = static_cast<size_t>(k);
                    Percents[i] = pSum > 0 ? ClampX(int64_t{Percents[i]} * (tableWidth - ns) / pSum) : 0;
                }
                continue;
            }
            // Making both limits equal pins these columns, so the plain rule below can stretch
            // only the others. The totals must be summed again, as that rule works from them.
            for (int k = 0; k < n; ++k) {
                auto i = static_cast<size_t>(k);
                if (Percents[i] > 0)
                    limits.Min[i] = limits.Max[i] = ClampWidth(MulDiv(tableWidth, Percents[i], 1000));
            }
            limits.Sum(n);
            break;
        }
    }
    const int32_t minT = limits.MinTotal, maxT = limits.MaxTotal;
    for (int k = 0; k < n; ++k) {
        auto i = static_cast<size_t>(k);
        // The second test keeps the division from a zero divisor when no column can stretch. A
        // table with room for all the maximums takes them and stays narrower than tableWidth.
        if (tableWidth < maxT && maxT != minT)
            Widths[i] = ClampWidth(limits.Min[i] +
                                   int64_t{MulDiv(limits.Max[i] - limits.Min[i], tableWidth - minT, maxT - minT)});
        else
            Widths[i] = limits.Max[i];
    }
}

// Without a document there is no generation to compare, and -1 switches the reuse off, since its
// users ask for 0 or more.
int32_t Table::Generation() const { return Document ? Document->LayoutGeneration : -1; }

// Gives an enclosing cell the narrowest and the preferred width of the whole table. The answer is
// kept for the document's layout generation, so that tables nested in one another are not measured
// afresh each time an outer one asks.
void Table::MeasureWidths(platform::Canvas& canvas, int16_t& minWidth, int16_t& maxWidth)
{
    Normalize();
    const int32_t generation = Generation();
    if (generation >= 0 && reuse_.measuredGeneration == generation) {
        minWidth = reuse_.measuredMin;
        maxWidth = reuse_.measuredMax;
        return;
    }
    // The width of a percentage table depends on room not known yet, so 0 is passed and pixel
    // widths on cells are not turned into shares of it.
    ColumnLimits limits = !CellWidthsGiven || WidthAttr >= 1 ? MinMaxPct(canvas, WidthIsPercent ? 0 : WidthAttr)
                                                             : MinMax(canvas);
    int64_t mn = int64_t{limits.MinTotal} + CellSpacing;
    int64_t mx = int64_t{limits.MaxTotal} + CellSpacing;
    // A width in pixels is a floor for both values, though content that needs more still widens
    // the table.
    if (!WidthIsPercent && WidthAttr >= 1) {
        mn = std::max<int64_t>(mn, WidthAttr);
        mx = std::max<int64_t>(mx, WidthAttr);
    }
    int16_t captionMax = 0;
    Caption->Content->MeasureWidths(canvas, CaptionMinWidth, captionMax);
    // Only the caption's minimum counts, in both values: a long caption wraps to the table instead
    // of making it wider.
    minWidth = ClampX(std::max<int64_t>(mn, CaptionMinWidth));
    maxWidth = ClampX(std::max<int64_t>(mx, CaptionMinWidth));
    reuse_.measuredGeneration = generation;
    reuse_.measuredMin = minWidth;
    reuse_.measuredMax = maxWidth;
}

// ---- Layout ----

namespace {

// Stops at the last column, so a span that runs past the grid adds nothing beyond it.
int32_t SpannedWidth(const Table::Columns& widths, size_t first, int span, int columns)
{
    int32_t sum = 0;
    for (size_t k = first; k < first + static_cast<size_t>(span) && k < static_cast<size_t>(columns); ++k)
        sum += widths[k];
    return sum;
}

}  // namespace

// Finds the height of every row by laying out each cell once on trial, and sets SpanWidth and
// ContentHt, which Layout needs to place the cells. The spans are taken in rising order, so a cell
// over several rows adds only what the rows still lack once the shorter spans are settled. Widths
// must be set before.
void Table::RowHeights(platform::Canvas& canvas, std::vector<int32_t>& heights)
{
    const size_t rowCount = Rows.Count();
    heights.assign(rowCount, 0);
    const int32_t pad = 2 * CellPadding;
    // The cells by their row span, so that each span's pass visits only its own cells: a page of many
    // different ROWSPANs costs no more than its cells.
    std::map<int16_t, std::vector<std::pair<size_t, TableCell*>>> bySpan;
    // Makes sure the pass for span 1 takes place even if every cell spans more rows: it is the one
    // that gives each row its base height.
    bySpan[1];
    for (size_t r = 0; r < rowCount; ++r) {
        TableRow& row = Rows[r];
        for (size_t k = 0; k < row.Count(); ++k) {
            TableCell& cell = row[k];
            if (cell.IsPlaceholder())
                continue;
            cell.SpanWidth = ClampWidth(SpannedWidth(Widths, k, cell.ColSpan, ColumnCount));
            if (cell.RowSpan >= 1)
                bySpan[cell.RowSpan].emplace_back(r, &cell);
        }
    }
    for (auto& [span, cells] : bySpan) {
        // The tallest content of each row among the cells that start there with this span.
        std::map<size_t, int32_t> tallest;
        for (auto& [r, cell] : cells) {
            // The trial starts at Y 0 with a character counter of its own, so the document's
            // numbering does not move; the places it gives are replaced when Layout lays the cell
            // out for good.
            int16_t ignored = 0;
            int32_t scratch = 0;
            cell->ContentHt = cell->Content->Layout(canvas, 0, ClampWidth(cell->SpanWidth - pad - CellSpacing),
                                                    ignored, scratch);
            int32_t& t = tallest[r];
            // HEIGHT includes the padding, which is added back below: with padding 5, a HEIGHT of
            // 40 counts as 30 here and gives 40 plus the spacing.
            t = std::max({t, cell->ContentHt, cell->AttrHeight - pad});
        }
        if (span == 1) {
            for (size_t r = 0; r < rowCount; ++r) {
                // A row where no cell of span 1 starts still gets the padding and the spacing as
                // its height.
                auto it = tallest.find(r);
                heights[r] = (it == tallest.end() ? 0 : it->second) + pad + CellSpacing;
            }
            continue;
        }
        const auto n = static_cast<size_t>(span);
        for (auto [r, t] : tallest) {
            if (r + n > rowCount)
                continue;
            const int32_t need = t + pad + CellSpacing;
            int32_t sum = 0;
            for (size_t i = r; i < r + n; ++i)
                sum += heights[i];
            // The missing height is split evenly and the last row takes the remainder: a cell that
            // needs 100 over three rows of 30 makes them 33, 33 and 34.
            if (sum < need) {
                const int32_t grow = (need - sum) / span;
                for (size_t i = r; i < r + n; ++i)
                    heights[i] += grow;
                heights[r + n - 1] += (need - sum) - grow * span;
            }
        }
    }
}

// Runs in a fixed order: table width, spans, column widths, row heights on trial, then caption and
// cells at their final places, and last the table's place between the margins. curs moves through
// caption and cells in the order ForEachInOrder visits them, so positions rise in that order. A
// TableError from Normalize leaves through here.
int32_t Table::Layout(platform::Canvas& canvas, int32_t y, IndentMap& indents, int16_t& maxWidth, int32_t& curs)
{
    TopY = y;
    FirstPos = curs;
    // Row heights and character positions are about to change, so the row index must be built
    // again before its next use.
    rowIndexCurrent_ = false;
    indents.SetListLevel(y, ListLevel);
    const int left = indents.LeftAt(y);
    const int avail = indents.RightAt(y) - left;

    int tableWidth = WidthAttr < 1 ? avail : WidthIsPercent ? MulDiv(avail, WidthAttr, 1000) : WidthAttr;
    // Each column's width includes one spacing and the grid adds one more, which is taken off
    // here. The floor of 20 keeps the width rules from a zero or negative width where the margins
    // leave no room.
    tableWidth = std::max(tableWidth - CellSpacing, 20);

    Normalize();
    std::vector<int32_t> heights;
    const int32_t generation = Generation();
    // Widths and heights can be used again only while neither the document's generation nor this
    // table's width has changed; a table without a document does all the work every time.
    const bool reused = generation >= 0 && reuse_.generation == generation && reuse_.tableWidth == tableWidth;
    // Above 0 while a table around this one is finding its row heights, when only this table's
    // height matters.
    const bool measuring = Document && Document->MeasuringTables > 0;
    if (reused && measuring) {
        // Only the height is asked for, and it is known.
        curs += reuse_.charCount;
        return Finish(indents, reuse_.height, reuse_.charCount, maxWidth);
    }
    if (reused)
        Widths = reuse_.widths;
    else
        ColumnWidthsForLayout(canvas, tableWidth);

    int64_t grid = CellSpacing;
    for (int k = 0; k < ColumnCount; ++k)
        grid += Widths[static_cast<size_t>(k)];
    GridWidth = ClampWidth(grid);
    int16_t captionMax = 0;
    Caption->Content->MeasureWidths(canvas, CaptionMinWidth, captionMax);
    // A caption that cannot be made as narrow as the grid widens the area, and the grid is centred
    // in it further down.
    AreaWidth = std::max(GridWidth, CaptionMinWidth);

    if (reused) {
        heights = reuse_.heights;
    } else {
        // Tells the tables nested in the cells that this is a trial, so they leave out placing
        // their own cells; without it the work would multiply with every level of nesting.
        if (Document)
            ++Document->MeasuringTables;
        // The count must come down again when a cell's layout throws. Left raised, it would make
        // later layouts of this document pass for trials, and their cells would not be placed.
        try {
            RowHeights(canvas, heights);
        } catch (...) {
            if (Document)
                --Document->MeasuringTables;
            throw;
        }
        if (Document)
            --Document->MeasuringTables;
        // Recorded only after RowHeights has finished, so a run that throws leaves no half-made
        // heights under the new generation.
        reuse_.generation = generation;
        reuse_.tableWidth = tableWidth;
        reuse_.widths = Widths;
        reuse_.heights = heights;
    }

    int16_t ignored = 0;
    // A caption on top is laid out before the cells, so its characters get the lower positions and
    // the grid starts below it.
    if (CaptionOnTop) {
        CaptionHeight = Caption->Content->Layout(canvas, y, AreaWidth, ignored, curs);
        FlowHeight = CaptionHeight;
        y += CaptionHeight;
    } else {
        FlowHeight = 0;
    }
    const int32_t gridTop = FlowHeight;

    // What a cell loses to its surroundings, in width and in height alike: the spacing before it
    // and the padding on both sides.
    const int32_t edge = CellSpacing + 2 * CellPadding;
    for (size_t r = 0; r < Rows.Count(); ++r) {
        TableRow& row = Rows[r];
        row.RowHeight = heights[r];
        FlowHeight += heights[r];
        row.TallestCell = 0;
        for (auto& cellPtr : row) {
            TableCell& cell = *cellPtr;
            cell.SpanHeight = 0;
            // Adds up the rows the cell covers. The greatest of these sums becomes TallestCell,
            // which drawing and the row index use because a cell spanning rows reaches below its
            // own row's height.
            for (size_t i = r; i < r + static_cast<size_t>(std::max<int16_t>(cell.RowSpan, 0)) && i < heights.size(); ++i)
                cell.SpanHeight += heights[i];
            row.TallestCell = std::max(row.TallestCell, cell.SpanHeight);
            if (cell.IsPlaceholder() || cell.Content->Empty())
                continue;
            // The height left around the content goes above it by VAlign: none for 0, half for 1,
            // all of it otherwise. A span of 100 with content of 40 and an edge of 10 leaves 50,
            // so a centred cell moves down by 25.
            const int32_t room = cell.SpanHeight - cell.ContentHt - edge;
            cell.VOffset = ClampX(cell.VAlign == 0 ? 0 : cell.VAlign == 1 ? room / 2 : room);
            // A trial needs only the heights, and these come from RowHeights or the kept results.
            // The final pass must use the same width as RowHeights did, or the content would no
            // longer match its row.
            if (!measuring)
                cell.Content->Layout(canvas, y + CellPadding + CellSpacing + cell.VOffset,
                                 ClampWidth(cell.SpanWidth - edge), ignored, curs);
        }
        y += heights[r];
    }
    // Each row's height includes the spacing above its cells; this is the one below the last row.
    FlowHeight += CellSpacing;
    GridHeight = FlowHeight - gridTop;

    if (!CaptionOnTop) {
        CaptionHeight = Caption->Content->Layout(canvas, TopY + GridHeight, AreaWidth, ignored, curs);
        FlowHeight += CaptionHeight;
    }

    int areaX = 0;
    // A table wider than the room stays at the left margin whatever its alignment, so that its
    // start remains in view.
    if (AreaWidth < avail) {
        if (Justify == kJustifyCenter)
            areaX = (avail - AreaWidth) / 2;
        else if (Justify == kJustifyRight)
            areaX = avail - AreaWidth;
    }
    AreaX = ClampX(areaX + int64_t{indents.LeftAt(TopY)});
    // Centres the grid under a wider caption: an area of 300 with a grid of 200 starts the grid 50
    // to the right of the area.
    GridOffset = ClampX((AreaWidth - GridWidth) / 2 + int64_t{AreaX});

    // Taken before Finish, which sets FlowHeight to 0 for a floating table; a reused layout hands
    // this full height to Finish again.
    reuse_.height = FlowHeight;
    reuse_.charCount = curs - FirstPos;
    return Finish(indents, FlowHeight, curs - FirstPos, maxWidth);
}

// Ends both the full and the reused layout, so that a floating table registers its float with the
// margins in either case. PaintHeight keeps the full height, which drawing and hit tests need even
// when FlowHeight becomes 0.
int32_t Table::Finish(IndentMap& indents, int32_t height, int32_t charCount, int16_t& maxWidth)
{
    CharCount = charCount;
    maxWidth = AreaWidth;
    PaintHeight = FlowHeight = height;
    // A floating table stands beside the text that follows: it takes no height of the flow.
    if (Floating) {
        indents.AddFloat(TopY, ClampX(int64_t{maxWidth} + HSpace + 1), ClampX(FlowHeight), Justify);
        FlowHeight = 0;
    }
    return FlowHeight;
}

// ---- Drawing ----

bool Table::MovesToNextPage(const platform::Rect& clipRect, int32_t top, int32_t tall, int32_t pageTop)
{
    html::Document& document = *Document;
    // The lower half of the page being printed, in document Y.
    const int32_t lowerPart = document.ScrollY + (clipRect.top + clipRect.bottom) / 2;
    // Moves a block that starts in the lower half, would cross the page end and is shorter than a
    // page; a taller one has to be split anyway. With a page from 2000 to 3000, a block of 400 at
    // 2700 passes all three tests and the page ends at 2700. The page end only ever moves up.
    if (top > lowerPart && top + tall > document.PageEnd && tall < clipRect.bottom - clipRect.top) {
        document.PageEnd = std::min(document.PageEnd, pageTop);
        return true;
    }
    return false;
}

// Every way out returns the same Y, y plus FlowHeight, so the flow goes on alike whether the table
// is drawn, out of view or left for the next page. For a floating table that is y itself.
int32_t Table::Draw(platform::Canvas& canvas, const platform::Rect& clipRect, IndentMap&, int16_t x, int32_t y)
{
    const int32_t result = y + FlowHeight;
    if (!Document)
        return result;
    html::Document& document = *Document;
    const int32_t scrollY = document.ScrollY;
    if (document.Printing && MovesToNextPage(clipRect, y, PaintHeight, y))
        return result;
    const int32_t onPage = y - scrollY;
    if (onPage + PaintHeight <= clipRect.top || onPage >= clipRect.bottom ||
        (document.Printing && y >= document.PageEnd))
        return result;

    // Kept for CellAt, which compares against X as drawn and is not told where the table stands.
    DrawX = ClampX(int64_t{x} + GridOffset);
    DrawY = y;
    const int16_t areaLeft = ClampX(int64_t{x} + AreaX);
    if (CaptionOnTop) {
        Caption->Content->Draw(canvas, clipRect, AreaWidth, areaLeft, y);
        y += CaptionHeight;
    }
    const int32_t gridTop = y;

    std::optional<BorderRegion> region;
    // Limited to the part in view, with one line above it, so nothing is filled far outside the
    // clip rectangle.
    if (BorderColorSet)
        region.emplace(platform::Rect{DrawX, std::max<int32_t>(clipRect.top - 1, y - scrollY), DrawX + GridWidth,
                                      std::min<int32_t>(y - scrollY + GridHeight, clipRect.bottom)});
    // Only the rows whose cells reach into the clip rectangle. While printing, the rows above it start
    // above the lower half of the page and those below it at or past the page end, so none of them could
    // move the page end: skipping them prints the same pages.
    const FlowIndex& rows = RowIndex();
    const int64_t clipTop = int64_t{clipRect.top} + scrollY - gridTop;
    const int64_t clipBottom = int64_t{clipRect.bottom} + scrollY - gridTop;
    // DrawRow still draws a row whose tallest cell ends exactly at the clip top; the 1 taken off
    // keeps such a row among those visited.
    const auto reaching = static_cast<int32_t>(std::clamp<int64_t>(clipTop - 1, std::numeric_limits<int32_t>::min(),
                                                                   std::numeric_limits<int32_t>::max()));
    for (size_t r = rows.FirstPaintingBelow(reaching); r < Rows.Count(); ++r) {
        // Leaving the loop early is valid only when the row tops rise; otherwise a later row could
        // still lie in view.
        if (rows.Rising() && rows.Top(r) >= clipBottom)
            break;
        DrawRow(canvas, clipRect, Rows[r], gridTop + rows.Top(r), r == 0, region ? &*region : nullptr);
    }
    // Must follow the rows, since each drawn cell cuts its own box out of the region, and what
    // remains is the visible border.
    if (region)
        region->Fill(canvas, BorderColor);
    if (Border)
        BevelFrame(document, canvas, DrawX, gridTop - scrollY, DrawX + GridWidth - 1,
                   gridTop + rows.Top(Rows.Count()) + CellSpacing - scrollY - 1, true);
    if (!CaptionOnTop)
        Caption->Content->Draw(canvas, clipRect, AreaWidth, areaLeft, gridTop + GridHeight);
    return result;
}

// Draws the cells that start in this row. While printing it can pull the page end up to this row,
// and the rows after it then find themselves at or past PageEnd and draw nothing. All tests use
// TallestCell rather than RowHeight, so a cell that spans rows is drawn as long as part of it
// shows.
int32_t Table::DrawRow(platform::Canvas& canvas, const platform::Rect& clipRect, TableRow& row, int32_t rowTop,
                       bool firstRow, BorderRegion* region)
{
    const int32_t result = rowTop + row.RowHeight;
    html::Document& document = *Document;
    const int32_t yr = rowTop - document.ScrollY;
    // The first row breaks the page at its top; a later one breaks it in the middle of the spacing
    // above its cells, which leaves half of the gap on each page.
    if (document.Printing &&
        MovesToNextPage(clipRect, rowTop, row.TallestCell, rowTop + (firstRow ? 0 : CellSpacing / 2)))
        return result;
    if (yr + row.TallestCell < clipRect.top || yr >= clipRect.bottom ||
        (document.Printing && rowTop >= document.PageEnd))
        return result;

    int x = DrawX;
    for (size_t k = 0; k < row.Count(); ++k) {
        TableCell& cell = row[k];
        const int cellLeft = x;
        // Advances before the placeholder test, because a covered column takes up its width as
        // well.
        x += k < static_cast<size_t>(kColumnSlots) ? Widths[k] : 0;
        if (cell.IsPlaceholder() || cell.Content->Empty())
            continue;
        // The spacing lies on the left and top of the cell, within its span: with a left of 10,
        // spacing 4 and SpanWidth 100 the box runs from 14 to 110.
        const platform::Rect box{cellLeft + CellSpacing, static_cast<int>(yr + CellSpacing), cellLeft + cell.SpanWidth,
                                 static_cast<int>(yr + cell.SpanHeight)};
        if (cell.Content->HasBackground) {
            platform::Brush old = canvas.GetBrush();
            canvas.SetBrush({cell.Content->BackgroundColor, platform::BrushStyle::Solid});
            canvas.FillRect(box);
            canvas.SetBrush(old);
        }
        // Width and offsets must be those Layout used for the cell, or the lines would be drawn
        // away from where they were placed.
        cell.Content->Draw(canvas, clipRect, ClampWidth(cell.SpanWidth - CellSpacing - 2 * CellPadding),
                           ClampX(int64_t{cellLeft} + CellSpacing + CellPadding),
                           rowTop + CellSpacing + CellPadding + cell.VOffset);
        if (Border)
            BevelFrame(document, canvas, box.left - 1, box.top - 1, box.right, box.bottom, false);
        // With a border the frame lies one pixel outside the box, so the hole grows by one and the
        // border colour does not paint over the frame.
        if (region) {
            const int grow = Border ? 1 : 0;
            region->Cut({box.left - grow, box.top - grow, box.right + grow, box.bottom + grow});
        }
    }
    return result;
}

// ---- Points, positions and document order ----

Cell* Table::CellAt(int16_t x, int32_t y, int32_t& offset) const
{
    // y counts from the table's top. offset is returned as the distance from there to the top of
    // the content found, so callers subtract it to ask the content.
    if (y > PaintHeight)
        return nullptr;
    const bool inGrid = DrawX <= x && x <= DrawX + GridWidth;
    // The area's left edge as drawn. Draw keeps only the grid's X, so the grid's offset is taken
    // off and the area's put on.
    const int captionLeft = DrawX + AreaX - GridOffset;
    const bool inCaption = captionLeft <= x && x <= captionLeft + AreaWidth;
    int32_t gridY = y;
    if (CaptionOnTop) {
        if (y < CaptionHeight) {
            offset = 0;
            return inCaption ? Caption->Content.get() : nullptr;
        }
        gridY = y - CaptionHeight;
    } else if (y >= GridHeight) {
        // A caption at the bottom begins where the grid ends; everything from GridHeight down
        // belongs to it.
        offset = GridHeight;
        return inCaption ? Caption->Content.get() : nullptr;
    }
    if (!inGrid)
        return nullptr;
    // A cell of an earlier row may span down to gridY; the index starts at the first row whose cells
    // reach it, and no row that starts below gridY can hold it.
    const FlowIndex& rows = RowIndex();
    for (size_t r = rows.FirstPaintingBelow(gridY); r < Rows.Count(); ++r) {
        const int32_t rowTop = rows.Top(r);
        if (rows.Rising() && rowTop > gridY)
            break;
        const TableRow& row = Rows[r];
        int cellLeft = DrawX;
        for (size_t k = 0; k < row.Count(); ++k) {
            const TableCell& cell = row[k];
            const int left = cellLeft;
            cellLeft += k < static_cast<size_t>(kColumnSlots) ? Widths[k] : 0;
            if (cell.IsPlaceholder())
                continue;
            if (left <= x && x < left + cell.SpanWidth && rowTop <= gridY && gridY < rowTop + cell.SpanHeight) {
                // y - gridY is the height of a caption on top, or 0. With a caption of 20, a row
                // at 50, spacing 2, padding 3 and a VOffset of 5, the content starts at 80.
                offset = (y - gridY) + rowTop + CellSpacing + CellPadding + cell.VOffset;
                return cell.Content.get();
            }
        }
    }
    return nullptr;
}

// Builds the index on first use after a layout and keeps it until Layout marks it stale or the
// number of rows changes. It reads heights and positions that Layout stored, so it means something
// only after one.
const FlowIndex& Table::RowIndex() const
{
    if (rowIndexCurrent_ && rowIndex_.Count() == Rows.Count())
        return rowIndex_;
    rowIndex_.Clear();
    rowIndex_.Reserve(Rows.Count());
    // A row numbers the positions of the cells it starts; one without text sits where the last one ended.
    int32_t end = FirstPos;
    for (const auto& row : Rows) {
        // The greatest value stands for no text yet. Appending the smaller of first and end turns
        // it into end, an empty range just where the text before it stops.
        int32_t first = std::numeric_limits<int32_t>::max();
        for (const auto& cell : *row) {
            if (cell->IsPlaceholder() || cell->Content->Empty())
                continue;
            first = std::min(first, cell->Content->FirstPos);
            end = std::max(end, cell->Content->FirstPos + cell->Content->CharCount);
        }
        rowIndex_.Append(row->RowHeight, row->TallestCell, std::min(first, end), end);
    }
    rowIndexCurrent_ = true;
    return rowIndex_;
}

// x goes on unchanged, as cells too work with X as drawn; only y is made relative to the cell's
// content.
bool Table::LinkAt(platform::Canvas& canvas, int16_t x, int32_t y, UrlTarget& link, ImageInputControl*& control)
{
    int32_t offset = 0;
    Cell* cell = CellAt(x, y, offset);
    return cell && cell->LinkAt(canvas, x, y - offset, link, control);
}

bool Table::ImageAt(int16_t x, int32_t y, InlineImage*& image, int16_t& imgX, int16_t& imgY)
{
    int32_t offset = 0;
    Cell* cell = CellAt(x, y, offset);
    return cell && cell->ImageAt(x, y - offset, image, imgX, imgY);
}

int32_t Table::PositionAt(platform::Canvas& canvas, int16_t x, int32_t y, int16_t& caretX, int32_t& caretY,
                          int16_t& caretHeight, Cell*& cell, bool& inText)
{
    int32_t offset = 0;
    Cell* target = CellAt(x, y, offset);
    if (!target)
        return -1;
    int32_t pos = target->PositionAt(canvas, x, y - offset, caretX, caretY, caretHeight, cell, inText);
    // The cell answers relative to its own top; adding the offset makes the caret's Y count from
    // the table's top, as the caller expects.
    caretY += offset;
    return pos;
}

// Visits caption and cells in the order their characters are numbered, until a visit returns true,
// and passes that answer on. firstRow and lastPos narrow down the rows only: the caption is
// visited in any case. Without a lastPos the index is not asked for here, so the walk also works
// before a layout.
template <typename F>
bool Table::ForEachInOrder(F&& visit, size_t firstRow, int32_t lastPos) const
{
    if (CaptionOnTop && visit(*Caption->Content))
        return true;
    const FlowIndex* rows = lastPos == std::numeric_limits<int32_t>::max() ? nullptr : &RowIndex();
    for (size_t r = firstRow; r < Rows.Count(); ++r) {
        if (rows && rows->Rising() && rows->FirstPos(r) > lastPos)
            break;
        for (const auto& cell : Rows[r])
            if (!cell->IsPlaceholder() && visit(*cell->Content))
                return true;
    }
    return !CaptionOnTop && visit(*Caption->Content);
}

int32_t Table::FindText(int32_t from, std::string_view pattern, bool matchCase)
{
    // The rows that end at or before from have nothing to find.
    int32_t found = -1;
    // The visits follow the order of positions, so the first cell with a match holds the earliest
    // one, and the walk stops there.
    ForEachInOrder(
        [&](Cell& cell) {
            found = cell.FindText(from, pattern, matchCase);
            return found != -1;
        },
        RowIndex().FirstEndingAfter(from));
    return found;
}

// Only the rows whose positions reach pos: a row answers for the position just past its last character
// too, and none past the first row that starts after pos.
bool Table::PointOfPosition(platform::Canvas& canvas, int32_t pos, int16_t& x, int32_t& y)
{
    // The end is included, because the caret can stand just past the last character. Asking for
    // rows that end after pos - 1 serves the same purpose: a row covering 10 to 20 still answers
    // for 20.
    if (pos < FirstPos || pos > FirstPos + CharCount)
        return false;
    return ForEachInOrder([&](Cell& cell) { return cell.PointOfPosition(canvas, pos, x, y); },
                          RowIndex().FirstEndingAfter(pos - 1), pos);
}

bool Table::CharAt(int32_t pos, char32_t& ch, Section*& owner)
{
    if (pos < FirstPos || pos > FirstPos + CharCount)
        return false;
    // Keeps to the same rows as PointOfPosition; a cell that does not hold pos answers false and
    // the walk goes on.
    return ForEachInOrder([&](Cell& cell) { return cell.CharAt(pos, ch, owner); },
                          RowIndex().FirstEndingAfter(pos - 1), pos);
}

// Only the rows that reach into the selection hold any of it.
void Table::CopySelection()
{
    // An empty selection has nothing to copy, and leaving here also avoids building the index for
    // it.
    if (!Document || Document->SelTo <= Document->SelFrom)
        return;
    ForEachInOrder(
        [](Cell& cell) {
            cell.CopySelection();
            // Never stops the walk, as the selection may run through many cells. SelTo lies just
            // past the last selected character, so the bound handed on is one less and a row that
            // starts at SelTo is left out.
            return false;
        },
        RowIndex().FirstEndingAfter(Document->SelFrom), Document->SelTo - 1);
}

void Table::ApplyDefaultFonts()
{
    // Reaches the caption and all cells, since no rows are ruled out and the visit never ends the
    // walk.
    ForEachInOrder([](Cell& cell) {
        cell.ApplyDefaultFonts();
        return false;
    });
    Section::ApplyDefaultFonts();
}

}  // namespace vqx::html
