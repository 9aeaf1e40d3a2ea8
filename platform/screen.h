#pragma once

#include "platform/color.h"
#include "platform/geometry.h"

namespace vqx::platform {

// The screen the program shows on.
class Screen {
public:
    virtual ~Screen() = default;
    // Logical pixels per inch: the engine lays pages out at this resolution (96 on this desktop).
    virtual int PixelsPerInch() const = 0;
    virtual int ColorBits() const = 0;
    virtual Size Resolution() const = 0;
    virtual Color SystemColorValue(SystemColor which) const = 0;
};

}  // namespace vqx::platform
