#pragma once

#include <algorithm>

namespace vqx::platform {

// Device or logical units. The engine keeps X values in 16 bits and document Y values in 32 bits; the
// drawing surface only ever sees coordinates that the caller already brought onto the page.
struct Point {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

// Right and Bottom are exclusive, as everywhere on the drawing surface: the rectangle (0, 0, 10, 5)
// covers pixels 0..9 across and 0..4 down.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr Rect Intersected(const Rect& other) const
    {
        Rect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
               std::min(bottom, other.bottom)};
        if (r.IsEmpty())
            return Rect{};
        return r;
    }
    constexpr Rect Offset(int dx, int dy) const { return Rect{left + dx, top + dy, right + dx, bottom + dy}; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vqx::platform
