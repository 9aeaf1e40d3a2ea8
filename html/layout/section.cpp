/*
 * Gives the plain answers of a section whose kind overrides nothing: it takes FlowHeight of the
 * flow, numbers no characters, and reports no link, image, text or position. SetDocument and
 * ApplyDefaultFonts both end in ScaleHeight, where a kind of section can renew its height.
 */
#include "html/layout/section.h"

#include "html/layout/cell.h"
#include "html/layout/document.h"

namespace vqx::html {

std::unique_ptr<Section> Section::Clone(html::Document&) const
{
    auto copy = std::make_unique<Section>();
    copy->CopyBaseFrom(*this);
    return copy;
}

void Section::CopySelection() {}

// curs stays as it came, so the section that follows starts at the same position as this one.
int32_t Section::Layout(platform::Canvas&, int32_t, IndentMap& indents, int16_t& maxWidth, int32_t& curs)
{
    FirstPos = curs;
    PaintHeight = FlowHeight;
    maxWidth = indents.Width;
    return FlowHeight;
}

int32_t Section::Draw(platform::Canvas&, const platform::Rect&, IndentMap&, int16_t, int32_t y)
{
    TopY = y;
    return y + FlowHeight;
}

bool Section::LinkAt(platform::Canvas&, int16_t, int32_t, UrlTarget&, ImageInputControl*&) { return false; }

bool Section::ImageAt(int16_t, int32_t, InlineImage*&, int16_t&, int16_t&) { return false; }

int32_t Section::PositionAt(platform::Canvas&, int16_t, int32_t, int16_t&, int32_t&, int16_t&, Cell*&, bool&)
{
    return -1;
}

int32_t Section::FindText(int32_t, std::string_view, bool) { return -1; }

bool Section::PointOfPosition(platform::Canvas&, int32_t, int16_t&, int32_t&) { return false; }

bool Section::CharAt(int32_t, char32_t&, Section*&) { return false; }

void Section::ApplyDefaultFonts() { ScaleHeight(); }

void Section::ScaleHeight() {}

void Section::MeasureWidths(platform::Canvas&, int16_t& minWidth, int16_t& maxWidth)
{
    minWidth = 0;
    maxWidth = 0;
}

// The pointer is stored first, since a ScaleHeight override that follows the document's font size
// reads it through Document.
void Section::SetDocument(html::Document* document)
{
    Document = document;
    ScaleHeight();
}

}  // namespace vqx::html
