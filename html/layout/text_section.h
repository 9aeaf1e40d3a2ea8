#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/owning_list.h"
#include "html/layout/fonts.h"
#include "html/layout/inline_objects.h"
#include "html/layout/section.h"
#include "html/resources/attribute.h"

namespace vqx::html {

class LineBreaks;

// One line of a laid-out text section. Start and Count are bytes of the section's UTF-8 text, on
// character boundaries; a line of a whole section's characters at four bytes each still fits Count.
struct TextLine {
    int32_t Start = 0;          // index in the section text of the line's first character
    int32_t Count = 0;          // bytes of the line's characters, trailing spaces included
    int16_t SpaceAbove = 0;     // for images and controls that rise above the text line
    int16_t SpaceBelow = 0;     // for images that hang below it
    int16_t TextHeight = 0;     // greatest LineHeight of the line's runs; 0 for objects only
    int16_t LinePaintHeight = 0;  // to paint from the line top, floats begun on the line included
    int16_t Descent = 0;        // greatest Descent of the line's runs
    int16_t LineX = 0;          // X of the first character relative to the cell's left edge
    int16_t DrawX = 0;          // X of the first character when last drawn
    int32_t DrawY = 0;          // document Y of the text line's top when last drawn

    int32_t Total() const { return SpaceAbove + TextHeight + SpaceBelow; }
};

// The lines of a section in order, held by value. Most sections have one line (a page of line breaks
// is a section per line), so the first line lives in the list itself and only longer sections
// allocate.
class TextLineList {
public:
    TextLineList() = default;
    TextLineList(const TextLineList&) = delete;
    TextLineList& operator=(const TextLineList&) = delete;
    ~TextLineList() { delete Many(); }

    size_t Count() const { return count_ == kMany ? Many()->size() : count_; }
    bool Empty() const { return Count() == 0; }
    TextLine& operator[](size_t index) { return Data()[index]; }
    const TextLine& operator[](size_t index) const { return Data()[index]; }
    TextLine& Last() { return Data()[Count() - 1]; }
    void Add(const TextLine& line);
    // Keeps the room, as a layout that runs again makes about as many lines.
    void Clear();
    TextLine* begin() { return Data(); }
    TextLine* end() { return Data() + Count(); }
    const TextLine* begin() const { return Data(); }
    const TextLine* end() const { return Data() + Count(); }

private:
    // The count that says the lines are in a vector of their own, whose address the place of the
    // first line then holds. The list keeps the lines' alignment (not a pointer's), so that the
    // section's small fields follow it without padding.
    static constexpr uint32_t kMany = UINT32_MAX;

    std::vector<TextLine>* Many() const;
    TextLine* Data() { return count_ == kMany ? Many()->data() : reinterpret_cast<TextLine*>(storage_); }
    const TextLine* Data() const
    {
        return count_ == kMany ? Many()->data() : reinterpret_cast<const TextLine*>(storage_);
    }

    alignas(TextLine) unsigned char storage_[sizeof(TextLine)] = {};
    uint32_t count_ = 0;
};

// Whether a link opens or closes at the current end of a section's text.
enum class LinkKind { Start, End };

// What a list item draws before its first line.
enum ListKinds : uint8_t { kListNone = 0, kListNumbered = 1, kListBulleted = 2, kListDefinition = 3 };

// One block of flowing text (a paragraph, a heading's text, a list item, the text between two line
// breaks), its font runs and inline objects, broken into lines for a width. A section never holds a
// forced line break: the builder starts a new section at every BR.
//
// The text is UTF-8 (read as base/utf8.h reads it, so a byte that begins no sequence is one character),
// and every position in it (CharCount, a line's Start and Count, a run's or an object's place, the
// document's positions made of them) is a byte offset on a character boundary.
class TextSection : public Section {
public:
    // Sections stop taking text once they hold more than this many characters.
    static constexpr int32_t kMaxText = 20000;
    static constexpr int16_t kListIndentStep = 35;
    static constexpr char kImageChar = 4;
    static constexpr char kControlChar = 2;
    // Bytes of one font's text beyond which line fitting measures only what a line can hold.
    static constexpr int32_t kLongStretch = 256;

    // A section at list level `level` whose text starts in font (with the builder's extra styles) and
    // inside link when one is given; the builder's link targets keep the link.
    TextSection(BuilderState& builder, int16_t level, const DocFont& font, const UrlTarget* link,
                uint8_t justify);
    ~TextSection() override;

    // --- fields
    // In this order, the two list fields first (where the base leaves room) and the kinds in two bits
    // each, so that a section of a page of line breaks takes 184 bytes.
    int16_t ListLevel = 0;
    int16_t ListIndent = 0;     // ListLevel × 35
    std::string Text;           // UTF-8 text, 4 an image, 2 a form control
    FontRunList Fonts;
    InlineImageList Images;
    FormControlList Controls;
    TextLineList Lines;
    int16_t FirstLineIndent = 0;
    uint8_t ListKind : 2 = kListNone;
    uint8_t Justify : 2 = kJustifyLeft;
    uint8_t ClearMode : 2 = 0;  // 0 none, 1 left, 2 right, 3 both
    // The text holds characters of a script written without spaces between its words (Chinese,
    // Japanese, Thai...), whose lines break where the Unicode rules allow: only such a section asks
    // for the places.
    uint8_t BreaksWithoutSpaces : 1 = false;
    // Built for its text alone (the document search): never laid out, so it does not look for that.
    uint8_t ForTextOnly : 1 = false;

