#pragma once

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace vqx::html {

// A device-independent copy of a picture, as printing hands pictures to a printer: a plain bottom-up
// bitmap header, a colour table, and rows rounded up to whole 32-bit words. With a palette of at most
// 256 colours the pixels are indexes into it (8 bits); without one they are 24-bit blue, green, red.
class Dib {
public:
    static constexpr int kInfoHeaderSize = 40;

    Dib(const platform::Bitmap& bitmap, const platform::Palette* palette = nullptr);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitCount() const { return bitCount_; }
    // The header and colour table (40 bytes plus 4 for each palette entry).
    const std::vector<uint8_t>& Info() const { return info_; }
    const std::vector<uint8_t>& Bits() const { return bits_; }
    size_t InfoSize() const { return info_.size(); }
    size_t BitsSize() const { return bits_.size(); }

    // The picture again, as the device shows it.
    platform::Bitmap ToBitmap() const;
    // Drawn stretched to dest.
    void DrawStretched(platform::Canvas& canvas, const platform::Rect& dest) const;

private:
    size_t RowBytes() const { return ((static_cast<size_t>(width_) * static_cast<size_t>(bitCount_) + 31) / 32) * 4; }

    int width_ = 0, height_ = 0, bitCount_ = 24;
    std::vector<platform::Color> colours_;
    std::vector<uint8_t> info_;
    std::vector<uint8_t> bits_;
};

}  // namespace vqx::html
