#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "../gif_writer.h"
#include "html/resources/gif_image.h"
#include "html/resources/image_cache.h"

namespace vqx::html {
namespace {

using platform::Color;
using testing::GifFrameDescription;
using testing::GifDescription;
using testing::WriteGif;

GifFrameDescription Frame(int width, int height, std::vector<uint8_t> pixels, int delay = 10, int disposal = 0,
                   int transparent = -1)
{
    GifFrameDescription f;
    f.width = width;
    f.height = height;
    f.pixels = std::move(pixels);
    f.delay = delay;
    f.disposal = disposal;
    f.transparent = transparent;
    return f;
}

// Three colours: 0 black, 1 red, 2 blue.
GifDescription Describe(int width, int height, std::vector<GifFrameDescription> frames, std::optional<int> loops = std::nullopt)
{
    GifDescription s;
    s.width = width;
    s.height = height;
    s.colors = {platform::kBlack, Color::Rgb(255, 0, 0), Color::Rgb(0, 0, 255)};
    s.loops = loops;
    s.frames = std::move(frames);
    return s;
}

// Plays the animation at the document's 50 ms ticks and lists the frame after each tick.
std::string Play(GifImage& gif, int ticks)
{
    gif.SetAnimate(true, 0);
    std::string frames;
    for (int t = 1; t <= ticks; ++t) {
        gif.CheckTime(50 * t, nullptr);
        frames += std::to_string(gif.CurrentFrame);
    }
    return frames;
}

TEST(GifAnimation, DelaysLoopsAndTheFirstTick)
{
    struct Case {
        const char* what;
        std::vector<int> delays;  // hundredths
        std::optional<int> loops;
        int ticks;
        const char* frames;
    } cases[] = {
        // The first due tick only restarts the timing; 10 hundredths are two ticks.
        {"plays once without a loop extension", {10, 10}, std::nullopt, 12, "111222222222"},
        {"plays twice with a loop count of 2", {5, 5}, 2, 8, "12122222"},
        {"plays without end with a loop count of 0", {5, 5}, 0, 8, "12121212"},
        {"a delay of 0 advances at every tick", {0, 0, 0}, 0, 7, "1231231"},
    };
    for (const Case& c : cases) {
        std::vector<GifFrameDescription> frames;
        for (size_t i = 0; i < c.delays.size(); ++i)
            frames.push_back(Frame(1, 1, {static_cast<uint8_t>(i % 3)}, c.delays[i]));
        GifImage gif;
        ASSERT_TRUE(gif.LoadFromBytes(WriteGif(Describe(1, 1, frames, c.loops)), false)) << c.what;
        EXPECT_EQ(Play(gif, c.ticks), c.frames) << c.what;
    }
}

TEST(GifAnimation, LongDelaysDoNotWrapAndSpeedScalesThem)
{
    GifImage gif;
    ASSERT_TRUE(gif.LoadFromBytes(WriteGif(Describe(1, 1, {Frame(1, 1, {0}, 700), Frame(1, 1, {1}, 700)})), false));
    gif.SetAnimate(true, 0);
    EXPECT_EQ(gif.Interval, 7000);
    gif.SetAnimate(false, 0);
    gif.Speed = 200;
    gif.SetAnimate(true, 0);
    EXPECT_EQ(gif.Interval, 3500);
}

TEST(GifAnimation, StepsRepaintWhereTheImageWasDrawn)
{
    GifImage gif;
    ASSERT_TRUE(gif.LoadFromBytes(WriteGif(Describe(1, 1, {Frame(1, 1, {0}, 0), Frame(1, 1, {1}, 0)}, 0)), false));
    gif.LastDrawRect = {5, 6, 7, 8};
    std::vector<platform::Rect> repaints;
    gif.SetAnimate(true, 0);
    auto record = [&](const platform::Rect& r) { repaints.push_back(r); };
    EXPECT_FALSE(gif.CheckTime(50, record));  // the skipped first tick
    EXPECT_TRUE(gif.CheckTime(100, record));
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0], (platform::Rect{5, 6, 7, 8}));
    EXPECT_FALSE(gif.CheckTime(100, record));  // not due again at once
}

// The composed canvas as a row of letters: k black, r red, b blue, . transparent.
std::string Canvas(GifImage& gif)
{
    std::string s;
    for (int y = 0; y < gif.Height; ++y) {
        for (int x = 0; x < gif.Width; ++x) {
            if (!gif.CompositeMask().IsEmpty() && gif.CompositeMask().IsTransparent(x, y)) {
                s += '.';
                continue;
            }
            Color c = gif.Composite().Pixel(x, y);
            s += c == platform::kBlack ? 'k' : c == Color::Rgb(255, 0, 0) ? 'r' : c == Color::Rgb(0, 0, 255) ? 'b' : '?';
        }
        s += '/';
    }
    return s;
}

