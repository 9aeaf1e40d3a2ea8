#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/string_list.h"
#include "html/resources/attribute.h"
#include "html/resources/url_target.h"

namespace vqx::html {

// The shape an AREA covers, in pixels relative to the image's top-left corner. A pixel belongs to the
// shape when its centre does, which makes rectangle edges exclusive on the right and bottom, as the
// regions of the platform have always been.
class AreaRegion {
public:
    struct Point {
        int32_t X;
        int32_t Y;
    };

    AreaRegion() = default;  // covers nothing
    // The box runs from (left, top) up to, not including, (right, bottom).
    static AreaRegion Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The ellipse inscribed in such a box.
    static AreaRegion Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Filled with the winding rule, so that a figure drawn over itself stays covered.
    static AreaRegion Polygon(std::vector<Point> corners);

    bool Contains(int32_t x, int32_t y) const;
    // The smallest box that holds the shape (right and bottom exclusive); all zero for an empty one.
    Point TopLeft() const;
    Point BottomRight() const;

private:
    enum class Kind { Empty, Rectangle, Ellipse, Polygon };
    static AreaRegion Box(Kind kind, int32_t left, int32_t top, int32_t right, int32_t bottom);

    Kind kind_ = Kind::Empty;
    int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    std::vector<Point> corners_;
};

// One client-side image map: the areas of a MAP element in document order.
class ImageMap {
public:
    // An area's COORDS keep at most this many numbers.
    static constexpr size_t kMaxCoords = 201;

    std::string MapName;
    // One entry per area: its URL (empty for an area without a link), the region as its object.
    base::StringList<AreaRegion> AreaUrls;
    base::StringList<> AreaTargets;  // parallel to AreaUrls

    // Adds the area an AREA tag describes; one with too few coordinates for its shape is left out.
    void AddArea(const AttributeList& attributes);

    // The link of the first area, in document order, that contains the point. An area without a link
    // hides the areas after it, so a NOHREF area placed first cuts a hole into a larger one.
    std::optional<UrlTarget> HitTest(int32_t x, int32_t y) const;
};

// The numbers of a COORDS text, as AddArea reads them; exposed for the map's own tests.
std::vector<int16_t> ReadCoords(std::string_view text);

}  // namespace vqx::html
