// Any bytes through the GIF decoder: the header-only pass, the full decode, then every frame composed
// and disposed in turn, a copy, the first frame alone and a draw.
#include <cstddef>
#include <cstdint>

#include "html/resources/gif_image.h"
#include "platform/testing/fixed_metric_canvas.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    html::GifImage header;
    header.LoadFromBytes(bytes, true);
    html::GifImage gif;
    if (!gif.LoadFromBytes(bytes, false))
        return 0;
    for (int n = 2; n <= gif.FrameCount() + 1; ++n)
        gif.SetCurrentFrame(n);
    auto copy = gif.CreateCopy();
    copy->FirstBitmap();
    copy->SetAnimate(true, 0);
    for (int t = 50; t <= 500; t += 50)
        copy->CheckTime(t, nullptr);
    platform::testing::FixedMetricCanvas canvas;
    gif.Draw(canvas, 0, 0, 17, 9);
    return 0;
}
