#pragma once

#include <cstdint>

#include "platform/canvas.h"

namespace vqx::html {

class Document;

// The edges of image and table borders: a frame whose lines run along x1, y1, x2 and y2 (all included),
// raised (light above and to the left, shadow below and to the right) or sunken (the other way round),
// in colours that suit a light or a dark page and that a monochrome printer can print.
void BevelFrame(const html::Document& document, platform::Canvas& canvas, int x1, int32_t y1, int x2, int32_t y2,
                bool raised);

}  // namespace vqx::html
