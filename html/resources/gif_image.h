#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/geometry.h"

namespace vqx::html {

class ImageCacheList;

// One image of a GIF file. Its pixels stay as colour indexes; the frame is coloured as it is
// composed into its owner's canvas, so a 20-frame animation holds 20 bytes per pixel, not 80.
struct GifFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int ColorBits = 0;     // bits of the local colour table, 0 when the frame uses the global one
    int32_t Delay = 0;     // milliseconds
    uint8_t Disposal = 0;  // 0 none, 1 keep, 2 restore to background, 3 restore to previous
    bool HasLocalColors = false;
    bool Interlaced = false;
    bool Transparent = false;
    bool HasControl = false;  // a graphic control extension came before the image
    uint8_t TransparentIndex = 0;
    platform::Color TransparentColor;
    // The colours the indexes stand for: the local or the global table, entries past it black.
    std::array<platform::Color, 256> Colors{};
    // Width × Height indexes, rows from the top; shared by every copy of the image.
    std::shared_ptr<const std::vector<uint8_t>> Raster;
    // The canvas under the frame before it was drawn (disposal 3 only); each copy keeps its own.
    platform::Bitmap SavedImage;
    platform::Mask SavedMask;
    std::string Comment;
};

// A GIF image with all its frames, composed into a canvas by the frames' disposal and stepped by time.
class GifImage {
public:
    static constexpr int kMaxFrames = 256;
    // The pixel indexes of all frames together may take this much memory; a file that claims more
    // (many huge frames with little data) stops at the frame that would pass it.
    static constexpr int64_t kMaxRasterBytes = int64_t{1} << 27;

    GifImage() = default;
    GifImage(const GifImage&) = delete;
    GifImage& operator=(const GifImage&) = delete;

    // Parses bytes; false (and the image cleared) when they are not a GIF or a failure occurred.
    // Never throws. With headerOnly the frames are counted and measured but not decoded. palette,
    // when given, is the screen's: every colour is replaced by its nearest entry.
    bool LoadFromBytes(std::span<const uint8_t> bytes, bool headerOnly, const platform::Palette* palette = nullptr);
    bool LoadFromFile(const std::string& hostPath, bool headerOnly, const platform::Palette* palette = nullptr);
    // An independent animation of the same frames, at its first frame.
    std::unique_ptr<GifImage> CreateCopy() const;
    void Clear();

    // The composed canvas stretched to (x, y, w, h), through its mask when the first frame is transparent.
    void Draw(platform::Canvas& canvas, int x, int y, int w, int h);
    void SetAnimate(bool value, int64_t now);
    void SetCurrentFrame(int n);
    void SetVisible(bool value) { Visible = value; }
    // Steps the animation when its interval has passed; invalidate receives the rectangle to repaint.
    // Returns whether the frame changed.
    bool CheckTime(int64_t now, const std::function<void(const platform::Rect&)>& invalidate);

    // Frame 1 alone on the canvas, for printing and still pictures; none before a full load.
    const platform::Bitmap* FirstBitmap();
    const platform::Mask* FirstMask();

    int FrameCount() const { return static_cast<int>(Frames.size()); }
    const platform::Bitmap& Composite() const { return composite_; }
    // 1 = canvas pixel still transparent; empty unless the image is transparent.
    const platform::Mask& CompositeMask() const { return compositeMask_; }

    bool Animated = false;
    int CurrentFrame = 1;
    bool Empty = true;
    int Width = 0, Height = 0;
    int Iterations = 1;  // plays; 0 = without end
    int Speed = 100;     // percent
    bool Transparent = false;
    bool Visible = true;
    int ColorBits = 0;
    std::vector<GifFrame> Frames;
    bool Animate = false;
    platform::Rect LastDrawRect;
    int Cycles = 1;
    bool SkipTick = true;
    bool HeaderOnly = false;
    int64_t LastTime = 0;
    int32_t Interval = 0;
    bool Drawn = false;

private:
    bool Parse(std::span<const uint8_t> bytes, const platform::Palette* palette);
    void DrawFrame();       // composes CurrentFrame
    void DisposeFrame();    // undoes CurrentFrame by its disposal
    void StartCanvas();
    int32_t FrameInterval() const;

    platform::Bitmap composite_;
    platform::Mask compositeMask_;
    std::unique_ptr<platform::Bitmap> firstBitmap_;
    std::unique_ptr<platform::Mask> firstMask_;
};

// An animated GIF read from bytes, or none. notHandled stays true when the bytes are no GIF, unreadable
// or a single frame: the general loader takes them then. When an animation was recognised but could
// not be decoded, cache (when given) is purged of unused entries to make room, and none is returned.
std::unique_ptr<GifImage> CreateAnimatedGif(std::span<const uint8_t> bytes, bool& notHandled,
                                            ImageCacheList* cache = nullptr,
                                            const platform::Palette* palette = nullptr);

}  // namespace vqx::html
