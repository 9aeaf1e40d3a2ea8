#pragma once

#include <memory>

#include "html/viewer/html_pane.h"
#include "html/viewer/qt/screen_services.h"
#include "html/viewer/qt/view_host_widget.h"

namespace vqx::html::qt {

// The widget that shows an HtmlPane: the main window's document area. It makes a PageViewWidget for
// every frame, draws the bevels between them and hands size, focus and the mouse over the borders to the
// pane. Use Pane() to load documents, assign the request events and read the history.
class HtmlPaneWidget : public ViewHostWidget, public ViewSlotFactory {
public:
    explicit HtmlPaneWidget(QWidget* parent = nullptr);
    ~HtmlPaneWidget() override;

    HtmlPane& Pane() { return *pane_; }
    const DocumentServices& Services() const { return screen_.Services(); }

    std::unique_ptr<ViewSlot> CreateSlot() override;
    void ShowFocusLine(const platform::Rect* line) override;

    void SetScrollBar(platform::Orientation, const platform::ScrollBarState&) override {}
    void SetCursor(platform::CursorShape shape) override;

protected:
    void HandlePosted(int message) override { pane_->HandleMessage(message); }
    int ZoomPercent() const override { return pane_ ? pane_->Zoom() : 100; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ScreenServices screen_;
    // Drawn over the frames' windows, which would hide a line painted on this one.
    QWidget* focusLine_;
    std::unique_ptr<HtmlPane> pane_;
};

}  // namespace vqx::html::qt
