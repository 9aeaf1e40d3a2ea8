#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "base/stream.h"
#include "html/resources/image_cache.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/image_library.h"

namespace vqx::html {

// A cursor the engine shows over its pages, as a picture with its mask and hot spot.
struct CursorPicture {
    platform::Bitmap Image;
    platform::Mask Mask;  // 1 = transparent
    platform::Point HotSpot;
};

// The screen's bits per pixel as the image readers are told them: 4 (up to 4), 8 (exactly 8 and any value the
// other rules leave) or 24 (16 and more).
int FoldScreenColorBits(int bitsPerPixel);

// The 256-colour palette used on 8-bit screens: the system's colours at 0..9 and 249..255, a 6×6×6 colour
// cube without white at 10..224 and 24 greys at 225..248. system gives the 256 entries of the current
// system palette; missing entries are black.
platform::Palette HalftonePalette(std::span<const platform::Color> system);
// The twenty colours a standard VGA system palette reserves, at entries 0..9 and 246..255.
std::array<platform::Color, 256> StandardSystemPalette();
// The palette entry nearest to colour (squared distance in red, green and blue).
uint8_t NearestPaletteIndex(const platform::Palette& palette, platform::Color colour);

// What every viewer of the program shares to show images: the screen's colour depth and its palette, the
// engine pictures and cursors, the image cache, the image library and the stream that an image request
// answers with while a picture is not yet available. Owned by whoever owns the viewers (the main window, a
// command, a test), so that the frames of one window share one cache.
class ImageResources {
public:
    // library may be absent: then only the engine's own GIF decoder reads pictures.
    ImageResources(platform::ImageLibrary* library, int screenBitsPerPixel = 24,
                   std::span<const platform::Color> systemPalette = {});
    ImageResources(const ImageResources&) = delete;
    ImageResources& operator=(const ImageResources&) = delete;

    int ScreenColorBits = 24;
    // Only on an 8-bit screen.
    std::optional<platform::Palette> EnginePalette;
    // The palette the readers map colours to: EnginePalette normally, none while a picture is decoded for
    // its exact colours.
    const platform::Palette* DecodePalette() const { return decodePaletteOff_ || !EnginePalette ? nullptr : &*EnginePalette; }

    std::shared_ptr<const platform::Bitmap> DefaultImage;  // shown while a picture is not yet available
    std::shared_ptr<const platform::Bitmap> ErrorImage;    // shown for a picture that cannot be read
    SharedMask ErrorImageMask;
    CursorPicture HandCursor;   // cursor 1, over links
    CursorPicture IBeamCursor;  // cursor 2, over text
    ImageCacheList ImageCache;
    // An image request that answers with this very object says: not yet available.
    base::MemoryStream PendingImageStream;
    platform::ImageLibrary* Library = nullptr;

    // Switches the decode palette off for as long as the guard lives.
    class ExactColours {
    public:
        explicit ExactColours(ImageResources& r) : r_(r), was_(r.decodePaletteOff_) { r.decodePaletteOff_ = true; }
        ~ExactColours() { r_.decodePaletteOff_ = was_; }
        ExactColours(const ExactColours&) = delete;
        ExactColours& operator=(const ExactColours&) = delete;

    private:
        ImageResources& r_;
        bool was_;
    };

private:
    bool decodePaletteOff_ = false;
};

}  // namespace vqx::html
