#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/color.h"

namespace vqx::platform {

// Bounds on a picture's size, checked before any pixel memory is taken: an image header that claims
// absurd dimensions fails cleanly instead of exhausting memory. 32767 is the engine's 16-bit X range.
inline constexpr int kMaxBitmapSide = 32767;
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 26;  // 256 MB of 32-bit pixels

// Raises base::Exception unless width × height is a picture this system will hold.
void CheckBitmapSize(int width, int height);

// A picture in memory the engine owns: 32-bit pixels in the engine's colour layout 0x00BBGGRR, rows
// from the top. The top byte of a pixel is always 0.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = kBlack);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }

    // Preconditions: 0 <= x < Width(), 0 <= y < Height().
    Color Pixel(int x, int y) const { return Color(pixels_[Index(x, y)]); }
    void SetPixel(int x, int y, Color color) { pixels_[Index(x, y)] = color.RgbOnly().Value(); }

    uint32_t* Row(int y) { return pixels_.data() + Index(0, y); }
    const uint32_t* Row(int y) const { return pixels_.data() + Index(0, y); }

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x); }

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

// One bit per pixel of a picture: 1 = transparent (the destination shows through), 0 = the picture's
// pixel is drawn.
class Mask {
public:
    Mask() = default;
    Mask(int width, int height, bool transparent = false);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }

    bool IsTransparent(int x, int y) const { return bits_[Index(x, y)] != 0; }
    void SetTransparent(int x, int y, bool transparent) { bits_[Index(x, y)] = transparent ? 1 : 0; }

    friend bool operator==(const Mask&, const Mask&) = default;

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x); }

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> bits_;
};

}  // namespace vqx::platform
