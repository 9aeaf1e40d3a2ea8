/*
 * Drives a PageView through the Viewer fixture, which stands in for its host, screen, clipboard
 * and clock, and compares the view's own properties with what it drew on or asked of those fakes.
 * A test usually picks a client size, loads HTML, sends input or calls a setter, then reads the
 * result; where earlier drawing or host calls would blur the result, it clears the record first.
 * Time moves when a test advances it, and a posted message takes effect when the test takes it
 * from the host and hands it back through HandleMessage. The printing tests give the view a
 * FakePrinter as well and look at the pages it collected.
 */
#include "html/viewer/page_view.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_printer.h"
#include "tests/html/gif_writer.h"
#include "tests/html/viewer/viewer_fixture.h"

namespace vqx::html::testing {
namespace {

using platform::Orientation;

// ---------------------------------------------------------------- layout and scroll bars

TEST(PageViewScrollBars, VerticalBarAppearsExactlyWhenTheDocumentReachesTheHeightLessTwo)
{
    // Measures the three paragraphs first, so that the client heights below can be set relative to
    // the document instead of to a fixed number of pixels.
    Viewer probe;
    probe.Load(Paragraphs(3));
    const int32_t height = probe.view.DocHeight();
    ASSERT_GT(height, 30);
    struct Case {
        int clientHeight;
        bool shown;
    };
    // The panel is the client area less one pixel at each edge, and a document exactly as high as
    // the panel already brings up the bar. With a document of 100 pixels, a client height of 102
    // leaves 100 and shows it, while 103 leaves 101 and does not.
    for (Case c : {Case{height + 2, true}, Case{height + 3, false}, Case{height + 200, false}}) {
        Viewer viewer({400, c.clientHeight});
        viewer.Load(Paragraphs(3));
        EXPECT_EQ(viewer.host.vertical.visible, c.shown) << c.clientHeight;
        EXPECT_FALSE(viewer.host.horizontal.visible);
        // The panel gives way to the bar.
        EXPECT_EQ(viewer.view.PanelRect().right, c.shown ? 400 - 1 - 16 : 400 - 1);
    }
}

// The vertical position counts units of 16 pixels, whereas the horizontal one counts single
// pixels; code that turns a position into ScrollY has to keep the two apart.
TEST(PageViewScrollBars, VerticalUnitsAreSixteenPixelsAndTheMaximumFollowsTheDocument)
{
    Viewer viewer({400, 200});
    viewer.Load(Paragraphs(40));
    const auto& bar = viewer.host.vertical;
    ASSERT_TRUE(bar.visible);
    const int panelHeight = viewer.view.PanelRect().Height();
    // For a document of 1000 pixels in a panel of 198, this gives 802 / 16 + 2 = 52. The integer
    // division drops a remainder, and the 2 makes up for it: 52 units are 832 pixels, enough to
    // bring the last line into view.
    EXPECT_EQ(bar.maximum, (viewer.view.DocHeight() - panelHeight) / 16 + 2);
    // A page step is a unit short of the whole units in the panel, so some of the old content
    // stays in sight: 198 / 16 - 1 = 11 units, or 176 of the 198 pixels.
    EXPECT_EQ(bar.largeChange, panelHeight / 16 - 1);
    viewer.view.SetVerticalPosition(3);
    EXPECT_EQ(viewer.view.Doc().ScrollY, 48);
    // A bar position beyond the end is pulled back to the maximum. SetPosition differs: it ignores
    // a value that names no section.
    viewer.view.SetVerticalPosition(100000);
    EXPECT_EQ(viewer.view.VerticalPosition(), bar.maximum);
}

TEST(PageViewScrollBars, AWideLineScrollsOnlyToTheWidthCapPlusTheMargins)
{
    Viewer viewer({400, 300});
    // A preformatted line far wider than 8000 pixels.
    viewer.Load("<pre>" + std::string(3000, 'x') + "</pre>");
    // The line would be wider than this, so the figure is the cap on the document's width and not
    // a measured width.
    EXPECT_EQ(viewer.view.DocWidth(), 8000);
    ASSERT_TRUE(viewer.host.horizontal.visible);
    const int avail = viewer.host.vertical.visible ? 400 - 16 : 400;
    // The cap plus a margin of 10 pixels on each side, less the width left for the page: 8020 -
    // 400 = 7620 without a vertical bar, 8020 - 384 = 7636 with one.
    EXPECT_EQ(viewer.host.horizontal.maximum, 8000 + 2 * 10 - avail);
    // Far past the end on purpose (1 << 20 is 1048576), to show that a scroll reported by the host
    // is clamped too.
    viewer.view.Scrolled(Orientation::Horizontal, 1 << 20);
    EXPECT_EQ(viewer.view.HorizontalPosition(), viewer.host.horizontal.maximum);
}

TEST(PageViewScrollBars, ScrollStylesDecideWhichBarsMayShow)
{
    struct Case {
        ScrollStyle style;
        bool vertical;
        bool horizontal;
    };
    // The content overflows a client area of 200 by 100 both ways, with an unwrapped line of 100
    // characters and twenty paragraphs, so a bar that stays hidden can be put down to the style
    // alone.
    for (Case c : {Case{ScrollStyle::Both, true, true}, Case{ScrollStyle::Vertical, true, false},
                   Case{ScrollStyle::Horizontal, false, true}, Case{ScrollStyle::None, false, false}}) {
        Viewer viewer({200, 100});
        viewer.view.SetScrollBars(c.style);
        viewer.Load("<pre>" + std::string(100, 'x') + "</pre>" + Paragraphs(20));
        EXPECT_EQ(viewer.host.vertical.visible, c.vertical) << static_cast<int>(c.style);
        EXPECT_EQ(viewer.host.horizontal.visible, c.horizontal) << static_cast<int>(c.style);
    }
}

TEST(PageViewProperties, SettersCorrectOrIgnoreValuesOutOfRange)
{
    Viewer viewer;
    // A margin out of range leaves the view at 10 or 5, the margins it has from the start, while 0
    // is a valid margin. The font size and the cache count take a corrected value instead: 3
    // becomes 6, and 25 becomes 20.
    viewer.view.SetMarginWidth(60);
    EXPECT_EQ(viewer.view.MarginWidth(), 10);
    viewer.view.SetMarginWidth(0);
    EXPECT_EQ(viewer.view.MarginWidth(), 0);
    viewer.view.SetMarginHeight(-1);
    EXPECT_EQ(viewer.view.MarginHeight(), 5);
    viewer.view.SetDefFontSize(3);
    EXPECT_EQ(viewer.view.DefFontSize(), 6);
    viewer.view.SetImageCacheCount(25);
    EXPECT_EQ(viewer.view.ImageCacheCount(), 20);
    // Both the blanks around the name and the closing backslash go. The blanks have to go first,
    // since here one follows the backslash and would hide it.
    viewer.view.SetServerRoot("  D:\\Site\\ ");
    EXPECT_EQ(viewer.view.ServerRoot(), "D:\\Site");
}

TEST(PageViewProperties, ZeroSideMarginsMoveTheTextToThePanelEdge)
{
    Viewer viewer;
    viewer.view.SetMarginWidth(0);
    viewer.Load("<p>Edge");
    // Drops what loading may have drawn, so that the first text in the record belongs to the paint
    // below.
    viewer.screen.ClearRecord();
    viewer.view.Paint(viewer.screen, platform::Rect{0, 0, 400, 300});
    ASSERT_FALSE(viewer.screen.Texts().empty());
    // The canvas origin puts the panel's left edge at client x 1.
    EXPECT_EQ(viewer.screen.Texts().front().at.x, 0);
}

// ---------------------------------------------------------------- keys, wheel and resizing

TEST(PageViewKeys, KeysMoveTheVerticalPositionByTheirChangeAndClamp)
{
    // Sixty paragraphs in a low window give a maximum well above one page step, so the PageDown
    // step below is not cut short by the end of the document.
    Viewer viewer({400, 200});
    viewer.Load(Paragraphs(60));
    const int large = viewer.host.vertical.largeChange;
    const int maximum = viewer.host.vertical.maximum;
    struct Step {
        ViewKey key;
        int expected;
    };
    // The steps run on from one another, so their order matters and each expected value is an
    // absolute position. With a page step of 11, the positions are 1, 2, 1, 12, 1, 0, 0, then the
    // maximum twice, then 0; the repeated values are the clamping at both ends.
    for (Step s : {Step{ViewKey::Down, 1}, Step{ViewKey::Down, 2}, Step{ViewKey::Up, 1}, Step{ViewKey::PageDown, 1 + large},
                   Step{ViewKey::PageUp, 1}, Step{ViewKey::Up, 0}, Step{ViewKey::Up, 0}, Step{ViewKey::End, maximum},
                   Step{ViewKey::Down, maximum}, Step{ViewKey::Home, 0}}) {
        viewer.view.KeyDown(s.key);
        EXPECT_EQ(viewer.view.VerticalPosition(), s.expected);
        // The pixel offset has to follow the position at each step, including those where clamping
        // left it unchanged.
        EXPECT_EQ(viewer.view.Doc().ScrollY, s.expected * 16);
    }
}

TEST(PageViewKeys, OneLineMovesTheContentAndPaintsOnlyTheStrip)
{
    Viewer viewer({400, 200});
    viewer.Load(Paragraphs(60));
    // Loading may itself scroll or invalidate, so the record is emptied before the key is pressed.
    viewer.host.ClearRecord();
    viewer.view.KeyDown(ViewKey::Down);
    ASSERT_EQ(viewer.host.scrolls.size(), 1u);
    // Moving down one unit shifts the content up, hence the negative sign. The area is the panel,
    // which keeps the frame and the scroll bar out of the move.
    EXPECT_EQ(viewer.host.scrolls[0].dy, -16);
    EXPECT_EQ(viewer.host.scrolls[0].area, viewer.view.PanelRect());
    // The view asks for no repaint of its own here: a one-line step is left entirely to the host's
    // scroll call.
    EXPECT_TRUE(viewer.host.invalidated.empty());
    // A page step leaves little content worth moving, so the view invalidates instead; the scroll
    // count stays at the one from the line step.
    viewer.view.KeyDown(ViewKey::PageDown);
    EXPECT_EQ(viewer.host.scrolls.size(), 1u);
    EXPECT_FALSE(viewer.host.invalidated.empty());
}

TEST(PageViewKeys, LeftAndRightMoveByFifteenPixels)
{
    Viewer viewer({300, 200});
    viewer.Load("<pre>" + std::string(200, 'x') + "</pre>");
    // Two steps right reach 30. Three steps left then pass through 15 and 0, and the third finds
    // nothing left to move.
    viewer.view.KeyDown(ViewKey::Right);
    viewer.view.KeyDown(ViewKey::Right);
    EXPECT_EQ(viewer.view.HorizontalPosition(), 30);
    viewer.view.KeyDown(ViewKey::Left);
    viewer.view.KeyDown(ViewKey::Left);
    viewer.view.KeyDown(ViewKey::Left);
    EXPECT_EQ(viewer.view.HorizontalPosition(), 0);
}

TEST(PageViewResize, ANarrowerWidthKeepsTheSameParagraphAtTheTop)
{
    Viewer viewer({600, 200});
    std::string html;
    for (int i = 0; i < 40; ++i)
        html += "<p>Paragraph " + std::to_string(i) + " with enough words in it to wrap when narrow\n";
    viewer.Load(html);
    // Gives the index of the section at the current scroll offset. It reads the document afresh on
    // each call, so it can be used before and after the new layout; the section's top also comes
    // back from SectionAtY but is not needed.
    auto topSection = [&] {
        int32_t top = 0;
        int index = -1;
        viewer.view.Doc().SectionAtY(viewer.view.Doc().ScrollY, top, index);
        return index;
    };
    // A position holds the section index in its upper 16 bits and the pixel offset within the
    // section in the lower 16, so this is the very start of section 20.
    viewer.view.SetPosition(20 << 16);
    const int before = topSection();
    // Makes sure that the view really moved; at the top of the document, the comparison after the
    // resize would hold without any effort by the view.
    ASSERT_GT(before, 15);
    // At a third of the width the paragraphs wrap onto more lines and the document grows, so the
    // old pixel offset would now fall in an earlier paragraph. The view has to go by the section,
    // not by the offset. Setting the host's size does nothing until Resized is called.
    viewer.host.client = {200, 200};
    viewer.view.Resized();
    EXPECT_EQ(topSection(), before);
    // A height change alone lays nothing out again.
    const int32_t docHeight = viewer.view.DocHeight();
    // The width stays at 200 this time, and line breaks depend on the width alone, so the
    // document's height must come out the same.
    viewer.host.client = {200, 150};
    viewer.view.Resized();
    EXPECT_EQ(viewer.view.DocHeight(), docHeight);
}

TEST(PageViewResize, ADocumentThatFitsGoesBackToTheTop)
{
    Viewer viewer({200, 100});
    viewer.Load(Paragraphs(8));
    viewer.view.SetVerticalPosition(3);
    // The new client area holds the whole document and the bar goes away. If the position stayed
    // at 3, the first lines would be out of sight with no bar to bring them back.
    viewer.host.client = {300, 1000};
    viewer.view.Resized();
    EXPECT_EQ(viewer.view.VerticalPosition(), 0);
    EXPECT_FALSE(viewer.host.vertical.visible);
}

// ---------------------------------------------------------------- painting

TEST(PageViewPaint, OnlyTheSectionsInTheInvalidBandAreDrawn)
{
    Viewer viewer({400, 300});
    viewer.Load(Paragraphs(12));
    viewer.screen.ClearRecord();
    viewer.view.Paint(viewer.screen, platform::Rect{0, 0, 400, 300});
    // The count for the full client area is the yardstick; the band below must stay under it.
    const size_t all = viewer.screen.Texts().size();
    viewer.screen.ClearRecord();
    // A band of 30 pixels reaches the top of the page alone. The lower bound of zero matters too,
    // since a paint that drew nothing would also stay below the full count.
    viewer.view.Paint(viewer.screen, platform::Rect{0, 0, 400, 30});
    EXPECT_LT(viewer.screen.Texts().size(), all);
    EXPECT_GT(viewer.screen.Texts().size(), 0u);
    // The canvas is given back as it came.
    EXPECT_EQ(viewer.screen.Origin(), (platform::Point{0, 0}));
    EXPECT_FALSE(viewer.screen.ClipRect().has_value());
}

TEST(PageViewPaint, TheFocusFrameShowsOnlyWithTheFocusWhenFocused)
{
    // Paints afresh and returns the first recorded outline as text, or an empty string if there is
    // none. The frame's place is the same in each call, so two results differ by colour.
    auto frameColor = [](Viewer& viewer) {
        viewer.screen.ClearRecord();
        viewer.view.Paint(viewer.screen, platform::Rect{0, 0, 400, 300});
        // The first outline drawn is the frame around the whole client area.
        for (const auto& op : viewer.screen.Operations())
            if (op.rfind("rect ", 0) == 0)
                return op;
        return std::string();
    };
    Viewer viewer;
    viewer.view.SetDefBackground(platform::Color::Rgb(200, 200, 200));
    viewer.Load("<p>x");
    const std::string unfocused = frameColor(viewer);
    viewer.view.FocusChanged(true);
    const std::string focused = frameColor(viewer);
    EXPECT_NE(unfocused, focused);
    viewer.view.FocusChanged(false);
    // With this style the frame looks the same without the focus as the default style's frame does
    // with it, which is why the result is compared with the focused one.
    viewer.view.SetBorderStyle(ViewBorderStyle::htSingle);
    EXPECT_EQ(frameColor(viewer), focused);
}

// ---------------------------------------------------------------- hot spots and links

TEST(PageViewLinks, HoveringALinkShowsTheHandAndReportsItOnce)
{
    Viewer viewer;
    viewer.Load("<a href=\"next.htm\" target=\"main\">Next page</a><p>Plain text here");
    std::vector<std::string> covered;
    viewer.view.OnHotSpotCovered = [&](PageView*, const std::string& url) { covered.push_back(url); };
    const platform::Point onLink = Viewer::OnLine(0);
    // The second move stays within the same link and must not report it again. The cursor, by
    // contrast, is checked after moves over a link, over text and over the empty area.
    viewer.view.MouseMove(Viewer::At(onLink.x, onLink.y));
    viewer.view.MouseMove(Viewer::At(onLink.x + 2, onLink.y));
    EXPECT_EQ(viewer.host.cursor, platform::CursorShape::Hand);
    EXPECT_EQ(viewer.view.HoverTarget(), "main");
    const platform::Point onText = viewer.PointOf("Plain");
    viewer.view.MouseMove(Viewer::At(onText.x, onText.y));
    EXPECT_EQ(viewer.host.cursor, platform::CursorShape::IBeam);
    viewer.view.MouseMove(Viewer::At(300, 290));
    EXPECT_EQ(viewer.host.cursor, platform::CursorShape::Arrow);
    // Leaving the link is reported once, with an empty address. The later move from plain text to
    // the empty area goes from no link to no link and adds nothing.
    EXPECT_EQ(covered, (std::vector<std::string>{"next.htm", ""}));
}

TEST(PageViewLinks, AClickFollowsTheLinkButADragThatSelectsDoesNot)
{
    Viewer viewer;
    viewer.Load("<a href=\"next.htm\">Next page link</a>");
    std::vector<std::string> clicked;
    // Setting handled tells the view that the link has been dealt with, so it does not go on to
    // look for next.htm, a file the test never writes.
    viewer.view.OnHotSpotClick = [&](PageView*, const std::string& url, bool& handled) {
        clicked.push_back(url);
        handled = true;
    };
    const platform::Point p = Viewer::OnLine(0);
    // The button goes down and comes up over the same link, yet the 60 pixels in between selected
    // text, and that turns the release into the end of a selection and not a click.
    viewer.Drag(p.x, p.y, p.x + 60, p.y);
    EXPECT_TRUE(clicked.empty());
    EXPECT_GT(viewer.view.SelLength(), 0);
    // The selection from the drag is still there when this click begins, and it must not keep the
    // link from being followed.
    viewer.Click(p.x, p.y);
    EXPECT_EQ(clicked, (std::vector<std::string>{"next.htm"}));
}

TEST(PageViewLinks, AnAnchorLinkScrollsAndRecordsOnlyWhenTheAnchorExists)
{
    TempFolder folder;
    // The anchor is spelled "End" while the link says "#end", so the match has to disregard case.
    // The twenty paragraphs after the anchor leave room to scroll it up.
    std::string page = "<a href=\"#end\">to the end</a> <a href=\"#nowhere\">lost</a>" + Paragraphs(60) +
                       "<a name=\"End\">The end</a>" + Paragraphs(20);
    const std::string file = folder.Write("page.htm", page);
    Viewer viewer({400, 200});
    // Has to come before the load: a view records no history until it is given a maximum, and the
    // first page would be missing from the count.
    viewer.view.SetHistoryMaxCount(10);
    viewer.view.LoadHtmlFile(file);
    viewer.Paint();
    ASSERT_EQ(viewer.view.PageHistory().Count(), 1u);
    viewer.view.SetCaretIndex(0);
    // The second link stands on the same line, so the point is taken 100 pixels further along. A
    // link to an anchor that does not exist neither scrolls nor adds to the history.
    const platform::Point lost = Viewer::OnLine(0, 100);
    viewer.Click(lost.x, lost.y);
    EXPECT_EQ(viewer.view.VerticalPosition(), 0);
    EXPECT_EQ(viewer.view.PageHistory().Count(), 1u);
    const platform::Point end = Viewer::OnLine(0);
    viewer.Click(end.x, end.y);
    EXPECT_GT(viewer.view.VerticalPosition(), 0);
    ASSERT_EQ(viewer.view.PageHistory().Count(), 2u);
    // The newest entry stands at index 0, so index 1 is the place that was left: the top of the
    // page, where the link was clicked.
    EXPECT_EQ(viewer.view.PageHistoryPositions()[1].Pos, 0);
}

TEST(PageViewLinks, LinksToFilesLoadPagesAndPicturesAndLeaveOtherKindsAlone)
{
    TempFolder folder;
    folder.Write("b.htm", "<title>B</title><p>Page B");
    folder.Write("c.html", "<title>C</title><p>Page C");
    // Just the signature and no picture data. The test looks at which file is shown and as what
    // kind, so it needs no image that can be decoded.
    folder.Write("pic.gif", "GIF89a");
    folder.Write("notes.txt", "text");
    const std::string a = folder.Write("a.htm", "<a href=\"b.htm\">B</a> <a href=\"pic.gif\">G</a> "
                                                "<a href=\"notes.txt\">T</a> <a href=\"c.html\">C</a>");
    struct Case {
        std::string link;
        std::string shown;
        ShownKind kind;
    };
    // The link to notes.txt is the odd one out: the view does not load it, and a.htm stays on
    // show.
    for (const Case& c : {Case{"B", "b.htm", ShownKind::Html}, Case{"G", "pic.gif", ShownKind::Image},
                          Case{"T", "a.htm", ShownKind::Html}, Case{"C", "c.html", ShownKind::Html}}) {
        // A new viewer for each case, because a followed link replaces the page and the next link
        // would no longer be there to click.
        Viewer viewer;
        viewer.view.LoadHtmlFile(a);
        viewer.Paint();
        const platform::Point p = viewer.PointOf(c.link);
        viewer.Click(p.x, p.y);
        EXPECT_EQ(std::filesystem::path(viewer.view.ShownFile()).filename(), c.shown) << c.link;
        EXPECT_EQ(viewer.view.ShownFileKind(), c.kind) << c.link;
    }
}

// A page read from a file, with no request event to serve images, finds them beside itself, whatever
// the current folder is.
TEST(PageViewFiles, APageFromAFileFindsItsImagesInItsOwnFolder)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "sub");
    GifDescription description;
    description.width = 3;
    description.height = 2;
    // Two frames make the GIF an animated one. That is what puts it in the document's
    // AnimatedImages, where the test looks to learn whether the file was found and read.
    description.frames.resize(2);
    for (GifFrameDescription& frame : description.frames) {
        frame.width = 3;
        frame.height = 2;
    }
    // One palette index for each pixel, 3 * 2 = 6 a frame. The second frame is the reverse of the
    // first, so the two really differ.
    description.frames[0].pixels = {0, 1, 0, 1, 0, 1};
    description.frames[1].pixels = {1, 0, 1, 0, 1, 0};
    const std::vector<uint8_t> gif = WriteGif(description);
    // Built from a range of bytes and not from a C string, because GIF data contains zero bytes
    // that would cut the string short.
    folder.Write("sub/anim.gif", std::string(gif.begin(), gif.end()));
    const std::string inSub = folder.Write("sub/page.htm", "<p>beside <img src=\"anim.gif\">");
    const std::string above = folder.Write("page.htm", "<p>below <img src=\"sub/anim.gif\">");
    // A folder whose name is no ASCII: the host's names are UTF-8, as engine text is.
    folder.Write("\u00E9t\u00E9/anim.gif", std::string(gif.begin(), gif.end()));
    const std::string accented = folder.Write("\u00E9t\u00E9/page.htm", "<p>beside <img src=\"anim.gif\">");
    // A file of this name in the current folder would let a lookup relative to that folder
    // succeed, and the test could no longer tell the page's folder from the current one.
    ASSERT_FALSE(std::filesystem::exists("anim.gif"));

