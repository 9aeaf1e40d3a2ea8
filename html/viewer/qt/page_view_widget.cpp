#include "html/viewer/qt/page_view_widget.h"

#include "html/viewer/qt/page_accessible.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "base/finally.h"
#include "platform/qt/qt_canvas.h"

namespace vqx::html::qt {

PageViewWidget::PageViewWidget(const DocumentServices& services, QWidget* parent)
    : ViewHostWidget(parent),
      vertical_(new QScrollBar(Qt::Vertical, this)),
      horizontal_(new QScrollBar(Qt::Horizontal, this)),
      controls_(
          this,
          [this] {
              const platform::Rect panel = view_ ? view_->PanelRect() : platform::Rect{};
              return QPoint(panel.left, panel.top);
          },
          [this] { return ZoomPercent() / 100.0; })
{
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
    InstallPageAccessibility();
    view_->OnPageChange = [this](PageView*) { AnnouncePage(*this); };
    view_->OnFocusStopChange = [this](PageView*) { AnnounceFocusStop(*this); };
    view_->OnCaretChange = [this](PageView*) { AnnounceCaret(*this); };
}

PageViewWidget::~PageViewWidget()
{
    // Nothing is announced of a page that goes with its window.
    view_->OnPageChange = nullptr;
    view_->OnFocusStopChange = nullptr;
    view_->OnCaretChange = nullptr;
    view_.reset();
}

// The frame's place is in the pane's coordinates, which have the view's zoom.
void PageViewWidget::SetBounds(const platform::Rect& bounds) { setGeometry(ToWidget(bounds)); }

void PageViewWidget::SetScrollBar(platform::Orientation which, const platform::ScrollBarState& state)
{
    // Every layout sets the bars; after a change of zoom the page's controls take their new size too.
    if (ZoomPercent() != placedZoom_) {
        placedZoom_ = ZoomPercent();
        controls_.PlaceAgain();
    }
    QScrollBar* bar = which == platform::Orientation::Vertical ? vertical_ : horizontal_;
    settingBars_ = true;
    bar->setGeometry(ToWidget(state.bounds));
    bar->setRange(state.minimum, state.maximum);
    bar->setSingleStep(state.smallChange);
    bar->setPageStep(state.largeChange);
    bar->setValue(state.position);
    bar->setVisible(state.visible);
    settingBars_ = false;
}

void PageViewWidget::Invalidate(const platform::Rect& r)
{
    ViewHostWidget::Invalidate(r);
    if (painting_ || !view_ || !view_->ControlsNeedPlacing())
        return;
    painting_ = true;
    base::Finally done([this] { painting_ = false; });
    // A picture of one device pixel: the text is measured at the screen's ratio and the drawing goes
    // nowhere.
    QImage scratch(1, 1, QImage::Format_RGB32);
    scratch.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&scratch);
    platform::qt::QtCanvas canvas(painter, platform::DeviceCaps{platform::DeviceKind::Screen, 24, 96, 96},
                                  view_->Doc().Services().Colors);
    view_->PlaceControls(canvas);
}

void PageViewWidget::paintEvent(QPaintEvent* event)
{
    painting_ = true;
    base::Finally done([this] { painting_ = false; });
    PaintArea(*event, view_->Doc().Services().Colors,
              [this](platform::Canvas& canvas, const platform::Rect& area) { view_->Paint(canvas, area); });
}

void PageViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    view_->Resized();
}

void PageViewWidget::mousePressEvent(QMouseEvent* event) { view_->MouseDown(InputOf(*event)); }
void PageViewWidget::mouseMoveEvent(QMouseEvent* event) { view_->MouseMove(InputOf(*event)); }
void PageViewWidget::mouseReleaseEvent(QMouseEvent* event) { view_->MouseUp(InputOf(*event)); }

void PageViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a quick pair only as a double click, so for the other buttons
    // it is passed on as an ordinary press.
    if (event->button() == Qt::LeftButton)
        view_->DoubleClick(InputOf(*event));
    else
        view_->MouseDown(InputOf(*event));
}

void PageViewWidget::wheelEvent(QWheelEvent* event)
{
    // Three lines of 16 pixels a notch, as desktop scrolling goes.
    const int lines = -event->angleDelta().y() * 3 / 120;
    // A notch of 120 away from the reader gives -3, one towards the reader 3. A delta below 40
    // comes to 0 in the integer division and moves nothing.
    if (lines != 0)
        view_->Wheel(lines);
    event->accept();
}

void PageViewWidget::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A key a form control of the page passed on is not the page's: the link focused before the
        // reader clicked into the control stays where it is.
        if (!hasFocus() || !view_->FollowFocusedLink()) {
            QWidget::keyPressEvent(event);
            return;
        }
        break;
    case Qt::Key_Space: view_->KeyDown(shift ? ViewKey::PageUp : ViewKey::PageDown); break;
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
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        view_->FocusFromEdge(event->reason() == Qt::TabFocusReason);
}

bool PageViewWidget::focusNextPrevChild(bool next)
{
    // A page hidden with the focus (one left for another) hands it on as it goes, and the page that
    // takes it starts without a stop, as a page just opened does.
    if (!isVisible()) {
        FocusOutOfPage(next, Qt::OtherFocusReason);
        return true;
    }
    // Tab in one of the page's form controls reaches here too, through the control's parents.
    if (!view_->FocusNext(next))
        FocusOutOfPage(next, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void PageViewWidget::FocusOutOfPage(bool next, Qt::FocusReason reason)
{
    const auto takesTab = [this](const QWidget* w) {
        return w->window() == window() && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
               !isAncestorOf(w) && !w->isAncestorOf(this);
    };
    QWidget* w = this;
    do
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    while (w != this && !takesTab(w));
    if (w == this) {
        // Nothing else in the window takes Tab: round the page again.
        if (reason != Qt::OtherFocusReason)
            view_->FocusFromEdge(next);
        return;
    }
    // Another page is entered as a whole, at its first stop or its last, not at one of its controls.
    for (QWidget* p = w->parentWidget(); p && p != window(); p = p->parentWidget())
        if (auto* page = dynamic_cast<PageViewWidget*>(p))
            w = page;
    w->setFocus(reason);
}

void PageViewWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    view_->FocusChanged(false);
}

}  // namespace vqx::html::qt
