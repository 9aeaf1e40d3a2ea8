// The viewer's widgets on Qt's offscreen platform, driven as a reader drives them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <optional>
#include <vector>

#include "base/short_text.h"
#include "html/layout/form_control.h"
#include "html/viewer/qt/html_pane_widget.h"
#include "html/viewer/qt/page_view_widget.h"
#include "platform/qt/qt_printer.h"

namespace vqx::html::qt {
namespace {

// The paragraphs are left open, as the next <p> ends the one before; 0 gives an empty string.
// Tests rely on the wording: the find test counts "of the long" once per paragraph, and the PDF
// test looks for paragraph number 3.
std::string Paragraphs(int n)
{
    std::string html;
    for (int i = 0; i < n; ++i)
        html += "<p>Paragraph number " + std::to_string(i) + " of the long page";
    return html;
}

// The pane of the main window with its documents served from a table, as the program serves them
// from a package.
struct Window {
    HtmlPaneWidget pane;
    // Keys must be lower case, since the lookup lowers the requested name first. A map keeps its
    // strings in place when others are added, so a test may add pages after the pane was handed a
    // pointer to an earlier one.
    std::map<std::string, std::string> documents;

    Window()
    {
        // The bytes \x93 and \x94 are curly quotes in the Windows character set. They stand after
        // the 120 paragraphs, so the clipboard test can search for them and the PDF test can
        // expect them missing from the first printed page.
        documents["a.htm"] = "<title>Page A</title><p><a href=\"b.htm\">Go to B</a><p>Some words to select here" +
                             Paragraphs(120) + "<p>\x93quoted\x94 end";
        documents["b.htm"] = "<title>Page B</title><p>This is page B";
        // Must be set before LoadPage below, which gets a.htm through it.
        pane.Pane().OnBufferRequest = [this](FramesView*, const std::string& src, const char*& buffer, int32_t& size) {
            auto found = documents.find(base::AsciiLower(src));
            // An unknown name leaves buffer and size as the caller set them.
            if (found == documents.end())
                return;
            // The pane gets a pointer into the table's own string, not a copy, so the entry must
            // not be changed or erased while the buffer is in use.
            buffer = found->second.data();
            size = static_cast<int32_t>(found->second.size());
        };
        pane.Pane().SetHistoryMaxCount(10);
        // The ring test counts pixels darker than 200 and expects none before the focus arrives,
        // which needs a light page.
        pane.Pane().SetDefBackground(platform::kWhite);
        // The frame tests spell out their geometry and mouse points for exactly this size.
        pane.resize(600, 400);
        pane.show();
        // EXPECT rather than ASSERT: the fatal form returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane));
        pane.Pane().LoadPage("a.htm");
        Settle();
    }