    struct Case {
        std::string file;
        ShownKind kind;
    };
    // The picture is loaded directly as well as through a page, so the same file is reached both
    // by a relative name and by its full path, under a plain folder name and an accented one.
    for (const Case& c : {Case{inSub, ShownKind::Html}, Case{above, ShownKind::Html},
                          Case{(folder.Path() / "sub" / "anim.gif").string(), ShownKind::Image},
                          Case{accented, ShownKind::Html},
                          Case{(folder.Path() / "\u00E9t\u00E9" / "anim.gif").string(), ShownKind::Image}}) {
        Viewer viewer;
        if (c.kind == ShownKind::Image)
            viewer.view.LoadPictureFile(c.file);
        else
            viewer.view.LoadHtmlFile(c.file);
        const std::vector<GifImage*>& shown = viewer.view.Doc().AnimatedImages;
        // One entry means that the image was found; an unreadable one would not be listed as
        // animated. The width of 3 then shows that it is the image written above.
        ASSERT_EQ(shown.size(), 1u) << c.file;
        EXPECT_EQ(shown[0]->Width, 3) << c.file;
    }
}

TEST(PageViewLinks, ExpandLinkNameFollowsTheBaseAndTheShownFile)
{
    TempFolder folder;
    const std::string page = folder.Write("page.htm", "<p>x");
    Viewer viewer;
    viewer.view.LoadHtmlFile(page);
    // A name with a drive letter is complete already and comes back as it is, capitals and
    // backslashes included. A plain relative name is put into the shown file's folder. One that
    // starts at the root is not joined to that folder and has its backslash turned into a slash.
    EXPECT_EQ(viewer.view.ExpandLinkName("C:\\DOCS\\A.HTM"), "C:\\DOCS\\A.HTM");
    EXPECT_EQ(viewer.view.ExpandLinkName("other.htm"), (folder.Path() / "other.htm").string());
    EXPECT_EQ(viewer.view.ExpandLinkName("\\top.htm"), "/top.htm");
    // With this base a name is passed through untouched: it is not joined to the folder, and its
    // backslash stays.
    viewer.view.SetBase("DosPath");
    EXPECT_EQ(viewer.view.ExpandLinkName("rel\\x.htm"), "rel\\x.htm");
}

