#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/stream.h"
#include "html/resources/engine_images.h"
#include "html/resources/image_cache.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace vqx::html {

// What the first bytes of a picture say it is.
enum ImageType : int { itUnknown = 0, itBmp = 1, itGif = 2, itGif89a = 3, itPng = 4, itJpeg = 5 };
ImageType ImageTypeOf(std::span<const uint8_t> first);

// The GIF89a transparent colour, when the block right after the global colour table is a graphic
// control extension that declares one.
bool GifTransparentColor(std::span<const uint8_t> bytes, platform::Color& colour);
// The colour of palette entry 0 of a palette PNG whose tRNS chunk (before the image data) gives that
// entry an alpha below 127.
bool PngTransparentColor(std::span<const uint8_t> bytes, platform::Color& colour);
bool GifTransparentColor(const std::string& hostPath, platform::Color& colour);
bool PngTransparentColor(const std::string& hostPath, platform::Color& colour);

using LoadedBitmap = std::shared_ptr<const platform::Bitmap>;

// A still picture decoded by the image library (BMP falling back on the engine's own reader), or none.
// Never throws. With fitPalette the result is fitted to the screen's palette on screens that have one.
LoadedBitmap LoadImageFromStream(ImageResources& resources, const base::MemoryStream& stream, bool fitPalette);
LoadedBitmap LoadImageFromFile(ImageResources& resources, const std::string& hostPath, bool fitPalette);

// The picture and, when it has a transparent colour (or the caller passes trLowerLeft), its mask.
// transparency comes back as what the mask was made from.
LoadedBitmap LoadImageAndMask(ImageResources& resources, const base::MemoryStream& stream,
                              Transparency& transparency, SharedMask& mask);
LoadedBitmap LoadImageAndMask(ImageResources& resources, const std::string& hostPath, Transparency& transparency,
                              SharedMask& mask);

// 1 where the image has the transparent colour: colour when given, else that of the lower-left pixel.
platform::Mask MakeMask(const platform::Bitmap& image, bool colourGiven, platform::Color colour);
// image stretched to (x, y, w, h) with the destination kept under the mask's 1-bits; nothing on a
// monochrome device.
void DrawTransparent(platform::Canvas& canvas, const platform::Bitmap& image, const platform::Mask& mask, int x,
                     int y, int w, int h);
// On screens of 256 colours or fewer, every pixel becomes its nearest colour of the engine palette.
platform::Bitmap FitToPalette(const ImageResources& resources, platform::Bitmap bitmap);

// The engine's own reader of uncompressed BMP files (1, 4, 8, 24 and 32 bits per pixel), which reads
// what the image library refuses. Raises base::Exception on damaged data.
platform::Bitmap ReadBmp(std::span<const uint8_t> bytes);

// The bytes of a file, at most limit of them; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& hostPath, size_t limit = SIZE_MAX);

// Alt text in a box, word by word on lines of the height of "A", left-aligned and clipped to the box.
void WrapTextInBox(platform::Canvas& canvas, int left, int top, int right, int bottom, std::string_view text);
// The sunken or raised frame of a form control drawn as a picture: white inside, two-pixel edges.
void ControlFrame(platform::Canvas& canvas, int x1, int32_t y1, int x2, int32_t y2, bool raised);

}  // namespace vqx::html
