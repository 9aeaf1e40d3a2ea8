#include "html/viewer/qt/html_pane_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "html/viewer/qt/page_view_widget.h"
#include "platform/qt/qt_canvas.h"

namespace vqx::html::qt {

HtmlPaneWidget::HtmlPaneWidget(QWidget* parent) : QWidget(parent), screen_(this)
{
    resize(150, 150);
    setFocusPolicy(Qt::StrongFocus);
    pane_ = std::make_unique<HtmlPane>(*this, *this, screen_.Services());
    setMouseTracking(true);
    focusLine_ = new QWidget(this);
    focusLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    focusLine_->setAutoFillBackground(true);
    QPalette palette = focusLine_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::WindowText));
    focusLine_->setPalette(palette);
    focusLine_->hide();
}

void HtmlPaneWidget::ShowFocusLine(const platform::Rect* line)
{
    if (!line) {
        focusLine_->hide();
        return;
    }
    focusLine_->setGeometry(line->left, line->top, line->Width(), line->Height());
    focusLine_->raise();
    focusLine_->show();
}

namespace {

MouseInput InputOf(const QMouseEvent* event)
{
    MouseInput input;
    input.at = platform::Point{event->position().toPoint().x(), event->position().toPoint().y()};
    input.button = event->button() == Qt::RightButton    ? MouseButton::Right
                   : event->button() == Qt::MiddleButton ? MouseButton::Middle
                                                         : MouseButton::Left;
    input.shift.shift = event->modifiers() & Qt::ShiftModifier;
    input.shift.control = event->modifiers() & Qt::ControlModifier;
    input.shift.alt = event->modifiers() & Qt::AltModifier;
    input.shift.leftButton = event->buttons() & Qt::LeftButton;
    return input;
}

}  // namespace

void HtmlPaneWidget::mousePressEvent(QMouseEvent* event) { pane_->MouseDown(InputOf(event)); }

void HtmlPaneWidget::mouseMoveEvent(QMouseEvent* event) { pane_->MouseMove(InputOf(event)); }

void HtmlPaneWidget::mouseReleaseEvent(QMouseEvent* event) { pane_->MouseUp(InputOf(event)); }

// The frames' widgets are children of this one: the pane frees them before QWidget would.
HtmlPaneWidget::~HtmlPaneWidget() { pane_.reset(); }

std::unique_ptr<ViewSlot> HtmlPaneWidget::CreateSlot()
{
    auto slot = std::make_unique<PageViewWidget>(screen_.Services(), this);
    slot->show();
    return slot;
}

void HtmlPaneWidget::Invalidate(const platform::Rect& r) { update(QRect(r.left, r.top, r.Width(), r.Height())); }

void HtmlPaneWidget::ScrollContent(const platform::Rect& area, int dy)
{
    scroll(0, dy, QRect(area.left, area.top, area.Width(), area.Height()));
}

void HtmlPaneWidget::SetCursor(platform::CursorShape shape)
{
    switch (shape) {
    case platform::CursorShape::SplitRows: setCursor(Qt::SplitVCursor); break;
    case platform::CursorShape::SplitColumns: setCursor(Qt::SplitHCursor); break;
    case platform::CursorShape::Wait: setCursor(Qt::WaitCursor); break;
    default: unsetCursor(); break;
    }
}

void HtmlPaneWidget::PostMessage(int message)
{
    QMetaObject::invokeMethod(this, [this, message] { pane_->HandleMessage(message); }, Qt::QueuedConnection);
}

void HtmlPaneWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    platform::qt::QtCanvas canvas(painter, platform::DeviceCaps{platform::DeviceKind::Screen, 24, 96, 96},
                                  screen_.Services().Colors);
    const QRect r = event->rect();
    pane_->Paint(canvas, platform::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

void HtmlPaneWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    pane_->Resized();
}

void HtmlPaneWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    pane_->SetFocus();
}

}  // namespace vqx::html::qt
