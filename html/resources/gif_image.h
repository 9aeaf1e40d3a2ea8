#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // Width × Height indexes, rows from the top.
    std::shared_ptr<const std::vector<uint8_t>> Raster;
    std::string Comment;
};

// What the copies of one image share (its frames, its first frame alone) and the canvases they are
// composed on; defined where the image is.
struct GifShared;
struct GifCanvas;

// A GIF image with all its frames, composed into a canvas by the frames' disposal and stepped by time.
//
// Every image object that shows an animation has a copy of its own, with its own frame and timing, but
// the copies share the decoded frames, and the canvas too while they stand where the same steps took
// them: a page that shows one animation a hundred times composes it once. A copy takes a canvas only
// when it is first drawn or stepped, so copies that are never shown (a printed copy, an image further
// down the page) cost nothing but their fields.
class GifImage {
public:
    static constexpr int kMaxFrames = 256;
    // The pixel indexes of all frames together may take this much memory; a file that claims more
    // (many huge frames with little data) stops at the frame that would pass it.
    static constexpr int64_t kMaxRasterBytes = int64_t{1} << 27;
    // Copies of one image that part ways compose on canvases of their own while these stay within
    // both limits together. Past them a copy that would part steps the canvas it shares, and the
    // copies on it follow: they animate in step, but a page cannot multiply a large canvas.
    static constexpr int64_t kMaxCanvasBytes = int64_t{1} << 26;
    static constexpr int kMaxCanvases = 64;

    GifImage();
    ~GifImage();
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
    // What a timer ticking at every multiple of tick milliseconds up to until would do to the animation,
    // worked out without ticking: the timing is left as those ticks would leave it, and the result is
    // the number of frame steps (StepFrame) that bring the canvas to what they would show. Every step
    // paints a pixel over or leaves it, so a whole loop leaves the canvas as the loop before it did:
    // whole loops drop out of the count, and it stays below two loops whatever until is.
    int PlanTicks(int64_t until, int32_t tick);
    // The step to the next frame that a tick takes.
    void StepFrame();

    // Frame 1 alone on the canvas, for printing and still pictures; none before a full load.
    const platform::Bitmap* FirstBitmap();
    const platform::Mask* FirstMask();
    // Frame 1 alone on the canvas as it looks stretched to width × height, read from the frame's own
    // pixels, with what is transparent in background: paper gets a picture of the size it is printed
    // at, however large a canvas the file claims. Empty before a full load.
    platform::Bitmap FirstFrameAt(int width, int height, platform::Color background) const;

    const std::vector<GifFrame>& Frames() const;
    int FrameCount() const { return static_cast<int>(Frames().size()); }
    // The canvas with the frames up to the current one composed (composed now if it was not yet);
    // empty before a full load.
    const platform::Bitmap& Composite();
    // 1 = canvas pixel still transparent; empty unless the image is transparent.
    const platform::Mask& CompositeMask();
    // The memory that the canvases of this image and all its copies take now.
    int64_t CanvasBytes() const;
    // The memory the decoded frames take, with a canvas for the screen and one for paper.
    int64_t DecodedBytes() const;

    bool Animated = false;
    int CurrentFrame = 1;
    bool Empty = true;
    int Width = 0, Height = 0;
    int Iterations = 1;  // plays; 0 = without end
    int Speed = 100;     // percent
    bool Transparent = false;
    bool Visible = true;
    int ColorBits = 0;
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
    bool Composable() const;
    // The canvas this copy is composed on, taken when it has none; none when there is nothing to
    // compose or no memory for it.
    GifCanvas* TakeCanvas();
    // Disposes the current frame and composes frame n, the one step by which both the animation and
    // SetCurrentFrame move.
    void MoveTo(int n);
    int32_t FrameInterval() const { return IntervalOf(CurrentFrame); }
    int32_t IntervalOf(int frame) const;

    std::shared_ptr<GifShared> shared_;
    std::shared_ptr<GifCanvas> canvas_;
    // Names the steps this copy took since its canvas was blank; a canvas in the same state holds the
    // same pixels.
    uint64_t state_ = 0;
};

// Takes steps[i] frame steps on images[i], all images one step at a time, so that copies of one image
// that step alike compose each step once and share the canvas it gives.
void StepTogether(std::span<GifImage* const> images, std::span<const int> steps);

// An animated GIF read from bytes, or none. notHandled stays true when the bytes are no GIF, unreadable
// or a single frame: the general loader takes them then. When an animation was recognised but could
// not be decoded, cache (when given) is purged of unused entries to make room, and none is returned.
std::unique_ptr<GifImage> CreateAnimatedGif(std::span<const uint8_t> bytes, bool& notHandled,
                                            ImageCacheList* cache = nullptr,
                                            const platform::Palette* palette = nullptr);

// Frame 1 of a GIF as a still picture, or none when the decoder does not read the bytes. Never throws.
// The pixels frame 1 leaves transparent hold the colour its transparent index names, so that a mask
// made from that colour finds them.
std::optional<platform::Bitmap> ReadGifStill(std::span<const uint8_t> bytes);

}  // namespace vqx::html
