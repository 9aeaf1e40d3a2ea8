#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/canvas.h"
#include "platform/color_scheme.h"
#include "platform/stateful_canvas.h"

namespace vqx::platform {

// A canvas that shows what is drawn on another in a colour scheme: every colour is mapped as it reaches
// the canvas below, by what it is used for, so that no drawing code has to know of schemes.
//
// Backgrounds (fills, the background of opaque text, the page's background tiles) become the scheme's
// paper; text its ink; rules, borders and outlines, and fills too thin to hold text, stay lines. Pictures
// are drawn as they are. Text is then made readable over what was drawn behind it: the canvas remembers
// the backgrounds it drew and pushes the lightness of a text until it stands out from the one beneath
// it by the contrast the scheme needs.
//
// The state (font, pens, clip, mapping) is kept here as it was set, unmapped, so that whoever reads it
// back and sets it again maps it once; what reaches the canvas below is mapped. The canvas below must
// outlive this one and is not drawn on by anyone else meanwhile. A state that Canvas gains must be passed
// on here too, or a page shown in a scheme loses it.
class SchemeCanvas : public StatefulCanvas {
public:
    SchemeCanvas(Canvas& inner, ColorScheme scheme, SystemColors systemColors = {});

    TextMetrics Metrics() override { return inner_.Metrics(); }
    Size TextExtent(std::string_view text) override { return inner_.TextExtent(text); }
    size_t FitText(std::string_view text, int width) override { return inner_.FitText(text, width); }
    void TextOut(Point p, std::string_view text) override;
    void TextOutClipped(const Rect& clip, Point p, std::string_view text) override;

    void Rectangle(const Rect& r) override;
    void FillRect(const Rect& r) override;
    void Line(Point from, Point to) override;
    void Polyline(std::span<const Point> points) override;
    void Ellipse(const Rect& bounds) override;
    void Arc(const Rect& bounds, Point start, Point end) override;

    void StretchDraw(const Rect& dest, const Bitmap& bitmap) override { inner_.StretchDraw(dest, bitmap); }
    void DrawShared(const Rect& dest, const std::shared_ptr<const Bitmap>& picture) override
    {
        inner_.DrawShared(dest, picture);
    }
    void DrawMasked(const Rect& dest, const Bitmap& bitmap, const Mask& mask) override
    {
        inner_.DrawMasked(dest, bitmap, mask);
    }
    void DrawBackgroundTile(const Rect& dest, const Bitmap& tile) override;

    ColorScheme Scheme() const { return scheme_; }

protected:
    void FontChanged() override { inner_.SetFont(Font()); }
    void ClipChanged() override { inner_.SetClipRect(ClipRect()); }
    void DeviceClipChanged() override { inner_.SetDeviceClipLimit(DeviceClipLimit()); }
    void ResolutionChanged() override { inner_.SetLogicalResolution(LogicalResolution()); }
    void OriginChanged() override { inner_.SetOrigin(Origin()); }

private:
    // A background drawn so far, where it lies (with the origin taken out, as text is placed whatever the
    // origin was when each was drawn) and the range of its luminance.
    struct Backdrop {
        Rect area;
        double darkest = 0, lightest = 0;
    };

    Color Mapped(ColorRole role, Color color);
    Rect OnDevice(const Rect& r) const;
    void SelectPenAndBrush(ColorRole brushRole);
    void RememberBackdrop(const Rect& r, double darkest, double lightest);
    // The text's colour made readable over what lies behind the text drawn at p.
    void SelectTextFor(Point p, std::string_view text);
    struct Tile {
        const Bitmap* source = nullptr;
        Bitmap mapped;
        double darkest = 0, lightest = 0;
    };
    const Tile& MappedTile(const Bitmap& tile);

    Canvas& inner_;
    ColorScheme scheme_;
    SystemColors systemColors_;
    // Pages use a handful of colours over and over.
    std::unordered_map<uint32_t, Color> mapped_[3];
    std::vector<Backdrop> backdrops_;
    // Each tile drawn in this canvas's life, mapped once: a background repeats it across the page.
    std::vector<Tile> tiles_;
};

}  // namespace vqx::platform
