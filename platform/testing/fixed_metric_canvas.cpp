/*
 * Measures text by integer arithmetic on the font size and turns each drawing call into a line of
 * text, so no font or device is consulted. Measuring starts from the font's pixel height: it
 * selects a cached table of character widths, which TextExtent sums and FitText sums until the
 * room runs out. Drawing goes through Record, or through DrawText for text, which also keeps a
 * structured copy of the state it was drawn in. Both read the font, pen, brush, clip and origin
 * held by the base class at the time of the call, so these must be set before drawing.
 */
#include "platform/testing/fixed_metric_canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/mul_div.h"
#include "base/short_text.h"
#include "base/utf8.h"

namespace vqx::platform::testing {

namespace {

// Zero-padded to eight digits, so that 0xFF reads 000000FF and lines stay comparable as text.
std::string Hex(Color c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", c.Value());
    return buffer;
}

// Built with snprintf rather than string concatenation, which GCC 12 warns about wrongly in release builds.
std::string Of(Point p)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "(%d,%d)", p.x, p.y);
    return buffer;
}

std::string Of(const Rect& r)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom);
    return buffer;
}

std::string Of(const Pen& pen)
{
    // Indexed by the number of the pen style, so the order must follow the enumeration, and a
    // sixth style needs its word here or the read runs past the end.
    static const char* const styles[] = {"solid", "dash", "dot", "clear", "inside"};
    return "pen " + Hex(pen.color) + " " + std::to_string(pen.width) + " " + styles[static_cast<int>(pen.style)];
}

std::string Of(const Brush& brush)
{
    // The colour of a clear brush is left out, so two clear brushes give the same text whatever
    // their colours.
    return brush.style == BrushStyle::Clear ? std::string("brush clear") : "brush " + Hex(brush.color);
}

std::string Of(const FontDescription& font)
{
    // The letters come in a fixed order: a bold italic font of size 10 gives "10 BI", and a plain
    // one leaves no extra space.
    std::string styles;
    if (font.style.Has(FontStyle::Bold))
        styles += 'B';
    if (font.style.Has(FontStyle::Italic))
        styles += 'I';
    if (font.style.Has(FontStyle::Underline))
        styles += 'U';
    if (font.style.Has(FontStyle::StrikeOut))
        styles += 'S';
    return font.face + " " + std::to_string(font.size) + (styles.empty() ? "" : " " + styles) + " " +
           Hex(font.color);
}

}  // namespace

FixedMetricCanvas::FixedMetricCanvas(DeviceCaps device) : StatefulCanvas(device) {}

bool FixedMetricCanvas::IsFixedPitchFace(const std::string& face)
{
    for (std::string_view fixed : {"Courier New", "Courier", "Liberation Mono", "Lucida Console"})
        if (base::SameTextAscii(face, fixed))
            return true;
    return false;
}

namespace {

int PixelsOf(const FontDescription& font, int ppi)
{
    // The sign of the size is dropped, so 12 and -12 measure alike: 16 pixels at 96 pixels per
    // inch.
    int h = PointsToPixels(std::abs(font.size), ppi);
    return h < 1 ? 1 : h;
}

}  // namespace

int FixedMetricCanvas::GlyphWidth(const FontDescription& font, int ppi, char32_t c)
{
    // Works out a whole table for one character; measuring strings goes through the cached Widths
    // instead.
    return GlyphWidths(font, ppi)[std::min<char32_t>(c, 128)];
}

FixedMetricCanvas::WidthTable FixedMetricCanvas::GlyphWidths(const FontDescription& font, int ppi)
{
    const int h = PixelsOf(font, ppi);
    const bool fixed = IsFixedPitchFace(font.face);
    WidthTable widths{};
    for (size_t i = 0; i < widths.size(); ++i) {
        // The last entry stands for every character beyond ASCII, which falls in none of the sets.
        const char c = static_cast<char>(i);
        // With h = 16, a fixed-pitch glyph is 48 / 5 = 9 wide, "i" is 4, "M" is 12 and "a" is 8.
        // Multiplying before dividing keeps the fraction from being lost early.
        int width;
        if (fixed)
            width = h * 3 / 5;
        else if (i < 128 && std::string_view(" !',.:;Iijl|").find(c) != std::string_view::npos)
            width = h / 4;
        else if (i < 128 && std::string_view("MWmw").find(c) != std::string_view::npos)
            width = h * 3 / 4;
        else
            width = h / 2;
        // The minimum comes before the bold pixel: at h = 3 a narrow glyph is 0, raised to 1, and
        // 2 in bold.
        if (width < 1)
            width = 1;
        if (font.style.Has(FontStyle::Bold))
            ++width;
        widths[i] = width;
    }
    return widths;
}

