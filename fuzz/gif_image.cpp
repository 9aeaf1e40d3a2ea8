// Any bytes through the GIF decoder: the header-only pass, the full decode, then every frame composed
// and disposed in turn, a copy, the first frame alone (also as paper takes it at some size) and a draw;
// a later moment worked out must show what ticking up to it shows. Then copies that share their canvases
// step through frames in an order the last bytes choose, and each must show what an image of its own
// shows after the same steps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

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
    // Paper's picture of the first frame at a size the first bytes choose.
    copy->FirstFrameAt(1 + data[0] % 40, 1 + size % 40, platform::kWhite);

    // Within the limits of canvases copies never follow one another, so each must be exact.
    constexpr int kCopies = 3;
    const int64_t canvasBytes = int64_t{gif.Width} * gif.Height * 5;
    if (gif.FrameCount() < 2 || canvasBytes * (kCopies + 2) > html::GifImage::kMaxCanvasBytes)
        return 0;
    // A later moment worked out must show what ticking up to it shows.
    {
        const int64_t until = 50 * int64_t{data[size / 2] % 80} + data[size - 1] % 50;
        auto ticked = gif.CreateCopy(), planned = gif.CreateCopy();
        ticked->SetAnimate(true, 0);
        planned->SetAnimate(true, 0);
        for (int64_t t = 50; t <= until; t += 50)
            ticked->CheckTime(t, nullptr);
        html::GifImage* one[] = {planned.get()};
        const int steps[] = {planned->PlanTicks(until, 50)};
        html::StepTogether(one, steps);
        if (ticked->CurrentFrame != planned->CurrentFrame || ticked->Cycles != planned->Cycles ||
            ticked->Animate != planned->Animate || ticked->LastTime != planned->LastTime ||
            ticked->Interval != planned->Interval || !(ticked->Composite() == planned->Composite()) ||
            !(ticked->CompositeMask() == planned->CompositeMask())) {
            std::fprintf(stderr, "gif_image: at %lld ms the planned ticks show frame %d, ticking frame %d\n",
                         static_cast<long long>(until), planned->CurrentFrame, ticked->CurrentFrame);
            std::abort();
        }
    }

    std::vector<std::unique_ptr<html::GifImage>> copies;
    std::vector<std::vector<int>> steps(kCopies);
    for (int i = 0; i < kCopies; ++i)
        copies.push_back(gif.CreateCopy());
    const size_t schedule = std::min<size_t>(size, 24);
    for (size_t i = size - schedule; i < size; ++i) {
        const int who = data[i] % kCopies;
        const int frame = data[i] / kCopies % gif.FrameCount() + 1;
        copies[static_cast<size_t>(who)]->SetCurrentFrame(frame);
        steps[static_cast<size_t>(who)].push_back(frame);
    }
    for (int i = 0; i < kCopies; ++i) {
        html::GifImage alone;
        alone.LoadFromBytes(bytes, false);
        for (int frame : steps[static_cast<size_t>(i)])
            alone.SetCurrentFrame(frame);
        html::GifImage& shared = *copies[static_cast<size_t>(i)];
        if (shared.CurrentFrame != alone.CurrentFrame || !(shared.Composite() == alone.Composite()) ||
            !(shared.CompositeMask() == alone.CompositeMask())) {
            std::fprintf(stderr, "gif_image: copy %d at frame %d differs from an image of its own at frame %d\n", i,
                         shared.CurrentFrame, alone.CurrentFrame);
            std::abort();
        }
    }
    return 0;
}
