#include "html/viewer/frame_set.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_printer.h"
#include "tests/html/gif_writer.h"
#include "tests/html/viewer/frames_fixture.h"

namespace vqx::html::testing {
namespace {

using platform::Rect;

// The viewer of the frame named name (as written in the FRAME tag).
PageView* ViewerOf(FramesView& pane, const std::string& name)
{
    const auto& names = pane.CurrentFrameSet().FrameNameList;
    const size_t found = names.IndexOfText(name);
    return found == base::StringList<Frame*>::npos ? nullptr : names.ObjectAt(found)->Viewer();
}

bool Shows(PageView* view, const std::string& text) { return view && view->Doc().FindText(0, text, true) >= 0; }

TEST(FrameSizes, SizeListsAreReadAndShareTheLength)
{
    struct Case {
        const char* list;
        int length;
        std::vector<int16_t> encoded;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {"100,*,2*", 400, {100, -1, -2}, {100, 100, 200}},
        {"25%,*", 640, {-125, -1}, {160, 480}},
        // Percentages share what the pixel sizes leave, in proportion.
        {"60%,60%", 500, {-160, -160}, {250, 250}},
        // Too little room: the pixel sizes shrink in proportion.
        {"300,300", 400, {300, 300}, {200, 200}},
        {"100,200*", 50, {100, -99}, {50, 0}},
        // Empty entries are weights of one, numbers below 2 count as 1, and the limits hold.
        {"", 90, {-1}, {90}},
        {" , 0*,x", 90, {-1, -1, -1}, {30, 30, 30}},
        {"9999, 950%", 6000, {5000, -1000}, {5000, 1000}},
        {"33%,33%,33%", 100, {-133, -133, -133}, {33, 33, 33}},
        {"123456789012345678901234567890", 10, {5000}, {10}},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> encoded = ReadSizeList(c.list);
        EXPECT_EQ(encoded, c.encoded) << c.list;
        EXPECT_EQ(DivideLength(encoded, c.length), c.sizes) << c.list;
    }
    EXPECT_EQ(ReadSizeList("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22").size(), 20u);
}

TEST(FrameSizes, RefreshContentNeedsADelayAndAnAddress)
{
    struct Case {
        const char* content;
        bool ok;
        int delay;
        const char* url;
    };
    const Case cases[] = {
        {"5; url=next.htm", true, 5, "next.htm"},
        {" 2 ;URL= a b.htm ", true, 2, "a b.htm"},
        {"0; url=next.htm", false, 0, ""},
        {"5", false, 0, ""},
        {"5; next.htm", false, 0, ""},
        {"x; url=next.htm", false, 0, ""},
    };
    for (const Case& c : cases) {
        int delay = 0;
        std::string url;
        EXPECT_EQ(ReadRefreshContent(c.content, delay, url), c.ok) << c.content;
        if (c.ok) {
            EXPECT_EQ(delay, c.delay);
            EXPECT_EQ(url, c.url);
        }
    }
}

// The pane is 500 by 400 pixels.
struct FramePane : Pane {
    FramePane()
    {
        documents["frames.htm"] =
            "<title>Frames</title><frameset cols='100,*'>"
            "<frame name=left src=left.htm><frame name=Main src=a.htm#two></frameset>";
        documents["left.htm"] = "<p><a href=b.htm target=main>to b</a> <a href=left2.htm>left two</a> "
                                "<a href=top.htm target=_top>to top</a> <a href=x.htm target=nowhere>lost</a> "
                                "<a href=a.htm#one target=main>to one</a>";
        documents["left2.htm"] = "<p>second left";
        documents["a.htm"] = "<p>page a" + Paragraphs(20) + "<a name=one>one</a>" + Paragraphs(40) +
                             "<a name=two>two</a>" + Paragraphs(60);
        documents["b.htm"] = "<p>page b";
        documents["top.htm"] = "<title>Top</title><p>top page";
    }
    PageView& Left() { return *ViewerOf(pane, "LEFT"); }
    PageView& Main() { return *ViewerOf(pane, "MAIN"); }
};

TEST(FrameSet, AFrameDocumentShowsEachFrameWithItsSourceSideBySide)
{
    FramePane p;
    p.pane.LoadPage("frames.htm");
    FrameSet& set = p.pane.CurrentFrameSet();
    EXPECT_EQ(p.pane.CurrentTitle(), "Frames");
    ASSERT_EQ(set.Viewers.size(), 2u);
    ASSERT_TRUE(ViewerOf(p.pane, "left") && ViewerOf(p.pane, "main"));
    EXPECT_TRUE(Shows(&p.Left(), "to b"));
    EXPECT_TRUE(Shows(&p.Main(), "page a"));
    // The anchor of SRC is scrolled to.
    EXPECT_GT(p.Main().VerticalPosition(), 0);
    // Each viewer sits inside its frame's bevel of two pixels.
    EXPECT_EQ(p.SlotOf(p.Left()).bounds, (Rect{2, 2, 98, 398}));
    EXPECT_EQ(p.SlotOf(p.Main()).bounds, (Rect{102, 2, 498, 398}));
    // With more than one viewer the active one is the one that last had the focus.
    EXPECT_EQ(p.pane.ActiveView(), nullptr);
    p.Main().OnEnter(&p.Main());
    EXPECT_EQ(p.pane.ActiveView(), &p.Main());
}

TEST(FrameSet, NestedSetsAndTheSetsOfTheTestPagesAreLaidOut)
{
    Pane p;
    p.documents["outer.htm"] =
        "<frameset rows='25%,*' border=4><frame name=top src=t.htm>"
        "<frameset cols='*,3*'><frame name=l src=t.htm><frame name=r></frameset></frameset>";
    p.documents["t.htm"] = "<p>t";
    p.pane.LoadPage("outer.htm");
    FrameSet& set = p.pane.CurrentFrameSet();
    EXPECT_EQ(set.BorderSize, 4);
    ASSERT_EQ(set.AllFrames.size(), 3u);
    EXPECT_EQ(set.AllFrames[0]->Bounds, (Rect{0, 0, 500, 100}));
    EXPECT_EQ(set.AllFrames[1]->Bounds, (Rect{0, 100, 125, 400}));
    EXPECT_EQ(set.AllFrames[2]->Bounds, (Rect{125, 100, 500, 400}));
    // A frame without SRC stays empty.
    EXPECT_EQ(set.Viewers.size(), 2u);
    EXPECT_EQ(set.AllFrames[2]->Viewer(), nullptr);

    // ROWS gave one entry: the set is laid out by COLS.
    p.documents["cols.htm"] = "<frameset rows='*' cols='30%,*'><frame src=t.htm><frame src=t.htm></frameset>";
    p.pane.LoadPage("cols.htm");
    EXPECT_FALSE(p.pane.CurrentFrameSet().Rows);
    EXPECT_EQ(p.pane.CurrentFrameSet().AllFrames[1]->Bounds, (Rect{150, 0, 500, 400}));

    // A set has room for twenty frames: further FRAME tags are not read.
    std::string many = "<frameset rows='10,10'>";
    for (int i = 0; i < 25; ++i)
        many += "<frame src=t.htm>";
    p.documents["many.htm"] = many + "</frameset>";
    p.pane.LoadPage("many.htm");
    EXPECT_EQ(p.pane.CurrentFrameSet().AllFrames.size(), 20u);

    // A test page read from its file: a set inside a set, and a second, empty set at the top.
    p.pane.OnBufferRequest = nullptr;
    const std::string folder = std::string(VQX_SOURCE_DIR) + "/tests/data/html/tidy-legacy-cases/";
    p.pane.LoadPage(folder + "case-1002509@2.html");
    FrameSet& page = p.pane.CurrentFrameSet();
    EXPECT_EQ(p.pane.CurrentTitle(), "multiple frameset");
    ASSERT_EQ(page.AllFrames.size(), 2u);
    EXPECT_EQ(page.AllFrames[0]->Bounds, (Rect{0, 0, 141, 400}));
    EXPECT_EQ(page.AllFrames[1]->Bounds, (Rect{141, 0, 500, 400}));
    // Its members are not there: each frame shows the error page with the name it looked for.
    EXPECT_TRUE(Shows(page.AllFrames[1]->Viewer(), "Can't load " + folder + "bb.htm"));
    // A set whose FRAMESET is commented out is an ordinary page.
    p.pane.LoadPage(folder + "case-427811@1.html");
    EXPECT_EQ(p.pane.CurrentFrameSet().AllFrames.size(), 1u);
    EXPECT_TRUE(Shows(p.pane.ActiveView(), "Need a Frame Capable Browser!"));
}

TEST(FrameSet, LinksGoToTheirTargetFrame)
{
    FramePane p;
    std::vector<std::string> blank;
    p.pane.OnBlankWindowRequest = [&](FramesView*, const std::string& target, const std::string& url) {
        blank.push_back(target + " " + url);
    };
    p.pane.LoadPage("frames.htm");
    p.ClickOn(p.Left(), "to b");
    EXPECT_TRUE(Shows(&p.Main(), "page b"));
    EXPECT_TRUE(Shows(&p.Left(), "to b"));
    // No target: the frame of the link.
    p.ClickOn(p.Left(), "left two");
    EXPECT_TRUE(Shows(&p.Left(), "second left"));
    EXPECT_EQ(p.pane.CurrentDocument(), "frames.htm");

    p.pane.LoadPage("frames.htm");
    p.ClickOn(p.Left(), "lost");
    EXPECT_EQ(blank, (std::vector<std::string>{"nowhere x.htm"}));
    EXPECT_EQ(p.pane.CurrentDocument(), "frames.htm");
    p.ClickOn(p.Left(), "to top");
    EXPECT_EQ(p.pane.CurrentDocument(), "top.htm");
    EXPECT_EQ(p.pane.CurrentTitle(), "Top");
    EXPECT_EQ(p.pane.CurrentFrameSet().Viewers.size(), 1u);
}

TEST(FrameSet, ParentIsTheFrameWhoseDocumentHoldsTheSet)
{
    Pane p;
    p.documents["outer.htm"] = "<frameset cols='*,*'><frame name=side src=s.htm><frame name=inner src=inner.htm></frameset>";
    p.documents["inner.htm"] = "<frameset rows='*,*'><frame name=up src=up.htm><frame src=s.htm></frameset>";
    p.documents["up.htm"] = "<p><a href=s.htm target=_parent>up to parent</a>";
    p.documents["s.htm"] = "<p>side page";
    p.pane.LoadPage("outer.htm");
    FrameSet& set = p.pane.CurrentFrameSet();
    ASSERT_EQ(set.Viewers.size(), 3u);
    Frame* inner = set.FrameNameList.ObjectAt(set.FrameNameList.IndexOfText("INNER"));
    ASSERT_NE(inner->NestedSet(), nullptr);
    p.ClickOn(*ViewerOf(p.pane, "UP"), "up to parent");
    // The frame that held the nested set now shows the page; the rest of the set stays.
    ASSERT_NE(inner->Viewer(), nullptr);
    EXPECT_EQ(inner->NestedSet(), nullptr);
    EXPECT_TRUE(Shows(inner->Viewer(), "side page"));
    EXPECT_EQ(p.pane.CurrentDocument(), "outer.htm");
    EXPECT_EQ(p.pane.CurrentFrameSet().Viewers.size(), 2u);
    // The viewer that was clicked goes once the event is over.
    p.pane.HandleMessage(FramesView::kReleaseMessage);
}

TEST(FrameSet, AFrameShowingItsOwnDocumentStopsFourLevelsDown)
{
    Pane p;
    p.documents["self.htm"] = "<frameset cols='*,*'><frame src=self.htm><frame src=leaf.htm></frameset>";
    p.documents["leaf.htm"] = "<p>leaf";
    p.pane.LoadPage("self.htm");
    FrameSet& set = p.pane.CurrentFrameSet();
    // A leaf at each of the first four levels; both frames of the fifth stay empty.
    EXPECT_EQ(set.Viewers.size(), 4u);
    EXPECT_EQ(set.AllFrames.size(), 10u);
    int empty = 0;
    for (Frame* frame : set.AllFrames)
        empty += frame->Empty() ? 1 : 0;
    EXPECT_EQ(empty, 2);
    EXPECT_EQ(set.Nesting, 0);
}

TEST(FrameSet, BackAndForwardFollowTheFramesInVisitOrder)
{
    FramePane p;
    p.pane.LoadPage("frames.htm");
    // The reader scrolls on from the anchor the frame opened at.
    p.Main().SetVerticalPosition(p.Main().VerticalPosition() + 10);
    const int32_t atTwo = p.Main().GetPosition();
    ASSERT_GT(atTwo, 0);
    p.ClickOn(p.Left(), "to b");
    p.ClickOn(p.Left(), "left two");
    EXPECT_TRUE(p.pane.BackButtonEnabled());
    EXPECT_FALSE(p.pane.FwdButtonEnabled());

    p.pane.HistoryBack();  // the newest visit first: the left frame
    EXPECT_TRUE(Shows(&p.Left(), "to b"));
    EXPECT_TRUE(Shows(&p.Main(), "page b"));
    p.pane.HistoryBack();
    EXPECT_TRUE(Shows(&p.Main(), "page a"));
    // Where the reader left it, not where the next page began.
    EXPECT_EQ(p.Main().GetPosition(), atTwo);
    EXPECT_FALSE(p.pane.BackButtonEnabled());
    EXPECT_TRUE(p.pane.FwdButtonEnabled());

    p.pane.HistoryForward();  // the oldest visit first: the main frame
    EXPECT_TRUE(Shows(&p.Main(), "page b"));
    EXPECT_TRUE(Shows(&p.Left(), "to b"));
    p.pane.HistoryForward();
    EXPECT_TRUE(Shows(&p.Left(), "second left"));
    EXPECT_FALSE(p.pane.FwdButtonEnabled());

    // Back across a new document reaches the frame set as it was left.
    p.pane.LoadPage("top.htm");
    p.pane.HistoryBack();
    EXPECT_EQ(p.pane.CurrentDocument(), "frames.htm");
    EXPECT_TRUE(Shows(ViewerOf(p.pane, "LEFT"), "second left"));
}

TEST(FrameSet, AJumpToAnAnchorOfTheDocumentAFrameShowsIsAStepOfThatFrame)
{
    FramePane p;
    p.pane.LoadPage("frames.htm");
    const int32_t atTwo = p.Main().GetPosition();
    p.ClickOn(p.Left(), "to one");
    const int32_t atOne = p.Main().GetPosition();
    ASSERT_NE(atOne, atTwo);
    EXPECT_TRUE(p.pane.BackButtonEnabled());
    p.pane.HistoryBack();
    EXPECT_EQ(p.Main().GetPosition(), atTwo);
    EXPECT_FALSE(p.pane.BackButtonEnabled());
    p.pane.HistoryForward();
    EXPECT_EQ(p.Main().GetPosition(), atOne);
}

TEST(FrameSet, PrintingPutsTheSetOnEveryPageUntilItsLongestFrameEnds)
{
    using platform::testing::FakePrinter;
    FramePane p;
    // 1000 - 2 * 96 = 808 pixels a page: the left frame fits on the first, the main frame needs several.
    p.pane.SetPrintMargins(0, 0, 2.54, 2.54);
    p.pane.LoadPage("frames.htm");
    FakePrinter printer{{800, 1000}, 96};
    const int last = p.pane.PrintFrameSet(printer, 1, 99);
    ASSERT_EQ(printer.ending, FakePrinter::Ending::Ended);
    ASSERT_GE(printer.pages.size(), 3u);
    EXPECT_EQ(last, static_cast<int>(printer.pages.size()));
    EXPECT_EQ(printer.titleAtStart, "Frames");
    int paragraphs = 0, left = 0;
    for (size_t page = 0; page < printer.pages.size(); ++page) {
        for (size_t i = 0; i < printer.pages[page].size(); ++i) {
            const std::string& text = printer.pages[page][i];
            const platform::Point at = printer.places[page][i];
            // Each frame keeps its place on paper: the left column is 100 pixels wide.
            if (text.starts_with("Paragraph ") || text.starts_with("page a")) {
                EXPECT_GE(at.x, 100) << text;
                paragraphs += text.starts_with("Paragraph ") ? 1 : 0;
            } else {
                EXPECT_LT(at.x, 100) << text;
                EXPECT_EQ(page, 0u) << text;
                ++left;
            }
            EXPECT_GE(at.y, 96);
            EXPECT_LT(at.y, 1000 - 96);
        }
    }
    EXPECT_GT(left, 0);
    // No line of the main frame is lost or printed twice.
    EXPECT_EQ(paragraphs, 120);

    FakePrinter second{{800, 1000}, 96};
    p.pane.PrintFrameSet(second, 2, 2);
    ASSERT_EQ(second.pages.size(), 1u);
    EXPECT_EQ(second.pages[0], printer.pages[1]);
    FakePrinter beyond{{800, 1000}, 96};
    p.pane.PrintFrameSet(beyond, 50, 60);
    EXPECT_EQ(beyond.ending, FakePrinter::Ending::Aborted);
}

// A frame whose document is itself a frame set, beside a frame of links aimed at it.
struct NestedPane : Pane {
    NestedPane()
    {
        documents["outer.htm"] = "<frameset cols='*,*'><frame name=side src=side.htm><frame name=inner src=inner.htm></frameset>";
        documents["side.htm"] = "<p><a href=page.htm target=inner>a page</a> <a href=inner.htm target=inner>the set</a> "
                                "<a href=other.htm target=inner>another page</a>";
        documents["other.htm"] = "<p>another page";
        documents["inner.htm"] = "<frameset rows='*,*'><frame name=up src=up.htm><frame name=down src=down.htm></frameset>";
        documents["up.htm"] = "<p><a href=up2.htm>up two</a>";
        documents["up2.htm"] = "<p>second up" + Paragraphs(80);
        documents["down.htm"] = "<p>down" + Paragraphs(80);
        documents["page.htm"] = "<p>a page in place of the set";
        documents["top.htm"] = "<p>top page";
    }
    PageView* Named(const std::string& name) { return ViewerOf(pane, name); }
};

TEST(FrameSet, GoingBackToANestedSetShowsItAsItWasLeft)
{
    NestedPane p;
    p.pane.LoadPage("outer.htm");
    Frame* inner = p.pane.CurrentFrameSet().FrameNameList.ObjectAt(p.pane.CurrentFrameSet().FrameNameList.IndexOfText("INNER"));
    SubFrameSet* set = inner->NestedSet();
    ASSERT_NE(set, nullptr);
    p.ClickOn(*p.Named("UP"), "up two");
    p.Named("UP")->SetVerticalPosition(20);
    p.Named("DOWN")->SetVerticalPosition(30);
    const int32_t upAt = p.Named("UP")->GetPosition(), downAt = p.Named("DOWN")->GetPosition();
    ASSERT_GT(upAt, 0);

    p.ClickOn(*p.Named("SIDE"), "a page");
    EXPECT_EQ(inner->NestedSet(), nullptr);
    EXPECT_TRUE(Shows(inner->Viewer(), "a page in place of the set"));
    EXPECT_EQ(p.Named("UP"), nullptr);

    // Back shows the very set again, its frames where the reader left them, with their own histories.
    p.pane.HistoryBack();
    EXPECT_EQ(inner->NestedSet(), set);
    EXPECT_EQ(inner->Viewer(), nullptr);
    ASSERT_TRUE(Shows(p.Named("UP"), "second up"));
    EXPECT_EQ(p.Named("UP")->GetPosition(), upAt);
    EXPECT_EQ(p.Named("DOWN")->GetPosition(), downAt);
    EXPECT_EQ(p.SlotOf(*p.Named("UP")).bounds.top, 2);
    EXPECT_TRUE(p.SlotOf(*p.Named("UP")).visible);
    p.pane.HistoryBack();
    EXPECT_TRUE(Shows(p.Named("UP"), "up two"));
    EXPECT_FALSE(p.pane.BackButtonEnabled());

    // Forward in the order of the visits: the frame inside the set, then the frame that held it.
    p.pane.HistoryForward();
    EXPECT_TRUE(Shows(p.Named("UP"), "second up"));
    p.pane.HistoryForward();
    EXPECT_TRUE(Shows(inner->Viewer(), "a page in place of the set"));
    EXPECT_FALSE(p.pane.FwdButtonEnabled());

    // The set's document once more is a set of its own; a new visit from an earlier entry discards the
    // later entries and the sets they kept.
    p.ClickOn(*p.Named("SIDE"), "the set");
    ASSERT_NE(inner->NestedSet(), nullptr);
    EXPECT_NE(inner->NestedSet(), set);
    std::weak_ptr<SubFrameSet> second = inner->FrameHistory.ObjectAt(0);
    p.pane.HistoryBack();
    EXPECT_TRUE(Shows(inner->Viewer(), "a page in place of the set"));
    p.ClickOn(*p.Named("SIDE"), "another page");
    ASSERT_EQ(inner->FrameHistory.Count(), 3u);
    EXPECT_EQ(inner->FrameHistory.ObjectAt(2).get(), set);
    EXPECT_FALSE(p.pane.FwdButtonEnabled());
    p.pane.HandleMessage(FramesView::kReleaseMessage);
    EXPECT_TRUE(second.expired());
}

TEST(FrameSet, BackToAnEarlierSetRestoresItsFramesPositionsAndHistories)
{
    NestedPane p;
    p.pane.LoadPage("outer.htm");
    p.ClickOn(*p.Named("UP"), "up two");
    p.Named("UP")->SetVerticalPosition(20);
    p.Named("DOWN")->SetVerticalPosition(30);
    const int32_t upAt = p.Named("UP")->GetPosition(), downAt = p.Named("DOWN")->GetPosition();
    p.pane.LoadPage("top.htm");
    p.pane.HistoryBack();
    EXPECT_EQ(p.pane.CurrentDocument(), "outer.htm");
    ASSERT_TRUE(Shows(p.Named("UP"), "second up"));
    EXPECT_EQ(p.Named("UP")->GetPosition(), upAt);
    EXPECT_EQ(p.Named("DOWN")->GetPosition(), downAt);
    // The frame's own history came back with the set: Back steps inside it before leaving the set.
    p.pane.HistoryBack();
    EXPECT_TRUE(Shows(p.Named("UP"), "up two"));
    EXPECT_EQ(p.pane.CurrentDocument(), "outer.htm");
    p.pane.HistoryForward();
    p.pane.HistoryForward();
    EXPECT_EQ(p.pane.CurrentDocument(), "top.htm");
}

MouseInput At(int x, int y)
{
    MouseInput input;
    input.at = {x, y};
    return input;
}

TEST(FrameSet, TheReaderDragsAMovableBorder)
{
    FramePane p;
    p.documents["rows.htm"] =
        "<frameset rows='100,*,100'><frame src=b.htm><frame src=b.htm><frame src=b.htm noresize></frameset>";
    p.pane.LoadPage("frames.htm");
    // Within four pixels of the border at x = 100 the cursor splits the columns; further off it does not.
    p.pane.MouseMove(At(97, 50));
    EXPECT_EQ(p.host.cursor, platform::CursorShape::SplitColumns);
    p.pane.MouseMove(At(95, 50));
    EXPECT_EQ(p.host.cursor, platform::CursorShape::IBeam);
    p.pane.MouseDown(At(95, 50));
    EXPECT_FALSE(p.pane.Dragging());

    p.pane.MouseDown(At(101, 50));
    ASSERT_TRUE(p.pane.Dragging());
    p.pane.MouseMove(At(250, 70));
    ASSERT_FALSE(p.focusLines.empty());
    EXPECT_EQ(p.focusLines.back(), (Rect{249, 0, 251, 400}));
    // The line stays one pixel inside the neighbouring borders.
    p.pane.MouseMove(At(900, 70));
    EXPECT_EQ(p.focusLines.back(), (Rect{498, 0, 500, 400}));
    p.pane.MouseUp(At(300, 70));
    EXPECT_FALSE(p.pane.Dragging());
    EXPECT_EQ(p.focusLines.back(), Rect{});
    EXPECT_EQ(p.SlotOf(p.Left()).bounds, (Rect{2, 2, 298, 398}));
    EXPECT_EQ(p.SlotOf(p.Main()).bounds, (Rect{302, 2, 498, 398}));
    // The sizes are fixed now: a wider pane gives the room to no one.
    p.host.client = {600, 400};
    p.pane.Resized();
    EXPECT_EQ(p.SlotOf(p.Main()).bounds, (Rect{302, 2, 498, 398}));

    // Both borders of a NORESIZE frame are fixed; the first border is not.
    p.pane.LoadPage("rows.htm");
    p.pane.MouseMove(At(50, 300));
    EXPECT_NE(p.host.cursor, platform::CursorShape::SplitRows);
    p.pane.MouseDown(At(50, 300));
    EXPECT_FALSE(p.pane.Dragging());
    p.pane.MouseMove(At(50, 102));
    EXPECT_EQ(p.host.cursor, platform::CursorShape::SplitRows);
}

TEST(FrameSet, AFrameFromAFileFindsItsImagesInItsOwnFolder)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "sub");
    GifDescription description;
    description.frames.resize(2);
    description.frames[0].pixels = {0};
    description.frames[1].pixels = {1};
    const std::vector<uint8_t> gif = WriteGif(description);
    folder.Write("sub/anim.gif", std::string(gif.begin(), gif.end()));
    folder.Write("sub/page.htm", "<p>beside <img src=anim.gif>");
    folder.Write("b.htm", "<p>page b");
    const std::string frames =
        folder.Write("frames.htm", "<frameset cols='*,*'><frame name=a src=sub/page.htm><frame src=b.htm></frameset>");

