/*
 * Stands between a view without Qt and the QWidget it is shown in: sizes, rectangles and cursor
 * shapes go out to the widget, mouse and paint events come in to the view. The two sides count in
 * different pixels, a view pixel being ZoomPercent() / 100 widget pixels, so nearly every method
 * converts through ToWidget or ToView. The zoom is asked for afresh at each use and is a divisor
 * here, so an override of ZoomPercent must return more than zero.
 */
#include "html/viewer/qt/view_host_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_canvas.h"

namespace vqx::html::qt {

ViewHostWidget::ViewHostWidget(QWidget* parent) : QWidget(parent)
{
    resize(150, 150);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and the view would not
    // learn of a pointer that merely passes over it.
    setMouseTracking(true);
}

platform::Size ViewHostWidget::ClientSize() const
{
    // Rounded up, so that the view covers the whole widget.
    const int zoom = ZoomPercent();
    // At zoom 150 a widget 1000 wide gives (100000 + 149) / 150 = 667, where plain division would
    // give 666 and leave a strip uncovered.
    return platform::Size{(width() * 100 + zoom - 1) / zoom, (height() * 100 + zoom - 1) / zoom};
}

int ViewHostWidget::ScrollBarSize() const
{
    constexpr int kOnScreen = 16;
    // Stays near 16 widget pixels at every zoom: at 150 it is (1600 + 75) / 150 = 11 view pixels.
    // The lower bound keeps the bar from vanishing at extreme zooms.
    return std::max(1, (kOnScreen * 100 + ZoomPercent() / 2) / ZoomPercent());
}

QRect ViewHostWidget::ToWidget(const platform::Rect& r) const
{
    const int zoom = ZoomPercent();
    if (zoom == 100)
        return ToQRect(r);
    auto down = [zoom](int v) { return static_cast<int>(std::floor(v * zoom / 100.0)); };
    auto up = [zoom](int v) { return static_cast<int>(std::ceil(v * zoom / 100.0)); };
    // QRect's corner points are both inside it, hence the minus one. At zoom 150 a span from 1 to
    // 3 covers widget pixels 1 to 4.
    return QRect(QPoint(down(r.left), down(r.top)), QPoint(up(r.right) - 1, up(r.bottom) - 1));
}

platform::Point ViewHostWidget::ToView(QPoint p) const
{
    const int zoom = ZoomPercent();
    // Floor, not truncation, so that points left of or above the widget, as in a drag, stay
    // negative: -1 at zoom 200 becomes -1, not 0.
    return platform::Point{static_cast<int>(std::floor(p.x() * 100.0 / zoom)),
                           static_cast<int>(std::floor(p.y() * 100.0 / zoom))};
}

void ViewHostWidget::Invalidate(const platform::Rect& r) { update(ToWidget(r)); }

void ViewHostWidget::ScrollContent(const platform::Rect& area, int dy)
{
    // Moved by a fraction of a pixel, the content would not meet the strip drawn beside it.
    if (ZoomPercent() != 100)
        update(ToWidget(area));
    else
        scroll(0, dy, ToQRect(area));
}

void ViewHostWidget::SetCursor(platform::CursorShape shape)
{
    switch (shape) {
    case platform::CursorShape::Arrow: setCursor(Qt::ArrowCursor); break;
    case platform::CursorShape::Hand: setCursor(Qt::PointingHandCursor); break;
    case platform::CursorShape::IBeam: setCursor(Qt::IBeamCursor); break;
    case platform::CursorShape::Wait: setCursor(Qt::WaitCursor); break;
    case platform::CursorShape::SplitRows: setCursor(Qt::SplitVCursor); break;
    case platform::CursorShape::SplitColumns: setCursor(Qt::SplitHCursor); break;
    }
}

void ViewHostWidget::PostMessage(int message)
{
    // Queued even on the widget's own thread, so HandlePosted runs after the caller has returned.
    QMetaObject::invokeMethod(this, [this, message] { HandlePosted(message); }, Qt::QueuedConnection);
}

MouseInput ViewHostWidget::InputOf(const QMouseEvent& event) const
{
    MouseInput input;
    input.at = ToView(event.position().toPoint());
    // Move events carry no button of their own and so come out as Left; whether the left button is
    // really down is told by leftButton below.
    input.button = event.button() == Qt::RightButton    ? MouseButton::Right
                   : event.button() == Qt::MiddleButton ? MouseButton::Middle
                                                        : MouseButton::Left;
    input.shift.shift = event.modifiers() & Qt::ShiftModifier;
    input.shift.control = event.modifiers() & Qt::ControlModifier;
    input.shift.alt = event.modifiers() & Qt::AltModifier;
    input.shift.leftButton = event.buttons() & Qt::LeftButton;
    return input;
}

void ViewHostWidget::PaintArea(const QPaintEvent& event, const platform::SystemColors& colors,
                               const std::function<void(platform::Canvas&, const platform::Rect&)>& paint)
{
    QPainter painter(this);
    const int zoom = ZoomPercent();
    if (zoom != 100) {
        // Lines of one pixel scaled by a fraction leave columns between them that nothing draws.
        painter.fillRect(event.rect(), palette().window());
        // The painter's view mapping, which the canvas leaves alone: it keeps its world transform for
        // its own origin.
        painter.setWindow(0, 0, 100, 100);
        painter.setViewport(0, 0, zoom, zoom);
    }
    platform::qt::QtCanvas canvas(painter, platform::DeviceCaps{platform::DeviceKind::Screen, 24, 96, 96}, colors);
    if (zoom > 100)
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRect r = event.rect();
    const platform::Point topLeft = ToView(r.topLeft());
    // QRect's right and bottom are its last pixels, so one is added to get the exclusive edge. At
    // zoom 150 an edge at 100 maps to 66, and roundUp makes it 67.
    const platform::Point bottomRight = ToView(QPoint(r.right() + 1, r.bottom() + 1));
    // The last view pixel the widget's area touches is drawn whole.
    const int roundUp = zoom == 100 ? 0 : 1;
    paint(canvas, platform::Rect{topLeft.x, topLeft.y, bottomRight.x + roundUp, bottomRight.y + roundUp});
}

}  // namespace vqx::html::qt
