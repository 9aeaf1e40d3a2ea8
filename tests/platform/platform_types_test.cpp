#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/host_path.h"

namespace vqx::platform {
namespace {

TEST(Color, KeepsTheEngineLayoutAndFlags)
{
    Color c = Color::Rgb(0x12, 0x34, 0x56);
    EXPECT_EQ(c.Value(), 0x00563412u);
    EXPECT_EQ(c.Red(), 0x12);
    EXPECT_EQ(c.Blue(), 0x56);
    EXPECT_FALSE(c.IsPaletteRelative());
    Color relative = c.PaletteRelative();
    EXPECT_EQ(relative.Value(), 0x02563412u);
    EXPECT_TRUE(relative.IsPaletteRelative());
    EXPECT_EQ(relative.RgbOnly(), c);
    // A system colour is not turned into a palette colour: its low byte is an index, not red.
    Color system = Color::System(SystemColor::ButtonText);
    EXPECT_EQ(system.PaletteRelative(), system);
}

TEST(Color, ResolvesSystemColoursThroughTheDesktopsTable)
{
    SystemColors desktop;
    desktop.colors[static_cast<size_t>(SystemColor::ButtonFace)] = Color::Rgb(1, 2, 3);
    EXPECT_EQ(ToRgb(Color::System(SystemColor::ButtonFace), desktop), Color::Rgb(1, 2, 3));
    EXPECT_EQ(ToRgb(Color::System(SystemColor::Window), desktop), kWhite);
    EXPECT_EQ(ToRgb(Color::Rgb(9, 8, 7).PaletteRelative(), desktop), Color::Rgb(9, 8, 7));
    // An index past the table is black, never a read beyond it.
    EXPECT_EQ(ToRgb(Color(0x800000FFu), desktop), kBlack);
}

TEST(Bitmap, HoldsPixelsAndRefusesAbsurdSizes)
{
    Bitmap bitmap(3, 2, kWhite);
    bitmap.SetPixel(2, 1, Color::Rgb(10, 20, 30).PaletteRelative());
    EXPECT_EQ(bitmap.Pixel(2, 1), Color::Rgb(10, 20, 30));  // flags are not pixel data
    EXPECT_EQ(bitmap.Pixel(0, 0), kWhite);
    EXPECT_EQ(bitmap.Row(1)[2], 0xFF0A141Eu);  // the painter's opaque layout

    Mask mask(3, 2);
    mask.SetTransparent(1, 0, true);
    EXPECT_TRUE(mask.IsTransparent(1, 0));
    EXPECT_FALSE(mask.IsTransparent(0, 0));

    EXPECT_NO_THROW(Bitmap(0, 0));
    EXPECT_THROW(Bitmap(-1, 5), base::Exception);
    EXPECT_THROW(Bitmap(40000, 1), base::Exception);
    EXPECT_THROW(Bitmap(30000, 30000), base::Exception);  // each side fits, the product does not
    EXPECT_THROW(Mask(1, 40000), base::Exception);
}

// A picture is filled from a block it copies: every pixel gets the colour whatever the size against the
// block's, and copies compare equal until a pixel of one changes.
TEST(Bitmap, FillsEveryPixelAndCopiesWhole)
{
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{
             {1, 1}, {63, 1}, {65, 1}, {4095, 1}, {4096, 1}, {4097, 1}, {101, 163}, {4096, 3}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Bitmap bitmap(width, height, Color::Rgb(1, 2, 3));
        bitmap.Fill(Color::Rgb(4, 5, 6));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (bitmap.Pixel(x, y) != Color::Rgb(4, 5, 6))
                    FAIL() << "pixel " << x << ", " << y;
        Bitmap copy = bitmap;
        EXPECT_EQ(copy, bitmap);
        copy.SetPixel(width - 1, height - 1, kWhite);
        EXPECT_NE(copy, bitmap);
        EXPECT_EQ(bitmap.Pixel(width - 1, height - 1), Color::Rgb(4, 5, 6));
    }
}

TEST(HostPath, TurnsDosNamesIntoHostPaths)
{
    struct Case {
        const char* dosName;
        const char* folder;
        const char* expected;
    } cases[] = {
        {"PICS\\LOGO.GIF", "/docs", "/docs/PICS/LOGO.GIF"},
        {"PICS\\LOGO.GIF", "", "PICS/LOGO.GIF"},
        {"readme.txt", "/program", "/program/readme.txt"},
        {"C:\\DOCS\\MISSING.HTM", "/program", "/DOCS/MISSING.HTM"},
        {"c:NAME.TXT", "/program", "/NAME.TXT"},
        {"\\ROOT\\A.TXT", "/program", "/ROOT/A.TXT"},
        {"..\\UP.TXT", "/docs/sub", "/docs/UP.TXT"},
        {"caf\xE9.txt", "/d", "/d/caf\xC3\xA9.txt"},  // a stray Latin-1 e-acute becomes UTF-8
        {"\x93\xCF\x80\x94.txt", "/d", "/d/\u201C\u03C0\u201D.txt"},  // UTF-8 stays, Windows quotes beside it
        {"a\\\\b", "/d", "/d/a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostPathFromDosName(c.dosName, c.folder).string(), c.expected) << c.dosName;
}

}  // namespace
}  // namespace vqx::platform