int FixedMetricCanvas::FontPixels() const
{
    // A logical resolution of 0 means none is set, and the device's vertical one applies. Widths
    // makes the same choice, and the two must agree or widths and heights would belong to
    // different sizes.
    return PixelsOf(Font(), LogicalResolution() > 0 ? LogicalResolution() : Device().pixelsPerInchY);
}

TextMetrics FixedMetricCanvas::Metrics()
{
    int h = FontPixels();
    TextMetrics m;
    m.height = h;
    m.descent = h / 5;
    // Taken as the remainder, so ascent and descent always add up to the height: for h = 16, 13
    // and 3.
    m.ascent = h - m.descent;
    m.externalLeading = h / 8;
    m.overhang = Font().style.Has(FontStyle::Italic) ? (h / 8 < 1 ? 1 : h / 8) : 0;
    return m;
}

// The reference holds only until the next call, which may erase or move tables. Italic is not part
// of the key because it changes the overhang and no glyph width.
const FixedMetricCanvas::WidthTable& FixedMetricCanvas::Widths()
{
    const FontDescription& font = Font();
    const int ppi = LogicalResolution() > 0 ? LogicalResolution() : Device().pixelsPerInchY;
    const bool bold = font.style.Has(FontStyle::Bold);
    for (auto& [key, widths] : widths_)
        if (key.size == font.size && key.bold == bold && key.ppi == ppi && key.face == font.face)
            return widths;
    constexpr size_t kKept = 16;
    // Drops the table added first; finding a table again does not move it back in the order.
    if (widths_.size() >= kKept)
        widths_.erase(widths_.begin());
    widths_.emplace_back(WidthsKey{font.face, font.size, bold, ppi}, GlyphWidths(font, ppi));
    return widths_.back().second;
}

namespace {

// The width of the character at i, moving i past it.
int NextWidth(const FixedMetricCanvas::WidthTable& widths, std::string_view text, size_t& i)
{
    // Unsigned, because a plain char may be negative from 0x80 up and would index before the
    // table.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        ++i;
        return widths[byte];
    }
    i += base::CharAt(text, i).length;
    return widths[128];
}

}  // namespace

Size FixedMetricCanvas::TextExtent(std::string_view text)
{
    // FitText does not add to this count. Empty text still measures the overhang wide and one line
    // high.
    measuredBytes_ += text.size();
    const WidthTable& widths = Widths();
    int width = 0;
    for (size_t i = 0; i < text.size();)
        width += NextWidth(widths, text, i);
    return Size{width + Metrics().overhang, FontPixels()};
}

size_t FixedMetricCanvas::FitText(std::string_view text, int width)
{
    // Every character adds its width, so the prefixes that fit are the ones before the first that
    // does not.
    const WidthTable& widths = Widths();
    // Starting from the overhang makes the result agree with TextExtent. For upright "Mia" at h =
    // 16 and width 17, the sums are 12, 16 and 24, so 2 is returned. The result is a byte offset
    // at the start of a character, and 0 when not even the first one fits.
    int extent = Metrics().overhang;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        extent += NextWidth(widths, text, i);
        if (extent > width)
            return start;
    }
    return text.size();
}

void FixedMetricCanvas::DrawText(std::optional<Rect> clip, Point p, std::string_view text)
{
    if (!recording_)
        return;
    const int logicalPpi = LogicalResolution();
    auto toDevice = [logicalPpi](int logical, int origin, int ppi) {
        // The origin is taken off in logical units, before scaling: 64 with origin 16, from 96 to
        // 300 pixels per inch, gives 48 × 300 / 96 = 150.
        return logicalPpi > 0 ? base::MulDiv(logical - origin, ppi, logicalPpi) : logical - origin;
    };
    const Point origin = Origin();
    const Point deviceAt{toDevice(p.x, origin.x, Device().pixelsPerInchX), toDevice(p.y, origin.y, Device().pixelsPerInchY)};
    TextDrawn drawn{p, std::string(text), Font(), GetTextAlign(), GetBackgroundMode(), BackgroundColor(), clip,
                    DeviceClipLimit(), deviceAt};
    std::string line = "text " + Of(p) + " \"" + drawn.text + "\" [" + Of(Font()) + "] " +
                       (GetTextAlign() == TextAlign::Baseline ? "baseline" : "top");
    line += GetBackgroundMode() == BackgroundMode::Opaque ? " opaque " + Hex(BackgroundColor()) : " transparent";
    if (clip)
        line += " clip " + Of(*clip);
    operations_.push_back(std::move(line));
    // Moved last, since the line above is built from its text. The two lists grow together here,
    // while other operations add only a line.
    texts_.push_back(std::move(drawn));
}

