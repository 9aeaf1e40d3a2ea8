/*
 * Builds the fixed picture resources that viewers share: a palette for 8-bit screens, a
 * placeholder and an error picture, and two cursors. The ImageResources constructor drives it
 * once: it folds the screen depth, makes the palette when the result is 8, then turns the
 * character drawings below into bitmaps and masks. NearestPaletteIndex stands apart from that path
 * and serves code that maps colours to such a palette. The functions keep no state between calls;
 * what they build ends up in the members of ImageResources.
 */
#include "html/resources/engine_images.h"

#include <cstdlib>
#include <string_view>

namespace vqx::html {

using platform::Bitmap;
using platform::Color;
using platform::Mask;

int FoldScreenColorBits(int bitsPerPixel)
{
    if (bitsPerPixel <= 4)
        return 4;
    if (bitsPerPixel >= 16)
        return 24;
    // Depths 5 to 15 land here, so a 15-bit screen is treated as a palette screen and gets an
    // EnginePalette.
    return 8;
}

std::array<Color, 256> StandardSystemPalette()
{
    // Entries 10 to 245 keep Color's default value; HalftonePalette overwrites that whole range.
    std::array<Color, 256> p{};
    static constexpr uint8_t kLow[10][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                            {0, 0, 128},     {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                            {192, 220, 192}, {166, 202, 240}};
    static constexpr uint8_t kHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                             {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                             {0, 255, 255},   {255, 255, 255}};
    for (int i = 0; i < 10; ++i) {
        p[static_cast<size_t>(i)] = Color::Rgb(kLow[i][0], kLow[i][1], kLow[i][2]);
        p[static_cast<size_t>(246 + i)] = Color::Rgb(kHigh[i][0], kHigh[i][1], kHigh[i][2]);
    }
    return p;
}

platform::Palette HalftonePalette(std::span<const Color> system)
{
    // All 256 entries exist from the start, so the writes through n below need no growth and a
    // short system span leaves black behind.
    platform::Palette p(256, platform::kBlack);
    // Copies the whole system palette first; the cube and the greys then replace entries 10 to
    // 248. Of the twenty standard colours, those at 246 to 248 are therefore lost, among them grey
    // 128.
    for (size_t i = 0; i < 256 && i < system.size(); ++i)
        p[i] = system[i].RgbOnly();
    static constexpr uint8_t kLevels[6] = {55, 115, 165, 205, 235, 255};
    // Red varies fastest: entry 10 is (55, 55, 55), 11 is (115, 55, 55) and 16 is (55, 115, 55).
    // White would come last of the 216, so skipping it leaves 215 colours at 10 to 224 without a
    // gap. The standard palette supplies white at 255.
    size_t n = 10;
    for (uint8_t b : kLevels)
        for (uint8_t g : kLevels)
            for (uint8_t r : kLevels)
                if (!(r == 255 && g == 255 && b == 255))
                    p[n++] = Color::Rgb(r, g, b);
    for (int i = 1; i <= 24; ++i) {
        // Runs from 135 at entry 225 to 250 at entry 248, so the cast loses nothing.
        auto v = static_cast<uint8_t>(130 + 5 * i);
        p[n++] = Color::Rgb(v, v, v);
    }
    return p;
}

// A linear search over at most 256 entries, as the index must fit a byte. With the standard
// halftone palette, grey 128 gives 225: that entry is grey 135, at distance 3 * 7 * 7 = 147. An
// empty palette also gives 0, so a caller that indexes with the result needs at least one entry.
uint8_t NearestPaletteIndex(const platform::Palette& palette, Color colour)
{
    int best = 0;
    // Negative means that no entry has been measured yet.
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size() && i < 256; ++i) {
        long dr = palette[i].Red() - colour.Red(), dg = palette[i].Green() - colour.Green(),
             db = palette[i].Blue() - colour.Blue();
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win among equally near entries.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    return static_cast<uint8_t>(best);
}

namespace {

// Pictures drawn from rows of characters, one per pixel, each naming a colour of the legend.
struct Legend {
    char key;
    Color colour;
};

// The first row sets the width, so rows must not be empty and its strings must be equally long. A
// character without a legend entry, such as the dot, stays white.
Bitmap FromRows(std::span<const std::string_view> rows, std::span<const Legend> legend)
{
    Bitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), platform::kWhite);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            for (const Legend& l : legend)
                if (l.key == rows[y][x])
                    b.SetPixel(static_cast<int>(x), static_cast<int>(y), l.colour);
    return b;
}

// Takes the same rows as FromRows, so that mask and picture agree in size. The mask is what tells
// a dot from a 'w', since both are white in the bitmap.
Mask MaskFromRows(std::span<const std::string_view> rows, char transparent)
{
    Mask m(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            m.SetTransparent(static_cast<int>(x), static_cast<int>(y), rows[y][x] == transparent);
    return m;
}

// A globe: blue sea, green land, on white.
constexpr std::string_view kGlobe[16] = {
    "................", ".....bbbbbb.....", "...bbggbbbbbb...", "..bbgggbbbggbb..",
    "..bggggbbbgggb..", ".bbgggbbbbggggb.", ".bbbggbbbbbgggb.", ".bbbbgbbbbbbggb.",
    ".bbbbbbggbbbbbb.", ".bbbbbgggggbbbb.", ".bbbbbbggggbbbb.", "..bbbbbgggbbbb..",
    "..bbbbbbggbbbb..", "...bbbbbbbbbb...", ".....bbbbbb.....", "................",
};
// A yellow square with a black exclamation mark; the dots outside its rounded corners are transparent.
constexpr std::string_view kError[16] = {
    "..kkkkkkkkkkkk..", ".kyyyyyyyyyyyyk.", "kyyyyyykkyyyyyyk", "kyyyyykkkkyyyyyk",
    "kyyyyykkkkyyyyyk", "kyyyyykkkkyyyyyk", "kyyyyyykkyyyyyyk", "kyyyyyykkyyyyyyk",
    "kyyyyyykkyyyyyyk", "kyyyyyyyyyyyyyyk", "kyyyyyykkyyyyyyk", "kyyyyykkkkyyyyyk",
    "kyyyyyykkyyyyyyk", "kyyyyyyyyyyyyyyk", ".kyyyyyyyyyyyyk.", "..kkkkkkkkkkkk..",
};
// A pointing hand, hot spot at the finger tip.
constexpr std::string_view kHand[24] = {
    "........................", "........................", "........................",
    "........................", "........................", "........................",
    "........................", "........................", "........................",
    "............kk..........", "...........kwwk.........", "...........kwwk.........",
    "...........kwwkkk.......", "...........kwwkwwkkk....", "........kk.kwwkwwkwwkk..",
    "........kwwkwwwwwwkwwkwk", ".........kwwwwwwwwwwwwwk", "..........kwwwwwwwwwwwwk",
    "..........kwwwwwwwwwwwk.", "...........kwwwwwwwwwwk.", "............kwwwwwwwwk..",
    ".............kwwwwwwwk..", ".............kwwwwwwwk..", ".............kkkkkkkkk..",
};
// An I-beam, hot spot at its middle.
constexpr std::string_view kIBeam[24] = {
    "........................", "........................", "........................",
    "........................", "............kkk.kkk.....", "...............k........",
    "...............k........", "...............k........", "...............k........",
    "...............k........", "...............k........", "...............k........",
    "...............k........", "...............k........", "...............k........",
    "...............k........", "...............k........", "...............k........",
    "...............k........", "...............k........", "............kkk.kkk.....",
    "........................", "........................", "........................",
};

}  // namespace

ImageResources::ImageResources(platform::ImageLibrary* library, int screenBitsPerPixel,
                               std::span<const Color> systemPalette)
    : ScreenColorBits(FoldScreenColorBits(screenBitsPerPixel)), Library(library)
{
    // Tests the folded depth, not the caller's. At 4 or 24 EnginePalette stays empty and
    // DecodePalette returns null.
    if (ScreenColorBits == 8) {
        auto standard = StandardSystemPalette();
        // The standard colours stand in only for an empty span; a short one is not topped up from
        // them. HalftonePalette copies the colours, so the local array may end with this block.
        EnginePalette = HalftonePalette(systemPalette.empty() ? std::span<const Color>(standard) : systemPalette);
    }
    static constexpr Legend kColours[] = {{'b', Color::Rgb(0, 64, 192)},
                                          {'g', Color::Rgb(0, 160, 64)},
                                          {'y', Color::Rgb(255, 255, 0)},
                                          {'k', platform::kBlack},
                                          {'w', platform::kWhite}};
    DefaultImage = std::make_shared<const Bitmap>(FromRows(kGlobe, kColours));
    ErrorImage = std::make_shared<const Bitmap>(FromRows(kError, kColours));
    // Without this mask the dots at the error picture's corners would show as white.
    ErrorImageMask = std::make_shared<const Mask>(MaskFromRows(kError, '.'));
    // The hot spots are column and row in the drawings and must move with them: (13, 9) is the
    // right-hand pixel of the finger tip's top row.
    HandCursor = {FromRows(kHand, kColours), MaskFromRows(kHand, '.'), {13, 9}};
    // Column 15 is the stem, and row 12 is halfway between the bars at rows 4 and 20.
    IBeamCursor = {FromRows(kIBeam, kColours), MaskFromRows(kIBeam, '.'), {15, 12}};
}

}  // namespace vqx::html
