/*
 * Implements the host side shared by page and pane widgets: requests to redraw, scroll or change
 * the cursor become QWidget calls, and mouse events become plain input. Painting runs the other
 * way, with PaintArea wrapping the painter in a canvas for the derived widget's callback.
 * Coordinates are Qt's logical pixels throughout.
 */
#include "html/viewer/qt/view_host_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/qt/qt_canvas.h"

namespace vqx::html::qt {

ViewHostWidget::ViewHostWidget(QWidget* parent) : QWidget(parent)
{
    resize(150, 150);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the view could not
    // follow a hovering mouse.
    setMouseTracking(true);
}

void ViewHostWidget::Invalidate(const platform::Rect& r) { update(ToQRect(r)); }

// Given a rectangle, QWidget::scroll moves only the pixels inside it and leaves child widgets
// where they are. A positive dy moves the content down.
void ViewHostWidget::ScrollContent(const platform::Rect& area, int dy) { scroll(0, dy, ToQRect(area)); }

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
    QMetaObject::invokeMethod(this, [this, message] { HandlePosted(message); }, Qt::QueuedConnection);
}

MouseInput ViewHostWidget::InputOf(const QMouseEvent& event)
{
    MouseInput input;
    const QPoint at = event.position().toPoint();
    input.at = platform::Point{at.x(), at.y()};
    // A move event has no button of its own and so comes out as Left here; whether the left button
    // is really held is told by shift.leftButton.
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
    platform::qt::QtCanvas canvas(painter, platform::DeviceCaps{platform::DeviceKind::Screen, 24, 96, 96}, colors);
    const QRect r = event.rect();
    // QRect::right() and bottom() name the last pixel inside, while the view's rectangles end one
    // past it: left 10 and width 20 give right() 29, passed on as 30.
    paint(canvas, platform::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

}  // namespace vqx::html::qt