TEST(PageViewLinks, ARightClickReportsTheLinkUnderTheMouse)
{
    Viewer viewer;
    viewer.Load("<a href=\"x.htm\" target=\"side\">X</a>");
    // A copy taken inside the handler, so that the values can be checked after the event has
    // returned.
    RightClickParameters seen;
    int calls = 0;
    viewer.view.OnRightClick = [&](PageView*, const RightClickParameters& p) {
        seen = p;
        ++calls;
    };
    const platform::Point p = Viewer::OnLine(0);
    // No press comes first: the report is made on the release of the right button alone.
    viewer.view.MouseUp(Viewer::At(p.x, p.y, false, MouseButton::Right));
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen.URL, "x.htm");
    EXPECT_EQ(seen.Target, "side");
    EXPECT_EQ(seen.Image, nullptr);
}

TEST(PageViewForms, ASubmissionIsRaisedOnlyWhenThePostedMessageArrives)
{
    Viewer viewer;
    viewer.Load("<p>x");
    std::vector<std::string> seen;
    // The handler goes in through a setter because the document has a handler of its own that must
    // be connected or removed along with it; the last check below shows that clearing one clears
    // the other.
    viewer.view.SetOnFormSubmit([&](PageView*, const std::string& action, const std::string& target,
                                    const std::string& encType, const std::string& method,
                                    const base::StringList<>& results) {
        seen.push_back(action + "|" + target + "|" + encType + "|" + method + "|" + results[0]);
    });
    auto results = std::make_unique<base::StringList<>>();
    results->Add("name=value");
    // Calls the document's handler directly, as a submitted form would, and gives up ownership of
    // the results. The view has to keep them until the message arrives.
    viewer.view.Doc().OnFormSubmit("go.htm", "main", "", "GET", std::move(results));
    // Nothing has been raised yet, just a message posted. The user's handler therefore runs after
    // the document's own call has returned, not in the middle of it.
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(viewer.host.TakeMessage(), PageView::kFormSubmitMessage);
    viewer.view.HandleMessage(PageView::kFormSubmitMessage);
    // The encoding type was passed as an empty string, hence the two bars next to each other.
    EXPECT_EQ(seen, (std::vector<std::string>{"go.htm|main||GET|name=value"}));
    viewer.view.SetOnFormSubmit(nullptr);
    EXPECT_FALSE(viewer.view.Doc().OnFormSubmit);
}

