#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "base/owning_list.h"
#include "html/layout/cell.h"
#include "html/layout/flow_index.h"
#include "html/layout/section.h"
#include "html/resources/attribute.h"
#include "platform/color.h"

namespace vqx::html {

class BorderRegion;

// X values and widths are 16 bits. A table sums widths that a page may give as anything (WIDTH=99999,
// COLSPAN=30 columns of CELLPADDING=50); every such sum goes through this one clamp instead of a cast,
// so that an absurd table comes out wide, never negative.
int16_t ClampX(int64_t value);

// One TD, TH or the caption of a table: its spans, its attributes and its content. A cell with
// ColSpan 0 is a placeholder that stands in a position covered by a spanning cell.
class TableCell {
public:
    // An empty cell: a table's caption, or a placeholder once its spans are set.
    explicit TableCell(html::Document* document);
    TableCell(html::Document* document, uint8_t vAlign, const AttributeList& attributes);
    // A copy of source for another document (printing): the content without its background.
    TableCell(html::Document* document, const TableCell& source);
    TableCell(const TableCell&) = delete;
    TableCell& operator=(const TableCell&) = delete;

    static std::unique_ptr<TableCell> Placeholder(html::Document* document, int16_t rowSpan);

    int16_t ColSpan = 1;
    int16_t RowSpan = 1;
    int16_t SpanWidth = 0;
    int32_t SpanHeight = 0;
    int32_t ContentHt = 0;
    int16_t AttrHeight = 0;
    int16_t VOffset = 0;
    uint8_t VAlign = 1;  // 0 top, 1 middle, 2 bottom
    int16_t AttrWidth = 0;  // pixels, or tenths of a percent when WidthIsPercent
    bool WidthIsPercent = false;
    std::unique_ptr<Cell> Content;

    bool IsPlaceholder() const { return ColSpan == 0; }
};

// One TR: its cells left to right.
class TableRow : public base::OwningList<TableCell> {
public:
    TableRow() = default;
    TableRow(html::Document* document, const TableRow& source);

    int32_t RowHeight = 0;
    int32_t TallestCell = 0;  // the greatest SpanHeight of its cells, spanned rows included
    bool HasBackground = false;
    platform::Color BackgroundColor;

    // The row's BGCOLOR.
    void SetBackground(const AttributeList& attributes);
};

// A TABLE: one section of its cell's flow that holds rows of cells and a caption, each cell a Cell of
// its own. The columns take widths from what their cells need and from the WIDTH the page gives in
// pixels or percent; rows take the height of their tallest cell. A table aligned left or right floats,
// and the text after it flows beside it.
class Table : public Section {
public:
    static constexpr int kMaxColumns = 30;
    static constexpr int kColumnSlots = kMaxColumns + 1;
    static constexpr int16_t kMaxCellPadding = 50;
    static constexpr int16_t kMaxCellSpacing = 40;
    static constexpr int16_t kMaxHSpace = 20;

    using Columns = std::array<int16_t, kColumnSlots>;

    Table(html::Document* document, const AttributeList& attributes, uint8_t justify, Cell* parentCell,
          int16_t listLevel);
    ~Table() override;

    SectionRole Role() const override { return SectionRole::Table; }

    base::OwningList<TableRow> Rows;
    std::unique_ptr<TableCell> Caption;
    // Where the page's TABLE tag starts, so that a tool can point the author at a table the layout drops.
    int32_t TagLine = 0;
    int32_t TagColumn = 0;
    bool SpansDone = false;
    bool Border = false;
    bool CaptionOnTop = true;
    int16_t GridOffset = 0;
    int16_t AreaX = 0;
    uint8_t Justify = 1;
    bool Floating = false;
    int16_t ColumnCount = 0;
    int16_t GridWidth = 0;
    int16_t AreaWidth = 0;
    int16_t WidthAttr = 0;
    bool WidthIsPercent = false;
    bool CellWidthsGiven = false;
    int32_t CaptionHeight = 0;
    int32_t GridHeight = 0;
    int16_t CellPadding = 1;
    int16_t CellSpacing = 2;
    int16_t CaptionMinWidth = 0;
    Columns Widths{};
    Columns Percents{};
    int16_t HSpace = 5;
    int16_t ListLevel = 0;
    int16_t DrawX = 0;
    int32_t DrawY = 0;
    bool HasBackground = false;
    bool BorderColorSet = false;
    platform::Color BackgroundColor;
    platform::Color BorderColor;
    Cell* ParentCell = nullptr;

    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;
    void CopySelection() override;
    int32_t Layout(platform::Canvas& canvas, int32_t y, IndentMap& indents, int16_t& maxWidth,
                   int32_t& curs) override;
    int32_t Draw(platform::Canvas& canvas, const platform::Rect& clipRect, IndentMap& indents, int16_t x,
                 int32_t y) override;
    bool LinkAt(platform::Canvas& canvas, int16_t x, int32_t y, UrlTarget& link,
                ImageInputControl*& control) override;
    bool ImageAt(int16_t x, int32_t y, InlineImage*& image, int16_t& imgX, int16_t& imgY) override;
    int32_t PositionAt(platform::Canvas& canvas, int16_t x, int32_t y, int16_t& caretX, int32_t& caretY,
                       int16_t& caretHeight, Cell*& cell, bool& inText) override;
    int32_t FindText(int32_t from, std::string_view pattern, bool matchCase) override;
    bool PointOfPosition(platform::Canvas& canvas, int32_t pos, int16_t& x, int32_t& y) override;
    bool CharAt(int32_t pos, char32_t& ch, Section*& owner) override;
    void ApplyDefaultFonts() override;
    void MeasureWidths(platform::Canvas& canvas, int16_t& minWidth, int16_t& maxWidth) override;

