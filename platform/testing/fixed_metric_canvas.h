#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/stateful_canvas.h"

namespace vqx::platform::testing {

// A canvas whose fonts have metrics derived from their size by fixed rules, so that a line break or a
// height comes out the same on every machine, and which records what is drawn instead of drawing it.
//
// The rules, with h = the font size in points as pixels at the canvas's resolution (at least 1):
//   descent = h / 5, ascent = h − descent, height = h, external leading = h / 8,
//   overhang = h / 8 (at least 1) for italic, else 0;
//   glyph width on a fixed-pitch face = h × 3 / 5 for every character;
//   on any other face: h / 4 for the narrow characters " !',.:;Iijl|", h × 3 / 4 for "MWmw",
//   h / 2 for all others, in every script; every width at least 1;
//   bold adds one pixel to every glyph;
//   the extent of a string is the sum of its characters' widths (UTF-8 read as base/utf8.h reads it:
//   a sequence is one character, a byte that begins none is one) plus the overhang, its height h.
// Fixed-pitch faces: "Courier New", "Courier", "Liberation Mono", "Lucida Console" (any letter case).
class FixedMetricCanvas : public StatefulCanvas {
public:
    // Something drawn with text: where, what, and the state it was drawn in.
    struct TextDrawn {
        Point at;
        std::string text;
        FontDescription font;
        TextAlign align;
        BackgroundMode mode;
        Color background;
        std::optional<Rect> clip;  // of TextOutClipped, intersected with the canvas's clip
        // The device clip limit in force, and where the text was drawn in device pixels.
        std::optional<Rect> deviceClip;
        Point deviceAt;

        // Whether the point it was drawn at lies inside both clips.
        bool Shown() const { return (!clip || clip->Contains(at)) && (!deviceClip || deviceClip->Contains(deviceAt)); }
    };

    explicit FixedMetricCanvas(DeviceCaps device = {});

    static bool IsFixedPitchFace(const std::string& face);
    // The width of one character in font, by the rules above, in pixels at ppi.
    static int GlyphWidth(const FontDescription& font, int ppi, char32_t c);
    // The widths of the ASCII characters in a font, then (last) the width of every other character.
    using WidthTable = std::array<int, 129>;
    static WidthTable GlyphWidths(const FontDescription& font, int ppi);

    // One line per drawing operation, in the order they happened (see Dump for the form).
    const std::vector<std::string>& Operations() const { return operations_; }
    const std::vector<TextDrawn>& Texts() const { return texts_; }
    // The operations, one a line, each ending in a line feed.
    std::string Dump() const;
    void ClearRecord();
    // Off, the canvas measures and keeps its state but records nothing it draws: for callers that only
    // drive the drawing (a fuzzer), which would otherwise spend its time writing the record.
    void SetRecording(bool on) { recording_ = on; }
    // The bytes of text measured whole so far: what a canvas that shapes text as a run would shape.
    size_t MeasuredBytes() const { return measuredBytes_; }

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
    void DrawMasked(const Rect& dest, const Bitmap& bitmap, const Mask& mask) override;
    // Recorded as a bitmap with the number of the shared picture, counted from 1 in the order first drawn.
    void DrawShared(const Rect& dest, const std::shared_ptr<const Bitmap>& picture) override;

protected:
    // Every change of the clip is recorded as a "clip" line, of the device's clip limit as "device clip".
    void ClipChanged() override;
    void DeviceClipChanged() override;

private:
    int FontPixels() const;
    void DrawText(std::optional<Rect> clip, Point p, std::string_view text);
    // Writes the line that make gives, unless recording is off: then it is not even made.
    template <typename Make>
    void Record(Make&& make)
    {
        if (recording_)
            operations_.push_back(make());
    }
    // The table of the selected font, worked out once for each font selected: layout measures every
    // prefix of its text, and a fuzzer runs layout thousands of times.
    const WidthTable& Widths();
    struct WidthsKey {
        std::string face;
        int size = 0;
        bool bold = false;
        int ppi = 0;
    };
    // A page switches among a few fonts all the time: the tables of the last ones selected are kept.
    std::vector<std::pair<WidthsKey, WidthTable>> widths_;
    bool recording_ = true;
    size_t measuredBytes_ = 0;
    std::vector<std::shared_ptr<const Bitmap>> sharedPictures_;

    std::vector<std::string> operations_;
    std::vector<TextDrawn> texts_;
};

}  // namespace vqx::platform::testing
