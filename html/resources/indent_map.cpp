#include "html/resources/indent_map.h"

#include <algorithm>
#include <limits>

namespace vqx::html {

namespace {

// Y values are 32-bit; a sum past the range stays at its end rather than wrapping.
int32_t ClampY(int64_t y)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(y, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// 1 + the largest bottom among the floats of one side, or 0 when it has none.
int32_t ClearBelow(const base::OwningList<IndentRec>& records)
{
    int32_t clear = 0;
    for (const auto& rec : records)
        if (rec->Level == 0)
            clear = std::max(clear, ClampY(int64_t{rec->YBottom} + 1));
    return clear;
}

}  // namespace

void IndentMapBase::Clear()
{
    LeftIndents.Clear();
    RightIndents.Clear();
}

void IndentMapBase::Reset(int16_t leftEdge, int16_t rightEdge)
{
    LeftEdge = leftEdge;
    RightEdge = rightEdge;
    ListLevel = 0;
}

void IndentMapBase::AddFloat(int32_t y, int16_t w, int16_t h, int side)
{
    const int32_t bottom = ClampY(int64_t{y} + h);
    if (side == kLeftSide)
        LeftIndents.Emplace(static_cast<int16_t>(LeftAt(y) + w - LeftEdge), y, bottom, int16_t{0});
    else if (side == kRightSide)
        RightIndents.Emplace(static_cast<int16_t>(RightAt(y) - RightEdge - w), y, bottom, int16_t{0});
}

int16_t IndentMapBase::LeftAt(int32_t y) const
{
    int16_t widest = 0;
    for (const auto& rec : LeftIndents)
        if (rec->Covers(y))
            widest = std::max(widest, rec->Offset);
    return static_cast<int16_t>(widest + LeftEdge);
}

int16_t IndentMapBase::RightAt(int32_t y) const
{
    int16_t widest = 0;
    for (const auto& rec : RightIndents)
        if (rec->Covers(y))
            widest = std::min(widest, rec->Offset);
    return static_cast<int16_t>(widest + RightEdge);
}

int32_t IndentMapBase::FloatBottom() const
{
    int32_t bottom = 0;
    for (const auto* list : {&LeftIndents, &RightIndents})
        for (const auto& rec : *list)
            if (rec->Level == 0)
                bottom = std::max(bottom, rec->YBottom);
    return bottom;
}

void IndentMapBase::ClearPositions(int32_t& leftY, int32_t& rightY) const
{
    leftY = ClearBelow(LeftIndents);
    rightY = ClearBelow(RightIndents);
}

int32_t IndentMapBase::LeftClearY() const
{
    int16_t listIndent = 0;
    for (const auto& rec : LeftIndents)
        if (rec->Level == ListLevel)
            listIndent = rec->Offset;  // the last such record counts
    int64_t bottom = 0;
    for (const auto& rec : LeftIndents)
        if (rec->Offset > listIndent)
            bottom = std::max<int64_t>(bottom, rec->YBottom);
    return ClampY(bottom + 1);
}

void IndentMapBase::SetListLevel(int32_t y, int16_t level)
{
    if (level > ListLevel) {
        // Each new level is placed after the ones below it, so it indents beyond them and beyond any
        // left float at y.
        for (int i = ListLevel + 1; i <= level; ++i)
            LeftIndents.Emplace(static_cast<int16_t>(LeftAt(y) - LeftEdge + kListIndent), y, kOpenEnded,
                                static_cast<int16_t>(i));
        ListLevel = level;
    } else if (level < ListLevel && ListLevel >= 1) {
        for (auto& rec : LeftIndents) {
            if (rec->Level > level) {
                rec->Level = 0;
                rec->YBottom = ClampY(int64_t{y} - 1);
            }
        }
        ListLevel = level;
    }
}

}  // namespace vqx::html
