#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>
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

namespace {

// A large picture is filled by copying one filled block over and over: the library's copy is as quick as
// a loop of stores here, and where every loop is instrumented (the fuzzing build) a loop over the 16
// million pixels a GIF may claim took most of the time of any page that showed it.
void FillWords(uint32_t* words, size_t count, uint32_t value)
{
    constexpr size_t kBlock = 4096;
    const size_t block = std::min(count, kBlock);
    std::fill_n(words, std::min<size_t>(block, 64), value);
    for (size_t done = std::min<size_t>(block, 64); done < block;) {
        const size_t step = std::min(done, block - done);
        std::memcpy(words + done, words, step * sizeof *words);
        done += step;
    }
    for (size_t done = block; done < count; done += kBlock)
        std::memcpy(words + done, words, std::min(kBlock, count - done) * sizeof *words);
}

}  // namespace

Bitmap::Bitmap(int width, int height, Color fill)
{
    CheckBitmapSize(width, height);
    width_ = width;
    height_ = height;
    pixels_ = PixelWords(static_cast<size_t>(width) * static_cast<size_t>(height));
    FillWords(pixels_.data(), pixels_.size(), ToStored(fill));
}

void Bitmap::Fill(Color color) { FillWords(pixels_.data(), pixels_.size(), ToStored(color)); }

void Mask::Fill(bool transparent) { std::fill(bits_.begin(), bits_.end(), transparent ? 1 : 0); }

Mask::Mask(int width, int height, bool transparent)
{
    CheckBitmapSize(width, height);
    width_ = width;
    height_ = height;
    bits_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), transparent ? 1 : 0);
}

}  // namespace vqx::platform
