#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/stateful_canvas.h"

namespace vqx::platform::qt {

class FontAdvanceCache;

// The canvas on a QPainter: a widget in its paint event, an image, a printer or PDF page. The painter
// must be active for the canvas's life. The canvas owns the painter's pen, brush, font, clip and
// transform while it exists; the caller's device facts say what the device is (the screen counts 96
// pixels per inch whatever the monitor reports, so pages lay out as on the desktop they were written
// for).
class QtCanvas : public StatefulCanvas {
public:
    QtCanvas(QPainter& painter, DeviceCaps device, SystemColors systemColors = {});
    ~QtCanvas() override;

    TextMetrics Metrics() override;
    Size TextExtent(std::string_view text) override;
    size_t FitText(std::string_view text, int width) override;
    void TextOut(Point p, std::string_view text) override;
    void TextOutClipped(const Rect& clip, Point p, std::string_view text) override;

    void Rectangle(const Rect& r) override;
    void FillRect(const Rect& r) override;
    void Line(Point from, Point to) override;
    void Polyline(std::span<const Point> points) override;
    void Ellipse(const Rect& bounds) override;
    void Arc(const Rect& bounds, Point start, Point end) override;

    void StretchDraw(const Rect& dest, const Bitmap& bitmap) override;
    void DrawShared(const Rect& dest, const std::shared_ptr<const Bitmap>& picture) override;
    void DrawMasked(const Rect& dest, const Bitmap& bitmap, const Mask& mask) override;

    // How many fonts the cache that every canvas shares holds before it is emptied (256); a test lowers it
    // to see a canvas through the emptying.
    static void SetFontCacheLimit(size_t limit);
    // Fonts made from now on take their characters' advances from cache when it holds them and pass
    // Qt's check, and keep what they measure in it; none (the default) measures every font. The
    // fonts already made are let go. cache must outlive its use.
    static void KeepFontAdvancesIn(FontAdvanceCache* cache);

    // The QFont that a FontDescription selects at this canvas's resolution.
    QFont ToQFont(const FontDescription& font) const;

    // A font as this canvas selects it, with what measuring needs read once: line breaking measures the
    // prefixes of every stretch of text, which asking Qt to shape each time would make the slowest part
    // of layout.
    struct FontEntry;

protected:
    // The painter follows the font, clip and mapping the canvas keeps.
    void FontChanged() override;
    void ClipChanged() override;
    void DeviceClipChanged() override;
    void ResolutionChanged() override;
    void OriginChanged() override;

private:
    QColor Q(Color c) const;
    QPen QtPen() const;
    void ApplyTransform();
    void DrawText(Point p, std::string_view text);
    void SetPainterFont();
    int FontPixelsPerInch() const;
    FontEntry& Entry(const FontDescription& font);

    QPainter& painter_;
    SystemColors systemColors_;
    // The selected font's entry; the painter gets its font only when text is drawn.
    FontEntry* entry_ = nullptr;
    bool painterFontSet_ = false;
    bool glyphRunsMatch_ = false;
    // Keeps the selected entry alive when the shared cache lets go of it.
    std::shared_ptr<FontEntry> entryHold_;
    std::array<FontEntry*, 6> recent_{};
    // The shared cache's generation that recent_ belongs to.
    uint64_t generation_ = 0;
    // The images handed to the painter for shared pictures, one each: a PDF writes an image it has
    // been given before as a reference to it.
    std::vector<std::pair<std::weak_ptr<const Bitmap>, QImage>> shared_;
};

// A picture in memory with a canvas on it, for drawing without a window (rendering pages to PNG, tests).
class ImageCanvas {
public:
    // A white image; pixelsPerInch is the resolution its canvas reports.
    ImageCanvas(int width, int height, int pixelsPerInch = 96, SystemColors systemColors = {});
    ~ImageCanvas();

    Canvas& GetCanvas() { return *canvas_; }
    // The pixels drawn so far.
    const QImage& Image() const { return image_; }
    Color PixelAt(int x, int y) const;
    // Ends the drawing and hands the picture over; the canvas must not be used again. While the painter
    // is on the image, anything that reads it whole (saving, for one) takes a copy first.
    QImage TakeImage();

private:
    QImage image_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtCanvas> canvas_;
};

}  // namespace vqx::platform::qt
