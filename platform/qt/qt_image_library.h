#pragma once

#include "platform/image_library.h"

namespace vqx::platform::qt {

// The toolkit's image readers. Only the reader of the named format is tried; the size a picture
// declares is checked before its pixels are decoded.
class QtImageLibrary : public ImageLibrary {
public:
    Result<Bitmap> Decode(ImageFormat format, std::span<const uint8_t> bytes) override;
};

}  // namespace vqx::platform::qt