TEST(GifAnimation, DisposalOfEachFrameBeforeTheNext)
{
    struct Case {
        int disposal;
        const char* second;  // the canvas when frame 2 (one pixel at the right) is shown
        const char* third;   // and frame 3, which is fully transparent
    } cases[] = {
        {0, "rb/", "rb/"},
        {1, "rb/", "rb/"},
        {2, "rb/", "r./"},  // frame 2's pixel is cleared again
        {3, "rb/", "rr/"},  // frame 2's pixel gets back what frame 1 left there
        {4, "rb/", "r./"},  // 4 to 7 count as 2
    };
    for (const Case& c : cases) {
        GifImage gif;
        auto description = Describe(2, 1, {Frame(2, 1, {1, 1}), Frame(1, 1, {2}, 10, c.disposal), Frame(2, 1, {0, 0}, 10, 0, 0)});
        description.frames[1].left = 1;
        ASSERT_TRUE(gif.LoadFromBytes(WriteGif(description), false));
        EXPECT_EQ(Canvas(gif), "rr/");
        gif.SetCurrentFrame(2);
        EXPECT_EQ(Canvas(gif), c.second) << c.disposal;
        gif.SetCurrentFrame(3);
        EXPECT_EQ(Canvas(gif), c.third) << c.disposal;
    }
}

TEST(GifAnimation, CopiesAnimateOnTheirOwn)
{
    GifImage gif;
    ASSERT_TRUE(gif.LoadFromBytes(WriteGif(Describe(1, 1, {Frame(1, 1, {1}, 0), Frame(1, 1, {2}, 0)}, 0)), false));
    auto copy = gif.CreateCopy();
    gif.SetCurrentFrame(2);
    EXPECT_EQ(Canvas(gif), "b/");
    EXPECT_EQ(copy->CurrentFrame, 1);
    EXPECT_EQ(Canvas(*copy), "r/");
    ASSERT_NE(copy->FirstBitmap(), nullptr);
    EXPECT_EQ(copy->FirstBitmap()->Pixel(0, 0), Color::Rgb(255, 0, 0));
    EXPECT_EQ(gif.FirstBitmap()->Pixel(0, 0), Color::Rgb(255, 0, 0));  // frame 1 whatever is shown
}

TEST(GifAnimation, CopiesShareACanvasOnlyWhereTheSameStepsTookThem)
{
    // A red pixel, then a blue one beside it that stays, then a frame all transparent: what the
    // canvas shows at a frame depends on the way it came there.
    auto description = Describe(2, 1, {Frame(1, 1, {1}), Frame(1, 1, {2}, 10, 1), Frame(2, 1, {0, 0}, 10, 0, 0)});
    description.frames[1].left = 1;
    GifImage gif;
    ASSERT_TRUE(gif.LoadFromBytes(WriteGif(description), false));
    const int64_t one = 2 * 1 * 5;  // a canvas and its mask
    EXPECT_EQ(gif.CanvasBytes(), 0);  // nothing composed before it is asked for
    auto a = gif.CreateCopy(), b = gif.CreateCopy(), c = gif.CreateCopy();
    for (GifImage* copy : {a.get(), b.get(), c.get()})
        EXPECT_EQ(Canvas(*copy), "r./");
    EXPECT_EQ(gif.CanvasBytes(), one);

    a->SetCurrentFrame(2);
    EXPECT_EQ(Canvas(*a), "rb/");
    EXPECT_EQ(Canvas(*b), "r./");
    EXPECT_EQ(gif.CanvasBytes(), 2 * one);
    b->SetCurrentFrame(2);  // the step a took: b joins a's canvas
    EXPECT_EQ(Canvas(*b), "rb/");
    EXPECT_EQ(gif.CanvasBytes(), 2 * one);  // a and b, c on the first one
    // Steps taken one after the other by each copy, as the animation timer takes them.
    for (GifImage* copy : {a.get(), c.get(), b.get()})
        copy->SetCurrentFrame(3);  // c from frame 1 straight to 3: no blue pixel
    EXPECT_EQ(Canvas(*c), "r./");
    EXPECT_EQ(Canvas(*b), "rb/");
    for (GifImage* copy : {a.get(), c.get(), b.get()})
        copy->SetCurrentFrame(1);
    EXPECT_EQ(Canvas(*a), "rb/");  // the same frame, and a different canvas for each way
    EXPECT_EQ(Canvas(*b), "rb/");
    EXPECT_EQ(Canvas(*c), "r./");
    EXPECT_EQ(gif.CanvasBytes(), 2 * one);  // the canvases left behind went with the last copy on them
    a.reset();
    b.reset();
    EXPECT_EQ(gif.CanvasBytes(), one);

    // Copies that all part ways take no more than the limit of canvases; past it they step the
    // canvases they share, and still show the frames their steps compose.
    std::vector<std::unique_ptr<GifImage>> copies;
    for (int i = 0; i < GifImage::kMaxCanvases + 20; ++i) {
        copies.push_back(gif.CreateCopy());
        for (int k = 0; k <= i; ++k) {
            copies.back()->SetCurrentFrame(3);
            copies.back()->SetCurrentFrame(1);
        }
        EXPECT_EQ(Canvas(*copies.back()), "r./") << i;
        EXPECT_LE(gif.CanvasBytes(), GifImage::kMaxCanvases * one) << i;
    }
    copies.back()->SetCurrentFrame(2);
    EXPECT_EQ(Canvas(*copies.back()), "rb/");
}

