/*
 * Drives an HtmlPane through page loads, history moves, link clicks, frame sets, copying and
 * painting, and checks what a user or an event handler would see. A test fills the table of
 * documents, loads a page by name and reads the title, history, scroll position or viewers back
 * from the pane. The pane's buffer request looks names up in that table, so a document must be in
 * it before a load or click asks for it; tests that clear the request go through the stream
 * request or real files. Clicks are mouse events sent to the active view after a paint. Handlers
 * set on the pane stay until replaced, so where a test sets one decides which loads it sees.
 */
#include "html/viewer/frames_view.h"

#include <functional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "html/viewer/html_pane.h"
#include "tests/html/viewer/frames_fixture.h"

namespace vqx::html::testing {
namespace {

TEST(FramesView, APlainDocumentIsOneFrameWithItsTitle)
{
    Pane p;
    p.documents["index.htm"] = "<title>Home</title><p>Welcome";
    bool changed = false;
    p.pane.OnHistoryChange = [&](FramesView*) { changed = true; };
    p.pane.LoadPage("index.htm");
    ASSERT_NE(p.pane.ActiveView(), nullptr);
    // A page without frames is still held by a frame set, as its single child, so code that walks
    // the set needs no special case for it.
    EXPECT_EQ(p.pane.CurrentFrameSet().Children.Count(), 1u);
    EXPECT_EQ(p.pane.CurrentTitle(), "Home");
    EXPECT_EQ(p.pane.CurrentDocument(), "index.htm");
    // The document is asked for once.
    EXPECT_EQ(p.requested, (std::vector<std::string>{"index.htm"}));
    EXPECT_TRUE(changed);
    // The count includes the page being shown, so one entry means there is nowhere to go back to.
    EXPECT_EQ(p.pane.HistoryCount(), 1);
    EXPECT_FALSE(p.pane.BackButtonEnabled());
    // The frame's viewer fills the pane inside the frame's bevel.
    auto& host = static_cast<platform::testing::FakeViewHost&>(p.View().Host());
    // The fake window is 500 by 400, so the bevel takes 4 pixels off the width and 4 off the
    // height.
    EXPECT_EQ(host.client, (platform::Size{496, 396}));
}

TEST(FramesView, TheHistoryKeepsTheMaximumAndGoingBackThenLoadingDropsTheForwardEntries)
{
    Pane p;
    // Two loads more than the fixture's maximum of 20: p0 and p1 fall off the old end. Index 0 is
    // the newest entry, p21, and index 19 the oldest one kept, p2.
    for (int i = 0; i < 22; ++i) {
        p.documents[NumberedName(i)] = NumberedPage(i);
        p.pane.LoadPage(NumberedName(i));
    }
    ASSERT_EQ(p.pane.HistoryCount(), 20);
    EXPECT_EQ(p.pane.HistoryFile(0), "p21.htm");
    EXPECT_EQ(p.pane.HistoryFile(19), "p2.htm");
    p.pane.HistoryBack();
    p.pane.HistoryBack();
    EXPECT_EQ(p.pane.CurrentTitle(), "T19");
    EXPECT_TRUE(p.pane.FwdButtonEnabled());
    p.pane.HistoryForward();
    EXPECT_EQ(p.pane.CurrentTitle(), "T20");
    // Back on p19 at position 2, with p20 and p21 ahead of it. The next load must drop those two:
    // 20 - 2 + 1 = 19 entries, the new page at 0 and p19 right behind it.
    p.pane.HistoryBack();
    p.documents["new.htm"] = "<title>New</title>";
    p.pane.LoadPage("new.htm");
    EXPECT_EQ(p.pane.HistoryCount(), 19);
    EXPECT_EQ(p.pane.HistoryPos(), 0);
    EXPECT_FALSE(p.pane.FwdButtonEnabled());
    EXPECT_EQ(p.pane.HistoryFile(1), "p19.htm");
}

TEST(FramesView, BackShowsTheEarlierPageWhereItWasLeft)
{
    Pane p;
    p.documents["long.htm"] = "<title>Long</title>" + Paragraphs(80);
    p.documents["b.htm"] = "<title>B</title>x";
    p.pane.LoadPage("long.htm");
    p.View().SetVerticalPosition(12);
    // The position is read back from the view instead of being worked out from 12, so the test
    // does not depend on how a position is encoded.
    const int32_t left = p.View().GetPosition();
    p.pane.LoadPage("b.htm");
    p.pane.HistoryBack();
    EXPECT_EQ(p.pane.CurrentTitle(), "Long");
    // The view is looked up again after the move, because loading and going back can replace the
    // one that was active.
    EXPECT_EQ(p.View().GetPosition(), left);
}

TEST(FramesView, RefreshReadsTheDocumentAgainAndKeepsThePosition)
{
    Pane p;
    p.documents["long.htm"] = "<title>Long</title>" + Paragraphs(80);
    p.pane.LoadPage("long.htm");
    p.View().SetVerticalPosition(9);
    const int32_t position = p.View().GetPosition();
    // The new text goes at the end, so what lies above the kept position is unchanged and the same
    // position still means the same place. Finding the text shows that the document was really
    // read again.
    p.documents["long.htm"] = "<title>Long</title>" + Paragraphs(80) + "<p>Added since";
    p.pane.RefreshPage();
    EXPECT_EQ(p.View().GetPosition(), position);
    EXPECT_GE(p.View().Doc().FindText(0, "Added since", true), 0);
    EXPECT_EQ(p.pane.HistoryCount(), 1);
}

TEST(FramesView, TheSameDocumentWithAnAnchorReloadsInPlaceAndRecordsAnEntry)
{
    Pane p;
    p.documents["page.htm"] = "<title>P</title>" + Paragraphs(60) + "<a name=\"part\">Part</a>" + Paragraphs(30);
    p.pane.LoadPage("page.htm");
    // Kept to tell a reload in place from a new set: the address stays the same only if the pane
    // goes on using this object.
    FrameSet* set = &p.pane.CurrentFrameSet();
    // Both the name and the anchor are written in another case than in the document, and both must
    // still match.
    p.pane.LoadPage("PAGE.HTM#PART");
    EXPECT_EQ(&p.pane.CurrentFrameSet(), set);
    EXPECT_GT(p.View().VerticalPosition(), 20);
    EXPECT_EQ(p.pane.HistoryCount(), 2);
    // The load with the anchor made an entry of its own, so one step back returns to the first
    // load, which was at the top.
    p.pane.HistoryBack();
    EXPECT_EQ(p.View().VerticalPosition(), 0);
}

TEST(FramesView, AJumpToAnAnchorOfThePageShownIsAStepThatBackUndoesAndForwardRedoes)
{
    // A link to the anchor alone and one that repeats the page's own name must behave alike. Each
    // form gets a fresh pane, so that its history starts empty.
    for (const char* href : {"#part", "page.htm#PART"}) {
        SCOPED_TRACE(href);
        Pane p;
        p.documents["home.htm"] = "<title>Home</title><a href=page.htm>to page</a>";
        p.documents["page.htm"] = std::string("<title>P</title><p><a href=") + href + ">jump</a>" + Paragraphs(60) +
                                  "<a name=part>Part</a>" + Paragraphs(30);
        p.pane.LoadPage("home.htm");
        p.ClickOn("to page");
        const int32_t before = p.View().GetPosition();
        p.ClickOn("jump");
        const int32_t atPart = p.View().GetPosition();
        // The upper 16 bits of the position are compared, which must exceed 50 because
        // Paragraphs(60) comes before the anchor.
        ASSERT_GT(atPart >> 16, 50) << "the anchor's paragraph is at the top";

        p.pane.HistoryBack();
        EXPECT_EQ(p.pane.CurrentTitle(), "P") << "still the page, where it was before the jump";
        EXPECT_EQ(p.View().GetPosition(), before);
        p.pane.HistoryForward();
        EXPECT_EQ(p.View().GetPosition(), atPart);
        // The entries are the jump at 0, the page at 1 and home at 2. The moves so far went 0, 1,
        // 0; these two go to 1 and 2. Moving drops nothing, so the count stays 3.
        p.pane.HistoryBack();
        p.pane.HistoryBack();
        EXPECT_EQ(p.pane.CurrentTitle(), "Home");
        EXPECT_EQ(p.pane.HistoryCount(), 3);
    }
}

TEST(FramesView, HistoryMaximumZeroRecordsNothing)
{
    Pane p;
    // Replaces the maximum of 20 set by the fixture, and must come before the loads that are not
    // to be recorded.
    p.pane.SetHistoryMaxCount(0);
    p.documents["a.htm"] = "a";
    p.documents["b.htm"] = "b";
    p.pane.LoadPage("a.htm");
    p.pane.LoadPage("b.htm");
    EXPECT_EQ(p.pane.HistoryCount(), 0);
    EXPECT_FALSE(p.pane.BackButtonEnabled());
    // The replaced sets are freed once the event is over.
    p.pane.HandleMessage(FramesView::kReleaseMessage);
    // The text is found at its very start, so the page on show outlived the release of the set it
    // replaced.
    EXPECT_EQ(p.View().Doc().FindText(0, "b", true), 0);
}

TEST(FramesView, LinksLoadTheirDocumentAndUnknownTargetsDoNothing)
{
    Pane p;
    p.documents["a.htm"] = "<title>A</title><a href=\"b.htm\">to b</a> <a href=\"c.htm\" target=\"_blank\">to c</a>";
    p.documents["b.htm"] = "<title>B</title><a href=\"a.htm\" target=\"_top\">back to a</a>";
    std::vector<std::string> clicks, blanks;
    // The handler only records and leaves its last argument alone, so the pane goes on to follow
    // the link itself.
    p.pane.OnHotSpotTargetClick = [&](FramesView*, const std::string& target, const std::string& url, bool&) {
        clicks.push_back(target + "|" + url);
    };
    p.pane.LoadPage("a.htm");
    // Nobody handles blank windows yet, so the click is reported but the page stays. The same
    // click is made again below with a handler in place.
    p.ClickOn("to c");
    EXPECT_EQ(p.pane.CurrentTitle(), "A");
    p.pane.OnBlankWindowRequest = [&](FramesView*, const std::string& target, const std::string& url) {
        blanks.push_back(target + "|" + url);
    };
    p.ClickOn("to c");
    EXPECT_EQ(blanks, (std::vector<std::string>{"_blank|c.htm"}));
    p.ClickOn("to b");
    EXPECT_EQ(p.pane.CurrentTitle(), "B");
    p.ClickOn("back to a");
    EXPECT_EQ(p.pane.CurrentTitle(), "A");
    // Each click is reported before its target is acted on, so the first click on the blank link
    // is listed although nothing opened. A link without a target gives an empty one, hence
    // "|b.htm".
    EXPECT_EQ(clicks, (std::vector<std::string>{"_blank|c.htm", "_blank|c.htm", "|b.htm", "_top|a.htm"}));
    // A, B and A again: a page visited twice has two entries, and the two clicks on the blank link
    // add none.
    EXPECT_EQ(p.pane.HistoryCount(), 3);
    p.pane.HandleMessage(FramesView::kReleaseMessage);
}

TEST(FramesView, AHandlerThatTakesTheClickStopsTheViewer)
{
    Pane p;
    p.documents["a.htm"] = "<title>A</title><a href=\"mailto:x@example.org\">mail</a>";
    p.pane.OnHotSpotTargetClick = [&](FramesView*, const std::string&, const std::string&, bool& handled) {
        handled = true;
    };
    p.pane.LoadPage("a.htm");
    p.ClickOn("mail");
    // The single request is the load of a.htm; the click taken by the handler asked for no
    // document.
    EXPECT_EQ(p.requested.size(), 1u);
}

TEST(FramesView, EveryLoadBackAndForwardStopsTheSound)
{
    Pane p;
    p.documents["a.htm"] = "a";
    p.documents["b.htm"] = "b";
    // The stops each step asks for.
    std::vector<size_t> stops;
    // Counts only the stops made during one step, since the fixture's list keeps growing and
    // records no sounds that start.
    const auto step = [&](const std::function<void()>& f) {
        const size_t before = p.events.size();
        f();
        stops.push_back(p.events.size() - before);
    };
    // No page is shown yet, so there is none to leave, and this load has one stop fewer than the
    // next: 3 against 4.
    step([&] { p.pane.LoadPage("a.htm"); });
    step([&] { p.pane.LoadPage("b.htm"); });
    step([&] { p.pane.HistoryBack(); });
    step([&] { p.pane.HistoryForward(); });
    step([&] { p.pane.HistoryForward(); });  // nothing to go to, the sound is stopped all the same
    // The pane stops the sound, and the view again as it clears and as it loads a page; leaving a shown
    // page stops it once more. Counted exactly, so that a stop that goes missing is seen.
    EXPECT_EQ(stops, (std::vector<size_t>{3, 4, 4, 4, 1}));
}

TEST(FramesView, CopyingRefusesASelectionOfSixteenMebibytes)
{
    constexpr int32_t kMebibytes16 = 16 * 1024 * 1024;
    // Lines of 97 characters, each copied with CR LF: enough of them for the largest selection.
    Pane p;
    std::string lines;
    // 16777216 / 99 gives 169466 lines, and 10 more make 169476 lines or 16778124 characters, just
    // over the largest selection wanted.
    for (int i = 0; i < kMebibytes16 / 99 + 10; ++i)
        lines += std::string(97, 'x') + "\n";
    p.documents["a.htm"] = "<pre>" + lines + "</pre>";
    p.pane.LoadPage("a.htm");
    PageView& view = p.View();

    struct Case {
        int32_t length;
        bool copied;
    };
    // The last two cases sit on either side of the limit: one character below 16 MiB is copied,
    // exactly 16 MiB is refused.
    for (Case c : {Case{135690, true}, Case{kMebibytes16 - 1, true}, Case{kMebibytes16, false}}) {
        SCOPED_TRACE(c.length);
        p.clipboard.history.clear();
        // Line ends count two characters: the end that gives exactly the length wanted, which is no
        // further than the length itself.
        view.Doc().SelFrom = 0;
        // A line of 98 positions counts as 99 characters, so the end sought is only about one
        // percent below the length, and nine tenths of it is a sure lower bound.
        int32_t low = c.length / 10 * 9, high = c.length;
        // Finds the smallest end whose length is not below the one wanted. This works because the
        // length never shrinks as the end moves on.
        while (low < high) {
            view.Doc().SelTo = low + (high - low) / 2;
            if (view.SelLength() < c.length)
                low = view.Doc().SelTo + 1;
            else
                high = view.Doc().SelTo;
        }
        // The last end tried need not be the one found, so it is set once more.
        view.Doc().SelTo = low;
        // A length that fell between the CR and the LF could not be reached. The cases avoid that:
        // 135690 is 1370 full lines and 60 characters.
        ASSERT_EQ(view.SelLength(), c.length);
        if (c.copied) {
            p.pane.CopySelection();
            ASSERT_EQ(p.clipboard.history.size(), 1u);
            EXPECT_EQ(p.clipboard.Text().size(), static_cast<size_t>(c.length));
            EXPECT_EQ(p.clipboard.Text().substr(0, 99), std::string(97, 'x') + "\r\n");
        } else {
            // Caught by hand so that the message can be checked too. FAIL leaves the test if
            // nothing was thrown.
            try {
                p.pane.CopySelection();
                FAIL() << "copied";
            } catch (const BufferTooSmall& e) {
                EXPECT_STREQ(e.what(), "Selected text exceeds buffer size");
            }
            // The refusal must come before anything reaches the clipboard, so that what was there
            // is kept.
            EXPECT_TRUE(p.clipboard.history.empty());
        }
    }
}

TEST(FramesView, TheParsersEventsNameWhoRaisedThem)
{
    Pane p;
    const std::string head = "<meta name=m content=1><bgsound src=s.wav><!--#include file=\"i\" -->\n<script>x</script>\n";
    p.documents["set.htm"] = head + "<frameset cols=\"*,*\"><frame src=a.htm><frame src=b.htm></frameset>";
    p.documents["a.htm"] = head + "<p>A";
    // This page has none of the tags in head, so its viewer has only a stop to report. The three
    // includes raised by the frame viewer are two for set.htm, looked into and then read, and one
    // for a.htm.
    p.documents["b.htm"] = "<p>B";
    std::vector<std::pair<std::string, EventSender>> events;
    p.pane.OnMeta = [&](EventSender s, const std::string&, const std::string&, const std::string&) {
        events.emplace_back("meta", s);
    };
    // Takes the place of the fixture's handler, so stops are recorded here with their sender and
    // not in the fixture's list.
    p.pane.OnSoundRequest = [&](EventSender s, const std::string& src, int16_t, bool terminate) {
        events.emplace_back(terminate ? "stop" : "sound " + src, s);
    };
    p.pane.OnScript = [&](EventSender s, const std::string&, const std::string&) { events.emplace_back("script", s); };
    p.pane.OnInclude = [&](EventSender s, const std::string&, base::StringList<>, std::string&) {
        events.emplace_back("include", s);
    };
    p.pane.LoadPage("set.htm");

    FrameSet& set = p.pane.CurrentFrameSet();
    ASSERT_EQ(set.Viewers.size(), 2u);
    // The pane is cast to its FramesView base so that the value compares equal to the sender the
    // handlers are given.
    const EventSender frames = static_cast<FramesView*>(&p.pane), first = set.Viewers[0], second = set.Viewers[1];
    const auto raised = [&](const std::string& what, const EventSender& sender) {
        return std::count(events.begin(), events.end(), std::make_pair(what, sender));
    };
    // The frame viewer reads a frame document, and looks into every page for a FRAMESET first, each time
    // expanding its includes; the META tags of a frame document are reported by the set.
    EXPECT_EQ(raised("include", frames), 3);
    EXPECT_EQ(raised("sound s.wav", frames), 1);
    EXPECT_EQ(raised("script", frames), 1);
    EXPECT_EQ(raised("meta", EventSender{&set}), 1);
    // A frame's page is read by that frame's viewer.
    for (const char* what : {"include", "sound s.wav", "script", "meta"})
        EXPECT_EQ(raised(what, first), 1) << what;
    EXPECT_EQ(raised("stop", second), 1);
    // Counts cannot be negative, so a sum of zero means that neither event was raised.
    EXPECT_EQ(raised("sound s.wav", second) + raised("meta", second), 0);
}

TEST(FramesView, TheBusyStateIsReportedOnceForALoadAndBlocksHistoryMoves)
{
    Pane p;
    p.documents["a.htm"] = "a";
    p.documents["b.htm"] = "b";
    std::vector<bool> states;
    p.pane.OnProcessing = [&](EventSender, bool on) { states.push_back(on); };
    p.pane.LoadPage("a.htm");
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    p.pane.LoadPage("b.htm");
    // Set only after b.htm is loaded, so it first runs during the load of c.htm, when entry 1 is
    // b.htm. Position 0 afterwards shows that the move was ignored.
    p.pane.OnHistoryChange = [&](FramesView* sender) {
        // A move asked for while a load runs is ignored.
        sender->GoToHistory(1);
    };
    p.documents["c.htm"] = "c";
    p.pane.LoadPage("c.htm");
    EXPECT_EQ(p.pane.HistoryPos(), 0);
}

TEST(FramesView, AMissingDocumentShowsTheErrorPage)
{
    Pane p;
    p.pane.OnBufferRequest = nullptr;
    // The stream pointer is left as it came, which tells the pane that there is no such document.
    p.pane.OnStreamRequest = [](FramesView*, const std::string&, base::Stream*&) {};
    p.pane.LoadPage("/nonexistent/missing.htm");
    ASSERT_NE(p.pane.ActiveView(), nullptr);
    EXPECT_GE(p.View().Doc().FindText(0, "Can't load /nonexistent/missing.htm", true), 0);
    // The name is engine text, and the error page shows it as written.
    p.pane.LoadPage("/nonexistent/\u00E9t\u00E9 \u4E2D.htm");
    EXPECT_GE(p.View().Doc().FindText(0, "Can't load /nonexistent/\u00E9t\u00E9 \u4E2D.htm", true), 0);
}

TEST(FramesView, SearchSelectAndClearActOnTheActiveView)
{
    Pane p;
    // With no page loaded, searching finds nothing and selecting everything must simply do
    // nothing.
    EXPECT_FALSE(p.pane.SearchText("x", false));
    p.pane.SelectAllText();
    p.documents["a.htm"] = "<title>A</title><p>find me, find me again";
    p.pane.LoadPage("a.htm");
    EXPECT_TRUE(p.pane.SearchText("find", false));
    EXPECT_TRUE(p.pane.SearchText("find", false));
    // Each search goes on from the match before it and does not wrap round, so the third finds
    // nothing after two matches.
    EXPECT_FALSE(p.pane.SearchText("find", false));
    p.pane.SelectAllText();
    // The paragraph "find me, find me again" has 22 characters.
    EXPECT_GT(p.pane.SelLength(), 20);
    p.pane.ClearViewer();
    EXPECT_EQ(p.pane.ActiveView(), nullptr);
    EXPECT_EQ(p.pane.HistoryCount(), 0);
    EXPECT_EQ(p.pane.CurrentTitle(), "");
}

TEST(FramesView, SettingsReachEveryViewer)
{
    Pane p;
    // Every setting away from its default, set before the viewers exist and again while they show a page.
    const auto setAll = [&p](int16_t size, platform::Color color, const std::string& face, bool flag) {
        p.pane.SetViewImages(!flag);
        p.pane.SetImageCacheCount(static_cast<int16_t>(size / 2));
        p.pane.SetNoSelect(flag);
        p.pane.SetDefBackground(color);
        p.pane.SetDefFontName(face);
        p.pane.SetDefPreFontName(face + " Mono");
        p.pane.SetDefFontSize(size);
        p.pane.SetDefFontColor(color);
        p.pane.SetDefHotSpotColor(color);
        p.pane.SetCursor(flag ? platform::CursorShape::Hand : platform::CursorShape::Arrow);
        // The backslash is added on purpose, to check below that the stored root comes without it.
        p.pane.SetServerRoot(face + "\\");
        p.pane.SetHistoryMaxCount(size);
        p.pane.SetPrintMargins(size, 1, 2, 3);
        p.pane.SetColors(flag ? platform::ColorScheme::Dark : platform::ColorScheme::Sepia);
    };
    const auto viewersHoldThePanesSettings = [&p](const char* when) {
        // A failed ASSERT leaves only this lambda, not the test; it is here to keep the loop from
        // passing over an empty list.
        ASSERT_EQ(p.pane.CurrentFrameSet().Viewers.size(), 2u) << when;
        for (PageView* view : p.pane.CurrentFrameSet().Viewers)
            EXPECT_TRUE(view->Settings() == p.pane.Settings()) << when;
    };
    setAll(16, platform::Color::Rgb(10, 20, 30), "Arial", true);
    p.documents["set.htm"] = "<frameset cols=\"*,*\"><frame src=a.htm><frame src=b.htm></frameset>";
    p.documents["a.htm"] = "a";
    p.documents["b.htm"] = "b";
    p.pane.LoadPage("set.htm");
    viewersHoldThePanesSettings("new viewers");
    EXPECT_EQ(p.pane.ServerRoot(), "Arial") << "the trailing backslash goes";
    // Changes each value and turns the flags round, so a viewer still holding the earlier settings
    // would not compare equal.
    setAll(9, platform::Color::Rgb(200, 100, 0), "Verdana", false);
    viewersHoldThePanesSettings("viewers already showing a page");
    // Checks one value by itself, because the comparison with the pane would also hold if neither
    // had taken the change.
    EXPECT_EQ(p.pane.CurrentFrameSet().Viewers[0]->DefFontSize(), 9);
}

TEST(FramesView, TheBordersBetweenFramesAreDrawnInTheReadingColours)
{
    Pane p;
    p.documents["set.htm"] = "<frameset cols=\"*,*\" border=6><frame src=a.htm><frame src=b.htm></frameset>";
    p.documents["a.htm"] = "a";
    p.documents["b.htm"] = "b";
    p.pane.LoadPage("set.htm");
    // The fills of the pane's own painting: the area between the frames and their bevels.
    const auto fills = [&p] {
        // The screen keeps the operations of all earlier paints, so only those added from here on
        // belong to this one.
        const size_t before = p.screen.Operations().size();
        p.pane.Paint(p.screen, platform::Rect{0, 0, 500, 400});
        std::vector<std::string> found;
        for (size_t i = before; i < p.screen.Operations().size(); ++i)
            if (const std::string& op = p.screen.Operations()[i]; op.starts_with("fill "))
                found.push_back(op.substr(op.find("brush")));
        return found;
    };
    const std::vector<std::string> written = fills();
    ASSERT_FALSE(written.empty());
    p.pane.SetColors(platform::ColorScheme::Dark);
    const std::vector<std::string> dark = fills();
    ASSERT_EQ(dark.size(), written.size()) << "the same borders, in other colours";
    const platform::SystemColors colors;
    const auto brush = [](platform::Color c) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", c.Value());
        return "brush " + std::string(hex);
    };
    // The area between the frames is filled before the bevels, so its colour is the first: the
    // button face, mapped as a background.
    EXPECT_EQ(dark.front(), brush(platform::MapColor(platform::ColorScheme::Dark, platform::ColorRole::Background,
                                                     colors[platform::SystemColor::ButtonFace])));
    EXPECT_NE(std::find(dark.begin(), dark.end(),
                        brush(platform::MapColor(platform::ColorScheme::Dark, platform::ColorRole::Line,
                                                 colors[platform::SystemColor::ButtonShadow]))),
              dark.end())
        << "a bevel's edge is a line";
}

TEST(FramesView, FilesAreLoadedDirectlyOutsideRequestMode)
{
    // Declared before the pane and so destroyed after it, which keeps the files there for as long
    // as the pane may read them.
    TempFolder folder;
    folder.Write("b.htm", "<title>B</title>b");
    const std::string a = folder.Write("a.htm", "<title>A</title><a href=\"b.htm\">go</a>");
    Pane p;
    // Without a buffer request the pane takes the name as a file's path.
    p.pane.OnBufferRequest = nullptr;
    p.pane.LoadPage(a);
    EXPECT_EQ(p.pane.CurrentTitle(), "A");
    p.ClickOn("go");
    EXPECT_EQ(p.pane.CurrentTitle(), "B");
    // The link says only "b.htm"; it is resolved against the folder of the page that holds it.
    EXPECT_EQ(p.pane.CurrentDocument(), (folder.Path() / "b.htm").string());
    p.pane.HistoryBack();
    EXPECT_EQ(p.pane.CurrentTitle(), "A");
    p.pane.HandleMessage(FramesView::kReleaseMessage);
}

}  // namespace
}  // namespace vqx::html::testing
