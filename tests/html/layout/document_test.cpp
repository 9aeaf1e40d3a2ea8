#include <gtest/gtest.h>

#include <string>

#include "../gif_writer.h"
#include "layout_fixture.h"

namespace vqx::html {
namespace {

using testing::DumpLines;
using testing::Page;

// A section of a fixed height whose layout fails like a table with too many columns.
class FailingSection : public Section {
public:
    int32_t Layout(platform::Canvas&, int32_t, IndentMap&, int16_t&, int32_t&) override
    {
        ++layouts;
        throw TableError("Table has too many Columns");
    }
    int layouts = 0;
};

TEST(CellSections, HeightsAndSectionsByY)
{
    Page page;
    page.Text("one");                                   // 18
    page.Place(std::make_unique<ParagraphSpace>());  // 14
    page.Text("two");                                   // 18
    page.Place(nullptr);                              // nothing
    EXPECT_EQ(page.Layout(200), 50);
    EXPECT_EQ(page.doc.Count(), 3u);
    struct HeightCase {
        int n;
        int32_t height;
    } heights[] = {{0, 0}, {-3, 0}, {1, 18}, {2, 32}, {3, 32}, {10, 32}};
    for (const HeightCase& c : heights)
        EXPECT_EQ(page.doc.HeightOfSections(c.n), c.height) << c.n;
    struct YCase {
        int32_t y;
        int index;
        int32_t top;
    } ys[] = {{0, 0, 0}, {17, 0, 0}, {18, 1, 18}, {31, 1, 18}, {32, 2, 32}, {49, 2, 32}, {50, -1, 0}};
    for (const YCase& c : ys) {
        int32_t top = 0;
        int index = -1;
        Section* found = page.doc.SectionAtY(c.y, top, index);
        EXPECT_EQ(found != nullptr, c.index >= 0) << c.y;
        if (found) {
            EXPECT_EQ(index, c.index) << c.y;
            EXPECT_EQ(top, c.top) << c.y;
        }
    }
}

TEST(CellSections, AFailingTableIsReportedOnceAndDropped)
{
    Page page;
    page.Text("before");
    page.Place(std::make_unique<FailingSection>());
    page.Text("after");
    EXPECT_EQ(page.Layout(200), 36);
    ASSERT_EQ(page.notifier.messages.size(), 1u);
    EXPECT_EQ(page.notifier.messages[0].kind, platform::testing::RecordingNotifier::Kind::Error);
    EXPECT_EQ(page.notifier.messages[0].text, "Table has too many Columns");
    EXPECT_EQ(page.doc.Count(), 2u);
    EXPECT_EQ(page.Layout(200), 36);
    EXPECT_EQ(page.notifier.messages.size(), 1u);
}

TEST(CellSections, EmptyPreformattedLinesGetASpace)
{
    Page page;
    auto& pre = page.Add<PreformattedLine>("", int16_t{0}, page.base, nullptr, kJustifyLeft);
    page.Flush();
    EXPECT_EQ(pre.Text, " ");
    EXPECT_EQ(page.Layout(200), 18);
}

TEST(DocumentFonts, ChangingTheDefaultsRescalesRunsAndSpaces)
{
    Page page;
    TextSection& s = page.Text("aaaa");
    UrlTarget url{"x.htm", ""};
    s.SetLink(LinkKind::Start, page.doc, &url, page.base);
    s.AddText(" link");
    s.Fonts[0].Font().SetColor(platform::Color::Rgb(0, 128, 0));  // as a FONT COLOR would
    page.Place(std::make_unique<ParagraphSpace>());
    page.Place(std::make_unique<HeadingSpace>(2));
    EXPECT_EQ(page.Layout(300), 18 + 14 + 12);

    int changes = 0;
    page.doc.OnBackgroundChange = [&](void* sender) {
        EXPECT_EQ(sender, &page.doc);
        ++changes;
    };
    const platform::Color red = platform::Color::Rgb(255, 0, 0), green = platform::Color::Rgb(0, 255, 0);
    page.doc.SetFonts("Arial", "Courier New", 15, red, green, platform::kSilver);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(page.doc.Background, platform::kSilver);
    EXPECT_EQ(s.Fonts[0].Font().Size(), 15);
    EXPECT_EQ(s.Fonts[0].Font().Name(), "Arial");
    EXPECT_EQ(s.Fonts[0].Font().GetColor(), red.PaletteRelative());
    EXPECT_EQ(s.Fonts[1].Font().GetColor(), green.PaletteRelative());
    EXPECT_EQ(s.MarkerFont.Size(), 15);
    // 15 points are 20 pixels: a line of 22; the spaces are MulDiv(14, 15, 12) and MulDiv(12, 15, 12).
    EXPECT_EQ(page.Layout(300), 22 + 18 + 15);
}

TEST(DocumentPrinting, ACloneLaysOutAndDrawsLikeItsSource)
{
    Page page;
    page.Text("aaaa bbbb cccc");
    page.Place(std::make_unique<HorizontalRule>(AttributeList()));
    page.Add<NumberedItem>("item", int16_t{1}, int16_t{3}, 'I', page.base, nullptr);
    page.doc.SelFrom = 1;
    page.doc.SelTo = 3;
    page.Layout(80);
    std::unique_ptr<Document> copy = page.doc.Clone();
    EXPECT_TRUE(copy->Printing);
    EXPECT_EQ(copy->Timer(), nullptr);
    ASSERT_EQ(copy->Count(), 3u);
    int16_t maxWidth = 0;
    int32_t curs = 0;
    EXPECT_EQ(copy->Layout(page.screen, 0, 80, maxWidth, curs), page.Layout(80));
    auto* text = dynamic_cast<TextSection*>(copy->At(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(DumpLines(*text), DumpLines(dynamic_cast<TextSection&>(*page.doc.At(0))));
    auto* item = dynamic_cast<NumberedItem*>(copy->At(2));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->NumberText(), "III.");
    EXPECT_EQ(copy->At(0)->Document, copy.get());
    // The copy's fonts are its own.
    text->Fonts[0].Font().SetSize(30);
    EXPECT_EQ(dynamic_cast<TextSection&>(*page.doc.At(0)).Fonts[0].Font().Size(), 12);
}

TEST(DocumentTimer, AnimationsRunOnlyWhileThereAreAny)
{
    Page page;
    page.Text("x");
    ASSERT_NE(page.doc.Timer(), nullptr);
    EXPECT_EQ(page.doc.Timer()->Interval(), 50);
    page.Layout(100);
    EXPECT_FALSE(page.doc.Timer()->Enabled());

    // Two frames without delay: each due tick steps a drawn animation, after the first, which only
    // restarts the timing.
    testing::GifSpec spec;
    spec.width = 2;
    spec.loops = 0;
    spec.frames = {testing::GifFrameSpec{}, testing::GifFrameSpec{}};
    for (int i = 0; i < 2; ++i) {
        spec.frames[static_cast<size_t>(i)].width = 2;
        spec.frames[static_cast<size_t>(i)].pixels = {static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    }
    std::vector<uint8_t> bytes = testing::WriteGif(spec);
    GifImage shown, hidden;
    ASSERT_TRUE(shown.LoadFromBytes(bytes, false));
    ASSERT_TRUE(hidden.LoadFromBytes(bytes, false));
    page.doc.AnimatedImages = {&shown, &hidden};
    page.Layout(100);
    EXPECT_TRUE(page.doc.Timer()->Enabled());
    EXPECT_TRUE(shown.Animate);
    EXPECT_EQ(shown.CurrentFrame, 1);
    shown.Drawn = true;
    page.Draw(100, 100);
    EXPECT_FALSE(shown.Drawn);  // the draw clears the flag; images set it as they are drawn
    shown.Drawn = true;
    shown.LastDrawRect = {10, 20, 12, 21};
    page.time.Advance(50);
    EXPECT_EQ(shown.CurrentFrame, 1);
    page.time.Advance(50);
    EXPECT_EQ(shown.CurrentFrame, 2);
    EXPECT_EQ(hidden.CurrentFrame, 1);
    ASSERT_EQ(page.repaints.size(), 1u);
    EXPECT_EQ(page.repaints[0], (platform::Rect{10, 20, 12, 21}));
    page.time.Advance(50);
    EXPECT_EQ(shown.CurrentFrame, 1);
    page.doc.AnimatedImages.clear();
}

TEST(DocumentState, ClearForgetsEverything)
{
    Page page;
    page.Text("x");
    page.doc.Maps.Add(std::make_unique<ImageMap>());
    page.doc.SelFrom = 1;
    page.doc.SelTo = 2;
    page.doc.SetBackgroundBitmap("back.gif");
    page.Flush();
    EXPECT_EQ(page.doc.Count(), 1u);
    page.doc.Clear();
    EXPECT_EQ(page.doc.Count(), 0u);
    EXPECT_TRUE(page.doc.Maps.Empty());
    EXPECT_EQ(page.doc.SelTo, 0);
    EXPECT_TRUE(page.doc.BackgroundSource.empty());
}

TEST(DocumentState, BackgroundBitmapIsAskedForOnce)
{
    Page page;
    int requests = 0;
    page.doc.OnBitmapRequest = [&](void*, const std::string& src, std::unique_ptr<platform::Bitmap>& bitmap,
                                   platform::Color&) {
        ++requests;
        EXPECT_EQ(src, "back.gif");
        bitmap = std::make_unique<platform::Bitmap>(4, 4);
    };
    EXPECT_EQ(page.doc.GetBackgroundBitmap(), nullptr);  // no source yet
    page.doc.SetBackgroundBitmap("back.gif");
    ASSERT_NE(page.doc.GetBackgroundBitmap(), nullptr);
    page.doc.GetBackgroundBitmap();
    EXPECT_EQ(requests, 1);
    page.doc.ShowImages = false;
    page.doc.SetBackgroundBitmap("back.gif");
    EXPECT_EQ(page.doc.GetBackgroundBitmap(), nullptr);
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace vqx::html