TEST(PageViewLinks, ImagesReportTheMouseOverThemAndTheirClicksWithThePointInside)
{
    Viewer viewer;
    std::vector<std::string> seen;
    viewer.view.OnImageOver = [&](PageView*, InlineImage* image, ShiftState, int x, int y) {
        seen.push_back("over " + std::to_string(image != nullptr) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    viewer.view.OnImageClick = [&](PageView*, InlineImage* image, MouseButton button, ShiftState, int x, int y) {
        seen.push_back("click " + std::to_string(image != nullptr) + " " + std::to_string(button == MouseButton::Left) +
                       " " + std::to_string(x) + "," + std::to_string(y));
    };
    viewer.Load("<img src=\"x.gif\" width=\"60\" height=\"40\"> text");
    // The image's box starts where the text does: (10, 5) in the panel, (11, 6) in the client area; the
    // picture of an image that could not be read sits 4 pixels inside its placeholder.
    viewer.view.MouseMove(Viewer::At(11 + 7, 6 + 9));
    EXPECT_EQ(viewer.host.cursor, platform::CursorShape::Arrow);
    // No second "over" entry appears in the expected list, so the press and release of a click do
    // not count as the mouse moving over the image.
    viewer.Click(11 + 20, 6 + 30);
    // The points are taken relative to the picture itself: 18 - 11 - 4 = 3 and 15 - 6 - 4 = 5 for
    // the move, 31 - 15 = 16 and 36 - 10 = 26 for the click.
    EXPECT_EQ(seen, (std::vector<std::string>{"over 1 3,5", "click 1 1 16,26"}));
}

// ---------------------------------------------------------------- loading

TEST(PageViewLoad, AMissingFileRaisesAndLeavesTheViewIdle)
{
    Viewer viewer;
    std::vector<bool> processing;
    viewer.view.OnProcessing = [&](EventSender, bool on) { processing.push_back(on); };
    // Caught by hand, because the wording of the message is checked as well as the type of the
    // exception.
    try {
        viewer.view.LoadHtmlFile("/nonexistent/folder/page.htm");
        FAIL() << "no exception";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "Can't locate file: /nonexistent/folder/page.htm");
    }
    EXPECT_FALSE(viewer.view.Processing());
    // Processing is switched on before the file is looked for, so the failure has to switch it off
    // again on its way out. Otherwise the view would stay busy and the wait cursor would remain.
    EXPECT_EQ(processing, (std::vector<bool>{true, false}));
    EXPECT_NE(viewer.host.cursor, platform::CursorShape::Wait);
}

TEST(PageViewLoad, TheHeadGivesTitleBaseAndTargetAndTheSoundIsStoppedFirst)
{
    Viewer viewer;
    std::vector<std::string> sounds;
    viewer.view.OnSoundRequest = [&](EventSender, const std::string& src, int16_t, bool terminate) {
        sounds.push_back(terminate ? "stop" : src);
    };
    // Set before the load as a fallback. The page's base element names a target but no address, so
    // this value must survive the load while the target comes from the page.
    viewer.view.SetBase("fallback\\");
    viewer.Load("<title>The title</title><base target=\"right\"><p>x");
    EXPECT_EQ(viewer.view.PageTitle(), "The title");
    EXPECT_EQ(viewer.view.Base(), "fallback\\");
    EXPECT_EQ(viewer.view.BaseTarget(), "right");
    // A load asks for any running sound to stop, and does so once, even though this page has no
    // sound of its own.
    EXPECT_EQ(sounds, (std::vector<std::string>{"stop"}));
    viewer.view.Clear();
    EXPECT_EQ(viewer.view.PageTitle(), "");
    // Clear also drops the base that was set by hand, not just what the page supplied, and it asks
    // for the sound to stop a second time.
    EXPECT_EQ(viewer.view.Base(), "");
    EXPECT_FALSE(viewer.host.vertical.visible);
    EXPECT_EQ(sounds.size(), 2u);
}

TEST(PageViewLoad, SameFileWithoutAnchorKeepsThePositionAnotherFileStartsAtTheTop)
{
    TempFolder folder;
    const std::string a = folder.Write("a.htm", Paragraphs(60));
    const std::string b = folder.Write("b.htm", Paragraphs(60));
    Viewer viewer({400, 200});
    viewer.view.LoadHtmlFile(a);
    viewer.view.SetVerticalPosition(5);
    // Loading the shown file again counts as a refresh, so the reader's place is kept; the next
    // load names another file and starts from 0.
    viewer.view.LoadHtmlFile(a);
    EXPECT_EQ(viewer.view.VerticalPosition(), 5);
    viewer.view.LoadHtmlFile(b);
    EXPECT_EQ(viewer.view.VerticalPosition(), 0);
}

TEST(PageViewLoad, MetaRefreshIsRaisedAfterTheLoadOnlyWithADelayAndAUrl)
{
    struct Case {
        std::string content;
        int delay;
        std::string url;
    };
    // The keyword may be in either case and the blank after the semicolon may be missing. A delay
    // of zero, a missing address or a delay that is no number raises nothing, and the values then
    // stay at 0 and empty as they were set up.
    for (const Case& c : {Case{"5; URL=Next.htm", 5, "Next.htm"}, Case{"5;url=a.htm", 5, "a.htm"},
                          Case{"0; url=now.htm", 0, ""}, Case{"7", 0, ""}, Case{"x; url=a.htm", 0, ""}}) {
        Viewer viewer;
        int delay = 0;
        std::string url;
        bool titleSet = false;
        viewer.view.OnMetaRefresh = [&](PageView* sender, int16_t d, const std::string& u) {
            delay = d;
            url = u;
            // Records whether the page's title was already in place when the event came, since a
            // handler may well want to read it.
            titleSet = sender->PageTitle() == "T";
        };
        viewer.Load("<title>T</title><meta http-equiv=\"Refresh\" content=\"" + c.content + "\"><p>x");
        EXPECT_EQ(delay, c.delay) << c.content;
        EXPECT_EQ(url, c.url) << c.content;
        // The flag has a meaning just where the event was raised; in the other cases it keeps its
        // first value.
        if (c.delay > 0) {
            EXPECT_TRUE(titleSet);
        }
    }
}

// ---------------------------------------------------------------- history and positions

TEST(PageViewHistory, KeepsTheNewestPagesUpToTheMaximum)
{
    TempFolder folder;
    Viewer viewer;
    viewer.view.SetHistoryMaxCount(3);
    int changes = 0;
    viewer.view.OnHistoryChange = [&](PageView*) { ++changes; };
    for (int i = 0; i < 5; ++i)
        viewer.view.LoadHtmlFile(folder.Write(NumberedName(i), NumberedPage(i)));
    ASSERT_EQ(viewer.view.PageHistory().Count(), 3u);
    // The newest page comes first. Five loads with room for three leave p4, p3 and p2 at indexes
    // 0, 1 and 2, and the titles have to stay in step with the names.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::filesystem::path(viewer.view.PageHistory()[static_cast<size_t>(i)]).filename(),
                  NumberedName(4 - i));
        EXPECT_EQ(viewer.view.PageHistoryTitles()[static_cast<size_t>(i)], NumberedTitle(4 - i));
    }
    // One change for each load, including those that pushed out an older entry without altering
    // the count.
    EXPECT_EQ(changes, 5);
    // Loading the same page again without moving adds nothing.
    viewer.view.LoadHtmlFile((folder.Path() / "p4.htm").string());
    EXPECT_EQ(changes, 5);
}

