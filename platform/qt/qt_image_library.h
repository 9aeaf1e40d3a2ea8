#pragma once

#include <memory>

#include "platform/image_library.h"

namespace vqx::platform::qt {

// The toolkit's image readers. Only the reader of the named format is tried; the size a picture
// declares is checked before its pixels are decoded.
class QtImageLibrary : public ImageLibrary {
public:
    Result<Bitmap> Decode(ImageFormat format, std::span<const uint8_t> bytes) override;
};

}  // namespace vqx::platform::qt

namespace vqx::platform::qt {

// The image library the program is built with: the toolkit's readers, bound at start-up. Fails, with the
// message the program shows before it ends, when a reader for one of the four formats is missing.
Result<std::unique_ptr<ImageLibrary>> BindImageLibrary();

}  // namespace vqx::platform::qt
