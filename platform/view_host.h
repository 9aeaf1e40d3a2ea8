#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace vqx::platform {

// The cursors a page asks its window for. Hand and IBeam are the engine's own cursors 1 and 2.
enum class CursorShape : uint8_t { Arrow, Hand, IBeam, Wait, SplitRows, SplitColumns };

enum class Orientation : uint8_t { Vertical, Horizontal };

// What one scroll bar of a view shows: the view decides all of it, the window only draws it and
// reports the reader's moves back. Bounds are in the view's client coordinates.
struct ScrollBarState {
    bool visible = false;
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    int smallChange = 1;
    int largeChange = 1;
    Rect bounds;
    friend bool operator==(const ScrollBarState&, const ScrollBarState&) = default;
};

// The window side of a page view. The view's logic runs without any toolkit; it asks its host for the
// few things only a window can do, and the host hands the reader's input to the view as plain events.
// All coordinates are logical pixels of the view's client area: on a high-density screen the host draws
// them at its device's pixel ratio.
class ViewHost {
public:
    virtual ~ViewHost() = default;

    virtual Size ClientSize() const = 0;
    // The width of a scroll bar in the view's coordinates: a window that draws the view larger or
    // smaller keeps its bars at their own width on the screen.
    virtual int ScrollBarSize() const { return 16; }
    virtual void SetScrollBar(Orientation which, const ScrollBarState& state) = 0;
    // Asks for r to be painted soon; the host later calls the view's paint with the area to draw.
    virtual void Invalidate(const Rect& r) = 0;
    // Moves what is shown in area by dy pixels (up when negative) and invalidates the strip uncovered.
    virtual void ScrollContent(const Rect& area, int dy) = 0;
    virtual void SetCursor(CursorShape cursor) = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;
    // Delivers message to the view's HandleMessage once the current event has been handled.
    virtual void PostMessage(int message) = 0;
};

}  // namespace vqx::platform