    // --- building
    // The builder's extra styles and script kind reach every run made while the builder hands over
    // text, so it is given to each font change instead of being held by every section.
    // Appends s; runs of spaces collapse to one across calls. Returns the new length.
    virtual int32_t AddText(std::string_view s);
    // The text from the current end on is drawn in font.
    void ChangeFont(BuilderState& builder, const FontDefaults& document, const DocFont& font);
    void SetLink(LinkKind kind, BuilderState& builder, const FontDefaults& document, const UrlTarget* link,
                 const DocFont& font);
    // BR's CLEAR attribute for the section that follows the break.
    void SetClear(const AttributeList& attributes);
    // A section that ends at once still takes one line. Returns Justify.
    uint8_t EnsureNotEmpty();
    // Objects built by the image and form-control code; the section appends their character.
    void AddImageObject(std::unique_ptr<InlineImage> image);
    void AddControlObject(FormControl* control);

    // --- layout
    int32_t Layout(platform::Canvas& canvas, int32_t y, IndentMap& indents, int16_t& maxWidth,
                   int32_t& curs) override;
    void MeasureWidths(platform::Canvas& canvas, int16_t& minWidth, int16_t& maxWidth) override;
    void ApplyDefaultFonts() override;
    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;

    // --- drawing, hit testing and search
    void CopySelection() override;
    SectionRole Role() const override { return SectionRole::Text; }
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

    // The width of count characters from start in their fonts; trailing spaces dropped when asked
    // (while more than one character would remain). Floating images take no width.
    int WidthOf(platform::Canvas& canvas, int32_t start, int32_t count, bool ignoreTrailingSpaces);
    // The list marker's text of a numbered item ("3.", "c.", "iv."); other sections have none.
    virtual std::string NumberText() const { return {}; }
    // Preformatted text keeps every space and is never wrapped.
    virtual bool IsPreformatted() const { return false; }
    // A bulleted item drawn without its bullet.
    virtual bool IsPlain() const { return false; }
    // The font a numbered item draws its number in; only numbered items have one.
    virtual const DocFont* MarkerFont() const { return nullptr; }

    // The document position count characters after pos, the section's end at most; and the position
    // of the character before pos, pos itself at the section's start. pos lies in the section.
    int32_t AfterChars(int32_t pos, size_t count) const;
    int32_t PreviousCharPos(int32_t pos) const;

protected:
    // A copy for clones: everything but the lines.
    TextSection(const TextSection& source, html::Document& newDocument);
    // Whether the text is beyond kMaxText characters, after which it takes no more.
    bool IsFull() const;
    // Appends s as it stands.
    void AppendText(std::string_view s);
    // The font run a new section starts with.
    void StartRun(BuilderState& builder, const DocFont& font, const UrlTarget* link);

    // The measuring canvas, which the first run holds (a section always has one).
    platform::Canvas& Screen() const { return Fonts[0].Screen(); }

private:
    struct LayoutState;
    bool IsImageAt(int32_t i) const;
    bool IsControlAt(int32_t i) const;
    // Whether the line has an image or control character.
    bool HoldsObjectIn(const TextLine& line) const;
    // The end of the character that begins at byte i of the text.
    int32_t CharEnd(int32_t i) const;
    // A line may end after the character at i: a space, an image or a control. (Places between two
    // characters of a script without spaces come from LineBreaks.)
    bool IsBreakAt(int32_t i) const;
    // The extent of count characters from start in the font selected on the canvas.
    int Extent(platform::Canvas& canvas, int32_t start, int32_t count) const;
    // The end of the text stretch from i: the next font change, image or control, or end.
    int32_t StretchEnd(int32_t i, int32_t end) const;
    // The same, i being in the run of that index.
    int32_t StretchEnd(int32_t i, int32_t end, size_t run) const;
    int32_t ClearDistance(const IndentMap& indents, int32_t y) const;
    // How many of the max characters from pStart fit into width. With a layout state, floats met
    // before any other content are placed at once and later ones wait for the line's end; without one
    // (hit testing) floats take no width.
    int32_t FitCharacters(platform::Canvas& canvas, LayoutState* state, int32_t pStart, int32_t max, int width);
    void CompleteLine(platform::Canvas& canvas, LayoutState& state, int32_t pStart, int32_t count);
    // How many of the max bytes from pStart the line takes when the first n fit: it ends after the
    // last space, image or control that fits (or place where breaks let a line end), else after the
    // whole word that overflows, with the spaces that follow.
    int32_t LineCount(int32_t pStart, int32_t max, int32_t n, const LineBreaks* breaks) const;
    // Selects the run in effect at pos on the canvas, looking first at the run of index hint; returns
    // the run's index.
    size_t SelectRun(platform::Canvas& canvas, int32_t pos, int& overhang, size_t hint = 0) const;
    void DrawMarker(platform::Canvas& canvas, int16_t x, int32_t y, const TextLine& line);
    void DrawLine(platform::Canvas& canvas, IndentMap& indents, int16_t x, int32_t y, TextLine& line,
                  int32_t selBegin, int32_t selEnd);
    // The dotted ring round the part of the line that belongs to the link the keyboard focuses.
    void DrawFocusRing(platform::Canvas& canvas, const TextLine& line, int lineX, int32_t baseY);
    // The line holding section-relative y, the characters above it and its top; none below all lines.
    const TextLine* LineAtY(int32_t y, int32_t& charsAbove, int32_t& lineTop) const;
    bool ImageTest(int16_t x, int32_t docY, InlineImage*& image, int16_t& imgX, int16_t& imgY) const;
};

}  // namespace vqx::html
