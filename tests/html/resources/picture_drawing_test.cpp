#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/resources/dib.h"
#include "html/resources/image_loading.h"
#include "platform/testing/fixed_metric_canvas.h"

namespace vqx::html {
namespace {

using platform::testing::FixedMetricCanvas;

// The texts drawn, each with the Y of its line.
std::vector<std::pair<std::string, int>> Lines(const FixedMetricCanvas& canvas)
{
    std::vector<std::pair<std::string, int>> lines;
    for (const auto& t : canvas.Texts())
        lines.emplace_back(t.text, t.at.y);
    return lines;
}

TEST(WrapTextInBox, WordByWordWhileWholeLinesFit)
{
    // 12 points on the fixed-metric canvas: lines of 16 pixels, "a" 8 pixels wide, a space 4.
    struct Case {
        const char* text;
        int bottom;
        std::vector<std::pair<std::string, int>> lines;
    } cases[] = {
        {"aa aa aaaaaaaaaa aa", 48, {{"aa aa ", 0}, {"aaaaaaaaaa ", 16}, {"aa ", 32}}},
        {"aa aa aaaaaaaaaa aa", 40, {{"aa aa ", 0}, {"aaaaaaaaaa ", 16}}},  // the third line does not fit
        {"  \t aa  ", 48, {{"aa ", 0}}},
        {"", 48, {}},
        {"aa", 15, {}},  // not even one line
    };
    for (const Case& c : cases) {
        FixedMetricCanvas canvas;
        WrapTextInBox(canvas, 0, 0, 40, c.bottom, c.text);
        EXPECT_EQ(Lines(canvas), c.lines) << '"' << c.text << "\" to " << c.bottom;
        for (const auto& t : canvas.Texts()) {
            ASSERT_TRUE(t.clip.has_value());
            EXPECT_EQ(*t.clip, (platform::Rect{0, 0, 40, c.bottom}));  // a word wider than the box is clipped
        }
    }
}

TEST(ControlFrame, WhiteInsideAndTheCanvasStateKept)
{
    FixedMetricCanvas canvas;
    const platform::Pen pen{platform::Color::Rgb(1, 2, 3), 3, platform::PenStyle::Dot};
    canvas.SetPen(pen);
    ControlFrame(canvas, 10, 40000, 50, 40020, false);  // Y values are clamped to 30000
    EXPECT_EQ(canvas.GetPen(), pen);
    ASSERT_FALSE(canvas.Operations().empty());
    EXPECT_NE(canvas.Operations()[0].find("fill (10,30000,49,29999)"), std::string::npos) << canvas.Dump();
}

TEST(DrawTransparent, NothingOnAMonochromeDevice)
{
    platform::Bitmap image(2, 2);
    platform::Mask mask(2, 2);
    FixedMetricCanvas colour, mono(platform::DeviceCaps{platform::DeviceKind::Printer, 1, 300, 300});
    DrawTransparent(colour, image, mask, 0, 0, 4, 4);
    DrawTransparent(mono, image, mask, 0, 0, 4, 4);
    EXPECT_EQ(colour.Operations().size(), 1u);
    EXPECT_TRUE(mono.Operations().empty());
}

}  // namespace
}  // namespace vqx::html

#include "html/resources/dib.h"
#include "html/resources/engine_images.h"

namespace vqx::html {
namespace {

TEST(Dib, BottomUpRowsInWholeWordsWithOrWithoutAPalette)
{
    platform::Bitmap b(3, 2, platform::kWhite);
    b.SetPixel(0, 0, platform::Color::Rgb(200, 10, 10));
    Dib trueColour(b);
    EXPECT_EQ(trueColour.BitCount(), 24);
    EXPECT_EQ(trueColour.InfoSize(), 40u);
    EXPECT_EQ(trueColour.BitsSize(), 2u * 12);  // 9 bytes a row, rounded to 12
    EXPECT_EQ(trueColour.Bits()[12 + 2], 200);  // the top row is stored last, blue green red
    EXPECT_EQ(trueColour.ToBitmap(), b);

    platform::Palette palette = HalftonePalette(StandardSystemPalette());
    Dib indexed(b, &palette);
    EXPECT_EQ(indexed.BitCount(), 8);
    EXPECT_EQ(indexed.InfoSize(), 40u + 4 * 256);
    EXPECT_EQ(indexed.BitsSize(), 2u * 4);
    const platform::Color red = platform::Color::Rgb(200, 10, 10);
    EXPECT_EQ(indexed.ToBitmap().Pixel(0, 0), palette[NearestPaletteIndex(palette, red)]);
    EXPECT_EQ(indexed.ToBitmap().Pixel(1, 1), platform::kWhite);  // white is a system colour of the palette
}

// Paper has no page background under a picture: what its alpha leaves uncovered is white.
TEST(PrintedPictures, APictureWithAlphaGoesOnPaperOverWhite)
{
    platform::Bitmap picture(3, 1);
    picture.SetHasAlpha(true);
    picture.Row(0)[0] = 0x00000000u;  // transparent
    picture.Row(0)[1] = 0x80000080u;  // half-covering blue, premultiplied
    picture.Row(0)[2] = 0xFF00FF00u;  // opaque green
    const platform::Bitmap printed = Dib(picture).ToBitmap();
    EXPECT_EQ(printed.Pixel(0, 0), platform::Color::Rgb(255, 255, 255));
    EXPECT_EQ(printed.Pixel(1, 0), platform::Color::Rgb(127, 127, 255));
    EXPECT_EQ(printed.Pixel(2, 0), platform::Color::Rgb(0, 255, 0));
}

}  // namespace
}  // namespace vqx::html
