#pragma once

#include <QWidget>
#include <functional>

#include "html/viewer/page_view.h"
#include "platform/canvas.h"
#include "platform/view_host.h"

class QMouseEvent;
class QPaintEvent;

namespace vqx::html::qt {

inline QRect ToQRect(const platform::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// A widget that hosts one of the Qt-free views (a page or a frame pane): it answers the view's requests
// as a widget does and turns the toolkit's events into the view's plain input.
class ViewHostWidget : public QWidget, public platform::ViewHost {
public:
    explicit ViewHostWidget(QWidget* parent);

    // The view's coordinates are the widget's divided by the zoom.
    platform::Size ClientSize() const override;
    int ScrollBarSize() const override;
    void Invalidate(const platform::Rect& r) override;
    void ScrollContent(const platform::Rect& area, int dy) override;
    void SetCursor(platform::CursorShape shape) override;
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    bool HasFocus() const override { return hasFocus(); }
    // The message reaches HandlePosted from the event loop; it is dropped if the widget goes first.
    void PostMessage(int message) override;

protected:
    virtual void HandlePosted(int message) = 0;
    // The zoom of the view shown, in per cent.
    virtual int ZoomPercent() const { return 100; }

    // A rectangle of the view on the widget, rounded outwards; and a point of the widget in the view.
    QRect ToWidget(const platform::Rect& r) const;
    platform::Point ToView(QPoint p) const;
    MouseInput InputOf(const QMouseEvent& event) const;

    // Draws the area the event asks for through paint, in logical pixels at 96 per inch: the painter maps
    // them to the screen's device pixels, so text and rules are drawn sharp on a high-density screen
    // rather than scaled up. A zoom is one more such mapping: the view is drawn in its own coordinates
    // and the painter scales them, so that text, rules and pictures grow together, and pictures that
    // grow are smoothed.
    void PaintArea(const QPaintEvent& event, const platform::SystemColors& colors,
                   const std::function<void(platform::Canvas&, const platform::Rect&)>& paint);
};

}  // namespace vqx::html::qt
