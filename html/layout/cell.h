#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/owning_list.h"
#include "html/layout/flow_index.h"
#include "html/layout/section.h"
#include "html/resources/indent_map.h"
#include "platform/color.h"

namespace vqx::html {

// A vertical list of sections laid out one below the other in one column of a given width, with its
// own indent map for floats and list indents. The document is a cell; so are table cells.
class Cell : public base::OwningList<Section> {
public:
    explicit Cell(html::Document* document) : Document(document) {}
    // A copy of source's sections, each by its own kind's Clone, for document (printing).
    Cell(html::Document* document, const Cell& source);
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;
    ~Cell() override = default;

    html::Document* Document;
    int32_t StartY = 0;
    int32_t FirstPos = 0;
    int32_t CharCount = 0;
    IndentMap Indents;
    bool HasBackground = false;
    platform::Color BackgroundColor;

    // Appends the section (nothing for none) and attaches it to the document.
    void Add(std::unique_ptr<Section> section);

    virtual int32_t Layout(platform::Canvas& canvas, int32_t y, int16_t width, int16_t& maxWidth,
                           int32_t& curs);
    virtual void MeasureWidths(platform::Canvas& canvas, int16_t& minWidth, int16_t& maxWidth);
    virtual int32_t Draw(platform::Canvas& canvas, const platform::Rect& clipRect, int16_t clipWidth,
                         int16_t x, int32_t y);
    // Y is relative to the cell top in the point operations.
    [[nodiscard]] virtual bool LinkAt(platform::Canvas& canvas, int16_t x, int32_t y, UrlTarget& link,
                        ImageInputControl*& control);
    [[nodiscard]] bool ImageAt(int16_t x, int32_t y, InlineImage*& image, int16_t& imgX, int16_t& imgY);
    int32_t PositionAt(platform::Canvas& canvas, int16_t x, int32_t y, int16_t& caretX, int32_t& caretY,
                       int16_t& caretHeight, Cell*& cell, bool& inText);
    int32_t FindText(int32_t from, std::string_view pattern, bool matchCase);
    [[nodiscard]] bool PointOfPosition(platform::Canvas& canvas, int32_t pos, int16_t& x, int32_t& y);
    [[nodiscard]] bool CharAt(int32_t pos, char32_t& ch, Section*& owner);
    void CopySelection();
    void ApplyDefaultFonts();

    // The first section whose flow extent ends below y (relative to the cell top), with its top offset
    // and index; none when y is below all of them.
    Section* SectionAtY(int32_t y, int32_t& topOffset, int& index) const;
    // The flow height of the first n sections, at most of all but the last; 0 for n < 1.
    int32_t HeightOfSections(int n) const;
    // Where the sections lie, as the last layout placed them (tops relative to the cell top). Sections
    // added or removed since are indexed from their own fields when next asked.
    const FlowIndex& Index() const;

protected:
    // Shows why the section at index cannot be laid out and removes it.
    void DropFailed(size_t index, const TableError& error);
    // Appends a copy of every section of source, each made by its own kind, for this cell's document.
    void CopySectionsFrom(const Cell& source);

private:
    // Asks, in order, the sections whose painted extent holds y (relative to the cell top), with y
    // relative to the section top, until one answers true.
    template <typename F>
    bool AskSectionsPaintingAt(int32_t y, F&& ask);
    // Asks, in order from section first, the sections that may hold pos, until one answers true.
    template <typename F>
    bool AskSectionsFrom(size_t first, int32_t pos, F&& ask);

    mutable FlowIndex index_;
    mutable bool indexCurrent_ = false;
};

}  // namespace vqx::html