TEST(PageViewHistory, MaximumZeroRecordsNothingAndLoweringItEmptiesTheHistory)
{
    TempFolder folder;
    Viewer viewer;
    int changes = 0;
    viewer.view.OnHistoryChange = [&](PageView*) { ++changes; };
    viewer.view.LoadHtmlFile(folder.Write("a.htm", "a"));
    viewer.view.LoadHtmlFile(folder.Write("b.htm", "b"));
    // No maximum has been set yet, and until then two loads leave neither an entry nor an event.
    EXPECT_EQ(viewer.view.PageHistory().Count(), 0u);
    EXPECT_EQ(changes, 0);
    viewer.view.SetHistoryMaxCount(5);
    viewer.view.LoadHtmlFile(folder.Write("c.htm", "c"));
    viewer.view.SetHistoryMaxCount(9);
    // Just c.htm is there: b.htm was on show when recording was turned on, yet it is not added
    // afterwards. Raising the maximum to 9 leaves the entry alone.
    EXPECT_EQ(viewer.view.PageHistory().Count(), 1u);
    // Lowering the maximum empties the history even though the single entry would fit within 2, so
    // a caller cannot use it to trim.
    viewer.view.SetHistoryMaxCount(2);
    EXPECT_EQ(viewer.view.PageHistory().Count(), 0u);
}

