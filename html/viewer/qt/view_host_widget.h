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

    platform::Size ClientSize() const override { return platform::Size{width(), height()}; }
    void Invalidate(const platform::Rect& r) override;
    void ScrollContent(const platform::Rect& area, int dy) override;
    void SetCursor(platform::CursorShape shape) override;
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    bool HasFocus() const override { return hasFocus(); }
    // The message reaches HandlePosted from the event loop; it is dropped if the widget goes first.
    void PostMessage(int message) override;

protected:
    virtual void HandlePosted(int message) = 0;

    static MouseInput InputOf(const QMouseEvent& event);

    // Draws the area the event asks for through paint, in logical pixels at 96 per inch: the painter maps
    // them to the screen's device pixels, so text and rules are drawn sharp on a high-density screen
    // rather than scaled up.
    void PaintArea(const QPaintEvent& event, const platform::SystemColors& colors,
                   const std::function<void(platform::Canvas&, const platform::Rect&)>& paint);
};

}  // namespace vqx::html::qt
