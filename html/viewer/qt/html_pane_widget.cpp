#include "html/viewer/qt/html_pane_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>

#include "html/viewer/qt/page_view_widget.h"

namespace vqx::html::qt {

HtmlPaneWidget::HtmlPaneWidget(QWidget* parent) : ViewHostWidget(parent), screen_(this)
{
    pane_ = std::make_unique<HtmlPane>(*this, *this, screen_.Services());
    focusLine_ = new QWidget(this);
    // Lets a click on the line reach whatever lies beneath it.
    focusLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    focusLine_->setAutoFillBackground(true);
    QPalette palette = focusLine_->palette();
    // The line is a bare widget that shows only its background, so the background takes the text
    // colour.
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
    focusLine_->setGeometry(ToWidget(*line));
    focusLine_->raise();
    focusLine_->show();
}

void HtmlPaneWidget::mousePressEvent(QMouseEvent* event) { pane_->MouseDown(InputOf(*event)); }

void HtmlPaneWidget::mouseMoveEvent(QMouseEvent* event) { pane_->MouseMove(InputOf(*event)); }

void HtmlPaneWidget::mouseReleaseEvent(QMouseEvent* event) { pane_->MouseUp(InputOf(*event)); }

// The frames' widgets are children of this one: the pane frees them before QWidget would.
HtmlPaneWidget::~HtmlPaneWidget() { pane_.reset(); }

std::unique_ptr<ViewSlot> HtmlPaneWidget::CreateSlot()
{
    auto slot = std::make_unique<PageViewWidget>(screen_.Services(), this);
    // Qt keeps a child added to an already visible parent hidden until it is shown explicitly.
    slot->show();
    return slot;
}

void HtmlPaneWidget::SetCursor(platform::CursorShape shape)
{
    // Between the frames only the borders and a busy pane have a cursor of their own; elsewhere the
    // pane's is the window's.
    if (shape == platform::CursorShape::SplitRows || shape == platform::CursorShape::SplitColumns ||
        shape == platform::CursorShape::Wait)
        ViewHostWidget::SetCursor(shape);
    else
        unsetCursor();
}

void HtmlPaneWidget::paintEvent(QPaintEvent* event)
{
    PaintArea(*event, screen_.Services().Colors,
              [this](platform::Canvas& canvas, const platform::Rect& area) { pane_->Paint(canvas, area); });
}

void HtmlPaneWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    pane_->Resized();
}

void HtmlPaneWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    const bool forward = event->reason() == Qt::TabFocusReason;
    if (forward || event->reason() == Qt::BacktabFocusReason) {
        // Tab into the pane goes on into its first frame's page (its last one backwards), at the first
        // (or last) link there, rather than stopping on the pane.
        const std::vector<PageView*>& viewers = pane_->CurrentFrameSet().Viewers;
        if (!viewers.empty()) {
            PageView* view = forward ? viewers.front() : viewers.back();
            if (auto* page = dynamic_cast<QWidget*>(&view->Host()); page && page->isVisible()) {
                page->setFocus(event->reason());
                return;
            }
        }
    }
    pane_->SetFocus();
}

}  // namespace vqx::html::qt
