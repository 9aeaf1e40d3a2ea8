#include "html/resources/image_map.h"

#include <algorithm>
#include <utility>

#include "base/short_text.h"
#include "html/resources/decimal.h"

namespace vqx::html {

AreaRegion AreaRegion::Box(Kind kind, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    AreaRegion region;
    // The platform turns a box given back to front the right way round.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right || top == bottom)
        return region;
    region.kind_ = kind;
    region.left_ = left;
    region.top_ = top;
    region.right_ = right;
    region.bottom_ = bottom;
    return region;
}

AreaRegion AreaRegion::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return Box(Kind::Rectangle, left, top, right, bottom);
}

AreaRegion AreaRegion::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return Box(Kind::Ellipse, left, top, right, bottom);
}

AreaRegion AreaRegion::Polygon(std::vector<Point> corners)
{
    AreaRegion region;
    if (corners.size() < 3)
        return region;
    region.kind_ = Kind::Polygon;
    region.corners_ = std::move(corners);
    return region;
}

AreaRegion::Point AreaRegion::TopLeft() const
{
    if (kind_ != Kind::Polygon)
        return {left_, top_};
    Point p = corners_.front();
    for (const Point& c : corners_)
        p = {std::min(p.X, c.X), std::min(p.Y, c.Y)};
    return p;
}

AreaRegion::Point AreaRegion::BottomRight() const
{
    if (kind_ != Kind::Polygon)
        return {right_, bottom_};
    Point p = corners_.front();
    for (const Point& c : corners_)
        p = {std::max(p.X, c.X + 1), std::max(p.Y, c.Y + 1)};
    return p;
}

bool AreaRegion::Contains(int32_t x, int32_t y) const
{
    // All tests work in doubled coordinates, where the centre of pixel (x, y) is (2x + 1, 2y + 1) and
    // every corner and box edge is even: a centre never lies on an edge's end, so no case is a tie.
    const int64_t px = 2 * int64_t{x} + 1;
    const int64_t py = 2 * int64_t{y} + 1;
    switch (kind_) {
    case Kind::Empty:
        return false;
    case Kind::Rectangle:
        return x >= left_ && x < right_ && y >= top_ && y < bottom_;
    case Kind::Ellipse: {
        if (!(x >= left_ && x < right_ && y >= top_ && y < bottom_))
            return false;
        // Doubled, the semi-axes are the box's width and height and the centre is left + right.
        const __int128 a = right_ - left_;
        const __int128 b = bottom_ - top_;
        const __int128 dx = px - (int64_t{left_} + right_);
        const __int128 dy = py - (int64_t{top_} + bottom_);
        return dx * dx * b * b + dy * dy * a * a <= a * a * b * b;
    }
    case Kind::Polygon: {
        int winding = 0;
        const size_t n = corners_.size();
        for (size_t i = 0; i < n; ++i) {
            const int64_t ax = 2 * int64_t{corners_[i].X}, ay = 2 * int64_t{corners_[i].Y};
            const Point& next = corners_[(i + 1) % n];
            const int64_t bx = 2 * int64_t{next.X}, by = 2 * int64_t{next.Y};
            const int64_t side = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
            if (ay < py) {
                if (by > py && side > 0)
                    ++winding;  // an upward crossing with the point on its left
            } else if (by < py && side < 0) {
                --winding;  // a downward crossing with the point on its right
            }
        }
        return winding != 0;
    }
    }
    return false;
}

std::vector<int16_t> ReadCoords(std::string_view text)
{
    std::vector<int16_t> numbers;
    while (numbers.size() < ImageMap::kMaxCoords) {
        size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma).substr(0, 20);
        while (!piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        if (piece.empty())
            break;
        // A coordinate is a 16-bit number: a larger value keeps its low 16 bits (it wraps rather than
        // being clamped, like every X value of a layout).
        numbers.push_back(static_cast<int16_t>(ReadDecimal(piece).value_or(0)));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return numbers;
}

void ImageMap::AddArea(const AttributeList& attributes)
{
    enum class Shape { Rectangle, Circle, Polygon };
    std::string url, target;
    Shape shape = Shape::Rectangle;
    std::vector<int16_t> coords;
    for (const auto& attribute : attributes) {
        switch (attribute->Symbol) {
        case symHref:
            url = attribute->Text;
            break;
        case symTarget:
            target = attribute->Text;
            break;
        case symNohref:
            url.clear();
            break;
        case symShape: {
            std::string kind = base::AsciiLower(std::string_view(attribute->Text).substr(0, 4));
            if (kind == "circ")
                shape = Shape::Circle;
            else if (kind == "poly")
                shape = Shape::Polygon;
            break;
        }
        case symCoords:
            coords = ReadCoords(attribute->Text);
            break;
        default:
            break;
        }
    }

    AreaRegion region;
    switch (shape) {
    case Shape::Rectangle:
        if (coords.size() < 4)
            return;
        // The page gives the right and bottom edges inclusive.
        region = AreaRegion::Rectangle(coords[0], coords[1], int32_t{coords[2]} + 1, int32_t{coords[3]} + 1);
        break;
    case Shape::Circle: {
        if (coords.size() < 3)
            return;
        const int32_t x = coords[0], y = coords[1], r = coords[2];
        region = AreaRegion::Ellipse(x - r, y - r, x + r + 1, y + r + 1);
        break;
    }
    case Shape::Polygon: {
        if (coords.size() < 6)
            return;
        std::vector<AreaRegion::Point> corners;
        for (size_t i = 0; i + 1 < coords.size(); i += 2)
            corners.push_back({coords[i], coords[i + 1]});
        region = AreaRegion::Polygon(std::move(corners));
        break;
    }
    }
    AreaUrls.Add(std::move(url), std::move(region));
    AreaTargets.Add(std::move(target));
}

std::optional<UrlTarget> ImageMap::HitTest(int32_t x, int32_t y) const
{
    for (size_t i = 0; i < AreaUrls.Count(); ++i) {
        if (!AreaUrls.ObjectAt(i).Contains(x, y))
            continue;
        if (AreaUrls[i].empty())
            return std::nullopt;
        return UrlTarget{AreaUrls[i], AreaTargets[i]};
    }
    return std::nullopt;
}

}  // namespace vqx::html
