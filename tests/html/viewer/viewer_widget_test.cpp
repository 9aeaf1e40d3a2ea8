// The viewer's widgets on Qt's offscreen platform, driven as a reader drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "base/short_text.h"
#include "html/viewer/qt/html_pane_widget.h"
#include "html/viewer/qt/page_view_widget.h"
#include "platform/qt/qt_printer.h"

namespace vqx::html::qt {
namespace {

// Leaves each paragraph unclosed, so the next <p> ends it. Each holds "of the long" exactly once,
// so a search for that phrase finds n matches.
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
    std::map<std::string, std::string> documents;

    // The order matters: the table and the request handler must be in place before LoadPage asks
    // for a.htm, and the pane is sized and exposed first so that the page is laid out for a real
    // 600 by 400 window.
    Window()
    {
        // The link and the selectable words come first and the quoted words last, after 120
        // paragraphs, so tests can rely on one being in view at the start and the other far below.
        // The space after \x94 ends the hex escape, which would otherwise take in the "e" of "end"
        // as a further digit.
        documents["a.htm"] = "<title>Page A</title><p><a href=\"b.htm\">Go to B</a><p>Some words to select here" +
                             Paragraphs(120) + "<p>\x93quoted\x94 end";
        documents["b.htm"] = "<title>Page B</title><p>This is page B";
        // Keys must be lower case, since the requested name is lowered before the lookup. The
        // buffer points straight into the map's string, so an entry must not be changed while it
        // is being read; adding other entries moves nothing. An unknown name leaves buffer and
        // size as they came.
        pane.Pane().OnBufferRequest = [this](FramesView*, const std::string& src, const char*& buffer, int32_t& size) {
            auto found = documents.find(base::AsciiLower(src));
            if (found == documents.end())
                return;
            buffer = found->second.data();
            size = static_cast<int32_t>(found->second.size());
        };
        pane.Pane().SetHistoryMaxCount(10);
        pane.Pane().SetDefBackground(platform::kWhite);
        pane.resize(600, 400);
        pane.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane));
        pane.Pane().LoadPage("a.htm");
        Settle();
    }

    // Looked up afresh on each call, so it follows the active view. The reference cast throws
    // std::bad_cast if the host is some other kind of widget.
    PageViewWidget& View() { return dynamic_cast<PageViewWidget&>(pane.Pane().ActiveView()->Host()); }
    PageView& Page() { return *pane.Pane().ActiveView(); }
    // Lets posted messages run and the widget paint, as the event loop would between two inputs.
    void Settle()
    {
        QApplication::processEvents();
        // The picture is thrown away: grab() is called because it paints the widget at once
        // instead of waiting for a paint event.
        View().grab();
    }
    // The widget point just inside the first occurrence of text.
    QPoint PointOf(const std::string& text, int offset = 0)
    {
        Settle();
        PageView& page = Page();
        int32_t pos = page.Doc().FindText(0, text, true);
        EXPECT_GE(pos, 0) << text;
        int16_t x = 0;
        int32_t y = 0;
        EXPECT_TRUE(page.Doc().PointOfPosition(*page.Doc().Services().Screen, pos + offset, x, y));
        // Turns document coordinates into widget ones by adding the panel's corner and margin and
        // taking off the scroll offsets. The extra 2 and 6 pixels move the point off the
        // character's edge and into it. Text scrolled out of view gives a point outside the
        // widget.
        return QPoint(page.PanelRect().left + page.MarginWidth() + x + 2 - page.HorizontalPosition(),
                      page.PanelRect().top + static_cast<int>(y - page.Doc().ScrollY) + 6);
    }
    // As Qt has it, button is the one that caused the event and held is the state after it: a
    // press includes its own button in held, a release leaves it out, and a move names no button.
    // The event is handled before Send returns.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), View().mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&View(), &event);
    }
    void Drag(QPoint from, QPoint to)
    {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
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
    EXPECT_EQ(bar->value(), 1);
    QTest::keyClick(&w.View(), Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 1 + bar->pageStep());
    QTest::keyClick(&w.View(), Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&w.View(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);

    bar->setValue(40);
    EXPECT_EQ(w.Page().VerticalPosition(), 40);
    // One step of the scroll bar is 16 pixels of the document, so 40 steps make 640.
    EXPECT_EQ(w.Page().Doc().ScrollY, 640);
    int32_t top = 0;
    int before = -1;
    // A narrower pane wraps the text anew and shifts pixel offsets, so the place is compared by
    // the section at the top of the view.
    w.Page().Doc().SectionAtY(w.Page().Doc().ScrollY, top, before);
    w.pane.resize(350, 400);
    w.Settle();
    int after = -1;
    w.Page().Doc().SectionAtY(w.Page().Doc().ScrollY, top, after);
    EXPECT_EQ(after, before);
    // 350 less a 2 pixel edge on either side.
    EXPECT_EQ(w.View().width(), 346);
}

// Where both scroll bars show, the square between them is the view's own face colour, never left
// undrawn.
TEST(ViewerWidget, TheCornerBetweenBothScrollBarsIsDrawn)
{
    Window w;
    // Text in <pre> does not wrap, so 400 letters overrun the pane's width and bring up the
    // horizontal bar, while the paragraphs bring up the vertical one.
    w.documents["wide.htm"] = "<pre>" + std::string(400, 'w') + "</pre>" + Paragraphs(60);
    w.pane.Pane().LoadPage("wide.htm");
    w.Settle();
    const QScrollBar* vertical = w.View().VerticalScrollBar();
    const QScrollBar* horizontal = w.View().HorizontalScrollBar();
    ASSERT_TRUE(vertical->isVisible() && horizontal->isVisible());
    const QImage picture = w.View().grab().toImage();
    const platform::Color face =
        platform::ToRgb(platform::Color::System(platform::SystemColor::ButtonFace), w.pane.Services().Colors);
    // The vertical bar's middle gives x and the horizontal bar's middle gives y, which meet in the
    // corner square that neither bar covers.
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
    w.Settle();
    EXPECT_EQ(w.pane.Pane().CurrentTitle(), "Page B");
    EXPECT_TRUE(w.pane.Pane().BackButtonEnabled());
    w.pane.Pane().HistoryBack();
    w.Settle();
    EXPECT_EQ(w.pane.Pane().CurrentTitle(), "Page A");
    w.pane.Pane().HistoryForward();
    w.Settle();
    EXPECT_EQ(w.pane.Pane().CurrentTitle(), "Page B");
    // Page B is the newest entry again, so nothing lies ahead of it.
    EXPECT_FALSE(w.pane.Pane().FwdButtonEnabled());
}

TEST(ViewerWidget, SelectsByDraggingAndDoubleClickingAndCopiesToTheClipboard)
{
    Window w;
    // Offset 5 in "words to select" is the space after "words". The character under the end of the
    // drag stays out of the selection, so the result stops at the "s".
    w.Drag(w.PointOf("Some words"), w.PointOf("words to select", 5));
    EXPECT_EQ(w.Page().SelText(), "Some words");
    w.pane.Pane().CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), "Some words");

    QTest::mouseDClick(&w.View(), Qt::LeftButton, Qt::NoModifier, w.PointOf("select", 2));
    EXPECT_EQ(w.Page().SelText(), "select");

    // Windows characters reach the desktop's clipboard as what they stand for.
    ASSERT_TRUE(w.pane.Pane().SearchText("\x93quoted\x94", true));
    w.pane.Pane().CopySelection();
    // Bytes 0x93 and 0x94 are the curly quotes of Windows-1252, which Unicode has at U+201C and
    // U+201D.
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("\u201Cquoted\u201D"));
}