TEST(PageViewHistory, TheLeftPageIsRememberedAtTheScrollPositionOfLeaving)
{
    TempFolder folder;
    const std::string a = folder.Write("a.htm", Paragraphs(60));
    Viewer viewer({400, 200});
    viewer.view.SetHistoryMaxCount(5);
    viewer.view.LoadHtmlFile(a);
    viewer.view.SetPosition(10 << 16);
    // Read back, not assumed to be 10 << 16, because scrolling goes in units of 16 pixels and may
    // not land on the section's first pixel. It has to be read before the next load replaces the
    // page.
    const int32_t left = viewer.view.GetPosition();
    viewer.view.LoadHtmlFile(folder.Write("b.htm", "b"));
    ASSERT_EQ(viewer.view.PageHistory().Count(), 2u);
    // The entry of the page that was left gets the position at the moment of leaving, not the one
    // it had when it was first loaded.
    EXPECT_EQ(viewer.view.PageHistoryPositions()[1].Pos, left);
}

TEST(PageViewPositions, PositionsNameASectionAndAnOffsetAndOutOfRangeIsIgnored)
{
    Viewer viewer({400, 200});
    viewer.Load(Paragraphs(60));
    // Section 12 with an offset of 3 pixels, 786435 as a number. Just the section is compared
    // below, since the offset may come back changed by the 16-pixel units.
    viewer.view.SetPosition((12 << 16) + 3);
    const int32_t p = viewer.view.GetPosition();
    EXPECT_EQ(p >> 16, 12);
    const int before = viewer.view.VerticalPosition();
    // The document has far fewer than 5000 sections, and -1 is no position at all. Both are
    // ignored and do not send the view to the nearest end.
    viewer.view.SetPosition(5000 << 16);
    viewer.view.SetPosition(-1);
    EXPECT_EQ(viewer.view.VerticalPosition(), before);
}

TEST(PageViewPositions, AnchorsAreFoundWithoutRegardToCase)
{
    Viewer viewer({400, 200});
    viewer.Load(Paragraphs(40) + "<a name=\"Chapter2\">Two</a>" + Paragraphs(40));
    // An empty name and an unknown one are refused and leave the view where it was. The leading
    // number sign is accepted, as the last call shows.
    EXPECT_FALSE(viewer.view.JumpToAnchor(""));
    EXPECT_FALSE(viewer.view.JumpToAnchor("#chapter3"));
    EXPECT_EQ(viewer.view.VerticalPosition(), 0);
    EXPECT_TRUE(viewer.view.JumpToAnchor("#CHAPTER2"));
    EXPECT_GT(viewer.view.VerticalPosition(), 20);
}

// ---------------------------------------------------------------- selection, find and clipboard

TEST(PageViewSelection, AClickLeavesAnEmptySelectionWithTheCaretThereAndFindStartsFromIt)
{
    Viewer viewer;
    viewer.Load("<p>word one word two");
    const platform::Point p = viewer.PointOf("one");
    viewer.Click(p.x, p.y);
    EXPECT_EQ(viewer.view.SelLength(), 0);
    EXPECT_GT(viewer.view.CaretIndex(), 0);
    // The caret stands in "one", behind the first "word", so the search must land on the second.
    // The check on SelStart tells the two apart: a search from the top would give a start below 5.
    EXPECT_TRUE(viewer.view.Find("word", false));
    EXPECT_GT(viewer.view.SelStart(), 5);
    // The second "word" is the last one, and the search does not start over at the top.
    EXPECT_FALSE(viewer.view.Find("word", false));
}

TEST(PageViewSelection, FindWalksForwardWithoutWrappingAndCentresTheMatch)
{
    Viewer viewer({400, 200});
    viewer.Load(Paragraphs(80) + "<p>needle here" + Paragraphs(80) + "<p>Needle here");
    EXPECT_FALSE(viewer.view.Find("", false));
    // With the case matched, just the first needle qualifies; the second is spelled with a capital
    // and the next search fails.
    EXPECT_TRUE(viewer.view.Find("needle", true));
    EXPECT_EQ(viewer.view.SelText(), "needle");
    EXPECT_GT(viewer.view.VerticalPosition(), 50);
    EXPECT_FALSE(viewer.view.Find("needle", true));
    // The caret was left behind the first match, so it goes back to the start to let the search
    // that ignores case find both. SelText then gives the page's own spelling, not the pattern's.
    viewer.view.SetCaretIndex(0);
    EXPECT_TRUE(viewer.view.Find("NEEDLE", false));
    EXPECT_TRUE(viewer.view.Find("NEEDLE", false));
    EXPECT_EQ(viewer.view.SelText(), "Needle");
    EXPECT_FALSE(viewer.view.Find("NEEDLE", false));
}

TEST(PageViewSelection, DoubleClickSelectsOneWordOfWordCharacters)
{
    struct Case {
        std::string text;
        int offset;  // the character clicked
        std::string selected;
    };
    // The offsets count bytes: in "six÷ten" the sign takes bytes 3 and 4, so 5 is the "t", and in
    // "один два" byte 11 begins the second letter of "два". The signs × and ÷ stand among the
    // accented letters in Unicode but are no letters and end a word. A click on a blank or on the
    // ideographic full stop selects nothing.
    for (const Case& c : {Case{"alpha beta", 0, "alpha"}, Case{"alpha beta", 7, "beta"},
                          Case{"caf\u00e9s here", 3, "caf\u00e9s"}, Case{"one\u00d7two", 1, "one"},
                          Case{"six\u00f7ten", 5, "ten"}, Case{"alpha beta", 5, ""},
                          // Letters of every script, each of its bytes; a byte offset into the text.
                          Case{"άλφα βήτα", 4, "άλφα"}, Case{"один два", 11, "два"},
                          Case{"中文字。再見", 3, "中文字"}, Case{"中文字。再見", 9, ""}}) {
        Viewer viewer;
        viewer.Load("<meta charset=utf-8><p>" + c.text + " end");
        const platform::Point p = viewer.PointOf(c.text, c.offset);
        viewer.view.DoubleClick(Viewer::At(p.x, p.y));
        EXPECT_EQ(viewer.view.SelText(), c.selected) << c.text << " at " << c.offset;
    }
}

TEST(PageViewSelection, FindSelectsTheMatchedCharactersWhateverTheirBytes)
{
    struct Case {
        std::string page, pattern;
        bool matchCase;
        std::string selected;
    };
    // Matching case passes over the capitals and finds the later word; ignoring it finds the
    // capitals, where the pattern's final sigma has to equal an ordinary capital one. The match
    // may also differ in length from the pattern: the Kelvin sign takes three bytes where "k"
    // takes one.
    for (const Case& c : {Case{"<meta charset=utf-8><p>ΟΔΟΣ και οδος ναι", "οδος", true, "οδος"},
                          Case{"<meta charset=utf-8><p>ΟΔΟΣ και οδος", "οδος", false, "ΟΔΟΣ"},
                          // The Kelvin sign folds to k, and é stands in the page as its Windows byte.
                          Case{"<meta charset=utf-8><p>at 5 \u212A now", "5 k", false, "5 \u212A"},
                          Case{"<p>caf\xe9 au lait", "café au", true, "café au"}}) {
        Viewer viewer;
        viewer.Load(c.page);
        ASSERT_TRUE(viewer.view.Find(c.pattern, c.matchCase)) << c.pattern;
        EXPECT_EQ(viewer.view.SelText(), c.selected) << c.pattern;
        // The caret ends up behind the match, and positions count the bytes of UTF-8 text. "café
        // au" is 8 long here, although é is a single byte in the page as loaded.
        EXPECT_EQ(viewer.view.CaretIndex(), viewer.view.SelStart() + static_cast<int32_t>(c.selected.size()));
    }
}

