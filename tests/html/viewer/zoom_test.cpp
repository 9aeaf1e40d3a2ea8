// A zoomed page is the page laid out for the window's width divided by the zoom and drawn that much
// larger: text, rules, cells, pictures and form controls together, the mouse finding what it is over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "html/viewer/qt/page_view_widget.h"
#include "html/viewer/qt/screen_services.h"

namespace vqx::html::qt {
namespace {

const std::string kPage =
    "<a href=\"next.htm\">A link at the top</a>"
    "<table border=2 cellpadding=4><tr><td bgcolor=#ff0000 width=120 height=40>cell</td>"
    "<td>Words beside the red cell, enough of them to wrap at the narrower widths of the test.</td></tr></table>"
    "<hr><p>A paragraph under the rule, long enough to wrap into more lines when the page is narrow, "
    "and longer still, so that its height tells one width from another.<p><input type=text size=12 value=typed>";

struct Shown {
    explicit Shown(ScreenServices& services, int width, int height, int16_t zoom) : widget(services.Services())
    {
        widget.resize(width, height);
        widget.show();
        widget.View().SetDefBackground(platform::kWhite);
        widget.View().SetZoom(zoom);
        widget.View().LoadHtmlBuffer(kPage.data(), static_cast<int32_t>(kPage.size()));
        QApplication::processEvents();
    }
    // The box of the pure red pixels drawn: the cell's background.
    QRect RedBox()
    {
        const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(255, 0, 0))
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    // The cursor with the mouse just inside the first occurrence of text, where the zoom draws it.
    Qt::CursorShape CursorAt(const std::string& text, int zoom)
    {
        PageView& page = widget.View();
        const int32_t pos = page.Doc().FindText(0, text, true);
        int16_t x = 0;
        int32_t y = 0;
        EXPECT_TRUE(pos >= 0 && page.Doc().PointOfPosition(*page.Doc().Services().Screen, pos, x, y)) << text;
        const QPointF at((page.PanelRect().left + page.MarginWidth() + x + 2) * zoom / 100.0,
                         (page.PanelRect().top + static_cast<int>(y - page.Doc().ScrollY) + 6) * zoom / 100.0);
        QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
        return widget.cursor().shape();
    }
    PageViewWidget widget;
};

TEST(Zoom, APageIsLaidOutForTheWidthDividedByTheZoomAndDrawnThatMuchLarger)
{
    ScreenServices services;
    constexpr int kWidth = 600, kHeight = 400;
    Shown actual(services, kWidth, kHeight, 100);
    for (int16_t zoom : {50, 100, 200}) {
        SCOPED_TRACE(zoom);
        Shown zoomed(services, kWidth, kHeight, zoom);
        const platform::Size client = zoomed.widget.ClientSize();
        EXPECT_EQ(client.width, kWidth * 100 / zoom);
        // The same page in a window of the divided width, with its scroll bar as wide as the zoomed
        // one's in the page's own pixels.
        Shown divided(services, client.width - zoomed.widget.ScrollBarSize() + 16, client.height, 100);
        EXPECT_EQ(zoomed.widget.View().DocHeight(), divided.widget.View().DocHeight());
        EXPECT_EQ(zoomed.widget.View().DocWidth(), divided.widget.View().DocWidth());
        // Drawn: the cell where the divided page has it, scaled, a pixel either way for the rounding.
        const QRect red = zoomed.RedBox();
        const QRect expected = divided.RedBox();
        EXPECT_NEAR(red.left(), expected.left() * zoom / 100, 2);
        EXPECT_NEAR(red.top(), expected.top() * zoom / 100, 2);
        EXPECT_NEAR(red.width(), expected.width() * zoom / 100, 2);
        EXPECT_NEAR(red.height(), expected.height() * zoom / 100, 2);
        // The bars keep their width on the screen.
        EXPECT_NEAR(zoomed.widget.VerticalScrollBar()->width(), 16, 1);
        // The form control grows with the page, its type too.
        auto* edit = zoomed.widget.findChild<QLineEdit*>();
        auto* plainEdit = actual.widget.findChild<QLineEdit*>();
        ASSERT_TRUE(edit && plainEdit);
        EXPECT_NEAR(edit->width(), plainEdit->width() * zoom / 100, 2);
        EXPECT_NEAR(edit->font().pixelSize(), plainEdit->font().pixelSize() * zoom / 100.0, 1);
        // The mouse over the link, where it is drawn.
        EXPECT_EQ(zoomed.CursorAt("A link", zoom), Qt::PointingHandCursor);
        EXPECT_EQ(zoomed.widget.View().HoverUrl(), "next.htm");
    }
}

TEST(Zoom, ChangingTheZoomOfAShownPageKeepsItsPlaceAndResizesItsControls)
{
    ScreenServices services;
    Shown shown(services, 500, 120, 100);
    PageView& view = shown.widget.View();
    view.KeyDown(ViewKey::Down);
    view.KeyDown(ViewKey::Down);
    const int32_t place = view.GetPosition();
    ASSERT_GT(place, 0);
    auto* edit = shown.widget.findChild<QLineEdit*>();
    const int width = edit->width();
    view.SetZoom(200);
    QApplication::processEvents();
    EXPECT_EQ(view.GetPosition() >> 16, place >> 16);
    EXPECT_NEAR(edit->width(), 2 * width, 2);
    view.SetZoom(100);
    QApplication::processEvents();
    EXPECT_EQ(edit->width(), width);
}

}  // namespace
}  // namespace vqx::html::qt
