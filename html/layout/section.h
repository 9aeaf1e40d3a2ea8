#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/exception.h"
#include "html/layout/fonts.h"
#include "html/resources/indent_map.h"
#include "html/resources/url_target.h"
#include "platform/canvas.h"
#include "platform/geometry.h"

namespace vqx::html {

class Cell;
class Document;
class InlineImage;
class ImageInputControl;
class Section;

// Justification of a section's lines.
enum Justification : uint8_t { kJustifyNone = 0, kJustifyLeft = 1, kJustifyCenter = 2, kJustifyRight = 3 };

// The two values of the document builder that the section operations read while a section is filled:
// the styles that B, I, U, S and their kin add to every new font run, and the script kind of SUB and
// SUP. The builder derives from this state; a section reads it only until it joins its cell. Screen
// is the measuring canvas whose metrics every font run caches.
class BuilderState {
public:
    explicit BuilderState(platform::Canvas& screen) : Links(std::make_shared<LinkTargets>()), screen_(&screen) {}

    platform::Canvas& Screen() const { return *screen_; }

    platform::FontStyles StyleFlags;
    Script CurrentScriptKind = Script::Normal;
    // The fonts the sections' runs share while the builder goes back and forth between them.
    FontShare RunFonts;
    // Where the links of the sections' runs are kept: the document's, when the builder fills one.
    std::shared_ptr<LinkTargets> Links;
    // The page is built for its text alone (the document search): no one lays it out or draws it, so
    // its sections keep neither font runs nor links, and the canvas is never asked for metrics.
    bool TextOnly = false;

private:
    platform::Canvas* screen_;
};

// Raised by a section whose layout cannot go on (a table with too many columns); the cell shows its
// message and drops the section.
class TableError : public base::Exception {
public:
    using Exception::Exception;
};

// What a section gives someone reading the page's text: words, a table's cells, the end of a block of
// text (the spaces around paragraphs and headings, a rule), or nothing.
enum class SectionRole : uint8_t { Nothing, Text, Table, BlockEnd };

// One block of a document's vertical flow. Every kind of section (text, table, rule, space, list
// item) implements the virtual operations below; the base gives a section that takes FlowHeight and
// shows nothing.
//
// X values are device pixels; Y values are document pixels (32 bits); positions are document-wide
// character indexes. In LinkAt, ImageAt and PositionAt X is as drawn and Y is relative to the top of
// the section.
class Section {
public:
    Section() = default;
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    virtual ~Section() = default;

    html::Document* Document = nullptr;  // set when the section joins a cell
    int32_t FlowHeight = 0;
    int32_t PaintHeight = 0;
    int32_t TopY = 0;
    int32_t FirstPos = 0;
    int32_t CharCount = 0;

    // A copy of this section for another document (a printed copy).
    virtual std::unique_ptr<Section> Clone(html::Document& newDocument) const;
    // Hands the part of the section that lies in the document's selection to its text collector.
    virtual void CopySelection();
    // Lays the section out with its top at y, numbering its characters from curs and moving curs past
    // them; maxWidth is the width it would like. Returns the height it adds to the flow.
    virtual int32_t Layout(platform::Canvas& canvas, int32_t y, IndentMap& indents, int16_t& maxWidth,
                           int32_t& curs);
    // Paints the section with its top at document Y y and its left edge at x; returns the Y below it.
    virtual int32_t Draw(platform::Canvas& canvas, const platform::Rect& clipRect, IndentMap& indents,
                         int16_t x, int32_t y);
    [[nodiscard]] virtual bool LinkAt(platform::Canvas& canvas, int16_t x, int32_t y, UrlTarget& link,
                        ImageInputControl*& control);
    [[nodiscard]] virtual bool ImageAt(int16_t x, int32_t y, InlineImage*& image, int16_t& imgX, int16_t& imgY);
    // The character position nearest the point, with where the caret goes; -1 when there is none.
    virtual int32_t PositionAt(platform::Canvas& canvas, int16_t x, int32_t y, int16_t& caretX,
                               int32_t& caretY, int16_t& caretHeight, Cell*& cell, bool& inText);
    // The position of the first match at or after from; -1 when there is none.
    virtual int32_t FindText(int32_t from, std::string_view pattern, bool matchCase);
    // Where the character at pos is drawn: x relative to the cell, y a document Y.
    [[nodiscard]] virtual bool PointOfPosition(platform::Canvas& canvas, int32_t pos, int16_t& x, int32_t& y);
    // The character that holds byte pos; images answer 4 and form controls 2.
    [[nodiscard]] virtual bool CharAt(int32_t pos, char32_t& ch, Section*& owner);
    virtual void ApplyDefaultFonts();
    // Recomputes a height that follows the document's FontSize.
    virtual void ScaleHeight();
    // The narrowest width the section fits without overflowing, and the width it needs on one line.
    virtual void MeasureWidths(platform::Canvas& canvas, int16_t& minWidth, int16_t& maxWidth);

    void SetDocument(html::Document* document);
    // Lets a walk over a page's text take each section for what it is without asking for its class.
    virtual SectionRole Role() const { return SectionRole::Nothing; }

protected:
    // What every clone takes over from its source.
    void CopyBaseFrom(const Section& source) { FlowHeight = source.FlowHeight; }
};

}  // namespace vqx::html
