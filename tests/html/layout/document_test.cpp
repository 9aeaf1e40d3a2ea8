/*
 * Checks how a document lays out, draws, searches, copies and animates its stack of sections. The
 * tests build sections through a Page fixture, call Layout before they ask about heights,
 * character positions or points, and compare the answers with known pixel values: a line of
 * default text is 18 high, a paragraph space 14. Two Section subclasses stand in for real content,
 * one that throws from its layout and one whose extents and answers a test chooses. With the
 * second, random pages are put both to the document and to a plain loop over the same sections,
 * and the two must agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../gif_writer.h"
#include "layout_fixture.h"

namespace vqx::html {
namespace {

using testing::DumpLines;
using testing::Page;

// A section of a fixed height whose layout fails like a table with too many columns.
class FailingSection : public Section {
public:
    // The exception leaves before a height is returned, so the caller gets no layout for this
    // section and has to deal with the TableError itself.
    int32_t Layout(platform::Canvas&, int32_t, IndentMap&, int16_t&, int32_t&) override
    {
        ++layouts;
        throw TableError("Table has too many Columns");
    }
    int layouts = 0;
};

// The three sections have their tops at 0, 18 and 32 and end at 50; the null placed last must not
// be counted.
TEST(CellSections, HeightsAndSectionsByY)
{
    Page page;
    page.Text("one");                                   // 18
    page.Place(std::make_unique<ParagraphSpace>());  // 14
    page.Text("two");                                   // 18
    page.Place(nullptr);                              // nothing
    EXPECT_EQ(page.Layout(200), 50);
    EXPECT_EQ(page.doc.Count(), 3u);
    // The height of n sections is the top of section n, with n held between 0 and the last index.
    // So 3 and 10 both give 32, the top of the last section, and not the full 50 that Layout
    // returns.
    struct HeightCase {
        int n;
        int32_t height;
    } heights[] = {{0, 0}, {-3, 0}, {1, 18}, {2, 32}, {3, 32}, {10, 32}};
    for (const HeightCase& c : heights)
        EXPECT_EQ(page.doc.HeightOfSections(c.n), c.height) << c.n;
    // A section owns its top but not its bottom: y = 17 is still the first, 18 already the second.
    // At 50, the end of the page, there is no section.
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

// A section of a given flow and painted height (more where something hangs below it, less or even a
// negative flow where a kind misbehaves) that numbers a given count of characters, notes when it paints,
// and answers the point and position questions from its own extent, some of them refusing.
class Block : public Section {
public:
    // The blocks of a page share one drawn list, held by reference, so it shows the order in which
    // they painted. The list must outlive the drawing.
    Block(int id, int32_t flow, int32_t paint, int32_t chars, bool answers, std::vector<int>& drawn)
        : id_(id), paint_(paint), chars_(chars), answers_(answers), drawn_(drawn)
    {
        FlowHeight = flow;
        PaintHeight = paint;
    }
    // Takes the running character position as its first and moves it on by its own count, so the
    // ranges join without gaps. Counts of 3, 0 and 2 start at 0, 3 and 3: an empty block shares
    // its start with the next.
    int32_t Layout(platform::Canvas&, int32_t y, IndentMap&, int16_t& maxWidth, int32_t& curs) override
    {
        TopY = y;
        FirstPos = curs;
        CharCount = chars_;
        curs += chars_;
        PaintHeight = paint_;
        maxWidth = 0;
        return FlowHeight;
    }
    // Notes itself only when its painted extent, moved up by the scroll offset, meets the clip.
    // Block 3 with its top at 57 is noted as 300057, so one number shows both which block painted
    // and where. The y returned comes from the flow height, since what hangs below must not push
    // the next section down.
    int32_t Draw(platform::Canvas&, const platform::Rect& clip, IndentMap&, int16_t, int32_t y) override
    {
        int32_t scrollY = Document->ScrollY;
        if (y + PaintHeight - scrollY >= clip.top && y - scrollY < clip.bottom)
            drawn_.push_back(id_ * 100000 + y);
        return y + FlowHeight;
    }
    // Here y counts from the block's own top, and the Url carries it: block 4 asked at 12 gives
    // "4@12". A wrong top therefore shows up as a wrong Url. The Url is written even when the
    // block refuses.
    bool LinkAt(platform::Canvas&, int16_t, int32_t y, UrlTarget& link, ImageInputControl*&) override
    {
        link.Url = std::to_string(id_) + "@" + std::to_string(y);
        return answers_;
    }
    bool InRange(int32_t pos) const { return FirstPos <= pos && pos < FirstPos + CharCount; }
    // Unlike the other questions, this one is answered by refusing blocks too. Letters repeat
    // after 26 blocks, so blocks 1 and 27 both give B.
    bool CharAt(int32_t pos, char32_t& ch, Section*& owner) override
    {
        if (!InRange(pos))
            return false;
        ch = static_cast<char32_t>(U'A' + id_ % 26);
        owner = this;
        return true;
    }
    // Where one block ends and the next begins, both can answer for the same position; the walk in
    // the test takes the earlier one. The id returned as x tells which block it was.
    bool PointOfPosition(platform::Canvas&, int32_t pos, int16_t& x, int32_t& y) override
    {
        // A position just past the last character has its place too, as in text.
        if (pos < FirstPos || pos > FirstPos + CharCount || !answers_)
            return false;
        x = static_cast<int16_t>(id_);
        y = TopY;
        return true;
    }
    // Pretends that "x" stands at each position of the block. With characters 10 to 12, a search
    // from 4 finds 10, from 12 finds 12, and from 13 gives -1.
    int32_t FindText(int32_t from, std::string_view pattern, bool) override
    {
        return answers_ && pattern == "x" && from < FirstPos + CharCount ? std::max(from, FirstPos) : -1;
    }

private:
    int id_;
    int32_t paint_, chars_;
    bool answers_;
    std::vector<int>& drawn_;
};

// Drawing and every point and position question go straight to the sections concerned; the answers
// must stay those of asking every section in order, as worked out here, over pages with sections
// that take no height, floats that hang far below their section, sections that answer nothing, and
// sections of negative height, on screens and at points anywhere from above the page to below it.
TEST(CellLookup, DrawingAndQuestionsAnswerAsAWalkOverEverySection)
{
    // A fixed seed lets a failure be repeated. The upper 16 bits are used, so values run from 0 to
    // 65535; the first is 52332, which gives run 0 its 20 + 132 = 152 sections.
    uint32_t seed = 7;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int run = 0; run < 12; ++run) {
        Page page;
        std::vector<int> drawn;
        std::vector<Block*> blocks;
        const int count = 20 + static_cast<int>(next() % 200);
        for (int i = 0; i < count; ++i) {
            // About a fifth of the sections take no height, the rest up to 39 pixels. From run 9
            // on, about a tenth get a flow of 0 down to -49, so later tops can lie above earlier
            // ones.
            int32_t flow = next() % 5 == 0 ? 0 : static_cast<int32_t>(next() % 40);
            if (run >= 9 && next() % 10 == 0)
                flow = -static_cast<int32_t>(next() % 50);
            // About one in nine hangs up to 399 pixels below its flow. A negative result is raised
            // to 0 when the block is made, so a flow of -30 without overhang paints nothing but
            // still pulls the next section up.
            int32_t paint = flow + (next() % 9 == 0 ? static_cast<int32_t>(next() % 400) : 0);
            auto block = std::make_unique<Block>(i, flow, std::max(paint, int32_t{0}), static_cast<int32_t>(next() % 6),
                                                 next() % 4 != 0, drawn);
            // The page takes ownership; these plain pointers stay usable while it holds the
            // sections, and their order is the section index.
            blocks.push_back(block.get());
            page.Place(std::move(block));
        }
        page.Layout(300);
        const int32_t height = page.doc.HeightOfSections(count);

        // The walk every question used to take: tops from the flow heights, in order.
        auto walk = [&](auto&& f) {
            // A true result from f ends the walk; otherwise the top moves on by the flow height,
            // never by the painted one.
            int32_t top = 0;
            for (Block* b : blocks) {
                if (f(*b, top))
                    return;
                top += b->FlowHeight;
            }
        };
        for (int probe = 0; probe < 100; ++probe) {
            // The probes run from 100 above the page to 99 past height, which leaves out the last
            // section. Positions run from -2 to one past CharCount, so both ends are overstepped.
            const int32_t y = static_cast<int32_t>(next() % static_cast<uint32_t>(height + 200)) - 100;
            const int32_t pos = static_cast<int32_t>(next() % static_cast<uint32_t>(page.doc.CharCount + 4)) - 2;

            // A 300-pixel screen with its top at y.
            page.doc.ScrollY = y;
            drawn.clear();
            page.doc.Draw(page.screen, {0, 0, 300, 300}, 300, 0, 0);
            std::vector<int> wanted;
            int id = 0;
            walk([&](Block& b, int32_t top) {
                // The same condition as in Block::Draw, with the clip from 0 to 300. A bottom edge
                // exactly at the screen's top still counts as met.
                if (top + b.PaintHeight - y >= 0 && top - y < 300)
                    wanted.push_back(id * 100000 + top);
                ++id;
                return false;
            });
            ASSERT_EQ(drawn, wanted) << run << " screen at " << y;

            UrlTarget link, want;
            ImageInputControl* control = nullptr;
            bool hit = page.doc.LinkAt(page.screen, 0, y, link, control);
            bool wantHit = false;
            walk([&](Block& b, int32_t top) {
                // A refusing block does not end the search: a later one whose painted extent also
                // covers y may still answer.
                return wantHit = top <= y && y < top + b.PaintHeight && b.LinkAt(page.screen, 0, y - top, want, control);
            });
            ASSERT_EQ(hit, wantHit) << run << " link at " << y;
            // Compared on a hit only, because refusing blocks leave their text in the target as
            // well.
            if (hit) {
                ASSERT_EQ(link.Url, want.Url) << run << " link at " << y;
            }

            int32_t top = -1, wantTop = -1;
            int index = -1, wantIndex = -1;
            Section* found = page.doc.SectionAtY(y, top, index);
            int i = 0;
            walk([&](Block& b, int32_t t) {
                // The first section whose flow ends below y wins, with no check of its top. A
                // point at -50 thus gets section 0, and a section of no height is passed over when
                // y is its top.
                if (y < t + b.FlowHeight) {
                    wantTop = t;
                    wantIndex = i;
                    return true;
                }
                ++i;
                return false;
            });
            ASSERT_EQ(found ? index : -1, wantIndex) << run << " section at " << y;
            if (found) {
                ASSERT_EQ(top, wantTop) << run << " section at " << y;
            }
            int n = static_cast<int>(next() % static_cast<uint32_t>(count + 2)) - 1, k = 0;
            int32_t sum = 0;
            // Adds up flow heights until min(n, count - 1) sections are in the sum. The comma
            // expression yields false to keep the walk going; n = -1 stops at once with 0.
            walk([&](Block& b, int32_t) { return k++ >= std::min(n, count - 1) || (sum += b.FlowHeight, false); });
            ASSERT_EQ(page.doc.HeightOfSections(n), sum) << run << " height of " << n;

            char32_t ch = 0, wantCh = 0;
            Section* owner = nullptr;
            bool inText = page.doc.CharAt(pos, ch, owner);
            bool wantInText = false;
            if (pos >= 0 && pos <= page.doc.CharCount)
                walk([&](Block& b, int32_t) { return wantInText = b.CharAt(pos, wantCh, owner); });
            ASSERT_EQ(inText, wantInText) << run << " char at " << pos;
            if (inText) {
                ASSERT_EQ(ch, wantCh) << run << " char at " << pos;
            }

            int16_t x = -1, wantX = -1;
            int32_t py = 0;
            bool placed = page.doc.PointOfPosition(page.screen, pos, x, py);
            bool wantPlaced = false;
            walk([&](Block& b, int32_t) { return wantPlaced = b.PointOfPosition(page.screen, pos, wantX, py); });
            ASSERT_EQ(placed, wantPlaced) << run << " point of " << pos;
            // Checked without a hit too: both start at -1, so the document must leave x alone when
            // no section answers.
            ASSERT_EQ(x, wantX) << run << " point of " << pos;

            int32_t wantFound = -1;
            walk([&](Block& b, int32_t) { return (wantFound = b.FindText(pos, "x", false)) != -1; });
            ASSERT_EQ(page.doc.FindText(pos, "x", false), wantFound) << run << " find from " << pos;
        }
    }
}

// The same on a page of real text: the middle screen of a long page draws its own lines and nothing
// else, and a point there finds its link.
TEST(CellLookup, AScreenInTheMiddleOfALongPageDrawsOnlyItsLines)
{
    Page page;
    for (int i = 0; i < 2000; ++i) {
        // Built piece by piece: GCC 12 warns wrongly about the chained concatenation.
        const std::string number = std::to_string(i);
        std::string text = "p";
        text += number;
        text += ' ';
        std::string target = "to";
        target += number;
        target += ".htm";
        TextSection& s = page.Text(text);
        UrlTarget url{target, ""};
        // The text added between Start and End becomes a run of its own, which is why "link" is
        // drawn apart from "p1000 ".
        s.SetLink(LinkKind::Start, page.builder, page.doc, &url, page.base);
        s.AddText("link");
        s.SetLink(LinkKind::End, page.builder, page.doc, nullptr, page.base);
    }
    EXPECT_EQ(page.Layout(300), 2000 * 18);
    page.doc.SetYOffset(1000 * 18 + 9);  // half of paragraph 1000 above the screen
    // The screen covers 18009 to 18045. Paragraph 1000 ends at 18018 and 1002 begins at 18036, so
    // three paragraphs show, two of them in part.
    page.Draw(300, 36);
    std::vector<std::string> texts;
    for (const auto& drawn : page.screen.Texts())
        texts.push_back(drawn.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"p1000 ", "link", "p1001 ", "link", "p1002 ", "link"}));
    UrlTarget link;
    ImageInputControl* control = nullptr;
    // The y is one of the document, not of the screen: 4 pixels into paragraph 1001.
    ASSERT_TRUE(page.doc.LinkAt(page.screen, 50, 1001 * 18 + 4, link, control));
    EXPECT_EQ(link.Url, "to1001.htm");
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
    // The failing section has gone by now, so a second layout has nothing to report and the
    // message count stays at 1.
    EXPECT_EQ(page.Layout(200), 36);
    EXPECT_EQ(page.notifier.messages.size(), 1u);
}

TEST(CellSections, EmptyPreformattedLinesGetASpace)
{
    Page page;
    auto& pre = page.Add<PreformattedLine>("", int16_t{0}, page.base, nullptr, kJustifyLeft);
    page.Flush();
    // The space gives a blank line its full 18 pixels of height.
    EXPECT_EQ(pre.Text, " ");
    EXPECT_EQ(page.Layout(200), 18);
}

TEST(DocumentFonts, ChangingTheDefaultsRescalesRunsAndSpaces)
{
    Page page;
    TextSection& s = page.Text("aaaa");
    UrlTarget url{"x.htm", ""};
    s.SetLink(LinkKind::Start, page.builder, page.doc, &url, page.base);
    s.AddText(" link");
    s.Fonts[0].EditFont().SetColor(platform::Color::Rgb(0, 128, 0));  // as a FONT COLOR would
    page.Place(std::make_unique<ParagraphSpace>());
    page.Place(std::make_unique<HeadingSpace>(2));
    EXPECT_EQ(page.Layout(300), 18 + 14 + 12);

    int changes = 0;
    page.doc.OnBackgroundChange = [&](Document* sender) {
        EXPECT_EQ(sender, &page.doc);
        ++changes;
    };
    const platform::Color red = platform::Color::Rgb(255, 0, 0), green = platform::Color::Rgb(0, 255, 0);
    // The new defaults replace the colour set on the first run above: it turns from green to red,
    // while the link's run takes the separate link colour.
    page.doc.SetFonts("Arial", "Courier New", 15, red, green, platform::kSilver);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(page.doc.Background, platform::kSilver);
    EXPECT_EQ(s.Fonts[0].Font().Size(), 15);
    EXPECT_EQ(s.Fonts[0].Font().Name(), "Arial");
    EXPECT_EQ(s.Fonts[0].Font().GetColor(), red.PaletteRelative());
    EXPECT_EQ(s.Fonts[1].Font().GetColor(), green.PaletteRelative());
    // 15 points are 20 pixels: a line of 22; the spaces are MulDiv(14, 15, 12) and MulDiv(12, 15, 12).
    EXPECT_EQ(page.Layout(300), 22 + 18 + 15);
}

TEST(DocumentFonts, ChangingTheDefaultsRescalesTheNumbersOfItems)
{
    Page page;
    auto& item = page.Add<NumberedItem>("item", int16_t{1}, int16_t{3}, '1', page.base, nullptr);
    item.ChangeFont(page.builder, page.doc, page.base);
    item.Fonts.Last().EditFont().SetNominalSize(page.doc, 24);  // a later FONT SIZE keeps the number's font
    page.Layout(300);
    // The number keeps the default 12 although the text after it was set to 24, and below it
    // follows the default to 15. A bullet has no marker font at all.
    EXPECT_EQ(item.MarkerFont()->Size(), 12);
    page.doc.SetFonts("Arial", "Courier New", 15, platform::kBlack, platform::kBlack, platform::kWhite);
    EXPECT_EQ(item.MarkerFont()->Size(), 15);
    EXPECT_EQ(item.MarkerFont()->Name(), "Arial");
    EXPECT_EQ(page.Add<BulletItem>("b", int16_t{1}, page.base, nullptr).MarkerFont(), nullptr);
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
    // The copy is for printing and runs no animations, so it has no timer.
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
    // Sections reach their document's state through this pointer, as Block does for ScrollY; left
    // on the source, a copied section would use the wrong document.
    EXPECT_EQ(copy->At(0)->Document, copy.get());
    // The copy's fonts are its own.
    text->Fonts[0].EditFont().SetSize(30);
    EXPECT_EQ(dynamic_cast<TextSection&>(*page.doc.At(0)).Fonts[0].Font().Size(), 12);
}

TEST(DocumentTimer, AnimationsRunOnlyWhileThereAreAny)
{
    Page page;
    page.Text("x");
    ASSERT_NE(page.doc.Timer(), nullptr);
    EXPECT_EQ(page.doc.Timer()->Interval(), 50);
    page.Layout(100);
    // A layout without animated images leaves the timer off.
    EXPECT_FALSE(page.doc.Timer()->Enabled());

    // Two frames without delay: each due tick steps a drawn animation, after the first, which only
    // restarts the timing.
    testing::GifDescription description;
    description.width = 2;
    description.loops = 0;
    description.frames = {testing::GifFrameDescription{}, testing::GifFrameDescription{}};
    for (int i = 0; i < 2; ++i) {
        description.frames[static_cast<size_t>(i)].width = 2;
        description.frames[static_cast<size_t>(i)].pixels = {static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    }
    std::vector<uint8_t> bytes = testing::WriteGif(description);
    GifImage shown, hidden;
    ASSERT_TRUE(shown.LoadFromBytes(bytes, false));
    ASSERT_TRUE(hidden.LoadFromBytes(bytes, false));
    // The document holds plain pointers to these local images. They are destroyed before the page
    // is, so the list is emptied at the end of the test.
    page.doc.AnimatedImages = {&shown, &hidden};
    page.Layout(100);
    EXPECT_TRUE(page.doc.Timer()->Enabled());
    EXPECT_TRUE(shown.Animate);
    EXPECT_EQ(shown.CurrentFrame, 1);
    shown.Drawn = true;
    shown.LastDrawRect = {10, 20, 12, 21};
    page.Draw(100, 100);
    EXPECT_FALSE(shown.Drawn);  // the draw over its place clears the flag; images set it as they are drawn
    // Set by hand to stand for a fresh draw. The tick at 50 only starts the timing, the one at 100
    // moves to frame 2, and the one at 150 wraps round to frame 1. The other image was never
    // marked as drawn, so it stays on frame 1 and asks for no repaint.
    shown.Drawn = true;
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
    // Sections, maps, selection and background name all go at once, so nothing of the old page
    // reaches the next.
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
    page.doc.OnBitmapRequest = [&](const std::string& src, std::unique_ptr<platform::Bitmap>& bitmap,
                                   platform::Color&) {
        ++requests;
        EXPECT_EQ(src, "back.gif");
        bitmap = std::make_unique<platform::Bitmap>(4, 4);
    };
    EXPECT_EQ(page.doc.GetBackgroundBitmap(), nullptr);  // no source yet
    page.doc.SetBackgroundBitmap("back.gif");
    ASSERT_NE(page.doc.GetBackgroundBitmap(), nullptr);
    // The second call is served by the bitmap already fetched, so the request count stays at 1.
    page.doc.GetBackgroundBitmap();
    EXPECT_EQ(requests, 1);
    // With images off, setting the name again yields neither a bitmap nor a request.
    page.doc.ShowImages = false;
    page.doc.SetBackgroundBitmap("back.gif");
    EXPECT_EQ(page.doc.GetBackgroundBitmap(), nullptr);
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace vqx::html
