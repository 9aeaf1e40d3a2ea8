#pragma once

#include <functional>

#include "base/stream.h"
#include "platform/canvas.h"

namespace vqx::tool {

// Draws a picture of width × height pixels band by band and writes each band to out as a PNG as soon as
// it is drawn, so that a page of any height needs the memory of one band only. paint draws the band
// given (in the picture's coordinates) on a white canvas whose origin puts the band's top at row 0;
// bandRows of 0 choose a band of about 16 MB. Compressed at zlib's fastest level: a page's flat colours
// compress almost as well so, and the default level spent most of the command's time. Raises
// base::WriteError when out does.
using BandPainter = std::function<void(platform::Canvas& canvas, const platform::Rect& band)>;
void WritePngInBands(base::Stream& out, int width, int height, const BandPainter& paint, int bandRows = 0);

}  // namespace vqx::tool