void FixedMetricCanvas::TextOut(Point p, std::string_view text) { DrawText(ClipRect(), p, text); }

void FixedMetricCanvas::TextOutClipped(const Rect& clip, Point p, std::string_view text)
{
    // The narrowed clip serves this text alone; the canvas keeps its own, so no "clip" line is
    // written.
    DrawText(ClipRect() ? clip.Intersected(*ClipRect()) : clip, p, text);
}

void FixedMetricCanvas::Rectangle(const Rect& r)
{
    Record([&] { return "rect " + Of(r) + " " + Of(GetPen()) + " " + Of(GetBrush()); });
}

void FixedMetricCanvas::FillRect(const Rect& r)
{
    Record([&] { return "fill " + Of(r) + " " + Of(GetBrush()); });
}

void FixedMetricCanvas::Line(Point from, Point to)
{
    Record([&] { return "line " + Of(from) + "-" + Of(to) + " " + Of(GetPen()); });
}

void FixedMetricCanvas::Polyline(std::span<const Point> points)
{
    Record([&] {
        std::string line = "polyline";
        for (Point p : points) {
            line += ' ';
            line += Of(p);
        }
        line += ' ';
        line += Of(GetPen());
        return line;
    });
}

void FixedMetricCanvas::Ellipse(const Rect& bounds)
{
    Record([&] { return "ellipse " + Of(bounds) + " " + Of(GetPen()) + " " + Of(GetBrush()); });
}

void FixedMetricCanvas::Arc(const Rect& bounds, Point start, Point end)
{
    Record([&] { return "arc " + Of(bounds) + " " + Of(start) + " " + Of(end) + " " + Of(GetPen()); });
}

void FixedMetricCanvas::StretchDraw(const Rect& dest, const Bitmap& bitmap)
{
    Record([&] {
        return "bitmap " + Of(dest) + " " + std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height());
    });
}

void FixedMetricCanvas::DrawShared(const Rect& dest, const std::shared_ptr<const Bitmap>& picture)
{
    // Checked before Record, so that a picture drawn while recording is off is neither held nor
    // numbered.
    if (!recording_)
        return;
    // Held, so that a picture drawn once is never taken for another one made where it was.
    auto found = std::find(sharedPictures_.begin(), sharedPictures_.end(), picture);
    // Pictures are matched by pointer, not by content. The iterator insert returns stays valid
    // after the vector grows, and its distance from the start plus 1 is the number written.
    if (found == sharedPictures_.end())
        found = sharedPictures_.insert(sharedPictures_.end(), picture);
    Record([&] {
        return "bitmap " + Of(dest) + " " + std::to_string(picture->Width()) + "x" +
               std::to_string(picture->Height()) + " shared " + std::to_string(found - sharedPictures_.begin() + 1);
    });
}

void FixedMetricCanvas::DrawMasked(const Rect& dest, const Bitmap& bitmap, const Mask& mask)
{
    Record([&] {
        return "masked " + Of(dest) + " " + std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height()) +
               " mask " + std::to_string(mask.Width()) + "x" + std::to_string(mask.Height());
    });
}

void FixedMetricCanvas::ClipChanged()
{
    const std::optional<Rect> clip = ClipRect();
    // Written on each call that sets the clip, even to the value it already had.
    Record([&] { return clip ? "clip " + Of(*clip) : std::string("clip none"); });
}

void FixedMetricCanvas::DeviceClipChanged()
{
    const std::optional<Rect> device = DeviceClipLimit();
    Record([&] { return device ? "device clip " + Of(*device) : std::string("device clip none"); });
}

std::string FixedMetricCanvas::Dump() const
{
    std::string out;
    for (const std::string& line : operations_)
        out += line + "\n";
    return out;
}

void FixedMetricCanvas::ClearRecord()
{
    // The shared pictures stay, so their numbers carry on across a clear, as do the width tables
    // and the count of measured bytes.
    operations_.clear();
    texts_.clear();
}

}  // namespace vqx::platform::testing