TEST(ViewerWidget, FindMovesForwardAndBringsEachMatchIntoView)
{
    Window w;
    std::vector<int> positions;
    // Each search goes on from the match before it and fails after the last one; if it wrapped
    // round to the top, this loop would never end.
    while (w.pane.Pane().SearchText("of the long", false))
        positions.push_back(w.Page().VerticalPosition());
    EXPECT_EQ(positions.size(), 120u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_GT(positions.back(), 100);
    w.pane.Pane().SelectAllText();
    // A lower bound: each paragraph has at least 35 characters, so the 120 of them pass 3600
    // without counting the other text.
    EXPECT_GT(w.pane.Pane().SelLength(), 120 * 30);
}

TEST(ViewerWidget, PrintsThePageIntoAPdfWithItsText)
{
    Window w;
    QTemporaryDir folder;
    const QString file = folder.filePath("page.pdf");
    {
        // The writer completes the file when it is destroyed, so the inner block must close before
        // pdfinfo opens it.
        QPdfWriter pdf(file);
        pdf.setResolution(300);
        platform::qt::QtPrinter printer(pdf);
        // 99 is only an upper limit; printing ends with the last page there is, and PrintPageNo
        // keeps that page's number for the comparison below.
        w.pane.Pane().PrintPages(printer, 1, 99);
        EXPECT_GT(w.Page().PrintPageNo(), 1);
    }
    QProcess info;
    // pdfinfo and pdftotext must be on the path; if one can't be started, waitForFinished returns
    // false and the test stops there.
    info.start("pdfinfo", {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString pages = QString::fromUtf8(info.readAllStandardOutput());
    // The closing \b keeps a count of 1 from matching "12".
    EXPECT_TRUE(pages.contains(QRegularExpression("Pages:\\s+" + QString::number(w.Page().PrintPageNo()) + "\\b")))
        << pages.toStdString();
    QProcess text;
    text.start("pdftotext", {"-f", "1", "-l", "1", file, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString first = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(first.contains("Go to B"));
    EXPECT_TRUE(first.contains("Paragraph number 3 of the long page"));
    // These words end the document, so finding them here would mean that the text was not divided
    // among pages.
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
    // Each view sits 2 pixels inside its frame: a 200 by 400 column leaves 196 by 396, and the
    // other column, 600 - 200 = 400 wide, leaves 396.
    EXPECT_EQ(widgetOf(0).geometry(), QRect(2, 2, 196, 396));
    EXPECT_EQ(widgetOf(1).geometry(), QRect(202, 2, 396, 396));

    // Sends to the pane itself, not to a view as Window::Send does, because the border lies in the
    // gap between the views, from x = 198 to 202.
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
    // The line is recognised by its width of 2 pixels among the pane's visible direct children.
    for (QWidget* child : w.pane.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->width() == 2)
            line = child;
    ASSERT_NE(line, nullptr);
    // Centred on the mouse at x = 300 and as high as the pane; the move from y = 100 to 120 has no
    // effect.
    EXPECT_EQ(line->geometry(), QRect(299, 0, 2, 400));
    send(QEvent::MouseButtonRelease, QPoint(300, 120), Qt::LeftButton, Qt::NoButton);
    // The pointer is used after the release, so the line must be hidden then, not deleted at once.
    EXPECT_FALSE(line->isVisible());
    // With the border at 300 both columns are 300 wide, less 4 pixels each.
    EXPECT_EQ(widgetOf(0).geometry(), QRect(2, 2, 296, 396));
    EXPECT_EQ(widgetOf(1).geometry(), QRect(302, 2, 296, 396));

    // A frame without a document has no window of its own: the pane's handlers get its clicks.
    w.documents["gap.htm"] = "<frameset cols='*,*'><frame src=b.htm><frame></frameset>";
    w.pane.Pane().LoadPage("gap.htm");
    QApplication::processEvents();
    // Counted because the check inside the handler proves nothing if the handler is never called.
    int ups = 0;
    w.pane.Pane().OnMouseUp = [&](FramesView*, const MouseInput& input) {
        EXPECT_EQ(input.at, (platform::Point{450, 100}));
        ++ups;
    };
    // Two equal columns put x = 450 in the middle of the empty right one. With no child there, the
    // click arrives in the pane's own coordinates.
    EXPECT_EQ(w.pane.childAt(450, 100), nullptr);
    QTest::mouseClick(&w.pane, Qt::LeftButton, Qt::NoModifier, QPoint(450, 100));
    EXPECT_EQ(ups, 1);
}

}  // namespace
}  // namespace vqx::html::qt
