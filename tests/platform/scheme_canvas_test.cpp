// A canvas in a colour scheme over the Qt canvas: what each drawing call puts on the device, and what
// the engine reads back from it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/qt/qt_canvas.h"
#include "platform/scheme_canvas.h"

namespace vqx::platform {
namespace {

using qt::ImageCanvas;

constexpr Rect kPage{0, 0, 200, 80};

// The brush stays set on the canvas after the fill.
void FillPaper(Canvas& canvas, Color color, const Rect& r)
{
    canvas.SetBrush(Brush{color});
    canvas.FillRect(r);
}

// The contrast of the ink in r with the colour at behind.
double InkContrast(const ImageCanvas& image, const Rect& r, Point behind)
{
    const double paper = Luminance(image.PixelAt(behind.x, behind.y));
    // The ratio of a colour with itself is 1, so an area without ink gives 1. The maximum counts
    // because smoothed glyph edges are blends of ink and background, and the strongest pixel is
    // the nearest to the ink itself. Any pixel in r that differs from the one at behind counts as
    // ink, so behind must show bare background.
    double best = 1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            best = std::max(best, ContrastRatio(Luminance(image.PixelAt(x, y)), paper));
    return best;
}

// The getters must return the colours as the caller gave them, not as the scheme mapped them. If
// GetPen returned the mapped red, setting the saved pen again would map it a second time, and the
// line drawn with it would miss the single MapColor result expected here.
TEST(SchemeCanvas, StateReadsBackAsItWasSetSoThatARestoreMapsOnce)
{
    ImageCanvas image(kPage.right, kPage.bottom);
    SchemeCanvas canvas(image.GetCanvas(), ColorScheme::Dark);
    const Pen pen{Color::Rgb(200, 0, 0), 1, PenStyle::Solid};
    canvas.SetPen(pen);
    const Pen saved = canvas.GetPen();
    EXPECT_EQ(saved, pen);
    // A different pen in between makes the restore a real change of state.
    canvas.SetPen(Pen{kBlack});
    canvas.SetPen(saved);
    canvas.Line(Point{0, 5}, Point{50, 5});
    EXPECT_EQ(image.PixelAt(10, 5), MapColor(ColorScheme::Dark, ColorRole::Line, pen.color));

    FontDescription font;
    font.color = Color::Rgb(0, 0, 255);
    canvas.SetFont(font);
    EXPECT_EQ(canvas.Font(), font);
    canvas.SetBackgroundColor(kSilver);
    EXPECT_EQ(canvas.BackgroundColor(), kSilver);
    // Measuring goes to the canvas below, in the same font.
    EXPECT_EQ(canvas.TextExtent("Measured"), image.GetCanvas().TextExtent("Measured"));
}

TEST(SchemeCanvas, AFillTooThinForTextIsALineAndAWiderOneABackground)
{
    for (ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Sepia, ColorScheme::HighContrast}) {
        SCOPED_TRACE(std::string(SchemeName(scheme)));
        ImageCanvas image(kPage.right, kPage.bottom);
        SchemeCanvas canvas(image.GetCanvas(), scheme);
        FillPaper(canvas, kWhite, kPage);
        // Rows 10 to 11, bottom excluded, make a fill one pixel high, while the cell below is 30
        // high. Both have the same grey, so only their shape can send one to the Line role and the
        // other to Background.
        FillPaper(canvas, Color::Rgb(128, 128, 128), Rect{0, 10, 200, 11});   // a rule
        FillPaper(canvas, Color::Rgb(128, 128, 128), Rect{0, 30, 200, 60});   // a cell
        EXPECT_EQ(image.PixelAt(5, 2), MapColor(scheme, ColorRole::Background, kWhite));
        EXPECT_EQ(image.PixelAt(5, 10), MapColor(scheme, ColorRole::Line, Color::Rgb(128, 128, 128)));
        EXPECT_EQ(image.PixelAt(5, 40), MapColor(scheme, ColorRole::Background, Color::Rgb(128, 128, 128)));
        // The checks above compare with MapColor itself and would hold even if it gave the rule
        // nearly the paper's colour; this one measures the pixels.
        EXPECT_GE(ContrastRatio(Luminance(image.PixelAt(5, 10)), Luminance(image.PixelAt(5, 2))), 2.0)
            << "the rule is seen on the paper";
    }
}

TEST(SchemeCanvas, TextStandsOutFromTheBackgroundDrawnJustBehindIt)
{
    struct Case {
        const char* what;
        Color page, cell, text;
        bool opaque;
    };
    // Each pair is as close as its author left it, or becomes close in a scheme.
    const Case cases[] = {
        {"white on a black cell", kWhite, kBlack, kWhite, false},
        {"grey on white", kWhite, kWhite, Color::Rgb(170, 170, 170), false},
        {"yellow on a pale yellow cell", kWhite, Color::Rgb(255, 255, 204), Color::Rgb(255, 255, 0), false},
        {"navy on a navy cell", kWhite, Color::Rgb(0, 0, 128), Color::Rgb(0, 0, 100), false},
        {"white on its own black background", kWhite, kWhite, kWhite, true},
    };
    for (ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Sepia, ColorScheme::HighContrast})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(SchemeName(scheme)) + ": " + c.what);
            ImageCanvas image(kPage.right, kPage.bottom);
            SchemeCanvas canvas(image.GetCanvas(), scheme);
            FillPaper(canvas, c.page, kPage);
            FillPaper(canvas, c.cell, Rect{10, 10, 190, 70});
            FontDescription font;
            font.face = "Arial";
            font.size = 14;
            font.color = c.text;
            canvas.SetFont(font);
            canvas.SetBackgroundMode(c.opaque ? BackgroundMode::Opaque : BackgroundMode::Transparent);
            // Set in every case, but only the opaque one paints it behind the text; the
            // transparent cases must be judged against the cell instead.
            canvas.SetBackgroundColor(kBlack);
            canvas.TextOut(Point{20, 25}, "Readable words");
            const Size extent = canvas.TextExtent("Readable words");
            // Transparent text is compared with the cell's margin at (15, 15), between the cell's
            // corner at (10, 10) and the text's origin at (20, 25). Opaque text brings its own
            // background, so the sample is taken one pixel inside the text's box, at its corner.
            const Point behind = c.opaque ? Point{21, 26} : Point{15, 15};
            EXPECT_GE(InkContrast(image, Rect{20, 25, 20 + extent.width, 25 + extent.height}, behind),
                      NeededContrast(scheme));
        }
}

