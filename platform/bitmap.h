#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/color.h"

namespace vqx::platform {

// Bounds on a picture's size, checked before any pixel memory is taken: an image header that claims
// absurd dimensions fails cleanly instead of exhausting memory. 32767 is the engine's 16-bit X range.
inline constexpr int kMaxBitmapSide = 32767;
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 26;  // 256 MB of 32-bit pixels

// Raises base::Exception unless width × height is a picture this system will hold.
void CheckBitmapSize(int width, int height);

// A palette of at most 256 colours (red, green and blue only), as an 8-bit screen shows them.
using Palette = std::vector<Color>;

// The words of a picture: made without being filled (its maker fills them at once), copied and
// compared whole.
class PixelWords {
public:
    PixelWords() = default;
    explicit PixelWords(size_t count) : count_(count), words_(count > 0 ? new uint32_t[count] : nullptr) {}
    PixelWords(const PixelWords& other) : PixelWords(other.count_)
    {
        if (count_ > 0)
            std::memcpy(words_.get(), other.words_.get(), count_ * sizeof(uint32_t));
    }
    PixelWords(PixelWords&& other) noexcept
        : count_(std::exchange(other.count_, 0)), words_(std::move(other.words_))
    {
    }
    PixelWords& operator=(PixelWords other) noexcept
    {
        std::swap(count_, other.count_);
        std::swap(words_, other.words_);
        return *this;
    }

    size_t size() const { return count_; }
    uint32_t* data() { return words_.get(); }
    const uint32_t* data() const { return words_.get(); }
    uint32_t& operator[](size_t i) { return words_[i]; }
    uint32_t operator[](size_t i) const { return words_[i]; }

    friend bool operator==(const PixelWords& a, const PixelWords& b)
    {
        return a.count_ == b.count_ && (a.count_ == 0 || std::memcmp(a.data(), b.data(), a.count_ * sizeof(uint32_t)) == 0);
    }

private:
    size_t count_ = 0;
    std::unique_ptr<uint32_t[]> words_;
};

// A picture in memory the engine owns, rows from the top. Each pixel is stored as 0xFFRRGGBB, the
// layout in which the desktop's painter draws opaque pictures directly: a canvas wraps the rows as
// they are instead of converting every pixel on every draw, which animated images do 20 times a
// second. Pixel and SetPixel speak the engine's colours (0x00BBGGRR); Row gives the stored words.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = kBlack);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }

    // Preconditions: 0 <= x < Width(), 0 <= y < Height().
    Color Pixel(int x, int y) const { return FromStored(pixels_[Index(x, y)]); }
    void SetPixel(int x, int y, Color color) { pixels_[Index(x, y)] = ToStored(color); }
    void Fill(Color color);

    uint32_t* Row(int y) { return pixels_.data() + Index(0, y); }
    const uint32_t* Row(int y) const { return pixels_.data() + Index(0, y); }

    // A picture with an alpha channel (a PNG that has one) keeps it: its words are premultiplied
    // 0xAARRGGBB, which the painter draws over what lies below, and Pixel gives the colour over black.
    bool HasAlpha() const { return hasAlpha_; }
    void SetHasAlpha(bool value) { hasAlpha_ = value; }

    static constexpr uint32_t ToStored(Color c)
    {
        return 0xFF000000u | static_cast<uint32_t>(c.Red()) << 16 | static_cast<uint32_t>(c.Green()) << 8 | c.Blue();
    }
    static constexpr Color FromStored(uint32_t v)
    {
        return Color::Rgb(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
    }

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x); }

    int width_ = 0;
    int height_ = 0;
    bool hasAlpha_ = false;
    PixelWords pixels_;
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
    void Fill(bool transparent);
    // One byte per pixel, 0 or 1, rows from the top.
    uint8_t* Row(int y) { return bits_.data() + Index(0, y); }
    const uint8_t* Row(int y) const { return bits_.data() + Index(0, y); }

    friend bool operator==(const Mask&, const Mask&) = default;

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x); }

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> bits_;
};

}  // namespace vqx::platform