    Pane p;
    p.pane.OnBufferRequest = nullptr;
    p.pane.LoadPage(frames);
    PageView* a = ViewerOf(p.pane, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Doc().AnimatedImages.size(), 1u);
}

TEST(FrameSet, AFrameWithoutADocumentHandsTheMouseToThePanesOwnHandlers)
{
    Pane p;
    p.documents["half.htm"] = "<frameset cols='*,*'><frame src=t.htm><frame name=hole></frameset>";
    p.documents["t.htm"] = "<p>t";
    std::vector<std::string> seen;
    auto record = [&](const char* what) {
        return [&seen, &p, what](FramesView* sender, const MouseInput& input) {
            EXPECT_EQ(sender, &p.pane);
            seen.push_back(std::string(what) + " " + std::to_string(input.at.x) + "," + std::to_string(input.at.y) +
                           (input.button == MouseButton::Right ? " right" : ""));
        };
    };
    p.pane.OnMouseDown = record("down");
    p.pane.OnMouseMove = record("move");
    p.pane.OnMouseUp = record("up");
    p.pane.LoadPage("half.htm");
    ASSERT_TRUE(p.pane.CurrentFrameSet().AllFrames[1]->Empty());

    MouseInput right = At(400, 100);
    right.button = MouseButton::Right;
    p.pane.MouseMove(At(400, 100));
    p.pane.MouseDown(right);
    p.pane.MouseUp(right);
    EXPECT_EQ(seen, (std::vector<std::string>{"move 400,100", "down 400,100 right", "up 400,100 right"}));

    // On the border between the frames the pane drags it instead; over the frame with a document the
    // handlers are not raised.
    seen.clear();
    p.pane.MouseMove(At(252, 100));
    p.pane.MouseDown(At(252, 100));
    EXPECT_TRUE(p.pane.Dragging());
    p.pane.MouseUp(At(300, 100));
    p.pane.MouseDown(At(100, 100));
    p.pane.MouseUp(At(100, 100));
    EXPECT_TRUE(seen.empty());
}

