/*
 * Turns a bitmap into a header with colour table and bottom-up pixel rows, and back. The
 * constructor settles the bit depth first, because the table size, row length and pixel layout all
 * follow from it; ToBitmap and DrawStretched only read the result. Alpha is flattened onto white
 * on the way in, so the stored pixels carry no transparency.
 */
#include "html/resources/dib.h"

#include "html/resources/engine_images.h"

namespace vqx::html {

using platform::Bitmap;
using platform::Color;

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    // Low byte first whatever the host's order: 40 becomes 28 00 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A premultiplied word of a picture with alpha, over white: paper shows where the picture does not.
Color OverWhite(uint32_t word)
{
    const uint8_t alpha = static_cast<uint8_t>(word >> 24);
    // Channels are already scaled by alpha, so adding white's share completes the blend: alpha 128
    // with red 128 gives 255, and green 0 gives 127. A channel above alpha would wrap.
    const auto over = [alpha](uint32_t channel) { return static_cast<uint8_t>((channel & 0xFF) + (255 - alpha)); };
    return Color::Rgb(over(word >> 16), over(word >> 8), over(word));
}

}  // namespace

Dib::Dib(const Bitmap& bitmap, const platform::Palette* palette)
    : width_(bitmap.Width()), height_(bitmap.Height()), bitCount_(palette && !palette->empty() ? 8 : 24)
{
    // Entries past 256 are dropped, since a one-byte index cannot reach them.
    if (bitCount_ == 8)
        colours_.assign(palette->begin(), palette->begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(palette->size(), 256)));
    info_.assign(kInfoHeaderSize + 4 * colours_.size(), 0);
    Put32(info_, 0, kInfoHeaderSize);
    Put32(info_, 4, static_cast<uint32_t>(width_));
    Put32(info_, 8, static_cast<uint32_t>(height_));  // positive: rows from the bottom
    info_[12] = 1;                                    // planes
    info_[14] = static_cast<uint8_t>(bitCount_);
    Put32(info_, 20, static_cast<uint32_t>(RowBytes() * static_cast<size_t>(height_)));
    Put32(info_, 32, static_cast<uint32_t>(colours_.size()));
    for (size_t i = 0; i < colours_.size(); ++i) {
        info_[kInfoHeaderSize + 4 * i] = colours_[i].Blue();
        info_[kInfoHeaderSize + 4 * i + 1] = colours_[i].Green();
        info_[kInfoHeaderSize + 4 * i + 2] = colours_[i].Red();
    }
    // Zeroes also fill the row padding: 5 pixels at 24 bits take 15 bytes in a 16-byte row.
    bits_.assign(RowBytes() * static_cast<size_t>(height_), 0);
    // Pictures hold few colours; the last match is kept.
    Color lastColour;
    uint8_t lastIndex = 0;
    // Without this flag, a first pixel equal to the default colour would take index 0 unsearched.
    bool matched = false;
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = bits_.data() + RowBytes() * static_cast<size_t>(height_ - 1 - y);
        for (int x = 0; x < width_; ++x) {
            const Color c = bitmap.HasAlpha() ? OverWhite(bitmap.Row(y)[x]) : bitmap.Pixel(x, y);
            if (bitCount_ == 8) {
                if (!matched || c != lastColour) {
                    lastColour = c;
                    lastIndex = NearestPaletteIndex(colours_, c);
                    matched = true;
                }
                row[x] = lastIndex;
            } else {
                row[3 * x] = c.Blue();
                row[3 * x + 1] = c.Green();
                row[3 * x + 2] = c.Red();
            }
        }
    }
}

// An 8-bit picture comes back in its palette's colours, not the original ones.
Bitmap Dib::ToBitmap() const
{
    Bitmap out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = bits_.data() + RowBytes() * static_cast<size_t>(height_ - 1 - y);
        for (int x = 0; x < width_; ++x)
            out.SetPixel(x, y, bitCount_ == 8 ? colours_[row[x]] : Color::Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return out;
}

void Dib::DrawStretched(platform::Canvas& canvas, const platform::Rect& dest) const
{
    canvas.StretchDraw(dest, ToBitmap());
}

}  // namespace vqx::html