    // Column minimum and maximum widths and their totals, as the width algorithms see them.
    struct ColumnLimits {
        Columns Min{};
        Columns Max{};
        int32_t MinTotal = 0;
        int32_t MaxTotal = 0;
        void Sum(int columns);
    };
    // Spans normalised with placeholders; raises TableError for more than 30 columns.
    void Normalize();
    // Limits from content and absolute cell widths only.
    ColumnLimits MinMax(platform::Canvas& canvas);
    // Limits with percentages, for the table width tableWidth (0 when that is a percentage); fills
    // Percents.
    ColumnLimits MinMaxPct(platform::Canvas& canvas, int tableWidth);
    // Widths between the limits for width, without percentages.
    void WidthsFromMinMax(const ColumnLimits& limits, int width);
    // Widths for a table whose width is given, honouring Percents.
    void WidthsWithPercents(const ColumnLimits& limits, int width);

private:
    Table(html::Document& newDocument, const Table& source);

    // What one document layout may reuse: the column widths and row heights for a table width, and the
    // measured widths. Within one layout they depend on nothing else.
    struct Reuse {
        int32_t generation = -1;
        int tableWidth = -1;
        Columns widths{};
        std::vector<int32_t> heights;
        int32_t height = 0;      // the table's height, floating or not
        int32_t charCount = 0;
        int32_t measuredGeneration = -1;
        int16_t measuredMin = 0;
        int16_t measuredMax = 0;
    };
    Reuse reuse_;
    int32_t Generation() const;
    // The last steps of every layout: the section's heights, and the float of a floating table.
    int32_t Finish(IndentMap& indents, int32_t height, int32_t charCount, int16_t& maxWidth);

    // Where the rows lie within the grid, how far down their cells paint (row spans included) and which
    // positions they number: a screen or a point inside a table of many rows finds its rows without
    // visiting the others. Built from the rows when first asked after a layout.
    const FlowIndex& RowIndex() const;
    mutable FlowIndex rowIndex_;
    mutable bool rowIndexCurrent_ = false;
    // Which cell (or the caption) answers for a point; offset is what was taken from y to reach the
    // cell's content frame.
    Cell* CellAt(int16_t x, int32_t y, int32_t& offset) const;
    // The cells in document order: a top caption, the grid row by row, a bottom caption, until visit
    // answers true. The grid starts at row firstRow and ends before the first row that numbers no
    // position up to lastPos.
    template <typename F>
    bool ForEachInOrder(F&& visit, size_t firstRow = 0, int32_t lastPos = std::numeric_limits<int32_t>::max()) const;
    void ColumnWidthsForLayout(platform::Canvas& canvas, int tableWidth);
    void RowHeights(platform::Canvas& canvas, std::vector<int32_t>& heights);
    int32_t DrawRow(platform::Canvas& canvas, const platform::Rect& clipRect, TableRow& row, int32_t rowTop,
                    bool firstRow, BorderRegion* region);
    // While printing: whether something of height tall that starts at document Y top belongs on the next
    // page; moves PageEnd up to top (plus extra) when it does.
    bool MovesToNextPage(const platform::Rect& clipRect, int32_t top, int32_t tall, int32_t pageTop);
    // The parent's background, taken over on every layout while not printing.
    void InheritBackground();
};

}  // namespace vqx::html