TEST(FrameSet, MetaRefreshReloadsOnlyFilesThatExist)
{
    TempFolder folder;
    const std::string frames = folder.Write(
        "frames.htm", "<meta http-equiv=refresh content='2; url=next.htm'>"
                      "<frameset cols='*,*'><frame name=a src=a.htm><frame name=b src=b.htm></frameset>");
    folder.Write("a.htm", "<meta http-equiv=refresh content='1; url=a2.htm'><p>page a");
    folder.Write("a2.htm", "<p>page a two");
    folder.Write("b.htm", "<p>page b");
    folder.Write("next.htm", "<title>Next</title><p>next page");

    Pane p;
    p.pane.OnBufferRequest = nullptr;
    p.pane.FrameOptions = 1;
    p.pane.LoadPage(frames);
    ASSERT_EQ(p.pane.CurrentFrameSet().Viewers.size(), 2u);
    p.time.Advance(1000);
    // The frame's own refresh loads into the frame and enters its history.
    EXPECT_TRUE(Shows(ViewerOf(p.pane, "A"), "page a two"));
    EXPECT_TRUE(p.pane.BackButtonEnabled());
    p.time.Advance(1000);
    EXPECT_EQ(p.pane.CurrentTitle(), "Next");

    // Without the option nothing refreshes.
    Pane off;
    off.pane.OnBufferRequest = nullptr;
    off.pane.LoadPage(frames);
    off.time.Advance(5000);
    EXPECT_TRUE(Shows(ViewerOf(off.pane, "A"), "page a"));
    EXPECT_EQ(off.pane.CurrentDocument(), frames);

    // Documents that come through the request events never refresh.
    Pane served;
    served.pane.FrameOptions = 1;
    served.documents["frames.htm"] = "<meta http-equiv=refresh content='1; url=next.htm'><frameset><frame src=b.htm></frameset>";
    served.documents["b.htm"] = "<p>b";
    served.documents["next.htm"] = "<p>next";
    served.pane.LoadPage("frames.htm");
    EXPECT_EQ(served.time.RunningTimers(), 0);
    served.time.Advance(5000);
    EXPECT_EQ(served.pane.CurrentDocument(), "frames.htm");
}

