#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/view_host.h"

namespace vqx::platform::testing {

// A window that never shows anything: a test sets its client size and focus, and reads back what the
// view asked of it (scroll bars, invalid rectangles, content scrolls, cursor, posted messages). Posted
// messages wait in `posted` until the test delivers them.
class FakeViewHost : public ViewHost {
public:
    struct ContentScroll {
        Rect area;
        int dy = 0;
    };

    explicit FakeViewHost(Size client = {150, 150}) : client(client) {}

    Size ClientSize() const override { return client; }
    void SetScrollBar(Orientation which, const ScrollBarState& state) override
    {
        (which == Orientation::Vertical ? vertical : horizontal) = state;
    }
    void Invalidate(const Rect& r) override { invalidated.push_back(r); }
    void ScrollContent(const Rect& area, int dy) override { scrolls.push_back({area, dy}); }
    void SetCursor(CursorShape shape) override { cursor = shape; }
    void SetFocus() override { focused = true; }
    bool HasFocus() const override { return focused; }
    void PostMessage(int message) override { posted.push_back(message); }

    // The next posted message, removed from the queue; none when the queue is empty.
    std::optional<int> TakeMessage()
    {
        if (posted.empty())
            return std::nullopt;
        int message = posted.front();
        posted.pop_front();
        return message;
    }
    void ClearRecord()
    {
        invalidated.clear();
        scrolls.clear();
    }

    Size client;
    bool focused = false;
    CursorShape cursor = CursorShape::Arrow;
    ScrollBarState vertical;
    ScrollBarState horizontal;
    std::vector<Rect> invalidated;
    std::vector<ContentScroll> scrolls;
    std::deque<int> posted;
};

}  // namespace vqx::platform::testing