TEST(PageViewSelection, NoSelectStopsDraggingDoubleClickAndSelectAllButNotLinks)
{
    Viewer viewer;
    viewer.Load("<a href=\"x.htm\">link text</a> and more words");
    // Shows first that this page can be selected at all; without that, the zero lengths further
    // down would prove little.
    viewer.view.SelectAll();
    EXPECT_GT(viewer.view.SelLength(), 0);
    // Turning selection off also drops the selection that is already there.
    viewer.view.SetNoSelect(true);
    EXPECT_EQ(viewer.view.SelLength(), 0);
    viewer.view.SelectAll();
    const platform::Point p = Viewer::OnLine(0, 100);
    // Selecting everything, dragging and double-clicking are all tried before the single check
    // below, so if it fails, any of the three may be the cause.
    viewer.Drag(p.x, p.y, p.x + 60, p.y);
    viewer.view.DoubleClick(Viewer::At(p.x, p.y));
    EXPECT_EQ(viewer.view.SelLength(), 0);
    bool clicked = false;
    viewer.view.OnHotSpotClick = [&](PageView*, const std::string&, bool& handled) { clicked = handled = true; };
    const platform::Point link = Viewer::OnLine(0);
    viewer.Click(link.x, link.y);
    EXPECT_TRUE(clicked);
}

TEST(PageViewSelection, SelLengthOnlyAcceptsZero)
{
    Viewer viewer;
    viewer.Load("<p>some text");
    viewer.view.SelectAll();
    const int32_t all = viewer.view.SelLength();
    // A length other than zero is ignored and leaves the selection as it is; zero is a way to
    // clear it.
    viewer.view.SetSelLength(5);
    EXPECT_EQ(viewer.view.SelLength(), all);
    viewer.view.SetSelLength(0);
    EXPECT_EQ(viewer.view.SelLength(), 0);
}

TEST(PageViewSelection, SelectAllAndCopyPutThePageTextOnTheClipboard)
{
    Viewer viewer;
    viewer.Load("<p>First line<p>Second line");
    // Copying with nothing selected must leave the clipboard alone, and not replace its content
    // with empty text.
    viewer.view.CopyToClipboard();
    EXPECT_TRUE(viewer.clipboard.history.empty());
    viewer.view.SelectAll();
    viewer.view.CopyToClipboard();
    ASSERT_EQ(viewer.clipboard.history.size(), 1u);
    // The two lines are looked for separately, which leaves open what stands between them in the
    // copied text.
    EXPECT_NE(viewer.clipboard.Text().find("First line"), std::string::npos);
    EXPECT_NE(viewer.clipboard.Text().find("Second line"), std::string::npos);
}

TEST(PageViewSelection, DraggingBelowTheWindowScrollsByOneOrEightLinesEveryTenthOfASecond)
{
    Viewer viewer({400, 200});
    viewer.Load(Paragraphs(100));
    const platform::Point p = viewer.PointOf("Paragraph 1");
    viewer.view.MouseDown(Viewer::At(p.x, p.y, true));
    // Client y 205 is below the panel. The move itself does not scroll; it posts a message, and
    // the first step is taken when that message is handled.
    viewer.view.MouseMove(Viewer::At(p.x, 205, true));
    ASSERT_EQ(viewer.host.TakeMessage(), PageView::kAutoScrollMessage);
    viewer.view.HandleMessage(PageView::kAutoScrollMessage);
    EXPECT_EQ(viewer.view.VerticalPosition(), 1);
    // From the first step on, the scrolling keeps itself going every 100 milliseconds without
    // further mouse moves.
    viewer.time.Advance(100);
    EXPECT_EQ(viewer.view.VerticalPosition(), 2);
    // Now 41 pixels below the panel and no longer 6, so the next step is eight units: 2 + 8 = 10.
    viewer.view.MouseMove(Viewer::At(p.x, 240, true));
    viewer.time.Advance(100);
    EXPECT_EQ(viewer.view.VerticalPosition(), 10);
    EXPECT_GT(viewer.view.SelLength(), 0);
    viewer.view.MouseUp(Viewer::At(p.x, 240));
    // Time for five more steps. The position must not change, because releasing the button ends
    // the scrolling.
    viewer.time.Advance(500);
    EXPECT_EQ(viewer.view.VerticalPosition(), 10);
}

TEST(PageViewSelection, TheAutomaticScrollStepFollowsHowFarBeyondTheEdgeThePointerIs)
{
    struct Case {
        int y;  // of the pointer in client coordinates, one more than in the panel's; the panel is 198 high
        int step;
    };
    // The step grows to eight once the pointer is 16 pixels beyond the edge. Client 214 is 213 in
    // the panel, 15 past 198, and moves one; 215 is 16 past and moves eight. Above the panel, -14
    // is 15 beyond and -15 is 16 beyond.
    for (Case c : {Case{205, 1}, Case{214, 1}, Case{215, 8}, Case{0, -1}, Case{-14, -1}, Case{-15, -8}}) {
        Viewer viewer({400, 200});
        viewer.Load(Paragraphs(100));
        // Leaves room for the largest step upwards, 20 - 8 = 12, so that the top of the document
        // does not cut it short.
        viewer.view.SetVerticalPosition(20);
        viewer.Paint();
        const platform::Point p = viewer.PointOf("Paragraph 7");
        viewer.view.MouseDown(Viewer::At(p.x, p.y, true));
        viewer.view.MouseMove(Viewer::At(p.x, c.y, true));
        ASSERT_EQ(viewer.host.TakeMessage(), PageView::kAutoScrollMessage) << c.y;
        viewer.view.HandleMessage(PageView::kAutoScrollMessage);
        EXPECT_EQ(viewer.view.VerticalPosition(), 20 + c.step) << c.y;
        viewer.view.MouseUp(Viewer::At(p.x, c.y));
    }
}

// ---------------------------------------------------------------- printing

struct PrintJob {
    Viewer viewer{{600, 400}};
    // At 96 pixels to the inch a printer pixel equals a screen pixel, so the bands and page
    // heights in these tests need no conversion.
    platform::testing::FakePrinter printer{{800, 1000}, 96};
    // Page number and band height for each call of the header and footer handlers.
    std::vector<std::pair<int, int>> headers, footers;

    explicit PrintJob(const std::string& html)
    {
        viewer.view.SetPrintMargins(0, 0, 2.54, 2.54);  // top and bottom one inch: 96 pixels
        viewer.Load(html);
    }
};

