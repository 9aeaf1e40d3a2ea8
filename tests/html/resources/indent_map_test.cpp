#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "html/resources/indent_map.h"

using namespace vqx;
using namespace vqx::html;

namespace {

TEST(IndentMapTest, ListLevelsIndentAndCloseAtTheirY)
{
    IndentMap map;
    map.Reset(10, 600);
    map.SetListLevel(100, 2);
    ASSERT_EQ(map.LeftIndents.Count(), 2u);
    EXPECT_EQ(map.LeftIndents[0].Offset, 35);
    EXPECT_EQ(map.LeftIndents[1].Offset, 70);
    EXPECT_EQ(map.LeftIndents[1].Level, 2);
    EXPECT_EQ(map.LeftAt(100), 80);
    EXPECT_EQ(map.LeftAt(99), 10);  // not before the list began
    EXPECT_EQ(map.LeftAt(5000), 80);  // open-ended

    map.SetListLevel(300, 1);  // closes level 2 only
    EXPECT_EQ(map.ListLevel, 1);
    EXPECT_EQ(map.LeftAt(300), 45);
    EXPECT_EQ(map.LeftAt(298), 80);

    map.SetListLevel(500, 0);
    EXPECT_EQ(map.LeftAt(500), 10);
    EXPECT_EQ(map.LeftAt(498), 45);
    for (const auto& rec : map.LeftIndents)
        EXPECT_EQ(rec->Level, 0);
    EXPECT_EQ(map.FloatBottom(), 499);  // closed levels count as floats from now on

    map.SetListLevel(600, 0);  // the same level changes nothing
    EXPECT_EQ(map.LeftIndents.Count(), 2u);
}

TEST(IndentMapTest, FloatsNarrowTheirSideUntilTheirBottom)
{
    IndentMap map;
    map.Reset(10, 500);
    map.AddFloat(0, 50, 100, IndentMapBase::kLeftSide);
    EXPECT_EQ(map.LeftAt(0), 60);
    EXPECT_EQ(map.LeftAt(99), 60);
    EXPECT_EQ(map.LeftAt(100), 10);
    EXPECT_EQ(map.LeftAt(-1), 10);

    map.AddFloat(20, 20, 30, IndentMapBase::kLeftSide);  // placed beside the first
    EXPECT_EQ(map.LeftAt(20), 80);
    EXPECT_EQ(map.LeftAt(50), 60);

    map.AddFloat(0, 40, 50, IndentMapBase::kRightSide);
    map.AddFloat(10, 30, 10, IndentMapBase::kRightSide);
    EXPECT_EQ(map.RightAt(0), 460);
    EXPECT_EQ(map.RightAt(10), 430);
    EXPECT_EQ(map.RightAt(20), 460);
    EXPECT_EQ(map.RightAt(50), 500);

    map.AddFloat(0, 999, 999, 2);  // centred objects do not float
    EXPECT_EQ(map.LeftIndents.Count() + map.RightIndents.Count(), 4u);

    // A list level opened beside a float indents beyond it.
    map.SetListLevel(30, 1);
    EXPECT_EQ(map.LeftIndents.Last().Offset, 80 - 10 + 35);
}

TEST(IndentMapTest, ClearPositionsAndFloatBottom)
{
    IndentMap map;
    map.Reset(0, 400);
    int32_t leftY = -1, rightY = -1;
    map.ClearPositions(leftY, rightY);
    EXPECT_EQ(leftY, 0);
    EXPECT_EQ(rightY, 0);
    EXPECT_EQ(map.FloatBottom(), 0);

    map.AddFloat(10, 40, 90, IndentMapBase::kLeftSide);   // bottom 100
    map.AddFloat(0, 40, 30, IndentMapBase::kLeftSide);    // bottom 30
    map.AddFloat(5, 40, 200, IndentMapBase::kRightSide);  // bottom 205
    map.ClearPositions(leftY, rightY);
    EXPECT_EQ(leftY, 101);
    EXPECT_EQ(rightY, 206);
    EXPECT_EQ(map.FloatBottom(), 205);

    // Open list levels are not floats: they move neither the clear positions nor the bottom.
    map.SetListLevel(300, 1);
    map.ClearPositions(leftY, rightY);
    EXPECT_EQ(leftY, 101);
    EXPECT_EQ(map.FloatBottom(), 205);

    map.Clear();
    EXPECT_TRUE(map.LeftIndents.Empty() && map.RightIndents.Empty());
    EXPECT_EQ(map.ListLevel, 1);  // clearing leaves the fields; Reset is the owner's next step
    map.Reset(0, 400);
    EXPECT_EQ(map.ListLevel, 0);
}

TEST(IndentMapTest, LeftClearYLooksOnlyAtFloatsBeyondTheListIndent)
{
    IndentMap map;
    map.Reset(0, 400);
    map.AddFloat(0, 20, 50, IndentMapBase::kLeftSide);  // offset 20, within the list's 35
    map.SetListLevel(10, 1);                            // offset 20 + 35 = 55
    EXPECT_EQ(map.LeftClearY(), 1);                     // nothing reaches beyond 55
    map.AddFloat(10, 30, 100, IndentMapBase::kLeftSide);  // offset 55 + 30 = 85, bottom 110
    EXPECT_EQ(map.LeftClearY(), 111);
}

TEST(IndentMapTest, ExtremeYValuesDoNotWrap)
{
    IndentMap map;
    map.Reset(0, 100);
    map.AddFloat(INT32_MAX - 5, 10, 100, IndentMapBase::kLeftSide);
    EXPECT_EQ(map.LeftIndents[0].YBottom, INT32_MAX);
    int32_t leftY = 0, rightY = 0;
    map.ClearPositions(leftY, rightY);
    EXPECT_EQ(leftY, INT32_MAX);
    EXPECT_EQ(map.LeftClearY(), 1);
}

// The map answers its queries from records it indexes as they close; the answers must stay those the
// records themselves give, worked out here from the public lists, through any mix of floats, list
// levels opened and closed (to below 0 too), edges reset without clearing, and queries above and below,
// as layout asks them and then as drawing does.
TEST(IndentMapTest, AnswersFollowTheRecordsThroughAnySequence)
{
    auto covering = [](const base::OwningList<IndentRec>& records, int32_t y, bool left) {
        int16_t widest = 0;
        for (const auto& rec : records)
            if (rec->Covers(y))
                widest = left ? std::max(widest, rec->Offset) : std::min(widest, rec->Offset);
        return widest;
    };
    uint32_t seed = 99;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int run = 0; run < 40; ++run) {
        IndentMap map;
        map.Reset(0, 600);
        int32_t y = 0;
        for (int step = 0; step < 600; ++step) {
            switch (next() % 6) {
            case 0:
                map.AddFloat(y, static_cast<int16_t>(5 + next() % 60), static_cast<int16_t>(next() % 90),
                             next() % 2 ? IndentMapBase::kLeftSide : IndentMapBase::kRightSide);
                break;
            case 1:
                map.SetListLevel(y, static_cast<int16_t>(static_cast<int>(next() % 5) - (next() % 30 == 0 ? 2 : 0)));
                break;
            case 2:
                if (next() % 8 == 0)
                    map.Reset(static_cast<int16_t>(next() % 20), 600);
                break;
            default:
                y += static_cast<int32_t>(next() % 25);
                break;
            }
            int32_t probe = next() % 4 == 0 ? static_cast<int32_t>(next() % static_cast<uint32_t>(y + 1)) : y;
            ASSERT_EQ(map.LeftAt(probe), covering(map.LeftIndents, probe, true) + map.LeftEdge) << run << "/" << step;
            ASSERT_EQ(map.RightAt(probe), covering(map.RightIndents, probe, false) + map.RightEdge) << run << "/" << step;

            int32_t bottom = 0;
            for (const auto* list : {&map.LeftIndents, &map.RightIndents})
                for (const auto& rec : *list)
                    if (rec->Level == 0)
                        bottom = std::max(bottom, rec->YBottom);
            ASSERT_EQ(map.FloatBottom(), bottom) << run << "/" << step;

            int16_t listIndent = 0;
            for (const auto& rec : map.LeftIndents)
                if (rec->Level == map.ListLevel)
                    listIndent = rec->Offset;
            int64_t clear = 0;
            for (const auto& rec : map.LeftIndents)
                if (rec->Offset > listIndent)
                    clear = std::max<int64_t>(clear, rec->YBottom);
            ASSERT_EQ(map.LeftClearY(), static_cast<int32_t>(std::min<int64_t>(clear + 1, INT32_MAX))) << run << "/" << step;
        }
        // Drawing asks anywhere on the page, top to bottom, after the layout has placed everything.
        map.Reset(7, 607);
        for (int32_t probe = -3; probe <= y + 100; probe += 3) {
            ASSERT_EQ(map.LeftAt(probe), covering(map.LeftIndents, probe, true) + map.LeftEdge) << run << "@" << probe;
            ASSERT_EQ(map.RightAt(probe), covering(map.RightIndents, probe, false) + map.RightEdge) << run << "@" << probe;
        }
        map.Clear();
        EXPECT_EQ(map.FloatBottom(), 0);
        EXPECT_EQ(map.LeftAt(0), map.LeftEdge);
    }
}

}  // namespace
