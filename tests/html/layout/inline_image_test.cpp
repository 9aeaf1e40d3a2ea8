/*
 * Checks images inside text, from their tag attributes through layout, drawing, link hits and
 * printing. The usual path is to build an image from attributes, hand it to a text section of a
 * page, lay the page out, and then compare box sizes, recorded canvas operations, request counts
 * or cache use counts. Pictures are fetched during layout, so a test sets its image source and
 * options before that call. Later tests share one cache between documents, clone a document for a
 * printer canvas, and measure the heap while animations run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts what it holds; its header does not come with every compiler.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "../gif_writer.h"
#include "base/mul_div.h"
#include "layout_fixture.h"

namespace vqx::html {
namespace {

using testing::MakeImage;
using testing::Page;

// One image alone in a section, laid out at a width.
struct OneImage {
    // The page comes first because the two pointers below point at objects handed to it; they are
    // valid while this struct lives.
    Page page;
    TextSection* section = nullptr;
    InlineImage* image = nullptr;

    OneImage(std::initializer_list<std::pair<Symbol, std::string>> attributes, bool inLink = false)
    {
        // The bitmap source must be in place before Layout, which is where the picture is
        // requested.
        page.ServeBitmaps();
        section = &page.Text("");
        UrlTarget url{"next.htm", ""};
        // The link has to start before the image is added, so that the image falls inside it.
        if (inLink)
            section->SetLink(LinkKind::Start, page.builder, page.doc, &url, page.base);
        auto made = MakeImage(attributes);
        // The raw pointer is taken before the move, since the unique_ptr is empty once the section
        // owns the image.
        image = made.get();
        section->AddImageObject(std::move(made));
    }
    void Layout(int16_t width) { page.Layout(width); }
};

// Parsing alone is tested here: no page, layout or picture is involved, so the fields hold just
// what the attributes gave.
TEST(InlineImageAttributes, AreReadAsTheTagWritesThem)
{
    auto image = MakeImage({{symSrc, "a.gif"}, {symAlt, "Logo"}, {symAlign, "absmiddle"}, {symBorder, "0"},
                            {symHspace, "-30"}, {symUsemap, " #nav "}, {symIsmap, ""}, {symTransp, ""}});
    EXPECT_EQ(image->Source, "a.gif");
    EXPECT_EQ(image->Alt, "Logo");
    EXPECT_EQ(image->Align, ImageAlign::Middle);
    EXPECT_TRUE(image->Borderless);
    EXPECT_EQ(image->HSpace, 20);  // the absolute value, at most 20
    EXPECT_TRUE(image->UseMap);
    // The blanks and the # are dropped and the name is put in upper case, the form in which the
    // map test below names its map.
    EXPECT_EQ(image->MapName, "NAV");
    EXPECT_TRUE(image->IsMap);
    EXPECT_EQ(image->Transparent, Transparency::trLowerLeft);

    struct Case {
        const char* width;
        int16_t attrWidth;
        bool percent;
    } widths[] = {{"50%", 50, true}, {"150%", 0, false}, {"0%", 0, false}, {"120", 120, false}};
    // A percentage out of range is dropped altogether: 150% and 0% leave width 0 and the percent
    // flag off, as if WIDTH were absent. A plain 120 is kept as pixels.
    for (const Case& c : widths) {
        auto w = MakeImage({{symWidth, c.width}, {symAlign, "bogus"}});
        EXPECT_EQ(w->AttrWidth, c.attrWidth) << c.width;
        EXPECT_EQ(w->WidthIsPercent, c.percent) << c.width;
        EXPECT_EQ(w->Align, ImageAlign::Bottom);  // an unknown ALIGN keeps the default
    }
    // A HEIGHT of 0 is raised to 1, so it still counts as a given height and differs from the 0
    // that the widths above show for a dropped value.
    EXPECT_EQ(MakeImage({{symHeight, "0"}})->AttrHeight, 1);
}

TEST(InlineImageSize, FromThePictureAndTheAttributes)
{
    // The picture is 100 x 50. HEIGHT 40 gives a width of 40 * 100 / 50 = 80; WIDTH 25 gives a
    // height of 12.5, rounded up to 13. With 50% of the layout width 300 the box is 150 wide, and
    // the height stays at the natural 50 instead of following the proportions.
    struct Case {
        const char* what;
        std::initializer_list<std::pair<Symbol, std::string>> attributes;
        int16_t width, height;
    } cases[] = {
        {"the natural size", {{symSrc, "100x50.bmp"}}, 100, 50},
        {"HEIGHT alone keeps the proportions", {{symSrc, "100x50.bmp"}, {symHeight, "40"}}, 80, 40},
        {"WIDTH alone, rounded", {{symSrc, "100x50.bmp"}, {symWidth, "25"}}, 25, 13},
        {"both", {{symSrc, "100x50.bmp"}, {symWidth, "7"}, {symHeight, "9"}}, 7, 9},
        {"a percentage of the width", {{symSrc, "100x50.bmp"}, {symWidth, "50%"}}, 150, 50},
    };
    for (const Case& c : cases) {
        OneImage one(c.attributes);
        one.Layout(300);
        EXPECT_EQ(one.image->BoxWidth, c.width) << c.what;
        EXPECT_EQ(one.image->BoxHeight, c.height) << c.what;
    }
}

// The percentage has to be kept as such and applied again at each layout; storing the first result
// as pixels would leave the box at 150 after the page narrows.
TEST(InlineImageSize, PercentagesFollowTheWidthAtEveryLayout)
{
    OneImage one({{symSrc, "100x50.bmp"}, {symWidth, "50%"}});
    one.Layout(300);
    const int16_t first = one.image->BoxWidth;
    one.Layout(200);
    // Half of 300 is 150 and half of 200 is 100, hence the difference of 50.
    EXPECT_EQ(one.image->BoxWidth, first - 50);
    EXPECT_EQ(one.page.bitmapRequests, 1);  // the picture was obtained once
}

TEST(InlineImageSize, LinksAddABorderUnlessBorderIsZero)
{
    // The border adds two pixels in each direction: 40 x 30 becomes 42 x 32. BORDER=0 inside the
    // same kind of link leaves the width at 40.
    OneImage linked({{symSrc, "40x30.bmp"}}, true);
    linked.Layout(300);
    EXPECT_TRUE(linked.image->LinkBorder);
    EXPECT_EQ(linked.image->BoxWidth, 42);
    EXPECT_EQ(linked.image->BoxHeight, 32);
    OneImage borderless({{symSrc, "40x30.bmp"}, {symBorder, "0"}}, true);
    borderless.Layout(300);
    EXPECT_FALSE(borderless.image->LinkBorder);
    EXPECT_EQ(borderless.image->BoxWidth, 40);
}

TEST(InlineImagePlaceholders, GrowForTheirAltText)
{
    {
        // Images off: the placeholder takes the text's width + 26 and at least 24 pixels.
        OneImage one({{symSrc, "40x30.bmp"}, {symAlt, "aaaa"}});
        // Switched off after construction but before Layout, early enough that no request is made,
        // as the count of 0 below confirms.
        one.page.doc.ShowImages = false;
        one.Layout(300);
        platform::FontDescription placeholderFont;
        placeholderFont.face = "Arial";
        placeholderFont.size = 8;
        // The text must be measured in the font the placeholder uses, Arial 8; with another font
        // the expected width would not match the box.
        one.page.screen.SetFont(placeholderFont);
        int text = one.page.screen.TextExtent("aaaa").width;
        EXPECT_EQ(one.image->BoxWidth, text + 26);
        EXPECT_EQ(one.image->BoxHeight, 24);
        EXPECT_EQ(one.page.bitmapRequests, 0);
    }
    {
        // A picture that cannot be had shows the error picture, sized by both attributes when given.
        OneImage one({{symSrc, "missing.gif"}, {symWidth, "60"}, {symHeight, "70"}});
        one.Layout(300);
        EXPECT_TRUE(one.image->ShowsPlaceholder());
        // Image and Mask must both come from the error picture, because drawing uses the two
        // together.
        EXPECT_EQ(BitmapOf(one.image->Image), one.page.images.ErrorImage.get());
        EXPECT_EQ(one.image->Mask, one.page.images.ErrorImageMask);
        EXPECT_EQ(one.image->BoxWidth, 60);
        EXPECT_EQ(one.image->BoxHeight, 70);
    }
}

TEST(InlineImagePlaceholders, SmallBoxesShowOnlyFrameAndText)
{
    // A box of 20 x 20 is too small for the error picture, while the 40 x 40 one further down has
    // room for it. The pair shows that it is the size, not the failed request, that leaves the
    // picture out.
    OneImage one({{symSrc, "missing.gif"}, {symWidth, "20"}, {symHeight, "20"}, {symAlt, "x"}});
    one.Layout(300);
    one.page.Draw(300, 100);
    // Either kind of drawing counts as a picture here, through a mask or plain, so a change from
    // one to the other cannot hide it.
    bool pictureDrawn = false;
    for (const auto& call : one.page.screen.Operations())
        pictureDrawn = pictureDrawn || call.find("masked") != std::string::npos ||
                       call.find("bitmap ") != std::string::npos;
    EXPECT_FALSE(pictureDrawn);
    OneImage big({{symSrc, "missing.gif"}, {symWidth, "40"}, {symHeight, "40"}});
    big.Layout(300);
    big.page.Draw(300, 100);
    bool drawn = false;
    for (const auto& call : big.page.screen.Operations())
        drawn = drawn || call.find("masked") != std::string::npos;
    EXPECT_TRUE(drawn);  // the error picture through its mask
}

TEST(InlineImageFloats, LeftAndRightBesideTheText)
{
    Page page;
    page.ServeBitmaps();
    TextSection& s = page.Text("");
    s.AddImageObject(MakeImage({{symSrc, "100x40.bmp"}, {symAlign, "right"}}));
    std::string words;
    for (int i = 0; i < 20; ++i)
        words += " aaaa";
    s.AddText(words);
    page.Layout(600);
    InlineImage& image = s.Images[0];
    // The right float stands against the right edge: 600 - 100 = 500.
    EXPECT_EQ(image.FloatX, 500);
    // The first line, beside the image, ends before 600 - 100 - HSPACE; the text is wider than that.
    ASSERT_GE(s.Lines.Count(), 2u);
    EXPECT_LE(s.Lines[0].LineX + s.WidthOf(page.screen, s.Lines[0].Start, s.Lines[0].Count, true), 495);
    // Guards the check above: if the whole text were narrower than 495, the first line would fit
    // beside the image without having been broken for it.
    EXPECT_GT(s.WidthOf(page.screen, 0, s.CharCount, true), 495);

    // A left image pushes the lines beside it right by its width and HSPACE.
    Page left;
    left.ServeBitmaps();
    TextSection& t = left.Text("");
    t.AddImageObject(MakeImage({{symSrc, "100x40.bmp"}, {symAlign, "left"}, {symHspace, "8"}}));
    t.AddText("aaaa");
    left.Layout(600);
    EXPECT_EQ(t.Images[0].FloatX, 0);
    // The float's width and its HSPACE add up: 100 + 8 = 108.
    EXPECT_EQ(t.Lines[0].LineX, 108);
}

TEST(InlineImageCache, OneSourceIsReadOnceAndAnimationsStayApart)
{
    Page page;
    page.ServeBitmaps();
    TextSection& s = page.Text("");
    s.AddImageObject(MakeImage({{symSrc, "10x10.bmp"}}));
    // The same source with blanks around it and in other letter case must find the first image's
    // cache entry, so names are trimmed and compared without regard to case.
    s.AddImageObject(MakeImage({{symSrc, " 10X10.BMP "}}));
    page.Layout(300);
    EXPECT_EQ(page.bitmapRequests, 1);
    EXPECT_EQ(BitmapOf(s.Images[0].Image), BitmapOf(s.Images[1].Image));
    ASSERT_EQ(page.images.ImageCache.Count(), 1u);
    // One entry, two uses: each image counts for itself even though they share the bitmap.
    EXPECT_EQ(page.images.ImageCache.ItemAt(0).UseCount, 2);
    page.doc.Clear();
    // The entry stays in the cache with no uses left; clearing a document does not remove it.
    EXPECT_EQ(page.images.ImageCache.ItemAt(0).UseCount, 0);  // the images gave their uses back

    // An animated GIF served twice animates on its own in each image.
    testing::GifDescription description;
    description.loops = 0;
    description.frames = {testing::GifFrameDescription{}, testing::GifFrameDescription{}};
    description.frames[0].pixels = {0};
    description.frames[1].pixels = {1};
    std::vector<uint8_t> gif = testing::WriteGif(description);
    // Declared before the page and outside the handler, because the handler returns a pointer to
    // it that is read after the handler has ended.
    base::MemoryStream answer;
    Page animated;
    animated.doc.OnImageRequest = [&](const std::string&, base::MemoryStream*& stream) {
        answer = base::MemoryStream(gif);
        stream = &answer;
    };
    TextSection& t = animated.Text("");
    t.AddImageObject(MakeImage({{symSrc, "anim.gif"}}));
    t.AddImageObject(MakeImage({{symSrc, "anim.gif"}}));
    animated.Layout(300);
    ASSERT_EQ(animated.doc.AnimatedImages.size(), 2u);
    EXPECT_NE(animated.doc.AnimatedImages[0], animated.doc.AnimatedImages[1]);
    // Moving the first image to frame 2 must leave the second at frame 1, so the current frame
    // belongs to the image and not to the shared source.
    animated.doc.AnimatedImages[0]->SetCurrentFrame(2);
    EXPECT_EQ(animated.doc.AnimatedImages[1]->CurrentFrame, 1);
}

TEST(InlineImageCache, PastItsMemoryLimitNoPictureIsDecodedUntilSomeAreGivenBack)
{
    constexpr int64_t kPicture = 100 * 100 * 4;
    Page page;
    page.ServeBitmaps();
    // The limit is 120000 bytes. Three pictures of 40000 reach it without passing it, so the
    // fourth is still decoded and brings the total to 160000; the fifth then gets the error
    // picture without a request. The limit can thus be exceeded by the last picture let in.
    page.images.ImageCache.SetMaxBytes(3 * kPicture);
    TextSection& s = page.Text("");
    for (const char* name : {"100x100a.bmp", "100x100b.bmp", "100x100c.bmp", "100x100d.bmp", "100x100e.bmp"})
        s.AddImageObject(MakeImage({{symSrc, name}}));
    page.Layout(600);
    EXPECT_EQ(page.bitmapRequests, 4);  // the fourth passes the limit, the fifth finds it passed
    EXPECT_EQ(page.images.ImageCache.Bytes(), 4 * kPicture);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(BitmapOf(s.Images[i].Image) == page.images.ErrorImage.get(), i == 4) << i;

    // Pictures no page uses any more make room.
    page.doc.Clear();
    // Clear left four entries without uses, still counted as 160000 bytes. Asking for a new
    // picture drops them first, which leaves 40000 for the one just decoded.
    TextSection& again = page.Text("");
    again.AddImageObject(MakeImage({{symSrc, "100x100e.bmp"}}));
    page.Layout(600);
    // The source refused earlier is requested now, so a refusal for lack of memory is not
    // remembered as a failed picture.
    EXPECT_EQ(page.bitmapRequests, 5);
    EXPECT_NE(BitmapOf(again.Images[0].Image), page.images.ErrorImage.get());
    EXPECT_EQ(page.images.ImageCache.Bytes(), kPicture);
}

// Use counts must balance: an image may give back a use on destruction if it took one, or an entry
// could reach 0 while another document still shows its picture.
TEST(InlineImageCache, OnlyImagesThatTookAUseGiveOneBack)
{
    Page page;
    page.ServeBitmaps();
    page.Text("").AddImageObject(MakeImage({{symSrc, "10x10.bmp"}}));
    page.Layout(300);
    ASSERT_EQ(page.images.ImageCache.Count(), 1u);
    {
        // Another document with images off names the same source: it never held the entry.
        Page other;
        DocumentServices services = other.doc.Services();
        // The second document gets the first page's image store, so both look at the same cache
        // entry.
        services.Images = &page.images;
        Document off(services);
        off.ShowImages = false;
        auto section = std::make_unique<TextSection>(other.builder, int16_t{0}, other.base, nullptr, kJustifyLeft);
        section->AddImageObject(MakeImage({{symSrc, "10x10.bmp"}}));
        off.Add(std::move(section));
        int16_t maxWidth = 0;
        int32_t curs = 0;
        off.Layout(other.screen, 0, 300, maxWidth, curs);
    }
    // The second document is gone by now. Had its image given back a use it did not take, the
    // count would be 0 while the first page still shows the picture.
    EXPECT_EQ(page.images.ImageCache.ItemAt(0).UseCount, 1);
    // A printed copy holds its own use while it lives.
    {
        auto copy = page.doc.Clone();
        EXPECT_EQ(page.images.ImageCache.ItemAt(0).UseCount, 2);
    }
    EXPECT_EQ(page.images.ImageCache.ItemAt(0).UseCount, 1);
}

TEST(InlineImageAnimation, APictureRepaintingItselfLeavesTheOthersOnTheScreenRunning)
{
    testing::GifDescription description;
    description.loops = 0;
    description.frames = {testing::GifFrameDescription{}, testing::GifFrameDescription{}};
    description.frames[0].pixels = {0};
    description.frames[1].pixels = {1};
    const std::vector<uint8_t> gif = testing::WriteGif(description);
    base::MemoryStream answer;
    Page page;
    page.doc.OnImageRequest = [&](const std::string&, base::MemoryStream*& stream) {
        answer = base::MemoryStream(gif);
        stream = &answer;
    };
    // One picture at the top, one in a paragraph below it, one a screen further down (lines of 18).
    page.Text("").AddImageObject(MakeImage({{symSrc, "a.gif"}}));
    page.Text("aaaa bbbb cccc dddd ").AddImageObject(MakeImage({{symSrc, "b.gif"}}));
    page.Text("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii");
    page.Text("").AddImageObject(MakeImage({{symSrc, "c.gif"}}));
    // The narrow width breaks the text over several lines, which pushes the second picture below
    // the first 40 pixels and the third below 120.
    page.Layout(40);
    ASSERT_EQ(page.doc.AnimatedImages.size(), 3u);
    GifImage& a = *page.doc.AnimatedImages[0];
    GifImage& b = *page.doc.AnimatedImages[1];
    GifImage& c = *page.doc.AnimatedImages[2];
    // Paints as the viewer does them: the canvas clipped to the band painted.
    const auto paint = [&](const platform::Rect& band) {
        page.screen.SetClipRect(band);
        page.doc.Draw(page.screen, band, 40, 0, 0);
    };

    // In a window 40 high the second paragraph begins, but its picture lies below.
    paint({0, 0, 40, 40});
    EXPECT_TRUE(a.Drawn);
    EXPECT_FALSE(b.Drawn);
    EXPECT_FALSE(c.Drawn);
    // In one 120 high it shows.
    paint({0, 0, 40, 120});
    EXPECT_TRUE(a.Drawn);
    ASSERT_TRUE(b.Drawn);
    EXPECT_FALSE(c.Drawn);
    // The first picture's next frame repaints its own place only; the second runs on.
    paint(a.LastDrawRect);
    EXPECT_TRUE(a.Drawn);
    // A paint whose band does not touch a picture must leave its Drawn flag alone. If the flag
    // were cleared here, the second animation would stop whenever the first repainted its own
    // frame.
    EXPECT_TRUE(b.Drawn);
    const platform::Rect bPlace = b.LastDrawRect;
    // Cleared so that the search below sees just the repaints caused by the clock moving on.
    page.repaints.clear();
    page.time.Advance(200);
    EXPECT_NE(std::find(page.repaints.begin(), page.repaints.end(), bPlace), page.repaints.end());
}

TEST(InlineImageRequests, NotYetAvailableIsRememberedOnce)
{
    Page page;
    int requests = 0;
    page.doc.OnImageRequest = [&](const std::string&, base::MemoryStream*& stream) {
        ++requests;
        // The address of this stream is the signal that the picture is not available yet; its
        // contents are not the answer.
        stream = &page.images.PendingImageStream;
    };
    TextSection& s = page.Text("");
    s.AddImageObject(MakeImage({{symSrc, "later.gif"}}));
    s.AddImageObject(MakeImage({{symSrc, "later.gif"}}));
    page.Layout(300);
    EXPECT_EQ(requests, 1);  // a pending source is not asked for again
    // One request, but two entries: both images wait for the source, and each is listed by its own
    // address.
    ASSERT_EQ(page.doc.PendingImages.Count(), 2u);
    EXPECT_EQ(std::get<InlineImage*>(page.doc.PendingImages.ObjectAt(0)), &s.Images[0]);
    // A pending picture shows the default picture, not the error picture used when a request
    // fails.
    EXPECT_EQ(BitmapOf(s.Images[0].Image), page.images.DefaultImage.get());
}

TEST(InlineImageMaps, AreasDecideTheLink)
{
    Page page;
    page.ServeBitmaps();
    auto map = std::make_unique<ImageMap>();
    map->MapName = "NAV";
    // Builds one area from its attributes; a null href adds NOHREF instead, which makes a region
    // without a link.
    auto area = [&](const char* shape, const char* coords, const char* href) {
        AttributeList a;
        a.Add(std::make_unique<Attribute>(symShape, 0, shape));
        a.Add(std::make_unique<Attribute>(symCoords, 0, coords));
        if (href)
            a.Add(std::make_unique<Attribute>(symHref, 0, href));
        else
            a.Add(std::make_unique<Attribute>(symNohref, 0, ""));
        map->AddArea(a);
    };
    area("rect", "0,0,9,9", "rect.htm");
    area("circle", "30,10,5", "circle.htm");
    area("poly", "50,0,59,0,50,9", "poly.htm");
    area("rect", "60,0,69,9", nullptr);
    // The default area comes last and covers the whole picture, so it answers for points that none
    // of the earlier areas took.
    area("default", "0,0,99,49", "default.htm");
    page.doc.Maps.Add(std::move(map));
    TextSection& s = page.Text("");
    s.AddImageObject(MakeImage({{symSrc, "100x50.bmp"}, {symUsemap, "#nav"}}));
    page.Layout(300);
    page.Draw(300, 100);
    const InlineImage& image = s.Images[0];
    // Points are relative to the picture. (9,9) is the rectangle's corner, which belongs to it.
    // (30,14) is 4 from the circle's centre and inside radius 5, (36,10) is 6 away and falls to
    // the default. (51,1) lies within the triangle, whose slanted side is x + y = 59. (65,5) gives
    // no link although the default covers it too, because the NOHREF area takes it first.
    struct Case {
        int x, y;
        const char* url;  // none for no link
    } cases[] = {{9, 9, "rect.htm"}, {30, 14, "circle.htm"}, {51, 1, "poly.htm"}, {65, 5, nullptr},
                 {80, 40, "default.htm"}, {36, 10, "default.htm"}};
    for (const Case& c : cases) {
        // A fresh target for each case, so a URL from an earlier hit cannot pass for the result of
        // this one.
        UrlTarget link;
        ImageInputControl* control = nullptr;
        bool hit = page.doc.LinkAt(page.screen, static_cast<int16_t>(image.DrawX + c.x), image.DrawY + c.y, link, control);
        EXPECT_EQ(hit, c.url != nullptr) << c.x << "," << c.y;
        if (c.url) {
            EXPECT_EQ(link.Url, c.url) << c.x << "," << c.y;
        }
    }
}

TEST(InlineImagePrinting, PicturesGoOnPaperWithoutMasks)
{
    // The error picture has a mask; on paper it is merged onto white and drawn as a plain picture.
    OneImage one({{symSrc, "missing.gif"}, {symWidth, "40"}, {symHeight, "40"}});
    one.Layout(300);
    platform::testing::FixedMetricCanvas printer(platform::DeviceCaps{platform::DeviceKind::Printer, 24, 96, 96});
    one.page.doc.Draw(printer, {0, 0, 300, 100}, 300, 0, 0);
    int pictures = 0;
    for (const auto& call : printer.Operations()) {
        EXPECT_EQ(call.find("masked"), std::string::npos) << call;
        pictures += call.find("bitmap ") != std::string::npos;
    }
    EXPECT_EQ(pictures, 1);
}

TEST(InlineImagePrinting, CopiesOfAPicturePrintOnePictureOfThePrintedSize)
{
    // An animation that claims a 1000 x 1000 canvas shown 30 times at 20 x 20, and a missing picture
    // (the error picture, 16 x 16) 3 times, printed at 300 pixels per inch.
    testing::GifDescription description;
    description.width = description.height = 1000;
    description.loops = 0;
    description.frames.resize(2);
    description.frames[0].pixels = {1};
    description.frames[1].pixels = {0};
    const std::vector<uint8_t> gif = testing::WriteGif(description);
    base::MemoryStream answer;
    Page page;
    page.doc.OnImageRequest = [&](const std::string& src, base::MemoryStream*& stream) {
        answer = base::MemoryStream(gif);
        // Any source but the animation gets a null stream, which leads to the error picture.
        stream = src == "anim.gif" ? &answer : nullptr;
    };
    TextSection& s = page.Text("");
    for (int i = 0; i < 30; ++i)
        s.AddImageObject(MakeImage({{symSrc, "anim.gif"}, {symWidth, "20"}, {symHeight, "20"}}));
    for (int i = 0; i < 3; ++i)
        s.AddImageObject(MakeImage({{symSrc, "missing.gif"}}));
    page.Layout(600);

    platform::testing::FixedMetricCanvas printer(platform::DeviceCaps{platform::DeviceKind::Printer, 24, 300, 300});
    // Layout goes on counting in units of 96 per inch while the device has 300, so drawing has to
    // scale up the sizes.
    printer.SetLogicalResolution(96);
    // The copy is laid out again for the printer; the page itself keeps its screen layout.
    std::unique_ptr<Document> printed = page.doc.Clone();
    int16_t maxWidth = 0;
    int32_t curs = 0;
    printed->Layout(printer, 0, 600, maxWidth, curs);
    printed->Draw(printer, {0, 0, 600, 2000}, 600, 0, 0);
    std::map<std::string, int> pictures;  // size and shared picture: how many times drawn
    // The key is what follows the first space after the closing bracket, so the position is left
    // out and copies that differ only in place are counted together.
    for (const std::string& call : printer.Operations())
        if (call.starts_with("bitmap "))
            ++pictures[call.substr(call.find(' ', call.find(')')) + 1)];
    // 20 units at 96 per inch are 20 * 300 / 96 = 62.5 device pixels, made whole by MulDiv. The
    // 1000 x 1000 canvas must be reduced to this size once and shared by the 30 copies, while the
    // error picture keeps its own 16 x 16 pixels.
    const std::string printedSize = std::to_string(base::MulDiv(20, 300, 96));
    EXPECT_EQ(pictures, (std::map<std::string, int>{{printedSize + "x" + printedSize + " shared 1", 30},
                                                    {"16x16 shared 2", 3}}));
}

TEST(BodyBackground, ComesThroughTheImageRequestOnce)
{
    Page page;
    page.ServeBitmaps();
    page.doc.SetBackgroundBitmap("8x8.bmp");
    const platform::Bitmap* background = page.doc.GetBackgroundBitmap();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Width(), 8);
    // The second call must return what the first obtained: neither the request count nor the use
    // count may rise.
    page.doc.GetBackgroundBitmap();
    EXPECT_EQ(page.bitmapRequests, 1);
    EXPECT_EQ(page.images.ImageCache.ItemAt(0).UseCount, 1);
    page.doc.Clear();
    // The document itself holds the background's use, so Clear has to give it back just as it does
    // for images in the text.
    EXPECT_EQ(page.images.ImageCache.ItemAt(0).UseCount, 0);
}

// The heap the process holds now, as its allocator counts it.
int64_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    // Signed, because callers subtract an earlier reading and the result may be below zero.
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    // mallinfo2 has size_t fields; the int fields of the older mallinfo wrap on large heaps.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);  // large blocks are mapped on their own
#endif
}

// Images of one animation share a canvas while they stand at the same frame and need separate ones
// when they drift apart. The test provokes both states and follows the peak of the heap, not just
// its final size.
TEST(InlineImageAnimation, ManyImagesOfOneLargeAnimationTakeTheMemoryOfAFewCanvases)
{
    // A small file that asks for a 1000 x 1000 canvas with a mask (5 MB), two one-pixel frames that
    // stay, the second transparent.
    testing::GifDescription description;
    description.width = description.height = 1000;
    description.loops = 0;
    description.colors = {platform::kBlack, platform::Color::Rgb(255, 0, 0), platform::Color::Rgb(0, 0, 255)};
    description.frames.resize(2);
    description.frames[0].pixels = {1};
    description.frames[0].delay = 10;
    description.frames[0].disposal = 1;
    description.frames[1].left = 1;
    description.frames[1].pixels = {2};
    description.frames[1].delay = 10;
    description.frames[1].transparent = 0;
    const std::vector<uint8_t> gif = testing::WriteGif(description);
    // Four bytes of colour a pixel, as in the cache test, and one more for the mask: 5,000,000
    // bytes.
    constexpr int64_t kCanvas = 1000 * 1000 * 5;
    constexpr int kRows = 20, kPerRow = 5;

    // Read after the GIF bytes were made, so they belong to the baseline, and before the page and
    // its stream exist.
    const int64_t before = HeapInUse();
    int64_t most = 0;
    {
        base::MemoryStream answer;
        Page page;
        page.doc.OnImageRequest = [&](const std::string&, base::MemoryStream*& stream) {
            answer = base::MemoryStream(gif);
            stream = &answer;
        };
        for (int row = 0; row < kRows; ++row) {
            TextSection& s = page.Text("");
            for (int i = 0; i < kPerRow; ++i)
                s.AddImageObject(MakeImage({{symSrc, "anim.gif"}, {symWidth, "20"}, {symHeight, "20"}}));
        }
        page.Layout(600);
        ASSERT_EQ(page.doc.AnimatedImages.size(), size_t{kRows * kPerRow});
        GifImage& first = *page.doc.AnimatedImages.front();
        // Keeps the highest growth seen so far; it is called after each step that may allocate,
        // since a short peak would be gone by the end.
        const auto measure = [&] { most = std::max(most, HeapInUse() - before); };

        // The whole page shown: every image on one canvas, stepping together.
        page.Draw(600, 2000);
        measure();
        for (int tick = 0; tick < 4; ++tick) {
            // A delay of 10 hundredths of a second is 100 milliseconds, so each advance brings the
            // next frame due.
            page.time.Advance(100);
            measure();
        }
        // After four steps the 100 images still use a single canvas; the check below confirms that
        // they stayed on one frame.
        EXPECT_EQ(first.CanvasBytes(), kCanvas);
        for (GifImage* image : page.doc.AnimatedImages)
            EXPECT_EQ(image->CurrentFrame, first.CurrentFrame);

        // Scrolled into view row by row, the rows stand at different frames: each wants a canvas.
        page.Layout(600);
        // Marks the images as not on the screen, so that each row starts running when its own band
        // is painted rather than all together.
        for (const auto& image : page.doc.AnimatedImages)
            image->Drawn = false;
        for (int row = 0; row < kRows; ++row) {
            // Images are listed in document order, five to a row: row 3 begins at index 15. The
            // position comes from the earlier drawing of the whole page.
            const int top = page.doc.AnimatedImages[static_cast<size_t>(row * kPerRow)]->LastDrawRect.top;
            // The canvas keeps a record of its operations on the same heap; left to grow, it would
            // be measured as if it were animation memory.
            page.screen.ClearRecord();
            page.doc.Draw(page.screen, {0, top, 600, top + 20}, 600, 0, 0);
            measure();
            page.time.Advance(100);
            measure();
            // One canvas must be allowed even if it alone is larger than the limit, hence the
            // larger of the two values.
            EXPECT_LE(first.CanvasBytes(), std::max(GifImage::kMaxCanvasBytes, kCanvas)) << row;
        }
        // Shows that the rows really drifted apart and took several canvases; otherwise the limit
        // above would not have been put to use.
        EXPECT_GT(first.CanvasBytes(), kCanvas);

        // A printed copy shows the first frame of each, made once.
        platform::testing::FixedMetricCanvas printer(platform::DeviceCaps{platform::DeviceKind::Printer});
        // The copy and its pictures are measured while the page's canvases are still held, which
        // is the worst case for the peak.
        std::unique_ptr<Document> printed = page.doc.Clone();
        int16_t maxWidth = 0;
        int32_t curs = 0;
        printed->Layout(printer, 0, 600, maxWidth, curs);
        printed->Draw(printer, {0, 0, 600, 2000}, 600, 0, 0);
        measure();
    }
    // Each image with a canvas of its own, and one more for each printed image, would take 1 GB.
    EXPECT_LT(most, int64_t{80} << 20);
    // The page, the copy and the stream have been destroyed with the block. Small allocations may
    // remain, but less than one canvas, so a single leaked canvas would fail here.
    EXPECT_LT(HeapInUse() - before, kCanvas);  // nothing left behind
}

}  // namespace
}  // namespace vqx::html
