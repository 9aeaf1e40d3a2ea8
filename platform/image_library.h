#pragma once

#include <cstdint>
#include <span>

#include "platform/bitmap.h"
#include "platform/result.h"

namespace vqx::platform {

enum class ImageFormat { Bmp, Gif, Jpeg, Png };

// Decoders for the picture formats a page may use. Damaged, truncated or absurdly large pictures give
// an error result; a decoder never throws.
class ImageLibrary {
public:
    virtual ~ImageLibrary() = default;
    // The first frame of the picture in bytes, which must be in the given format.
    virtual Result<Bitmap> Decode(ImageFormat format, std::span<const uint8_t> bytes) = 0;
};

}  // namespace vqx::platform