TEST(GifAnimation, PlannedTicksShowWhatTickingShows)
{
    // Frames whose canvas depends on the way it came, and differs after a loop from what it was at
    // the start: a red pixel, a blue one beside it that stays, a transparent frame that clears the
    // canvas, a red pixel that stays, a blue one that is put back.
    auto frames = [](std::vector<int> delays) {
        std::vector<GifFrameDescription> f = {Frame(1, 1, {1}, delays[0]), Frame(1, 1, {2}, delays[1], 1),
                                              Frame(2, 1, {0, 0}, delays[2], 2, 0), Frame(1, 1, {1}, delays[3], 1),
                                              Frame(2, 1, {2, 0}, delays[4], 3, 0)};
        f[1].left = 1;
        f[3].left = 1;
        return f;
    };
    struct Case {
        const char* what;
        std::vector<int> delays;  // hundredths
        std::optional<int> loops;
        int speed;
    } cases[] = {
        {"no delays, without end", {0, 0, 0, 0, 0}, 0, 100},
        {"delays off the ticks, twice", {0, 7, 13, 2, 30}, 2, 100},
        {"once, without a loop extension", {5, 5, 5, 5, 5}, std::nullopt, 100},
        {"faster, without end", {3, 10, 1, 4, 20}, 0, 150},
        {"a long delay, three times", {700, 1, 0, 0, 9}, 3, 100},
    };
    std::vector<int64_t> moments = {25, 1234, 99999};
    for (int64_t t = 0; t <= 3000; t += 50)
        moments.push_back(t);
    for (const Case& c : cases) {
        GifImage source;
        ASSERT_TRUE(source.LoadFromBytes(WriteGif(Describe(2, 1, frames(c.delays), c.loops)), false)) << c.what;
        source.Speed = c.speed;
        for (int64_t until : moments) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(until) + " ms");
            // Three copies, the last one shown at its second frame before the animation starts.
            auto start = [&] {
                std::vector<std::unique_ptr<GifImage>> copies;
                for (int i = 0; i < 3; ++i) {
                    copies.push_back(source.CreateCopy());
                    copies.back()->Speed = c.speed;
                }
                copies.back()->SetCurrentFrame(2);
                for (auto& copy : copies)
                    copy->SetAnimate(true, 0);
                return copies;
            };
            auto ticked = start();
            for (int64_t t = 50; t <= until; t += 50)
                for (auto& copy : ticked)
                    copy->CheckTime(t, nullptr);
            auto planned = start();
            std::vector<GifImage*> images;
            std::vector<int> steps;
            for (auto& copy : planned) {
                images.push_back(copy.get());
                steps.push_back(copy->PlanTicks(until, 50));
                EXPECT_LT(steps.back(), 2 * copy->FrameCount());
            }
            StepTogether(images, steps);
            for (size_t i = 0; i < ticked.size(); ++i) {
                const GifImage& a = *ticked[i];
                const GifImage& b = *planned[i];
                EXPECT_EQ(std::tuple(a.CurrentFrame, a.Cycles, a.Animate, a.SkipTick, a.LastTime, a.Interval),
                          std::tuple(b.CurrentFrame, b.Cycles, b.Animate, b.SkipTick, b.LastTime, b.Interval))
                    << "copy " << i;
                EXPECT_EQ(Canvas(*ticked[i]), Canvas(*planned[i])) << "copy " << i;
            }
        }
    }
}

