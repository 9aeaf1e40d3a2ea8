#pragma once

#include <string>

#include "platform/qt/qt_canvas.h"

namespace vqx::tool {

// Writes what was drawn on picture to a PNG file and ends its drawing. The picture is written as it lies
// in memory, without a copy, and compressed at zlib's fastest level: a page's flat colours compress
// almost as well so, and the default level spent most of the command's time. False when the file cannot
// be written.
bool WritePng(platform::qt::ImageCanvas& picture, const std::string& path);

}  // namespace vqx::tool
