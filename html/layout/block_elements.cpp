/*
 * Lays out, draws and copies the simple blocks of a page: forced page breaks, vertical gaps,
 * horizontal rules, preformatted lines and list items. The gaps and rules take FlowHeight from the
 * document's font size in ScaleHeight, and a rule's Draw later centres its line in that height.
 * While printing, sections share the document's PageEnd: a page break pulls it up, and a rule
 * drawn afterwards checks it and stays off the page. The text-bearing sections leave wrapping and
 * fonts to TextSection and adjust what goes into it or comes out. Clone gives a copy of the same
 * concrete type.
 */
#include "html/layout/block_elements.h"

#include <algorithm>
#include <string>

#include "base/mul_div.h"
#include "base/short_text.h"
#include "html/layout/document.h"
#include "html/resources/colors.h"

namespace vqx::html {

namespace {

// A height given at the base size of 12 points, scaled to the document's size.
int32_t Scaled(const html::Document* document, int height)
{
    // With FontSize 18, a height of 14 becomes 14 * 18 / 12 = 21; without a document the height
    // stays as given.
    return base::MulDiv(height, document ? document->FontSize : 12, 12);
}

void AddLineBreak(const html::Document* document)
{
    // Gaps and rules have no characters of their own, so a copied selection gets an empty line in
    // their place.
    if (document && document->TextCollector)
        document->TextCollector->AddLine({});
}

}  // namespace

// ---- page break

std::unique_ptr<Section> PageBreak::Clone(html::Document&) const
{
    auto copy = std::make_unique<PageBreak>();
    copy->CopyBaseFrom(*this);
    return copy;
}

int32_t PageBreak::Draw(platform::Canvas& canvas, const platform::Rect& clipRect, IndentMap& indents, int16_t x,
                        int32_t y)
{
    int32_t result = Section::Draw(canvas, clipRect, indents, x, y);
    if (Document && Document->Printing) {
        // A break just below the top of the page would leave an empty page behind it.
        int32_t onPage = y - Document->ScrollY;
        // Both y and PageEnd are document positions, while onPage is relative to the scroll. With
        // ScrollY 2000 and a clip from 0 to 1000, a break at 2600 is at 600 on the page and ends
        // it there; one at 2004 is at 4 and is ignored. The last test lets the earliest break win.
        if (onPage > clipRect.top + 5 && onPage < clipRect.bottom && y < Document->PageEnd)
            Document->PageEnd = y;
    }
    return result;
}

// ---- paragraph and heading spaces

std::unique_ptr<Section> ParagraphSpace::Clone(html::Document&) const
{
    auto copy = std::make_unique<ParagraphSpace>();
    copy->CopyBaseFrom(*this);
    return copy;
}

void ParagraphSpace::CopySelection() { AddLineBreak(Document); }

void ParagraphSpace::ScaleHeight() { FlowHeight = Scaled(Document, 14); }

std::unique_ptr<Section> HeadingSpace::Clone(html::Document&) const
{
    auto copy = std::make_unique<HeadingSpace>(HeadLevel);
    copy->CopyBaseFrom(*this);
    return copy;
}

void HeadingSpace::CopySelection() { AddLineBreak(Document); }

void HeadingSpace::ScaleHeight()
{
    // Indexed by level minus one: level 2 at font size 18 gives 12 * 18 / 12 = 18. A level outside
    // 1 to 6 gets 8 before scaling and never reaches the array.
    static constexpr int kSpaces[6] = {16, 12, 10, 8, 6, 4};
    FlowHeight = Scaled(Document, HeadLevel >= 1 && HeadLevel <= 6 ? kSpaces[HeadLevel - 1] : 8);
}

// ---- horizontal rule

HorizontalRule::HorizontalRule(const AttributeList& attributes)
{
    for (const auto& attribute : attributes) {
        switch (attribute->Symbol) {
        case symAlign:
            // A rule is centred unless it is told otherwise.
            if (uint8_t j = AlignmentOf(*attribute, 10); j == kJustifyLeft || j == kJustifyRight)
                RuleAlign = j;
            break;
        case symWidth:
            if (attribute->Value > 0) {
                // The percent sign is looked for in the text, since Value holds just the number. A
                // plain width is capped before the cast because a larger one would not fit 16
                // bits.
                if (attribute->Text.find('%') == std::string::npos) {
                    RuleWidth = static_cast<int16_t>(std::min(attribute->Value, int32_t{32767}));
                } else {
                    WidthIsPercent = true;
                    // A percentage above 100 leaves RuleWidth alone; while that is negative,
                    // Extent ignores the percent flag and uses the full line less its margins.
                    if (attribute->Value <= 100)
                        RuleWidth = static_cast<int16_t>(attribute->Value);
                }
            }
            break;
        case symSize:
            // Sizes out of range are ignored, not clamped: 50 keeps the height already set.
            if (attribute->Value >= 1 && attribute->Value <= 20)
                RuleHeight = static_cast<int16_t>(attribute->Value);
            break;
        case symColor: {
            std::string text = attribute->Text;
            ColorRef color = 0;
            // A colour that cannot be parsed leaves HasColor false, so Draw falls back to the
            // etched groove.
            HasColor = ParseColor(text, color);
            if (HasColor)
                RuleColor = platform::Color(color);
            break;
        }
        case symNoshade:
            NoShade = true;
            break;
        default:
            break;
        }
    }
}

std::unique_ptr<Section> HorizontalRule::Clone(html::Document&) const
{
    std::unique_ptr<HorizontalRule> copy(new HorizontalRule());
    copy->CopyBaseFrom(*this);
    // Each field that the attribute constructor can set is carried over by hand; one added there
    // and forgotten here would revert to its default in the copy.
    copy->RuleHeight = RuleHeight;
    copy->RuleWidth = RuleWidth;
    copy->WidthIsPercent = WidthIsPercent;
    copy->RuleColor = RuleColor;
    copy->RuleAlign = RuleAlign;
    copy->NoShade = NoShade;
    copy->HasColor = HasColor;
    return copy;
}

void HorizontalRule::CopySelection() { AddLineBreak(Document); }

// The surrounding space grows with the font but the line's thickness does not: at size 12, a
// height of 2 gives 20 and a height of 10 gives 28.
void HorizontalRule::ScaleHeight() { FlowHeight = Scaled(Document, 20) + RuleHeight - 2; }

// A negative RuleWidth means none was given. Between 100 and 500, a centred 50% rule is 200 wide
// and runs from 100 + (400 - 200) / 2 = 200 to 400.
void HorizontalRule::Extent(int left, int right, int& x1, int& x2) const
{
    if (RuleWidth < 0) {
        x1 = left + 10;
        x2 = right - 10;
        return;
    }
    int width = WidthIsPercent ? base::MulDiv(right - left, RuleWidth, 100) : RuleWidth;
    if (RuleAlign == kJustifyLeft)
        x1 = left;
    else if (RuleAlign == kJustifyRight)
        x1 = right - width;
    else
        x1 = left + (right - left - width) / 2;
    x2 = x1 + width;
}

int32_t HorizontalRule::Draw(platform::Canvas& canvas, const platform::Rect& clipRect, IndentMap& indents,
                             int16_t x, int32_t y)
{
    int32_t result = Section::Draw(canvas, clipRect, indents, x, y);
    if (!Document)
        return result;
    const html::Document& document = *Document;
    int32_t onPage = y - document.ScrollY;
    if (onPage + FlowHeight < clipRect.top || onPage >= clipRect.bottom)
        return result;
    // A page break drawn earlier in this pass may have lowered PageEnd; a rule at or beyond it
    // must not appear on this page.
    if (document.Printing && y >= document.PageEnd)
        return result;

    int top = onPage + (FlowHeight - RuleHeight) / 2;
    int x1 = 0, x2 = 0;
    Extent(indents.LeftAt(y), indents.RightAt(y), x1, x2);
    // A coloured rule is one solid bar, so NoShade makes no difference to it. The old brush is put
    // back for whatever draws next on the canvas.
    if (HasColor) {
        platform::Brush oldBrush = canvas.GetBrush();
        canvas.SetBrush({RuleColor.PaletteRelative(), platform::BrushStyle::Solid});
        canvas.FillRect({x1, top, x2, top + RuleHeight});
        canvas.SetBrush(oldBrush);
        return result;
    }

    // An etched groove: shadow on the top and left, a light edge on the bottom and right.
    const bool printing = document.Printing;
    // Paper counts as light whatever background the page has. Flat rules, including those on a
    // two-colour printer, draw both halves of the outline in black.
    const bool lightBackground = printing || document.ToRgb(document.Background) == platform::kWhite;
    const bool flat = NoShade || (printing && canvas.Device().ColorCount() <= 2);
    platform::Color shadow = flat ? platform::kBlack : document.ToRgb(platform::Color::System(platform::SystemColor::ButtonShadow));
    platform::Color light = flat ? platform::kBlack
                            : lightBackground ? platform::kSilver
                                              : document.ToRgb(platform::Color::System(platform::SystemColor::ButtonHighlight));
    platform::Pen oldPen = canvas.GetPen();
    int bottom = top + RuleHeight;
    canvas.SetPen({shadow, 1, platform::PenStyle::Solid});
    const platform::Point upper[] = {{x1, bottom}, {x1, top}, {x2, top}};
    canvas.Polyline(upper);
    canvas.SetPen({light, 1, platform::PenStyle::Solid});
    const platform::Point lower[] = {{x2, top}, {x2, bottom}, {x1, bottom}};
    canvas.Polyline(lower);
    canvas.SetPen(oldPen);
    return result;
}

// ---- preformatted line

int32_t PreformattedLine::AddText(std::string_view s)
{
    // A full section refuses the whole piece and returns its count unchanged.
    if (s.empty() || IsFull())
        return CharCount;
    AppendText(s);
    return CharCount;
}

int32_t PreformattedLine::Layout(platform::Canvas& canvas, int32_t y, IndentMap& indents, int16_t& maxWidth,
                                 int32_t& curs)
{
    // No line of preformatted text wraps: the cell's width is out of reach for the duration.
    struct WidthGuard {
        // Restores the width on every way out, an exception included; it has to capture the old
        // value before the next assignment overwrites it.
        IndentMap& indents;
        int16_t saved;
        ~WidthGuard() { indents.Width = saved; }
    } guard{indents, indents.Width};
    indents.Width = 32000;
    int32_t height = TextSection::Layout(canvas, y, indents, maxWidth, curs);
    int16_t minWidth = 0;
    // Replaces the maxWidth that Layout reported with the measured width of the whole line; the
    // minimum is not needed here.
    MeasureWidths(canvas, minWidth, maxWidth);
    return height;
}

// An unwrapped line needs its full width, so minimum and maximum agree until kMaxMinWidth caps the
// minimum. Clamping comes before the cast: 40000 becomes 32767 instead of wrapping to a negative
// number.
void PreformattedLine::MeasureWidths(platform::Canvas& canvas, int16_t& minWidth, int16_t& maxWidth)
{
    int width = WidthOf(canvas, 0, CharCount, false) + ListIndent;
    maxWidth = static_cast<int16_t>(std::clamp(width, 0, 32767));
    minWidth = std::min(maxWidth, kMaxMinWidth);
}

std::unique_ptr<Section> PreformattedLine::Clone(html::Document& newDocument) const
{
    return std::unique_ptr<Section>(new PreformattedLine(*this, newDocument));
}

// ---- list items

BulletItem::BulletItem(BuilderState& builder, int16_t level, const DocFont& font, const UrlTarget* link)
    : TextSection(builder, level, font, link, kJustifyLeft)
{
    ListKind = kListBulleted;
}

std::unique_ptr<Section> BulletItem::Clone(html::Document& newDocument) const
{
    return std::unique_ptr<Section>(new BulletItem(*this, newDocument));
}

DefinitionItem::DefinitionItem(BuilderState& builder, int16_t level, const DocFont& font, const UrlTarget* link)
    : BulletItem(builder, level, font, link)
{
    // BulletItem's constructor has already set kListBulleted by now, so this must be assigned in
    // the body to replace it.
    ListKind = kListDefinition;
}

// Without its own override, the inherited Clone would turn the copy into a plain BulletItem.
std::unique_ptr<Section> DefinitionItem::Clone(html::Document& newDocument) const
{
    return std::unique_ptr<Section>(new DefinitionItem(*this, newDocument));
}

// The base constructor runs before marker_ is initialised, so Fonts can be read here. The number
// takes the item's first font, or null when there is none.
NumberedItem::NumberedItem(BuilderState& builder, int16_t level, int32_t itemNumber, char numberStyle,
                           const DocFont& font, const UrlTarget* link)
    : BulletItem(builder, level, font, link), ItemNumber(itemNumber), NumberStyle(numberStyle),
      marker_(Fonts.Empty() ? nullptr : Fonts[0].SharedFont())
{
    ListKind = kListNumbered;
}

void NumberedItem::ApplyDefaultFonts()
{
    if (Document && marker_) {
        // Works on a private copy, since other holders may share the font, then swaps in a shared
        // one with the defaults applied. The marker keeps its own pointer, so it is updated apart
        // from the text fonts that the base call handles.
        DocFont marker(*marker_);
        marker.ApplyDefaults(*Document, Document->FontColor);
        marker_ = Document->DefaultedFonts.Share(marker);
    }
    TextSection::ApplyDefaultFonts();
}

std::unique_ptr<Section> NumberedItem::Clone(html::Document& newDocument) const
{
    return std::unique_ptr<Section>(new NumberedItem(*this, newDocument));
}

}  // namespace vqx::html