    // Looked up anew on each call, so it follows the active view after a load. The cast to a
    // reference throws std::bad_cast if the host is another kind of widget.
    PageViewWidget& View() { return dynamic_cast<PageViewWidget&>(pane.Pane().ActiveView()->Host()); }
    PageView& Page() { return *pane.Pane().ActiveView(); }
    // Lets posted messages run and the widget paint, as the event loop would between two inputs.
    void Settle()
    {
        QApplication::processEvents();
        // The picture is thrown away; taking it makes the widget paint at once, without waiting
        // for a paint event.
        View().grab();
    }
    // The widget point just inside the first occurrence of text.
    QPoint PointOf(const std::string& text, int offset = 0)
    {
        // Positions are to be asked for after pending loads and layout have been done and the page
        // has been drawn.
        Settle();
        PageView& page = Page();
        int32_t pos = page.Doc().FindText(0, text, true);
        // Not fatal, because a function that returns a value cannot use ASSERT; a missing text is
        // reported and a useless point comes back.
        EXPECT_GE(pos, 0) << text;
        int16_t x = 0;
        int32_t y = 0;
        EXPECT_TRUE(page.Doc().PointOfPosition(*page.Doc().Services().Screen, pos + offset, x, y));
        // Turns document coordinates into widget ones by taking off the scrolled distance. Text at
        // y = 700 with ScrollY = 640 gives 700 - 640 + 6 = 66 below the panel's top. The added 2
        // and 6 move the point off the character's edge and into it.
        return QPoint(page.PanelRect().left + page.MarginWidth() + x + 2 - page.HorizontalPosition(),
                      page.PanelRect().top + static_cast<int>(y - page.Doc().ScrollY) + 6);
    }
    // As Qt defines it, button is the one that changed and held is the state after the event: a
    // press has the left button in both, a move has it in held alone, a release in button alone.
    // The event is delivered before sendEvent returns.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), View().mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&View(), &event);
    }
    void Drag(QPoint from, QPoint to)
    {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // A stop halfway gives the view two moves with the button held, closer to a real drag than
        // one jump to the end.
        Send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
};

TEST(ViewerWidget, ScrollsWithKeysAndTheScrollBarAndKeepsItsPlaceWhenResized)
{
    Window w;
    QScrollBar* bar = w.View().VerticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    w.View().setFocus();
    QTest::keyClick(&w.View(), Qt::Key_Down);
    // One arrow key is one step of the bar, which is 16 pixels of the document, as the ScrollY
    // check further down shows.
    EXPECT_EQ(bar->value(), 1);
    QTest::keyClick(&w.View(), Qt::Key_PageDown);
    // The page is added to the step already made by the arrow key, hence the 1.
    EXPECT_EQ(bar->value(), 1 + bar->pageStep());
    QTest::keyClick(&w.View(), Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&w.View(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(&w.View(), Qt::Key_Space);
    EXPECT_EQ(bar->value(), bar->pageStep());
    QTest::keyClick(&w.View(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), 0);

    bar->setValue(40);
    EXPECT_EQ(w.Page().VerticalPosition(), 40);
    // The bar counts steps and ScrollY counts pixels: 40 * 16 = 640.
    EXPECT_EQ(w.Page().Doc().ScrollY, 640);
    int32_t top = 0;
    int before = -1;
    // Remembers which section is at the top of the window. After the resize the section is
    // compared and not the pixel offset, because narrower lines can wrap anew and move a paragraph
    // to another height.
    w.Page().Doc().SectionAtY(w.Page().Doc().ScrollY, top, before);
    w.pane.resize(350, 400);
    w.Settle();
    int after = -1;
    w.Page().Doc().SectionAtY(w.Page().Doc().ScrollY, top, after);
    EXPECT_EQ(after, before);
    // The pane keeps 2 pixels on each side of the view: 350 - 2 * 2 = 346.
    EXPECT_EQ(w.View().width(), 346);
}

// Where both scroll bars show, the square between them is the view's own face colour, never left
// undrawn.
TEST(ViewerWidget, TheCornerBetweenBothScrollBarsIsDrawn)
{
    Window w;
    // Preformatted text does not wrap, so 400 letters on one line call for the horizontal bar, and
    // the 60 paragraphs for the vertical one.
    w.documents["wide.htm"] = "<pre>" + std::string(400, 'w') + "</pre>" + Paragraphs(60);
    w.pane.Pane().LoadPage("wide.htm");
    w.Settle();
    const QScrollBar* vertical = w.View().VerticalScrollBar();
    const QScrollBar* horizontal = w.View().HorizontalScrollBar();
    ASSERT_TRUE(vertical->isVisible() && horizontal->isVisible());
    const QImage picture = w.View().grab().toImage();
    // The system colour is resolved with the pane's own colour table, so the test does not depend
    // on the desktop's theme.
    const platform::Color face =
        platform::ToRgb(platform::Color::System(platform::SystemColor::ButtonFace), w.pane.Services().Colors);
    // The column of the vertical bar and the row of the horizontal one cross in the corner that
    // neither bar covers.
    EXPECT_EQ(picture.pixelColor(vertical->geometry().center().x(), horizontal->geometry().center().y()),
              QColor(face.Red(), face.Green(), face.Blue()));
}

TEST(ViewerWidget, HoveringAndClickingALinkGoesToItsPageAndBackAndForwardReturn)
{
    Window w;
    const QPoint link = w.PointOf("Go to B");
    QTest::mouseMove(&w.View(), link);
    EXPECT_EQ(w.View().cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&w.View(), w.PointOf("Some words"));
    EXPECT_EQ(w.View().cursor().shape(), Qt::IBeamCursor);
    QTest::mouseClick(&w.View(), Qt::LeftButton, Qt::NoModifier, w.PointOf("Go to B"));
    // The click's page load may still be waiting in the event queue; without this the title could
    // be that of the old page.
    w.Settle();
    EXPECT_EQ(w.pane.Pane().CurrentTitle(), "Page B");
    EXPECT_TRUE(w.pane.Pane().BackButtonEnabled());
    w.pane.Pane().HistoryBack();
    w.Settle();
    EXPECT_EQ(w.pane.Pane().CurrentTitle(), "Page A");
    w.pane.Pane().HistoryForward();
    w.Settle();
    EXPECT_EQ(w.pane.Pane().CurrentTitle(), "Page B");
    // Page B is the newest entry in the history, so nothing lies ahead of it.
    EXPECT_FALSE(w.pane.Pane().FwdButtonEnabled());
}

TEST(ViewerWidget, SelectsByDraggingAndDoubleClickingAndCopiesToTheClipboard)
{
    Window w;
    // The end point is 5 characters into "words to select", just inside the space after "words".
    // The space itself stays out, and the selection is the 10 characters "Some words".
    w.Drag(w.PointOf("Some words"), w.PointOf("words to select", 5));
    EXPECT_EQ(w.Page().SelText(), "Some words");
    w.pane.Pane().CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), "Some words");

    // Pressed on the "l", inside the word: the selection must grow to both sides and leave out the
    // space that follows.
    QTest::mouseDClick(&w.View(), Qt::LeftButton, Qt::NoModifier, w.PointOf("select", 2));
    EXPECT_EQ(w.Page().SelText(), "select");

    // Windows characters reach the desktop's clipboard as what they stand for.
    ASSERT_TRUE(w.pane.Pane().SearchText("\x93quoted\x94", true));
    // The search has selected its match, so this copies the quoted word with both quotes.
    w.pane.Pane().CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("\u201Cquoted\u201D"));
}

TEST(ViewerWidget, FindMovesForwardAndBringsEachMatchIntoView)
{
    Window w;
    std::vector<int> positions;
    // Each search goes on from the match before, and the loop ends when the search returns false
    // at the end of the page. A search that began again from the top would never let it finish.
    while (w.pane.Pane().SearchText("of the long", false))
        positions.push_back(w.Page().VerticalPosition());
    EXPECT_EQ(positions.size(), 120u);
    EXPECT_EQ(positions.front(), 0);
    // More than 100 steps of 16 pixels, so the last match is over 1600 pixels down.
    EXPECT_GT(positions.back(), 100);
    w.pane.Pane().SelectAllText();
    // A lower bound: the shortest paragraph has 35 characters, so the 120 of them come to at least
    // 4200, well above 3600.
    EXPECT_GT(w.pane.Pane().SelLength(), 120 * 30);
}

TEST(ViewerWidget, PrintsThePageIntoAPdfWithItsText)
{
    Window w;
    QTemporaryDir folder;
    const QString file = folder.filePath("page.pdf");
    {
        // The inner block ends the writer's life before the file is read, as the PDF is completed
        // when the writer is destroyed. The printer is declared after it and so goes first, while
        // the writer it draws on still exists.
        QPdfWriter pdf(file);
        pdf.setResolution(300);
        platform::qt::QtPrinter printer(pdf);
        // 99 is more than the page needs; printing stops at the end of the document, and
        // PrintPageNo is then the number of pages printed.
        w.pane.Pane().PrintPages(printer, 1, 99);
        EXPECT_GT(w.Page().PrintPageNo(), 1);
    }
    QProcess info;
    // pdfinfo and pdftotext must be installed where the test runs; if one cannot be started, the
    // wait returns false and the test fails there.
    info.start("pdfinfo", {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString pages = QString::fromUtf8(info.readAllStandardOutput());
    // The word boundary keeps a count from matching the start of a longer one: 3 must not be found
    // in 31.
    EXPECT_TRUE(pages.contains(QRegularExpression("Pages:\\s+" + QString::number(w.Page().PrintPageNo()) + "\\b")))
        << pages.toStdString();
    QProcess text;
    // -f 1 -l 1 limits the text to the first page, and the final dash sends it to standard output.
    text.start("pdftotext", {"-f", "1", "-l", "1", file, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString first = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(first.contains("Go to B"));
    EXPECT_TRUE(first.contains("Paragraph number 3 of the long page"));
    EXPECT_FALSE(first.contains("quoted"));
}

TEST(ViewerWidget, FramesAreWindowsSideBySideAndTheReaderDragsTheBorderBetweenThem)
{
    Window w;
    w.documents["frames.htm"] = "<frameset cols='200,*'><frame name=l src=b.htm><frame name=r src=a.htm></frameset>";
    w.pane.Pane().LoadPage("frames.htm");
    QApplication::processEvents();
    FrameSet& set = w.pane.Pane().CurrentFrameSet();
    ASSERT_EQ(set.Viewers.size(), 2u);
    auto widgetOf = [&](int i) -> QWidget& { return dynamic_cast<PageViewWidget&>(set.Viewers[static_cast<size_t>(i)]->Host()); };
    // The border is centred on x = 200 and each frame keeps 2 pixels free on every side: 200 - 4 =
    // 196 wide on the left, 600 - 200 - 4 = 396 on the right.
    EXPECT_EQ(widgetOf(0).geometry(), QRect(2, 2, 196, 396));
    EXPECT_EQ(widgetOf(1).geometry(), QRect(202, 2, 396, 396));

    // Unlike Window::Send this goes to the pane, since the strip between the frames belongs to it
    // and not to a view.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), w.pane.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&w.pane, &event);
    };
    send(QEvent::MouseMove, QPoint(200, 100), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.pane.cursor().shape(), Qt::SplitHCursor);
    send(QEvent::MouseButtonPress, QPoint(200, 100), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(300, 120), Qt::NoButton, Qt::LeftButton);
    // The line that follows the mouse lies over the frames' windows.
    QWidget* line = nullptr;
    // Direct children alone are looked at, which leaves out widgets inside the views. The line is
    // recognised by its width of 2 pixels.
    for (QWidget* child : w.pane.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->width() == 2)
            line = child;
    ASSERT_NE(line, nullptr);
    // Two pixels wide round x = 300 and as high as the pane; the mouse's move from y = 100 to 120
    // has no effect.
    EXPECT_EQ(line->geometry(), QRect(299, 0, 2, 400));
    send(QEvent::MouseButtonRelease, QPoint(300, 120), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(line->isVisible());
    // With the border at 300 both frames are 300 - 4 = 296 wide.
    EXPECT_EQ(widgetOf(0).geometry(), QRect(2, 2, 296, 396));
    EXPECT_EQ(widgetOf(1).geometry(), QRect(302, 2, 296, 396));

    // A frame without a document has no window of its own: the pane's handlers get its clicks.
    w.documents["gap.htm"] = "<frameset cols='*,*'><frame src=b.htm><frame></frameset>";
    w.pane.Pane().LoadPage("gap.htm");
    QApplication::processEvents();
    int ups = 0;
    w.pane.Pane().OnMouseUp = [&](FramesView*, const MouseInput& input) {
        EXPECT_EQ(input.at, (platform::Point{450, 100}));
        ++ups;
    };
    // The two frames share 600 pixels, so x = 450 is in the right, empty one. No child there means
    // the pane itself receives the click.
    EXPECT_EQ(w.pane.childAt(450, 100), nullptr);
    QTest::mouseClick(&w.pane, Qt::LeftButton, Qt::NoModifier, QPoint(450, 100));
    EXPECT_EQ(ups, 1);
}

// What the keyboard's focus is on, as a reader would name it: a link's text, "area URL" for a part of
// a mapped picture, "control NAME" for a form control.
std::string FocusedName(PageView& page)
{
    const std::optional<FocusStop> stop = page.FocusedStop();
    if (!stop)
        return "none";
    // Controls are told apart first, then areas; an Area below 0 means the stop is not part of a
    // mapped picture, which leaves a text link.
    if (stop->Control)
        return "control " + stop->Control->Name;
    if (stop->Area >= 0)
        return "area " + stop->Link.Url;
    std::string text;
    // To is one past the last character. A position where CharAt returns false adds nothing, so a
    // link broken by <br> reads "Brokenover lines". Each character is cut to one byte when added,
    // so link texts used here should be plain ASCII.
    for (int32_t pos = stop->From; pos < stop->To; ++pos) {
        char32_t ch = 0;
        Section* owner = nullptr;
        if (page.Doc().CharAt(pos, ch, owner))
            text += ch;
    }
    return text;
}

TEST(ViewerWidget, TabGoesThroughLinksAreasAndControlsInReadingOrderAndEnterFollowsTheFocusedLink)
{
    Window w;
    w.documents["c.htm"] = "<title>Page C</title><p>This is page C";
    // The page mixes the kinds of stop: links in text and in cells, a link over two lines, two
    // controls, and a picture with two areas. The nohref area leads nowhere and is missing from
    // the expected order.
    w.documents["keys.htm"] =
        "<title>Keys</title><p><a href=\"b.htm\">First</a> and <input name=q> then"
        "<table border=1><tr><td><a href=\"b.htm\">Cell one</a><td><a href=\"c.htm\">Cell two</a>"
        "<tr><td><input type=checkbox name=tick></table>"
        "<p><a href=\"b.htm\">Broken<br>over lines</a> and <a href=\"b.htm\">Again</a>"
        "<img width=40 height=20 usemap=\"#m\"><map name=m><area shape=rect coords=\"0,0,20,20\" href=\"c.htm\">"
        "<area shape=rect coords=\"20,0,40,20\" nohref></map>" +
        Paragraphs(100) + "<p><a href=\"c.htm\">Far down</a>";
    w.pane.Pane().LoadPage("keys.htm");
    w.Settle();
    w.View().setFocus();
    PageView& page = w.Page();
    EXPECT_EQ(FocusedName(page), "none");

    const std::vector<std::string> order = {"First", "control q", "Cell one", "Cell two", "control tick",
                                            "Broken" "over lines", "Again", "area c.htm", "Far down"};
    std::vector<std::string> seen;
    for (size_t i = 0; i < order.size(); ++i) {
        // Sent to whichever widget has the focus, because after a control's turn that is the
        // control and no longer the view.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        w.Settle();
        seen.push_back(FocusedName(page));
        // A control takes the toolkit's own focus; a link leaves it on the page, which rings the link.
        if (seen.back().starts_with("control"))
            EXPECT_TRUE(w.View().isAncestorOf(QApplication::focusWidget())) << seen.back();
        else
            EXPECT_EQ(QApplication::focusWidget(), &w.View()) << seen.back();
    }
    EXPECT_EQ(seen, order);
    // The last link lies far below the first screen: it was scrolled into view.
    EXPECT_GT(page.VerticalPosition(), 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedName(page), "area c.htm");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedName(page), "Again");
    // Two steps back from "Again": over the broken link, then to the check box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedName(page), "control tick");

    // Enter in a field the reader clicked into is the field's, even with a link focused before.
    QLineEdit* field = w.View().findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(FocusedName(page), "Cell two");
    // Moves the toolkit's focus without Tab, as a click into the field would, while "Cell two" was
    // the last stop.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    w.Settle();
    EXPECT_EQ(w.pane.Pane().CurrentTitle(), "Keys");
    // Tab continues from the field, whose next stop is "Cell one". Going on from "Cell two" would
    // have led to the check box instead.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(FocusedName(page), "Cell one");

    // Enter on a link follows it as a click does; the new page starts with no focus on it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusedName(page), "Cell two");
    QTest::keyClick(&w.View(), Qt::Key_Return);
    w.Settle();
    EXPECT_EQ(w.pane.Pane().CurrentTitle(), "Page C");
    // The view is asked for again after the load rather than taken from the reference made
    // earlier.
    EXPECT_EQ(FocusedName(w.Page()), "none");
}

// The ring is the viewer's: drawn dotted round the link's text on the screen, in the link's colour,
// and gone when the focus moves on.
TEST(ViewerWidget, TheFocusedLinkIsRingedOnTheScreen)
{
    Window w;
    w.documents["ring.htm"] = "<title>Ring</title><p><a href=\"b.htm\">First link</a><p><a href=\"b.htm\">Second</a>";
    w.pane.Pane().LoadPage("ring.htm");
    w.Settle();
    w.View().setFocus();
    const QPoint at = w.PointOf("First link");
    // The top of the link's line, above its letters: where the ring's top edge runs.
    const QRect band(at.x(), at.y() - 6, 60, 1);
    // Draws the widget afresh on each call and counts the dark pixels in the one row of the band.
    // QRect's bottom and right are inside the rectangle, hence <=: 1 row of 60 columns, of which a
    // dotted edge darkens about 30.
    const auto ringPixels = [&] {
        const QImage picture = w.View().grab().toImage();
        int dark = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (picture.pixelColor(x, y).lightness() < 200)
                    ++dark;
        return dark;
    };
    // Shows that no letter reaches into this row, so that dark pixels found later come from the
    // ring.
    EXPECT_EQ(ringPixels(), 0);
    QTest::keyClick(&w.View(), Qt::Key_Tab);
    // Dotted: about every other pixel of an edge.
    EXPECT_GT(ringPixels(), 15);
    QTest::keyClick(&w.View(), Qt::Key_Tab);
    EXPECT_EQ(FocusedName(w.Page()), "Second");
    EXPECT_EQ(ringPixels(), 0);
}

// In frames Tab goes through the frame with the focus, then on to the next frame's first stop, and
// Shift+Tab back to the last stop of the frame before; Enter sends a link to its target frame.
TEST(ViewerWidget, TabGoesFromFrameToFrameAndEnterOpensTheLinkInItsTargetFrame)
{
    Window w;
    w.documents["left.htm"] = "<title>Left</title><p><a href=\"b.htm\">L one</a> <a href=\"b.htm\">L two</a>";
    w.documents["right.htm"] = "<title>Right</title><p><a href=\"b.htm\" target=l>R one</a> <input name=r>";
    w.documents["frames.htm"] = "<frameset cols='*,*'><frame name=l src=left.htm><frame name=r src=right.htm></frameset>";
    w.pane.Pane().LoadPage("frames.htm");
    QApplication::processEvents();
    FrameSet& set = w.pane.Pane().CurrentFrameSet();
    ASSERT_EQ(set.Viewers.size(), 2u);
    PageView& left = *set.Viewers[0];
    PageView& right = *set.Viewers[1];
    auto& leftWidget = dynamic_cast<PageViewWidget&>(left.Host());
    auto& rightWidget = dynamic_cast<PageViewWidget&>(right.Host());
    leftWidget.setFocus();
    QApplication::processEvents();

    const auto tab = [](bool forward = true) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QApplication::processEvents();
    };
    tab();
    tab();
    EXPECT_EQ(FocusedName(left), "L two");
    // The left frame has no stop after "L two", so this Tab has to leave it.
    tab();
    EXPECT_EQ(QApplication::focusWidget(), &rightWidget);
    EXPECT_EQ(FocusedName(right), "R one");
    EXPECT_EQ(FocusedName(left), "none");  // the ring left with the focus
    tab();
    EXPECT_EQ(FocusedName(right), "control r");
    // The first step back goes from the field to "R one", the second over the border to the left
    // frame's last stop.
    tab(false);
    tab(false);
    EXPECT_EQ(QApplication::focusWidget(), &leftWidget);
    EXPECT_EQ(FocusedName(left), "L two");

    tab();
    // The link is in the right frame but names l as its target, so the left view must change its
    // title and the right one keep its own.
    QTest::keyClick(&rightWidget, Qt::Key_Return);
    w.Settle();
    EXPECT_EQ(left.PageTitle(), "Page B");
    EXPECT_EQ(right.PageTitle(), "Right");
}

// What a screen reader is told of the page, asked as it asks, through the toolkit's interfaces.
TEST(ViewerWidget, AScreenReaderReadsThePageAsADocumentOfHeadingsLinksPicturesAndControls)
{
    Window w;
    w.documents["read.htm"] =
        "<title>Read me</title><h1>The  heading</h1><p>Before <a href=\"b.htm\">the <b>link</b></a> after."
        "<p><img width=30 height=20 alt=\"A picture\"> <input name=field>"
        "<table><tr><td><h2>In a cell</h2></table>";
    w.pane.Pane().LoadPage("read.htm");
    w.Settle();
    PageView& page = w.Page();
    // The interface belongs to Qt, which caches it for the widget; the test must not delete it.
    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(&w.View());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->role(), QAccessible::Document);
    EXPECT_EQ(document->text(QAccessible::Name), "Read me");

    struct Expected {
        QAccessible::Role role;
        QString name;
        QString description;
    };
    // In document order. Paragraphs and tables are not children themselves, but a heading in a
    // cell is. The heading's double space becomes one, the link's name runs through its bold part,
    // and its address is the description.
    const std::vector<Expected> expected = {
        {QAccessible::Heading, "The heading", ""},
        {QAccessible::Link, "the link", "b.htm"},
        {QAccessible::Graphic, "A picture", ""},
        {QAccessible::EditableText, "", ""},
        {QAccessible::Heading, "In a cell", ""},
    };
    // Fatal, because the loop below uses the child's number as an index into expected.
    ASSERT_EQ(document->childCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < document->childCount(); ++i) {
        QAccessibleInterface* child = document->child(i);
        ASSERT_NE(child, nullptr) << i;
        const Expected& e = expected[static_cast<size_t>(i)];
        EXPECT_EQ(child->role(), e.role) << i;
        // The field's name and description come from the toolkit's own interface, so just its role
        // is checked.
        if (e.role != QAccessible::EditableText) {
            EXPECT_EQ(child->text(QAccessible::Name), e.name) << i;
            EXPECT_EQ(child->text(QAccessible::Description), e.description) << i;
        }
        EXPECT_EQ(child->parent(), document) << i;
        EXPECT_EQ(document->indexOfChild(child), i);
    }
    // The control is the toolkit's own: its widget's interface.
    EXPECT_EQ(document->child(3)->object(), w.View().findChild<QLineEdit*>());

    // The text is what Select All and Copy give.
    QAccessibleTextInterface* text = document->textInterface();
    ASSERT_NE(text, nullptr);
    page.SelectAll();
    // Latin-1 turns one byte into one character, so an index into this string can be compared with
    // a caret position further down.
    const QString copied = QString::fromLatin1(page.SelText());
    // Drops the selection again, so that the focus and caret checks do not start with the whole
    // page selected.
    page.SetSelLength(0);
    EXPECT_EQ(text->text(0, text->characterCount()), copied);
    EXPECT_TRUE(copied.contains("Before the link after."));

    // The keyboard's focus and the caret, as the screen reader finds them when told they moved.
    w.View().setFocus();
    QTest::keyClick(&w.View(), Qt::Key_Tab);
    // Headings are not stops for Tab, so the first one reached is the link, child 1.
    EXPECT_EQ(document->focusChild(), document->child(1));
    EXPECT_TRUE(document->child(1)->state().focused);
    EXPECT_FALSE(document->child(0)->state().focused);
    QTest::mouseClick(&w.View(), Qt::LeftButton, Qt::NoModifier, w.PointOf("after", 2));
    // The click is 2 pixels into the third letter of "after", which puts the caret before that
    // letter: 2 past the word's start.
    EXPECT_EQ(text->cursorPosition(), copied.indexOf("after") + 2);

    // The link's press action follows it, once the request is answered.
    QAccessibleActionInterface* action = document->child(1)->actionInterface();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    w.Settle();
    EXPECT_EQ(w.pane.Pane().CurrentTitle(), "Page B");
    // The interface is fetched anew, so the name is checked as a screen reader would get it after
    // the page has changed.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&w.View())->text(QAccessible::Name), "Page B");
}

}  // namespace
}  // namespace vqx::html::qt
