#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/mul_div.h"
#include "base/utf8.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/font.h"
#include "platform/geometry.h"

namespace vqx::platform {

enum class PenStyle { Solid, Dash, Dot, Clear, InsideFrame };

struct Pen {
    Color color = kBlack;
    int width = 1;
    PenStyle style = PenStyle::Solid;
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle { Solid, Clear };

struct Brush {
    Color color = kWhite;
    BrushStyle style = BrushStyle::Solid;
    friend bool operator==(const Brush&, const Brush&) = default;
};

// Where the Y of TextOut lies: at the top of the character cell or on the baseline.
enum class TextAlign { Top, Baseline };

// Whether text paints the background colour behind its glyphs.
enum class BackgroundMode { Transparent, Opaque };

enum class DeviceKind { Screen, Printer, Image };

// What a canvas draws on.
struct DeviceCaps {
    DeviceKind kind = DeviceKind::Screen;
    int colorBits = 24;         // 1 on a monochrome printer
    int pixelsPerInchX = 96;
    int pixelsPerInchY = 96;

    bool IsPrinter() const { return kind == DeviceKind::Printer; }
    // The number of distinct colours, as the engine asks it ("at most 2 colours" means monochrome).
    int64_t ColorCount() const { return colorBits >= 32 ? (int64_t{1} << 32) : (int64_t{1} << colorBits); }
};

// The engine's drawing surface: a screen widget, an image in memory or a printer page.
//
// Units are logical pixels. By default they are device pixels; SetLogicalResolution makes one logical
// unit 1/ppi inch, which is how a page laid out for a 96-pixel-per-inch screen is printed unchanged on
// a 600-pixel-per-inch printer. Font sizes are points at the logical resolution.
//
// Every rectangle is right- and bottom-exclusive. Shapes are outlined with the pen and filled with the
// brush; a Clear pen or brush draws nothing of that part.
class Canvas {
public:
    virtual ~Canvas() = default;

    // --- fonts and text
    virtual void SetFont(const FontDescription& font) = 0;
    virtual const FontDescription& Font() const = 0;
    virtual TextMetrics Metrics() = 0;
    // Texts are the engine's UTF-8 (a byte that begins no sequence is its Windows-1252 character, as
    // base/utf8.h reads it).
    // The extent of text in the selected font, overhang included.
    virtual Size TextExtent(std::string_view text) = 0;
    // How many leading bytes of text fit into width: those of the most characters whose extent is at
    // most width, the extent growing with the count. The count always ends on a character boundary. A
    // canvas that knows its characters' advances counts them at once.
    virtual size_t FitText(std::string_view text, int width)
    {
        // Searched over byte counts, each taken back to the start of the character it falls in: a
        // larger count never gives a shorter prefix, so the fitting ones still come first.
        size_t lo = 0, hi = text.size();
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            const size_t prefix = base::CharStart(text, mid);
            // A prefix no longer than lo's is lo's own, which fits.
            if (prefix <= lo || TextExtent(text.substr(0, prefix)).width <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        return base::CharStart(text, lo);
    }
    virtual void SetTextAlign(TextAlign align) = 0;
    virtual TextAlign GetTextAlign() const = 0;
    virtual void SetBackgroundMode(BackgroundMode mode) = 0;
    virtual BackgroundMode GetBackgroundMode() const = 0;
    // The colour behind opaque text.
    virtual void SetBackgroundColor(Color color) = 0;
    virtual Color BackgroundColor() const = 0;
    // Text in the selected font and its colour at p, by the text alignment and background mode.
    virtual void TextOut(Point p, std::string_view text) = 0;
    // The same, with nothing drawn outside clip.
    virtual void TextOutClipped(const Rect& clip, Point p, std::string_view text) = 0;

    // --- pens, brushes and shapes
    virtual void SetPen(const Pen& pen) = 0;
    virtual const Pen& GetPen() const = 0;
    virtual void SetBrush(const Brush& brush) = 0;
    virtual const Brush& GetBrush() const = 0;
    virtual void Rectangle(const Rect& r) = 0;
    // Fills r with the brush, no outline.
    virtual void FillRect(const Rect& r) = 0;
    // A line from `from` up to, not including, `to`.
    virtual void Line(Point from, Point to) = 0;
    virtual void Polyline(std::span<const Point> points) = 0;
    virtual void Ellipse(const Rect& bounds) = 0;
    // The part of the ellipse in bounds drawn counter-clockwise from the ray towards start to the ray
    // towards end.
    virtual void Arc(const Rect& bounds, Point start, Point end) = 0;

    // --- pictures
    virtual void StretchDraw(const Rect& dest, const Bitmap& bitmap) = 0;
    // A picture that does not change while it is shared, drawn as StretchDraw draws it: a device that
    // keeps what it is given (a PDF) may keep it once for every place it is drawn.
    virtual void DrawShared(const Rect& dest, const std::shared_ptr<const Bitmap>& picture) { StretchDraw(dest, *picture); }
    // One tile of the page's background picture, drawn as StretchDraw draws it: the content lies over
    // it, so a canvas that shows the page in other colours treats it as the page's paper, not as a picture.
    virtual void DrawBackgroundTile(const Rect& dest, const Bitmap& tile) { StretchDraw(dest, tile); }
    // bitmap stretched to dest; destination pixels under 1-bits of mask (stretched alike) stay as they are.
    // Precondition: mask has the bitmap's size.
    virtual void DrawMasked(const Rect& dest, const Bitmap& bitmap, const Mask& mask) = 0;

    // --- clipping: none means the whole device
    virtual void SetClipRect(std::optional<Rect> clip) = 0;
    virtual void IntersectClipRect(const Rect& r) = 0;
    virtual std::optional<Rect> ClipRect() const = 0;
    // A clip in device pixels under every clip set in logical units, whatever the mapping: the edge of a
    // printed page lies between two device pixels, which a rectangle of logical units cannot name. None
    // lifts it. A canvas that only measures has nothing to clip.
    virtual void SetDeviceClipLimit(std::optional<Rect> /*device*/) {}

    // --- mapping from logical units to device pixels
    // ppi 0 makes logical units device pixels again.
    virtual void SetLogicalResolution(int ppi) = 0;
    // The ppi last set; 0 while logical units are device pixels.
    virtual int LogicalResolution() const { return 0; }
    // Logical point that appears at the device's top left.
    virtual void SetOrigin(Point logical) = 0;
    virtual Point Origin() const = 0;

    // --- the device
    virtual DeviceCaps Device() const = 0;
};

// A font size in points as pixels at pixelsPerInch, rounded to the nearest pixel.
inline int PointsToPixels(int points, int pixelsPerInch) { return base::MulDiv(points, pixelsPerInch, 72); }

}  // namespace vqx::platform