TEST(PageViewPrint, PagesBreakAtLinesAndTheRangeIsRespected)
{
    // 1000 - 2 * 96 = 808 pixels a page; a paragraph takes 32.
    PrintJob job(Paragraphs(40));
    // The range asks for more pages than there are; printing stops at the last one and the job
    // still counts as ended normally. About 25 paragraphs of 32 pixels fit into 808, which leaves
    // the rest for a second page.
    job.viewer.view.Print(job.printer, 1, 9);
    ASSERT_EQ(job.printer.ending, platform::testing::FakePrinter::Ending::Ended);
    ASSERT_EQ(job.printer.pages.size(), 2u);
    EXPECT_EQ(job.viewer.view.PrintPageNo(), 2);
    const auto& first = job.printer.pages[0];
    const auto& second = job.printer.pages[1];
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(first.front(), "Paragraph 0");
    // No line is on two pages and none is lost.
    EXPECT_EQ(first.size() + second.size(), 40u);
    // The paragraphs are numbered from 0, so the number of lines on the first page is also the
    // number of the paragraph that opens the second.
    EXPECT_EQ(second.front(), "Paragraph " + std::to_string(first.size()));

    // A separate printer, so that its pages do not mix with those of the first job. Asking for
    // page 2 alone must give the same lines as page 2 of the full job, so the breaks of the
    // skipped page still have to be worked out.
    platform::testing::FakePrinter only{{800, 1000}, 96};
    job.viewer.view.Print(only, 2, 2);
    ASSERT_EQ(only.pages.size(), 1u);
    EXPECT_EQ(only.pages[0], second);
}

TEST(PageViewPrint, OnePageDocumentGivesOnePageAndAStartBeyondTheEndAborts)
{
    PrintJob job(Paragraphs(5));
    job.viewer.view.Print(job.printer, 1, 9);
    EXPECT_EQ(job.printer.pages.size(), 1u);
    EXPECT_EQ(job.printer.ending, platform::testing::FakePrinter::Ending::Ended);

    PrintJob two(Paragraphs(40));
    // The document has two pages, so a range starting at 3 prints nothing, and the job is aborted
    // instead of ended with no pages.
    two.viewer.view.Print(two.printer, 3, 4);
    EXPECT_EQ(two.printer.ending, platform::testing::FakePrinter::Ending::Aborted);
}

TEST(PageViewPrint, HeaderAndFooterGetTheirBandsAndCanStopTheJob)
{
    // Long enough for about eight pages, so the job ends at two because the footer says so and not
    // because the text runs out.
    PrintJob job(Paragraphs(200));
    job.viewer.view.OnPrintHeader = [&](PageView*, platform::Canvas&, int page, int w, int h, bool&) {
        job.headers.emplace_back(page, h);
        EXPECT_EQ(w, 800);
    };
    job.viewer.view.OnPrintFooter = [&](PageView*, platform::Canvas& canvas, int page, int, int h, bool& stop) {
        job.footers.emplace_back(page, h);
        canvas.TextOut(platform::Point{0, 10}, "footer");
        // Set while page 2 is being finished: that page is kept whole, footer included, and page 3
        // is never begun.
        stop = page == 2;
    };
    job.viewer.view.Print(job.printer, 1, 9);
    EXPECT_EQ(job.headers, (std::vector<std::pair<int, int>>{{1, 96}, {2, 96}}));
    EXPECT_EQ(job.footers, (std::vector<std::pair<int, int>>{{1, 96}, {2, 96}}));
    ASSERT_EQ(job.printer.pages.size(), 2u);
    EXPECT_EQ(job.printer.pages[1].back(), "footer");
}

TEST(PageViewPrint, MarginsAreTakenAtThePrintersResolutionLessTheOffset)
{
    // 2 cm at 300 pixels per inch are 236 printer pixels; less an offset of 50, 186; in screen units 59.5,
    // which rounds to 60.
    Viewer viewer;
    // No print margins are set here, so the view's own default of 2 cm applies.
    viewer.Load(Paragraphs(3));
    platform::testing::FakePrinter printer{{2400, 3300}, 300};
    printer.offset = platform::Point{50, 50};
    int top = 0;
    viewer.view.OnPrintHeader = [&](PageView*, platform::Canvas&, int, int, int h, bool&) { top = h; };
    viewer.view.Print(printer, 1, 1);
    EXPECT_EQ(top, 60);
}

TEST(PageViewPrint, ThePageIsClippedInPrinterPixelsJustBeyondTheArea)
{
    // From the sheet's left edge to two printer pixels right of the area and below it, one above; 2 cm
    // at 300 pixels per inch are 236 pixels, less what the printer cannot reach.
    struct Case {
        std::optional<platform::Point> offset;
        std::optional<platform::Size> physical;
        std::string clip;
    };
    // Without an offset: top 236 - 1 = 235, right 2480 - 236 + 2 = 2246, bottom 3508 - 236 + 2 =
    // 3274. With an offset of 50 and a larger physical sheet: top 236 - 50 - 1 = 185, right 2580 -
    // 236 - 50 + 2 = 2296, bottom 3608 - 236 - 50 + 2 = 3324.
    const Case cases[] = {
        {{}, {}, "device clip (0,235,2246,3274)"},
        {platform::Point{50, 50}, platform::Size{2580, 3608}, "device clip (0,185,2296,3324)"},
    };
    for (const Case& c : cases) {
        Viewer viewer;
        viewer.Load(Paragraphs(3));
        platform::testing::FakePrinter printer{{2480, 3508}, 300};
        printer.offset = c.offset;
        printer.physical = c.physical;
        std::vector<std::string> drawn;
        viewer.view.OnPrintHeader = [&](PageView*, platform::Canvas&, int, int, int, bool&) {
            // Taken from inside the header handler, so the list holds just what was recorded up to
            // that point; finding the lifted clip in it proves that the header is drawn without
            // one.
            drawn = printer.Recorder().Operations();
        };
        viewer.view.Print(printer, 1, 1);
        // Set before the page is drawn, lifted after it, before the white bands and the header.
        const auto set = std::find(drawn.begin(), drawn.end(), c.clip);
        ASSERT_NE(set, drawn.end()) << c.clip;
        // Searched from the clip onwards, so the text found was drawn after it was set. If there
        // were no text, this would be the end of the list and the comparison below would fail.
        const auto text = std::find_if(set, drawn.end(), [](const std::string& op) { return op.starts_with("text "); });
        const auto lifted = std::find(set, drawn.end(), "device clip none");
        EXPECT_LT(text, lifted);
        EXPECT_NE(lifted, drawn.end());
    }
}

TEST(PageViewPrint, TheTitleIsThePagesWhileTheJobRunsAndTheShownDocumentIsUntouched)
{
    PrintJob job("<title>Report</title><body bgcolor=\"#FF0000\">" + Paragraphs(3));
    job.viewer.view.SetVerticalPosition(1);
    const int32_t scroll = job.viewer.view.Doc().ScrollY;
    job.viewer.view.Print(job.printer, 1, 1);
    // The printer carries the page's title when the job starts and gets its former, empty one back
    // afterwards.
    EXPECT_EQ(job.printer.titleAtStart, "Report");
    EXPECT_EQ(job.printer.Title(), "");
    EXPECT_EQ(job.viewer.view.Doc().ScrollY, scroll);
    // The low byte of the value is red, so #FF0000 reads as 0x0000FF; the mask drops the byte
    // above the three colours. Printing must leave the background of the document on screen as it
    // was.
    EXPECT_EQ(job.viewer.view.Doc().ToRgb(job.viewer.view.Doc().Background).Value() & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
}  // namespace vqx::html::testing
