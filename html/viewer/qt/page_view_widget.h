#pragma once

#include <memory>

#include "html/viewer/frame_set.h"
#include "html/viewer/page_view.h"
#include "platform/qt/qt_controls.h"
#include "html/viewer/qt/view_host_widget.h"

class QScrollBar;

namespace vqx::html::qt {

// The window of one PageView: it draws the view's frame, panel and scroll bars at the screen's pixel
// ratio and hands the reader's mouse, keys, wheel, focus and size changes to the view. A frame viewer
// makes one per frame (it is the frame's ViewSlot); a program may also show one on its own.
class PageViewWidget : public ViewHostWidget, public ViewSlot {
public:
    // services must outlive the widget.
    PageViewWidget(const DocumentServices& services, QWidget* parent = nullptr);
    ~PageViewWidget() override;

    PageView& View() override { return *view_; }
    void SetBounds(const platform::Rect& bounds) override;
    void SetVisible(bool visible) override { setVisible(visible); }

    void SetScrollBar(platform::Orientation which, const platform::ScrollBarState& state) override;
    // The controls are put in their places as soon as the view asks to be painted, not while it paints.
    void Invalidate(const platform::Rect& r) override;

    QScrollBar* VerticalScrollBar() const { return vertical_; }
    QScrollBar* HorizontalScrollBar() const { return horizontal_; }

protected:
    void HandlePosted(int message) override { view_->HandleMessage(message); }
    int ZoomPercent() const override { return view_ ? view_->Zoom() : 100; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Past the page's last stop the focus goes on to the next widget of the window that takes Tab (the
    // next frame's page, the window's own controls), never to a control of this page.
    void FocusOutOfPage(bool next, Qt::FocusReason reason);

    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    bool settingBars_ = false;
    int placedZoom_ = 100;
    bool painting_ = false;
    // The page's form controls are children of this widget, placed in the view's panel.
    platform::qt::QtControlFactory controls_;
    std::unique_ptr<PageView> view_;
};

}  // namespace vqx::html::qt