TEST(FrameSet, ANestedSetBackFromTheHistoryWaitsOutItsRefreshAgain)
{
    // The nested set's document is in a folder of its own, where its refresh's file is found.
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "sub");
    const std::string outer = folder.Write(
        "outer.htm", "<frameset cols='*,*'><frame name=inner src=sub/inner.htm><frame name=side src=side.htm></frameset>");
    folder.Write("sub/inner.htm", "<meta http-equiv=refresh content='2; url=next.htm'>"
                                  "<frameset rows='*,*'><frame name=up src=up.htm><frame name=down src=up.htm></frameset>");
    folder.Write("sub/up.htm", "<p>up");
    folder.Write("side.htm", "<p>side");
    const std::string page = folder.Write("page.htm", "<p>a page in place of the set");
    folder.Write("sub/next.htm", "<p>next page");

    Pane p;
    p.pane.OnBufferRequest = nullptr;
    p.pane.FrameOptions = 1;
    p.pane.LoadPage(outer);
    Frame* inner = p.pane.CurrentFrameSet().FrameNameList.ObjectAt(p.pane.CurrentFrameSet().FrameNameList.IndexOfText("INNER"));
    ASSERT_NE(inner->NestedSet(), nullptr);
    p.time.Advance(1000);
    inner->LoadIntoFrame(page, {}, true);
    ASSERT_TRUE(Shows(inner->Viewer(), "a page in place"));
    // Put away, the set does not refresh.
    p.time.Advance(5000);
    EXPECT_TRUE(Shows(inner->Viewer(), "a page in place"));

    // Back, it waits its whole delay once more, then loads the refresh's file into the frame.
    p.pane.HistoryBack();
    ASSERT_NE(inner->NestedSet(), nullptr);
    p.time.Advance(1500);
    EXPECT_NE(inner->NestedSet(), nullptr);
    p.time.Advance(500);
    EXPECT_EQ(inner->NestedSet(), nullptr);
    EXPECT_TRUE(Shows(inner->Viewer(), "next page"));
}

}  // namespace
}  // namespace vqx::html::testing
