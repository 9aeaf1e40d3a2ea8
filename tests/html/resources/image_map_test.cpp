#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/resources/image_map.h"

using namespace vqx::html;

namespace {

struct AreaEntry {
    const char* shape;  // nullptr: no SHAPE attribute
    const char* coords;
    const char* href;  // nullptr: NOHREF
    const char* target = "";
};

ImageMap MakeMap(const std::vector<AreaEntry>& areas)
{
    ImageMap map;
    for (const AreaEntry& area : areas) {
        AttributeList attributes;
        if (area.shape)
            attributes.Emplace(symShape, 0, area.shape);
        attributes.Emplace(symCoords, 0, area.coords);
        if (area.href)
            attributes.Emplace(symHref, 0, area.href);
        else
            attributes.Emplace(symNohref, 0, "");
        if (*area.target)
            attributes.Emplace(symTarget, 0, area.target);
        map.AddArea(attributes);
    }
    return map;
}

std::string Hit(const ImageMap& map, int x, int y)
{
    auto link = map.HitTest(x, y);
    if (!link)
        return "-";
    return link->Target.empty() ? link->Url : link->Url + "@" + link->Target;
}

TEST(ImageMapTest, HitTestsShapesAndEdges)
{
    struct Case {
        std::vector<AreaEntry> areas;
        int x, y;
        const char* expected;  // "-": no link
    };
    const std::vector<AreaEntry> circle = {{"circle", "50,50,10", "c"}};
    const std::vector<AreaEntry> rect = {{nullptr, "0,0,9,9", "r", "_top"}};
    // Vertices taken in the order that draws a five-pointed star: the middle is wound twice, and
    // the winding rule keeps it inside.
    const std::vector<AreaEntry> star = {{"poly", "50,0, 79,90, 3,35, 97,35, 21,90", "s"}};
    const Case cases[] = {
        {circle, 50, 50, "c"},
        {circle, 40, 50, "c"},
        {circle, 60, 50, "c"},
        {circle, 61, 50, "-"},  // the box's right edge is excluded
        {circle, 39, 50, "-"},
        {circle, 57, 57, "c"},
        {circle, 58, 58, "-"},  // inside the box, outside the circle
        {rect, 9, 9, "r@_top"},  // the given right and bottom edges are inclusive
        {rect, 0, 0, "r@_top"},
        {rect, 10, 10, "-"},
        {rect, 10, 5, "-"},
        {rect, -1, 0, "-"},
        {{{"RECT", "9,9,0,0", "back"}}, 5, 5, "back"},  // a box given back to front
        {{{"poly", "0,0,100,0,0,100", "t"}}, 10, 10, "t"},
        {{{"poly", "0,0,100,0,0,100", "t"}}, 60, 60, "-"},
        {{{"polygon", "0,0,100,0,0,100,7", "t"}}, 1, 1, "t"},  // an odd last number is ignored
        {star, 50, 50, "s"},
        {star, 50, 5, "s"},
        {star, 5, 5, "-"},
        {{{"CIRCLE", " 50 , 50 , 10 ", "sp"}}, 50, 50, "sp"},  // blanks around numbers
        {{{"circ", "x,50,10", "bad"}}, 5, 50, "bad"},  // a coordinate that is no number counts as 0
        // Document order decides, and an area without a link hides the ones after it.
        {{{nullptr, "0,0,10,10", nullptr}, {nullptr, "0,0,100,100", "big"}}, 5, 5, "-"},
        {{{nullptr, "0,0,10,10", nullptr}, {nullptr, "0,0,100,100", "big"}}, 50, 50, "big"},
        {{{nullptr, "0,0,100,100", "first"}, {nullptr, "0,0,10,10", "second"}}, 5, 5, "first"},
        // A later SHAPE that names nothing keeps the earlier one.
        {{{"circle", "50,50,10", "c"}, {"diamond", "0,0,5,5", "d"}}, 5, 5, "d"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        ImageMap map = MakeMap(cases[i].areas);
        EXPECT_EQ(Hit(map, cases[i].x, cases[i].y), cases[i].expected)
            << "case " << i << " at " << cases[i].x << "," << cases[i].y;
    }
}

TEST(ImageMapTest, AreasWithTooFewCoordinatesAreLeftOut)
{
    // COORDS 1,2,,4 stops at the empty piece: two numbers are too few for a rectangle.
    ImageMap map = MakeMap({{nullptr, "1,2,,4", "a"},
                            {"circle", "5,5", "b"},
                            {"poly", "0,0,10,0,10", "c"},
                            {nullptr, "", "d"},
                            {"rect", "0,0,4,4", "kept"}});
    ASSERT_EQ(map.AreaUrls.Count(), 1u);
    EXPECT_EQ(map.AreaUrls[0], "kept");
    EXPECT_EQ(map.AreaTargets.Count(), 1u);
}

TEST(ImageMapTest, CoordsAreCutAndCounted)
{
    std::string many;
    for (int i = 0; i < 210; ++i)
        many += std::to_string(i) + ",";
    std::vector<int16_t> coords = ReadCoords(many);
    ASSERT_EQ(coords.size(), 201u);
    EXPECT_EQ(coords.back(), 200);

    EXPECT_EQ(ReadCoords("1,2,,4"), (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(ReadCoords("1,  ,3"), (std::vector<int16_t>{1}));  // a piece of blanks is empty
    EXPECT_EQ(ReadCoords("-5,+6,7x,65537"), (std::vector<int16_t>{-5, 6, 0, 1}));  // 16-bit numbers
    // A piece is cut to 20 characters before it is read.
    EXPECT_EQ(ReadCoords(std::string(19, '0') + "1234,5"), (std::vector<int16_t>{1, 5}));
    EXPECT_EQ(ReadCoords("1,2,"), (std::vector<int16_t>{1, 2}));
}

}  // namespace
