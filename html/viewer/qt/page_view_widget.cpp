#include "html/viewer/qt/page_view_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/qt/qt_canvas.h"

namespace vqx::html::qt {

namespace {

QRect ToQRect(const platform::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

MouseInput ToInput(const QMouseEvent& event)
{
    MouseInput input;
    const QPoint at = event.position().toPoint();
    input.at = platform::Point{at.x(), at.y()};
    input.button = event.button() == Qt::RightButton    ? MouseButton::Right
                   : event.button() == Qt::MiddleButton ? MouseButton::Middle
                                                        : MouseButton::Left;
    input.shift.shift = event.modifiers() & Qt::ShiftModifier;
    input.shift.control = event.modifiers() & Qt::ControlModifier;
    input.shift.alt = event.modifiers() & Qt::AltModifier;
    input.shift.leftButton = event.buttons() & Qt::LeftButton;
    return input;
}

}  // namespace

PageViewWidget::PageViewWidget(const DocumentServices& services, QWidget* parent)
    : QWidget(parent),
      vertical_(new QScrollBar(Qt::Vertical, this)),
      horizontal_(new QScrollBar(Qt::Horizontal, this)),
      controls_(this, [this] {
          const platform::Rect panel = view_ ? view_->PanelRect() : platform::Rect{};
          return QPoint(panel.left, panel.top);
      })
{
    resize(150, 150);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The view paints every pixel of its area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (QScrollBar* bar : {vertical_, horizontal_}) {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setCursor(Qt::ArrowCursor);
    }
    connect(vertical_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!settingBars_)
            view_->Scrolled(platform::Orientation::Vertical, value);
    });
    connect(horizontal_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!settingBars_)
            view_->Scrolled(platform::Orientation::Horizontal, value);
    });
    DocumentServices own = services;
    own.Controls = &controls_;
    view_ = std::make_unique<PageView>(*this, own);
    SetCursor(platform::CursorShape::IBeam);
}

PageViewWidget::~PageViewWidget() { view_.reset(); }

void PageViewWidget::SetBounds(const platform::Rect& bounds) { setGeometry(ToQRect(bounds)); }

platform::Size PageViewWidget::ClientSize() const { return platform::Size{width(), height()}; }

void PageViewWidget::SetScrollBar(platform::Orientation which, const platform::ScrollBarState& state)
{
    QScrollBar* bar = which == platform::Orientation::Vertical ? vertical_ : horizontal_;
    settingBars_ = true;
    bar->setGeometry(ToQRect(state.bounds));
    bar->setRange(state.minimum, state.maximum);
    bar->setSingleStep(state.smallChange);
    bar->setPageStep(state.largeChange);
    bar->setValue(state.position);
    bar->setVisible(state.visible);
    settingBars_ = false;
}

void PageViewWidget::Invalidate(const platform::Rect& r) { update(ToQRect(r)); }

void PageViewWidget::ScrollContent(const platform::Rect& area, int dy) { scroll(0, dy, ToQRect(area)); }

void PageViewWidget::SetCursor(platform::CursorShape shape)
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

void PageViewWidget::PostMessage(int message)
{
    QMetaObject::invokeMethod(this, [this, message] { view_->HandleMessage(message); }, Qt::QueuedConnection);
}

void PageViewWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Logical pixels at 96 per inch; the painter maps them to the screen's device pixels, so text and
    // rules are drawn sharp on a high-density screen rather than scaled up.
    platform::qt::QtCanvas canvas(painter, platform::DeviceCaps{platform::DeviceKind::Screen, 24, 96, 96},
                                  view_->Doc().Services().Colors);
    const QRect r = event->rect();
    view_->Paint(canvas, platform::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

void PageViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    view_->Resized();
}

void PageViewWidget::mousePressEvent(QMouseEvent* event) { view_->MouseDown(ToInput(*event)); }
void PageViewWidget::mouseMoveEvent(QMouseEvent* event) { view_->MouseMove(ToInput(*event)); }
void PageViewWidget::mouseReleaseEvent(QMouseEvent* event) { view_->MouseUp(ToInput(*event)); }

void PageViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        view_->DoubleClick(ToInput(*event));
    else
        view_->MouseDown(ToInput(*event));
}

void PageViewWidget::wheelEvent(QWheelEvent* event)
{
    // Three lines of 16 pixels a notch, as desktop scrolling goes.
    const int lines = -event->angleDelta().y() * 3 / 120;
    if (lines != 0)
        view_->Wheel(lines);
    event->accept();
}

void PageViewWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp: view_->KeyDown(ViewKey::PageUp); break;
    case Qt::Key_PageDown: view_->KeyDown(ViewKey::PageDown); break;
    case Qt::Key_Up: view_->KeyDown(ViewKey::Up); break;
    case Qt::Key_Down: view_->KeyDown(ViewKey::Down); break;
    case Qt::Key_Home: view_->KeyDown(ViewKey::Home); break;
    case Qt::Key_End: view_->KeyDown(ViewKey::End); break;
    case Qt::Key_Left: view_->KeyDown(ViewKey::Left); break;
    case Qt::Key_Right: view_->KeyDown(ViewKey::Right); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void PageViewWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    view_->FocusChanged(true);
}

void PageViewWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    view_->FocusChanged(false);
}

}  // namespace vqx::html::qt
