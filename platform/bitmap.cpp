/*
 * Sizes and fills the pixel storage of pictures and masks; both constructors pass the same size
 * check before they take memory.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <string>

#include "base/exception.h"

namespace vqx::platform {

void CheckBitmapSize(int width, int height)
{
    // Sides within bounds can still fail on area: 10000 x 10000 exceeds 67,108,864 pixels, while
    // 8192 x 8192 just fits. Zero sides pass and give an empty picture.
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        static_cast<int64_t>(width) * height > kMaxBitmapPixels)
        throw base::Exception("Picture size " + std::to_string(width) + " x " + std::to_string(height) +
                              " is out of range");
}

Bitmap::Bitmap(int width, int height, Color fill)
{
    // Must come before the casts below, where a negative side would become a huge count.
    CheckBitmapSize(width, height);
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), ToStored(fill));
}

void Bitmap::Fill(Color color) { std::fill(pixels_.begin(), pixels_.end(), ToStored(color)); }

void Mask::Fill(bool transparent) { std::fill(bits_.begin(), bits_.end(), transparent ? 1 : 0); }

Mask::Mask(int width, int height, bool transparent)
{
    CheckBitmapSize(width, height);
    width_ = width;
    height_ = height;
    bits_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), transparent ? 1 : 0);
}

}  // namespace vqx::platform
