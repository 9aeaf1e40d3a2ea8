/*
 * Checks the image cache's bookkeeping, the recognition of picture types and transparent colours,
 * the loaders, and the palette work for 8-bit screens. The pictures are built in memory byte by
 * byte, so the tests read no data files. In the loader tests the bytes go through a memory stream
 * into LoadImageAndMask, which returns the bitmap and fills in the transparency kind and the mask
 * by reference. The ImageResources passed along points at a counting library, and the calls
 * recorded there tell whether the library or the engine's own reader handled a picture. A test
 * that loads twice sets the shared state, such as the refuse flag, between the loads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../gif_writer.h"
#include "base/exception.h"
#include "html/resources/engine_images.h"
#include "html/resources/image_cache.h"
#include "html/resources/image_loading.h"

namespace vqx::html {
namespace {

using platform::Bitmap;
using platform::Color;

// Makes a separate entry with its own 1 × 1 bitmap on each call. The caller hands the ownership on
// to the cache with Add, and the picture is there so that TakeItem has something non-empty to
// return.
std::unique_ptr<CachedImage> Entry()
{
    auto entry = std::make_unique<CachedImage>();
    entry->Image = std::make_shared<const Bitmap>(1, 1);
    return entry;
}

TEST(ImageCache, KeysIgnoreCaseAndSurroundingSpaces)
{
    // The trailing tab goes as well as the leading spaces, and the path stays part of the key.
    EXPECT_EQ(ImageCacheList::KeyOf("  images/Logo.gif\t"), "IMAGES/LOGO.GIF");
    ImageCacheList cache;
    // Added in reverse order on purpose: B.GIF goes in first and must still end up at index 1,
    // after A.GIF.
    cache.Add(ImageCacheList::KeyOf("b.gif"), Entry());
    cache.Add(ImageCacheList::KeyOf("a.gif"), Entry());
    EXPECT_EQ(cache.NameAt(0), "A.GIF");  // sorted
    EXPECT_EQ(cache.Find(ImageCacheList::KeyOf(" B.GIF ")), 1);
    // Find is given a finished key here, without KeyOf; -1 is the answer for a name that is not in
    // the list.
    EXPECT_EQ(cache.Find("C.GIF"), -1);
}

TEST(ImageCache, TakingAndReleasingCountUses)
{
    ImageCacheList cache;
    cache.Add("A", Entry());
    EXPECT_EQ(cache.ItemAt(0).UseCount, 1);  // the image that added it
    // Set by hand so that the reset can be seen: taking the item must put the age back to 0 as
    // well as raise the count.
    cache.ItemAt(0).Age = 3;
    EXPECT_FALSE(IsEmpty(cache.TakeItem(0)));
    EXPECT_EQ(cache.ItemAt(0).UseCount, 2);
    EXPECT_EQ(cache.ItemAt(0).Age, 0);
    // The count goes from 2 to 3 with the added use, then to 2 and 1 with the releases. Releasing
    // a name the cache does not hold must change nothing and raise no error.
    cache.AddUse("A");
    cache.ReleaseUse("A");
    cache.ReleaseUse("A");
    cache.ReleaseUse("NONE");
    EXPECT_EQ(cache.ItemAt(0).UseCount, 1);
}

TEST(ImageCache, UnusedEntriesLeaveByAge)
{
    struct Case {
        int16_t maxAge;
        // A maximum age of 5 lets the entry live through five AgeAll calls and drops it on the
        // sixth; with 0 it goes on the first. The default is expected to keep it for four.
        int loadsKept;  // document loads the unused entry survives
    } cases[] = {{0, 0}, {5, 5}, {ImageCacheList::kDefaultMaxAge, 4}};
    for (const Case& c : cases) {
        ImageCacheList cache;
        cache.SetMaxAge(c.maxAge);
        cache.Add("UNUSED", Entry());
        cache.Add("HELD", Entry());
        // Add counts the adder as a user, so this one release brings UNUSED down to 0 while HELD
        // stays at 1. Without it neither entry could age out.
        cache.ReleaseUse("UNUSED");
        for (int load = 1; load <= c.loadsKept; ++load) {
            cache.AgeAll();
            EXPECT_GE(cache.Find("UNUSED"), 0) << "max age " << c.maxAge << ", load " << load;
        }
        cache.AgeAll();
        EXPECT_EQ(cache.Find("UNUSED"), -1) << "max age " << c.maxAge;
        EXPECT_GE(cache.Find("HELD"), 0);  // an entry in use never goes
    }
}

// Lowering the maximum age acts at once, without waiting for the next AgeAll. OLD, at age 3, is
// over the new limit of 2 and goes; YOUNG, at age 0, stays; HELD stays at age 9 because it is in
// use. PurgeUnused then drops YOUNG whatever its age, which leaves one entry.
TEST(ImageCache, SettingTheAgeAndPurgingDropOnlyUnusedEntries)
{
    ImageCacheList cache;
    cache.Add("OLD", Entry());
    cache.Add("YOUNG", Entry());
    cache.Add("HELD", Entry());
    cache.ReleaseUse("OLD");
    cache.ReleaseUse("YOUNG");
    // The index is looked up by name because the list is sorted: HELD, OLD and YOUNG do not lie in
    // the order they were added.
    cache.ItemAt(static_cast<size_t>(cache.Find("OLD"))).Age = 3;
    cache.ItemAt(static_cast<size_t>(cache.Find("HELD"))).Age = 9;
    cache.SetMaxAge(2);
    EXPECT_EQ(cache.Find("OLD"), -1);
    EXPECT_GE(cache.Find("YOUNG"), 0);
    EXPECT_GE(cache.Find("HELD"), 0);
    EXPECT_EQ(cache.MaxAge(), 2);
    cache.PurgeUnused();
    EXPECT_EQ(cache.Count(), 1u);
}

// ---- recognising pictures and their transparent colour

TEST(ImageTypes, FirstBytesDecide)
{
    struct Case {
        std::vector<uint8_t> bytes;
        ImageType type;
    } cases[] = {
        {{'G', 'I', 'F', '8', '9', 'a'}, itGif89a}, {{'G', 'I', 'F', '8', '7', 'a'}, itGif},
        {{'B', 'M', 0, 0}, itBmp},                   {{0x89, 'P', 'N', 'G', 13, 10}, itPng},
        {{0xFF, 0xD8, 0xFF}, itJpeg},                {{'G', 'I', 'F'}, itUnknown},
        {{}, itUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageTypeOf(c.bytes), c.type);
}

// The frame names index 1 as transparent, so the colour reported must be the second one of the
// table, (40, 50, 60). A control block that comes later, or one without a transparent index, gives
// false.
TEST(TransparentColours, GifNeedsTheControlBlockRightAfterTheTable)
{
    testing::GifDescription description;
    description.colors = {Color::Rgb(1, 2, 3), Color::Rgb(40, 50, 60)};
    testing::GifFrameDescription frame;
    frame.transparent = 1;
    frame.pixels = {1};
    description.frames = {frame};
    Color colour;
    ASSERT_TRUE(GifTransparentColor(testing::WriteGif(description), colour));
    EXPECT_EQ(colour, Color::Rgb(40, 50, 60));
    description.loops = 0;  // an application extension comes first now
    EXPECT_FALSE(GifTransparentColor(testing::WriteGif(description), colour));
    // Takes the extension out again, so that the missing transparent index is the one reason left
    // for the next refusal.
    description.loops.reset();
    description.frames[0].transparent = -1;
    EXPECT_FALSE(GifTransparentColor(testing::WriteGif(description), colour));
}

// A palette PNG's chunks as the transparency test reads them; the image data is not looked at.
std::vector<uint8_t> PaletteChunks(int alpha, bool trnsAfterData)
{
    // The eight signature bytes that open a PNG; the chunks follow directly.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    // Appends one chunk: its length in four bytes, highest first, then the type, the data and four
    // bytes where the checksum belongs. The checksum is left at zero, so these pictures suit code
    // that walks the chunks but not a real decoder that verifies them.
    auto chunk = [&](const char* type, std::vector<uint8_t> data) {
        uint32_t n = static_cast<uint32_t>(data.size());
        png.insert(png.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        png.insert(png.end(), {0, 0, 0, 0});
    };
    // A 1 × 1 picture with 8 bits per pixel and colour type 3, which means palette indices.
    chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 3, 0, 0, 0});
    // Entry 0 is (9, 8, 7), the colour CountingLibrary paints everywhere. The mask tests rely on
    // the two being equal, so change them together.
    chunk("PLTE", {9, 8, 7, 255, 255, 255});
    if (!trnsAfterData)
        chunk("tRNS", {static_cast<uint8_t>(alpha)});
    chunk("IDAT", {0});
    if (trnsAfterData)
        chunk("tRNS", {static_cast<uint8_t>(alpha)});
    chunk("IEND", {});
    return png;
}

// The alpha need not be 0 to count as transparent: 126 still does, 200 does not. A tRNS chunk
// placed after the image data is disregarded even when its alpha is 0.
TEST(TransparentColours, PngPaletteEntryZero)
{
    struct Case {
        int alpha;
        bool afterData;
        bool transparent;
    } cases[] = {{0, false, true}, {126, false, true}, {200, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        Color colour;
        EXPECT_EQ(PngTransparentColor(PaletteChunks(c.alpha, c.afterData), colour), c.transparent) << c.alpha;
        if (c.transparent) {
            EXPECT_EQ(colour, Color::Rgb(9, 8, 7));
        }
    }
    std::vector<uint8_t> cut = PaletteChunks(0, false);
    // Twenty bytes are the signature (8), the length and type of IHDR (8) and just 4 of the 13
    // data bytes it announces.
    cut.resize(20);  // a chunk that claims more than there is ends the walk
    Color colour;
    EXPECT_FALSE(PngTransparentColor(cut, colour));
}

// With false as the second argument the passed colour is not used and the lower left pixel
// decides. Rows count from the top, so in this 2 × 2 picture that pixel is (0, 1); (1, 0) has the
// same colour and is masked too. With true the given colour is matched instead.
TEST(Masks, MarkTheTransparentColourOrTheLowerLeftOne)
{
    Bitmap b(2, 2, platform::kWhite);
    b.SetPixel(0, 1, Color::Rgb(5, 5, 5));
    b.SetPixel(1, 0, Color::Rgb(5, 5, 5));
    platform::Mask lowerLeft = MakeMask(b, false, Color());
    EXPECT_TRUE(lowerLeft.IsTransparent(0, 1));
    EXPECT_TRUE(lowerLeft.IsTransparent(1, 0));
    EXPECT_FALSE(lowerLeft.IsTransparent(0, 0));
    platform::Mask white = MakeMask(b, true, platform::kWhite);
    EXPECT_TRUE(white.IsTransparent(0, 0));
    EXPECT_FALSE(white.IsTransparent(0, 1));
}

// ---- loaders, through a library that only counts its calls

class CountingLibrary : public platform::ImageLibrary {
public:
    // The format is recorded before the refusal is looked at, so refused attempts count as calls
    // too. The bytes are ignored: whatever comes in, the result is a 3 × 2 picture of one colour.
    platform::Result<Bitmap> Decode(platform::ImageFormat format, std::span<const uint8_t>) override
    {
        calls.push_back(format);
        if (refuse)
            return platform::Error{"refused"};
        return Bitmap(3, 2, Color::Rgb(9, 8, 7));
    }
    std::vector<platform::ImageFormat> calls;
    // While set, Decode returns an error, which is how a test gets to the engine's fallback.
    bool refuse = false;
};

// A 2 × 1 BMP of 24 bits: red, then blue.
std::vector<uint8_t> SmallBmp()
{
    // 62 bytes are 54 of headers and 8 of pixels: two pixels of three bytes make 6, and a BMP row
    // is padded to a multiple of four.
    std::vector<uint8_t> b(62, 0);
    const uint8_t header[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                              1, 0, 24, 0};
    // Each pixel is stored as blue, green, red, so 0, 0, 255 is red.
    const uint8_t pixels[] = {0, 0, 255, 255, 0, 0, 0, 0};
    std::copy(std::begin(header), std::end(header), b.begin());
    std::copy(std::begin(pixels), std::end(pixels), b.begin() + 54);
    return b;
}

TEST(ImageLoaders, BytesDecideTheReaderAndAShortStreamGivesNothing)
{
    CountingLibrary library;
    ImageResources resources(&library);
    // Alpha 200 is too high to count as transparent, so this picture loads without a mask.
    std::vector<uint8_t> png = PaletteChunks(200, false);
    base::MemoryStream stream(png);
    Transparency t = Transparency::trNone;
    SharedMask mask;
    ASSERT_NE(LoadImageAndMask(resources, stream, t, mask), nullptr);
    EXPECT_EQ(library.calls.back(), platform::ImageFormat::Png);
    EXPECT_EQ(mask, nullptr);
    // The PNG signature is still whole in these 19 bytes, so a recognised type alone must not be
    // enough to produce a picture.
    base::MemoryStream shortStream(std::vector<uint8_t>(png.begin(), png.begin() + 19));
    EXPECT_EQ(LoadImageAndMask(resources, shortStream, t, mask), nullptr);
    base::MemoryStream unknown(std::string(40, 'x'));
    EXPECT_EQ(LoadImageAndMask(resources, unknown, t, mask), nullptr);
}

TEST(ImageLoaders, TransparentPngGetsItsMaskAndRefusedBmpFallsBack)
{
    CountingLibrary library;
    ImageResources resources(&library);
    base::MemoryStream png(PaletteChunks(0, false));
    Transparency t = Transparency::trNone;
    SharedMask mask;
    ASSERT_NE(LoadImageAndMask(resources, png, t, mask), nullptr);
    EXPECT_EQ(t, Transparency::trPng);
    ASSERT_NE(mask, nullptr);

    // The resources keep using the same library object, so the flag takes effect for the loads
    // that follow.
    library.refuse = true;
    base::MemoryStream bmp(SmallBmp());
    // The first load left trPng here; it is set back so that the BMP starts without a transparency
    // kind.
    t = Transparency::trNone;
    auto bitmap = LoadImageAndMask(resources, bmp, t, mask);
    ASSERT_NE(bitmap, nullptr);  // the engine's own BMP reader
    EXPECT_EQ(bitmap->Pixel(0, 0), Color::Rgb(255, 0, 0));
    EXPECT_EQ(bitmap->Pixel(1, 0), Color::Rgb(0, 0, 255));
    // Only the BMP has a fallback here: a PNG that the library refuses yields no bitmap.
    base::MemoryStream refusedPng(PaletteChunks(200, false));
    EXPECT_EQ(LoadImageAndMask(resources, refusedPng, t, mask), nullptr);
}

TEST(ImageLoaders, OnAnEightBitScreenTheMaskComesFromTheExactColours)
{
    // The library gives (9, 8, 7) everywhere, palette entry 0 of the PNG: all of it is transparent, though
    // the picture shown is fitted to the screen's palette, where that colour is not.
    CountingLibrary library;
    // The second argument is the screen's colour depth; 8 gives the resources a palette to fit
    // pictures to.
    ImageResources eightBit(&library, 8);
    base::MemoryStream png(PaletteChunks(0, false));
    Transparency t = Transparency::trNone;
    SharedMask mask;
    auto bitmap = LoadImageAndMask(eightBit, png, t, mask);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->IsTransparent(0, 0));
    // The far corner of the library's 3 × 2 picture, to show that the mask covers all of it.
    EXPECT_TRUE(mask->IsTransparent(2, 1));
    EXPECT_NE(bitmap->Pixel(0, 0), Color::Rgb(9, 8, 7));
    EXPECT_EQ(library.calls.size(), 2u);  // decoded once exact, once for the screen
}

// Every GIF, still ones too, is read by the engine's decoder, never by the library: short interlaced
// pictures come out with their rows in order, and a transparent one gets its mask from its own colour.
TEST(ImageLoaders, GifsAreReadByTheEnginesOwnDecoder)
{
    // One colour for each row of the tallest case. Row y is painted with index y, so a row that
    // lands in the wrong place shows up as a wrong colour.
    const std::vector<Color> colours = {Color::Rgb(255, 0, 0), Color::Rgb(0, 255, 0), Color::Rgb(0, 0, 255),
                                        Color::Rgb(255, 255, 0), Color::Rgb(0, 255, 255)};
    struct Case {
        int height;
        bool interlaced;
        int transparent;
    };
    // GIF interlacing stores rows in four passes, starting at rows 0, 4, 2 and 1 with steps of 8,
    // 8, 4 and 2. Five rows are stored as 0, 4, 2, 1, 3; with three rows the second pass is empty
    // and the order is 0, 2, 1. Heights below five thus check that empty passes are skipped.
    const Case cases[] = {{1, true, -1}, {2, true, -1}, {3, true, -1}, {4, true, -1}, {5, true, -1},
                          {4, false, -1}, {3, true, 1}};
    for (const Case& c : cases) {
        testing::GifDescription gif;
        gif.width = 2;
        gif.height = c.height;
        gif.colors = colours;
        testing::GifFrameDescription frame;
        frame.width = 2;
        frame.height = c.height;
        frame.interlaced = c.interlaced;
        frame.transparent = c.transparent;
        for (int y = 0; y < c.height; ++y)
            frame.pixels.insert(frame.pixels.end(), 2, static_cast<uint8_t>(y));
        gif.frames.push_back(frame);
        const std::string what = std::to_string(c.height) + (c.interlaced ? " rows interlaced" : " rows") +
                                 (c.transparent >= 0 ? ", transparent" : "");

        // A new library for each case, so that the empty call list below speaks for this picture
        // alone.
        CountingLibrary library;
        ImageResources resources(&library);
        base::MemoryStream stream(testing::WriteGif(gif));
        Transparency t = Transparency::trNone;
        SharedMask mask;
        LoadedBitmap bitmap = LoadImageAndMask(resources, stream, t, mask);
        ASSERT_NE(bitmap, nullptr) << what;
        EXPECT_TRUE(library.calls.empty()) << what;
        ASSERT_EQ(bitmap->Height(), c.height) << what;
        // The transparent row is compared too: the bitmap keeps its colour there, and the mask
        // alone marks it as hidden.
        for (int y = 0; y < c.height; ++y)
            EXPECT_EQ(bitmap->Pixel(1, y), colours[static_cast<size_t>(y)]) << what << ", row " << y;
        EXPECT_EQ(mask != nullptr, c.transparent >= 0) << what;
        if (mask) {
            for (int y = 0; y < c.height; ++y)
                EXPECT_EQ(mask->IsTransparent(0, y), y == c.transparent) << what << ", row " << y;
        }
    }
}

TEST(ImageLoaders, DamagedBmpIsRefusedCleanly)
{
    std::vector<uint8_t> bmp = SmallBmp();
    // Leaves 4 of the 8 pixel bytes behind the 54 bytes of headers.
    bmp.resize(58);  // the pixels are cut
    EXPECT_THROW(ReadBmp(bmp), base::Exception);
    bmp = SmallBmp();
    // The width is stored lowest byte first from offset 18, so these three bytes make it 16777215.
    bmp[18] = 0xFF;
    bmp[19] = 0xFF;
    bmp[20] = 0xFF;  // a width beyond what this system holds
    EXPECT_THROW(ReadBmp(bmp), base::Exception);
    bmp = SmallBmp();
    // The height at offset 22 becomes 0x80000000, which is -2147483648 as a signed 32-bit number.
    // A negative height means rows from the top, but its positive counterpart does not fit in 32
    // bits.
    bmp[22] = bmp[23] = bmp[24] = 0;
    bmp[25] = 0x80;  // a top-down height with no positive form
    EXPECT_THROW(ReadBmp(bmp), base::Exception);
}

// ---- the 8-bit screen

TEST(HalftonePalette, CubeAndGreysAfterTheSystemColours)
{
    auto system = StandardSystemPalette();
    platform::Palette p = HalftonePalette(system);
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(p[0], system[0]);
    EXPECT_EQ(p[9], system[9]);
    EXPECT_EQ(p[10], Color::Rgb(55, 55, 55));
    EXPECT_EQ(p[11], Color::Rgb(115, 55, 55));        // red from the inner loop
    // Six places after the cube's start at 10: red runs through six levels before green moves on
    // by one.
    EXPECT_EQ(p[16], Color::Rgb(55, 115, 55));
    // Entry 224 is 214 places into the cube, and 214 = 5 × 36 + 5 × 6 + 4: blue and green are at
    // their last level and red is one short of it. The 216th colour would be white, and the greys
    // take its slot at 225.
    EXPECT_EQ(p[224], Color::Rgb(235, 255, 255));     // the cube ends before white
    EXPECT_EQ(p[225], Color::Rgb(135, 135, 135));
    EXPECT_EQ(p[248], Color::Rgb(250, 250, 250));
    EXPECT_EQ(p[249], system[249]);
    EXPECT_EQ(p[255], system[255]);

    // No library is needed, since nothing is decoded in this test.
    ImageResources eightBit(nullptr, 8), trueColour(nullptr, 32);
    ASSERT_TRUE(eightBit.EnginePalette.has_value());
    EXPECT_FALSE(trueColour.EnginePalette.has_value());
    Bitmap b(1, 1, Color::Rgb(60, 112, 250));
    // The fitted colour is the cube's (55, 115, 255), which is off by 5, 3 and 5. Without an
    // engine palette the picture keeps its colours.
    EXPECT_EQ(FitToPalette(eightBit, b).Pixel(0, 0), Color::Rgb(55, 115, 255));
    EXPECT_EQ(FitToPalette(trueColour, b).Pixel(0, 0), Color::Rgb(60, 112, 250));
    {
        // The block sets how long the guard lives: while it exists, no palette is offered for
        // decoding, and its end brings the palette back, as the check after the block shows.
        ImageResources::ExactColours exact(eightBit);
        EXPECT_EQ(eightBit.DecodePalette(), nullptr);
    }
    EXPECT_NE(eightBit.DecodePalette(), nullptr);
}

// The depths are grouped, not rounded to the nearest: 15 bits fall to 8, while 16 go up to 24.
// Depths of 1 and 4 both give 4.
TEST(ScreenColourBits, FoldToFourEightOrTwentyFour)
{
    struct Case {
        int bits, folded;
    } cases[] = {{1, 4}, {4, 4}, {8, 8}, {15, 8}, {16, 24}, {32, 24}};
    for (const Case& c : cases)
        EXPECT_EQ(FoldScreenColorBits(c.bits), c.folded) << c.bits;
}

}  // namespace
}  // namespace vqx::html