TEST(GifStructure, TheFirstFrameAtAnySizeIsTheStillPictureStretchedOntoWhite)
{
    // A first frame that covers part of the canvas, transparent or not, with a later frame that must
    // not show.
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        auto description = Describe(5, 3, {Frame(3, 2, {0, 1, 2, 2, 1, 0}, 10, 0, transparent ? 0 : -1),
                                           Frame(5, 3, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2})});
        description.frames[0].left = 1;
        description.frames[0].top = 1;
        GifImage gif;
        ASSERT_TRUE(gif.LoadFromBytes(WriteGif(description), false));
        gif.SetCurrentFrame(2);
        ASSERT_NE(gif.FirstBitmap(), nullptr);
        platform::Bitmap still = *gif.FirstBitmap();
        if (const platform::Mask* mask = gif.FirstMask())
            for (int y = 0; y < still.Height(); ++y)
                for (int x = 0; x < still.Width(); ++x)
                    if (mask->IsTransparent(x, y))
                        still.SetPixel(x, y, platform::kWhite);
        for (auto [w, h] : {std::pair{5, 3}, {1, 1}, {2, 3}, {10, 6}, {7, 2}}) {
            platform::Bitmap stretched(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    stretched.SetPixel(x, y, still.Pixel((2 * x + 1) * 5 / (2 * w), (2 * y + 1) * 3 / (2 * h)));
            EXPECT_EQ(gif.FirstFrameAt(w, h, platform::kWhite), stretched) << w << "x" << h;
        }
    }
}

TEST(GifStructure, FramesCommentsAndTheCanvas)
{
    auto description = Describe(2, 2, {Frame(1, 1, {1}), Frame(3, 1, {2, 2, 2})});
    description.frames[1].comment = "second";
    description.frames[1].top = 2;  // beyond the logical screen
    GifImage gif;
    ASSERT_TRUE(gif.LoadFromBytes(WriteGif(description), true));
    EXPECT_TRUE(gif.HeaderOnly);
    EXPECT_EQ(gif.FrameCount(), 2);
    EXPECT_EQ(gif.Width, 3);   // the canvas grows to cover every frame
    EXPECT_EQ(gif.Height, 3);
    EXPECT_EQ(gif.Frames()[0].Comment, "");
    EXPECT_EQ(gif.Frames()[1].Comment, "second");
    EXPECT_EQ(gif.FirstBitmap(), nullptr);  // nothing was decoded
}

TEST(GifStructure, InterlacedRowsComeInFourPasses)
{
    for (int height : {10, 3, 1}) {
        GifFrameDescription f = Frame(1, height, {});
        for (int y = 0; y < height; ++y)
            f.pixels.push_back(static_cast<uint8_t>(y % 3));
        f.interlaced = true;
        GifImage gif;
        ASSERT_TRUE(gif.LoadFromBytes(WriteGif(Describe(1, height, {f})), false));
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(gif.Composite().Pixel(0, y), Describe(1, 1, {}).colors[static_cast<size_t>(y % 3)])
                << "height " << height << " row " << y;
    }
}

TEST(GifStructure, AtMost256Frames)
{
    std::vector<GifFrameDescription> frames(300, Frame(1, 1, {1}));
    GifImage gif;
    ASSERT_TRUE(gif.LoadFromBytes(WriteGif(Describe(1, 1, frames)), false));
    EXPECT_EQ(gif.FrameCount(), 256);
}

TEST(GifStructure, DamagedDataEndsAtTheLastWholeBlock)
{
    std::vector<uint8_t> bytes = WriteGif(Describe(2, 1, {Frame(2, 1, {1, 2}), Frame(2, 1, {2, 1})}));
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool loads;
        int frames;
    } cases[] = {
        {"not a GIF", [](auto& b) { b[0] = 'X'; }, false, 0},
        {"cut in the screen descriptor", [](auto& b) { b.resize(8); }, false, 0},
        {"cut inside the second frame", [](auto& b) { b.resize(b.size() - 6); }, true, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        c.damage(damaged);
        GifImage gif;
        EXPECT_EQ(gif.LoadFromBytes(damaged, false), c.loads) << c.what;
        EXPECT_LE(gif.FrameCount(), c.frames) << c.what;
    }
    // Code sizes outside 2..11 stop the parse at that frame.
    for (int codeSize : {1, 12, 255}) {
        auto description = Describe(1, 1, {Frame(1, 1, {1}), Frame(1, 1, {1})});
        description.frames[1].codeSize = codeSize;
        GifImage gif;
        ASSERT_TRUE(gif.LoadFromBytes(WriteGif(description), false));
        EXPECT_EQ(gif.FrameCount(), 1) << codeSize;
    }
}

TEST(AnimatedGifs, OnlyAnimationsAreHandledHere)
{
    bool notHandled = false;
    EXPECT_EQ(CreateAnimatedGif(WriteGif(Describe(1, 1, {Frame(1, 1, {1})})), notHandled), nullptr);
    EXPECT_TRUE(notHandled);  // a single frame goes to the general loader
    auto animation = CreateAnimatedGif(WriteGif(Describe(1, 1, {Frame(1, 1, {1}), Frame(1, 1, {2})})), notHandled);
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(notHandled);
    EXPECT_FALSE(animation->Visible);
    EXPECT_FALSE(animation->Animate);
}

}  // namespace
}  // namespace vqx::html
