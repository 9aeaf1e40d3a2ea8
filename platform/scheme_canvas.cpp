/*
 * Draws on another canvas with colours changed to a scheme and keeps text legible over what lies
 * behind it. Shape calls set a mapped pen and brush below, then draw; fills and background tiles
 * wide enough for text also leave a Backdrop with their area and luminance range. Text calls
 * search those backdrops to pick a text colour before drawing. The result thus depends on drawing
 * order: a background must be drawn through this canvas before its text.
 */
#include "platform/scheme_canvas.h"

#include <algorithm>

namespace vqx::platform {
namespace {

// A fill this thin holds no text: it is a rule or one edge of a border, drawn so by the engine.
constexpr int kThinnestBackground = 3;

// The shorter side decides: a 200 by 2 fill is thin, a 200 by 3 fill is a background.
bool Thin(const Rect& r) { return std::min(r.Width(), r.Height()) < kThinnestBackground; }

bool Contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Shared edges count as within, so a fill repeated on the same rectangle replaces the earlier one.
bool Within(const Rect& inner, const Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

}  // namespace

SchemeCanvas::SchemeCanvas(Canvas& inner, ColorScheme scheme, SystemColors systemColors)
    : StatefulCanvas(inner.Device()), inner_(inner), scheme_(scheme), systemColors_(systemColors)
{
    // Take over what the canvas below was set to; setting it again below changes nothing there.
    SetFont(inner.Font());
    SetTextAlign(inner.GetTextAlign());
    SetBackgroundMode(inner.GetBackgroundMode());
    SetBackgroundColor(inner.BackgroundColor());
    SetPen(inner.GetPen());
    SetBrush(inner.GetBrush());
    SetLogicalResolution(inner.LogicalResolution());
    SetOrigin(inner.Origin());
    SetClipRect(inner.ClipRect());
}

// System colours are resolved first, so the memo is keyed by plain RGB. Each role has its own
// memo, because one colour may map differently as text, line or background.
Color SchemeCanvas::Mapped(ColorRole role, Color color)
{
    const Color rgb = ToRgb(color, systemColors_);
    auto& memo = mapped_[static_cast<size_t>(role)];
    auto found = memo.find(rgb.Value());
    if (found != memo.end())
        return found->second;
    const Color result = MapColor(scheme_, role, rgb);
    memo.emplace(rgb.Value(), result);
    return result;
}

// With an origin of (0, 500), a top of 520 becomes 20; backdrops and text drawn under different
// origins can then be compared.
Rect SchemeCanvas::OnDevice(const Rect& r) const { return r.Offset(-Origin().x, -Origin().y); }

// Reads the unmapped state kept here and writes mapped copies below. Storing the mapped colours
// here instead would map them again at the next shape.
void SchemeCanvas::SelectPenAndBrush(ColorRole brushRole)
{
    Pen pen = GetPen();
    pen.color = Mapped(ColorRole::Line, pen.color);
    inner_.SetPen(pen);
    Brush brush = GetBrush();
    brush.color = Mapped(brushRole, brush.color);
    inner_.SetBrush(brush);
}

void SchemeCanvas::RememberBackdrop(const Rect& r, double darkest, double lightest)
{
    // Only the part inside the clip was painted, so only that part can lie behind text.
    const Rect area = OnDevice(ClipRect() ? r.Intersected(*ClipRect()) : r);
    if (area.IsEmpty())
        return;
    // What this one covers can no longer be behind any text.
    std::erase_if(backdrops_, [&](const Backdrop& b) { return Within(b.area, area); });
    // Added after the erasing, which would otherwise remove it too, and at the end, since
    // SelectTextFor reads newest first.
    backdrops_.push_back(Backdrop{area, darkest, lightest});
}

void SchemeCanvas::SelectTextFor(Point p, std::string_view text)
{
    // An empty range, reversed on purpose: the first take sets both ends, later ones widen it.
    double darkest = 1, lightest = 0;
    auto take = [&](double low, double high) {
        darkest = std::min(darkest, low);
        lightest = std::max(lightest, high);
    };
    // Opaque text brings its own background, so nothing drawn earlier matters.
    if (GetBackgroundMode() == BackgroundMode::Opaque) {
        const double y = Luminance(Mapped(ColorRole::Background, BackgroundColor()));
        take(y, y);
    } else {
        const Size extent = inner_.TextExtent(text);
        // The box needs the text's top: a baseline at 100 with an ascent of 12 gives 88.
        const int top = GetTextAlign() == TextAlign::Baseline ? p.y - inner_.Metrics().ascent : p.y;
        const Rect box = OnDevice(Rect{p.x, top, p.x + extent.width, top + extent.height});
        const Point middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        bool under = false;
        // The newest background under the middle of the text lies behind it, and so does whatever newer
        // one the text reaches into.
        for (auto b = backdrops_.rbegin(); b != backdrops_.rend() && !under; ++b) {
            // Suppose a cell was filled over a page's paper. Text with its middle in the cell is
            // judged against the cell alone; text that starts there but has its middle outside
            // takes in the cell, then the paper, and must be readable on both.
            if (b->area.Intersected(box).IsEmpty())
                continue;
            take(b->darkest, b->lightest);
            under = Contains(b->area, middle);
        }
        if (!under) {
            // Nothing drawn there yet: the device's own white, as the scheme shows a page's paper.
            const double y = Luminance(Mapped(ColorRole::Background, kWhite));
            take(y, y);
        }
    }
    FontDescription font = Font();
    // As written is the page as its author made it, readable or not.
    if (scheme_ != ColorScheme::AsWritten)
        font.color = ReadableOn(Mapped(ColorRole::Text, font.color), darkest, lightest, NeededContrast(scheme_));
    // Only the colour differs from the font FontChanged passed down, so the extent measured above
    // still holds.
    inner_.SetFont(font);
    inner_.SetTextAlign(GetTextAlign());
    inner_.SetBackgroundMode(GetBackgroundMode());
    inner_.SetBackgroundColor(Mapped(ColorRole::Background, BackgroundColor()));
}

void SchemeCanvas::TextOut(Point p, std::string_view text)
{
    SelectTextFor(p, text);
    inner_.TextOut(p, text);
}

void SchemeCanvas::TextOutClipped(const Rect& clip, Point p, std::string_view text)
{
    SelectTextFor(p, text);
    inner_.TextOutClipped(clip, p, text);
}

void SchemeCanvas::Rectangle(const Rect& r)
{
    // With a brush that is not solid, what lay beneath may show through, so no backdrop is
    // recorded and older ones stay in force.
    const bool background = GetBrush().style == BrushStyle::Solid && !Thin(r);
    SelectPenAndBrush(background ? ColorRole::Background : ColorRole::Line);
    inner_.Rectangle(r);
    if (background) {
        // The brush below now holds the mapped colour, the one text will really stand on.
        const double y = Luminance(inner_.GetBrush().color);
        RememberBackdrop(r, y, y);
    }
}

void SchemeCanvas::FillRect(const Rect& r)
{
    const bool background = !Thin(r);
    SelectPenAndBrush(background ? ColorRole::Background : ColorRole::Line);
    inner_.FillRect(r);
    if (background) {
        const double y = Luminance(inner_.GetBrush().color);
        RememberBackdrop(r, y, y);
    }
}

void SchemeCanvas::Line(Point from, Point to)
{
    SelectPenAndBrush(ColorRole::Line);
    inner_.Line(from, to);
}

void SchemeCanvas::Polyline(std::span<const Point> points)
{
    SelectPenAndBrush(ColorRole::Line);
    inner_.Polyline(points);
}

void SchemeCanvas::Ellipse(const Rect& bounds)
{
    SelectPenAndBrush(ColorRole::Line);
    inner_.Ellipse(bounds);
}

void SchemeCanvas::Arc(const Rect& bounds, Point start, Point end)
{
    SelectPenAndBrush(ColorRole::Line);
    inner_.Arc(bounds, start, end);
}

// Finds the tile by its address or maps a copy of it. The reference points into tiles_, where
// adding another tile may move it, so it must be used before the next call.
const SchemeCanvas::Tile& SchemeCanvas::MappedTile(const Bitmap& tile)
{
    for (const Tile& t : tiles_)
        if (t.source == &tile)
            return t;
    // The range starts reversed (1 to 0) and stays so when every pixel is transparent;
    // DrawBackgroundTile tests for that.
    Tile t{&tile, tile, 1, 0};
    // A picture with alpha keeps it: its colour is mapped before the alpha is multiplied in again.
    const bool alpha = tile.HasAlpha();
    // Each distinct pixel word is remapped once, as tiles repeat few colours over many pixels.
    std::unordered_map<uint32_t, uint32_t> words;
    auto remap = [&](uint32_t word) {
        const uint32_t a = alpha ? word >> 24 : 255;
        // An invisible pixel has no colour to map and must not widen the luminance range.
        if (a == 0)
            return word;
        // Divides the alpha out with rounding: 64 at alpha 128 gives 128, and multiplied turns 128
        // back into 64. The cap holds a channel larger than its alpha to 255.
        auto unmultiplied = [a](uint32_t c) { return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
        const Color c = Mapped(ColorRole::Background, Color::Rgb(unmultiplied(word >> 16 & 0xFF),
                                                                  unmultiplied(word >> 8 & 0xFF), unmultiplied(word & 0xFF)));
        const double luminance = Luminance(c);
        t.darkest = std::min(t.darkest, luminance);
        t.lightest = std::max(t.lightest, luminance);
        auto multiplied = [a](uint8_t v) { return static_cast<uint32_t>((v * a + 127) / 255); };
        return a << 24 | multiplied(c.Red()) << 16 | multiplied(c.Green()) << 8 | multiplied(c.Blue());
    };
    for (int y = 0; y < t.mapped.Height(); ++y) {
        uint32_t* row = t.mapped.Row(y);
        for (int x = 0; x < t.mapped.Width(); ++x) {
            auto [at, added] = words.try_emplace(row[x], 0);
            if (added)
                at->second = remap(row[x]);
            row[x] = at->second;
        }
    }
    tiles_.push_back(std::move(t));
    return tiles_.back();
}

// The mapped copy is drawn, and its whole luminance range is remembered, so text over a patterned
// tile is judged against both its darkest and its lightest pixel.
void SchemeCanvas::DrawBackgroundTile(const Rect& dest, const Bitmap& tile)
{
    const Tile& mapped = MappedTile(tile);
    inner_.DrawBackgroundTile(dest, mapped.mapped);
    // A tile that is wholly transparent leaves what lies below it behind the text.
    if (mapped.darkest <= mapped.lightest)
        RememberBackdrop(dest, mapped.darkest, mapped.lightest);
}

}  // namespace vqx::platform