TEST(SchemeCanvas, ATiledBackgroundIsMappedWithThePageWhilePicturesStayAsTheyAre)
{
    // A checker of white and pale grey, as the backgrounds of the time were.
    Bitmap tile(8, 8, kWhite);
    // Squares of four pixels: (1, 1) gives 0 + 0 and stays white, (5, 1) gives 1 + 0 and turns
    // grey.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x / 4 + y / 4) % 2)
                tile.SetPixel(x, y, Color::Rgb(224, 224, 224));
    ImageCanvas image(kPage.right, kPage.bottom);
    SchemeCanvas canvas(image.GetCanvas(), ColorScheme::Dark);
    for (int y = 0; y < 40; y += 8)
        for (int x = 0; x < 40; x += 8)
            canvas.DrawBackgroundTile(Rect{x, y, x + 8, y + 8}, tile);
    // Drawn at the tile's own size, so nothing is scaled and (101, 1) shows the tile's white pixel
    // (1, 1).
    canvas.StretchDraw(Rect{100, 0, 108, 8}, tile);

    // Counted before the text is drawn over the tiles, since its ink would add shades. A flat dark
    // fill would leave one shade, and lose the pattern.
    std::set<uint32_t> shades;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_LT(Luminance(image.PixelAt(x, y)), 0.1);
            shades.insert(image.PixelAt(x, y).Value());
        }
    EXPECT_EQ(shades.size(), 2u) << "darkened, with its pattern";
    EXPECT_EQ(image.PixelAt(101, 1), kWhite) << "a picture is drawn as it is";

    FontDescription font;
    font.color = Color::Rgb(60, 60, 60);  // dark grey, as written for the light tile
    canvas.SetFont(font);
    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    canvas.TextOut(Point{2, 10}, "Over the tiles");
    const Size extent = canvas.TextExtent("Over the tiles");
    double worst = 21;
    // One point on each kind of square, both above the text, which starts at row 10. The text must
    // stand out from the worse of the two. The scan stops at x = 40, where the tiles end, because
    // the bare image beyond could pass for ink.
    for (Point behind : {Point{1, 1}, Point{5, 1}})
        worst = std::min(worst, InkContrast(image, Rect{2, 10, std::min(40, 2 + extent.width), 10 + extent.height}, behind));
    EXPECT_GE(worst, NeededContrast(ColorScheme::Dark));
}

}  // namespace
}  // namespace vqx::platform
