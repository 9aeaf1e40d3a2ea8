#pragma once

#include <optional>

#include "platform/canvas.h"

namespace vqx::platform {

// What every canvas keeps between its drawing calls: the selected font, pen and brush, how text is
// aligned and backed, the clip and its limit in device pixels, and the mapping of logical units to
// device pixels. A canvas built on it writes only its drawing and measuring; one whose device must hear
// of a change (a painter's clip or transform, a font looked up again) overrides the hook that follows
// the change.
class StatefulCanvas : public Canvas {
public:
    explicit StatefulCanvas(DeviceCaps device = {}) : device_(device) {}

    void SetFont(const FontDescription& font) final
    {
        font_ = font;
        FontChanged();
    }
    const FontDescription& Font() const final { return font_; }
    void SetTextAlign(TextAlign align) final { align_ = align; }
    TextAlign GetTextAlign() const final { return align_; }
    void SetBackgroundMode(BackgroundMode mode) final { mode_ = mode; }
    BackgroundMode GetBackgroundMode() const final { return mode_; }
    void SetBackgroundColor(Color color) final { background_ = color; }
    Color BackgroundColor() const final { return background_; }

    void SetPen(const Pen& pen) final { pen_ = pen; }
    const Pen& GetPen() const final { return pen_; }
    void SetBrush(const Brush& brush) final { brush_ = brush; }
    const Brush& GetBrush() const final { return brush_; }

    void SetClipRect(std::optional<Rect> clip) final
    {
        clip_ = clip;
        ClipChanged();
    }
    // Narrows the clip; with none, r becomes the clip.
    void IntersectClipRect(const Rect& r) final { SetClipRect(clip_ ? r.Intersected(*clip_) : r); }
    std::optional<Rect> ClipRect() const final { return clip_; }
    void SetDeviceClipLimit(std::optional<Rect> device) final
    {
        deviceClip_ = device;
        DeviceClipChanged();
    }
    std::optional<Rect> DeviceClipLimit() const { return deviceClip_; }

    void SetLogicalResolution(int ppi) final
    {
        logicalPpi_ = ppi > 0 ? ppi : 0;
        ResolutionChanged();
    }
    int LogicalResolution() const final { return logicalPpi_; }
    void SetOrigin(Point logical) final
    {
        origin_ = logical;
        OriginChanged();
    }
    Point Origin() const final { return origin_; }

    DeviceCaps Device() const final { return device_; }

protected:
    // Each follows the change of its name, the new value already kept.
    virtual void FontChanged() {}
    virtual void ClipChanged() {}
    virtual void DeviceClipChanged() {}
    virtual void ResolutionChanged() {}
    virtual void OriginChanged() {}

private:
    DeviceCaps device_;
    FontDescription font_;
    TextAlign align_ = TextAlign::Top;
    BackgroundMode mode_ = BackgroundMode::Opaque;
    Color background_ = kWhite;
    Pen pen_;
    Brush brush_;
    std::optional<Rect> clip_;
    std::optional<Rect> deviceClip_;
    int logicalPpi_ = 0;
    Point origin_;
};

}  // namespace vqx::platform
