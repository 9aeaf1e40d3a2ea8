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

void IndentMapBase::ClosedBands::Add(const IndentRec& rec)
{
    bands.push_back(Band{rec.YTop, rec.YBottom, rec.Offset});
    prefixBottom.push_back(prefixBottom.empty() ? rec.YBottom : std::max(prefixBottom.back(), rec.YBottom));
    auto [it, inserted] = bottomByOffset.emplace(rec.Offset, rec.YBottom);
    if (!inserted)
        it->second = std::max(it->second, rec.YBottom);
}

void IndentMapBase::ClosedBands::Clear()
{
    bands.clear();
    prefixBottom.clear();
    bottomByOffset.clear();
}

// Calls f with every band that may cover y: those after the last prefix whose bottom is at or above y.
template <typename F>
void IndentMapBase::ClosedBands::ForEachAtOrBelow(int32_t y, F&& f) const
{
    auto first = std::upper_bound(prefixBottom.begin(), prefixBottom.end(), y);
    for (size_t i = static_cast<size_t>(first - prefixBottom.begin()); i < bands.size(); ++i)
        f(bands[i]);
}

void IndentMapBase::Closed(const IndentRec& rec, bool left)
{
    (left ? closedLeft_ : closedRight_).Add(rec);
    floatBottom_ = std::max(floatBottom_, rec.YBottom);
}

void IndentMapBase::Clear()
{
    LeftIndents.Clear();
    RightIndents.Clear();
    closedLeft_.Clear();
    closedRight_.Clear();
    openLeft_.clear();
    floatBottom_ = 0;
    indexed_ = true;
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
        Closed(LeftIndents.Emplace(static_cast<int16_t>(LeftAt(y) + w - LeftEdge), y, bottom, int16_t{0}), true);
    else if (side == kRightSide)
        Closed(RightIndents.Emplace(static_cast<int16_t>(RightAt(y) - RightEdge - w), y, bottom, int16_t{0}), false);
}

int16_t IndentMapBase::LeftAt(int32_t y) const
{
    int16_t widest = 0;
    if (indexed_) {
        for (const IndentRec* rec : openLeft_)
            if (rec->Covers(y))
                widest = std::max(widest, rec->Offset);
        closedLeft_.ForEachAtOrBelow(y, [&](const Band& band) {
            if (band.yTop <= y && y < band.yBottom)
                widest = std::max(widest, band.offset);
        });
        return static_cast<int16_t>(widest + LeftEdge);
    }
    for (const auto& rec : LeftIndents)
        if (rec->Covers(y))
            widest = std::max(widest, rec->Offset);
    return static_cast<int16_t>(widest + LeftEdge);
}

int16_t IndentMapBase::RightAt(int32_t y) const
{
    // Right records are all floats, closed from the start.
    int16_t widest = 0;
    closedRight_.ForEachAtOrBelow(y, [&](const Band& band) {
        if (band.yTop <= y && y < band.yBottom)
            widest = std::min(widest, band.offset);
    });
    return static_cast<int16_t>(widest + RightEdge);
}

int32_t IndentMapBase::FloatBottom() const
{
    if (indexed_)
        return floatBottom_;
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
    int64_t bottom = 0;
    if (indexed_) {
        // The last record of the current level counts: with a list open its open record (a Reset without
        // a Clear can leave more than one), with none the last closed record.
        if (ListLevel == 0) {
            for (size_t i = LeftIndents.Count(); i-- > 0;) {
                if (LeftIndents[i].Level == 0) {
                    listIndent = LeftIndents[i].Offset;
                    break;
                }
            }
        } else {
            for (const IndentRec* rec : openLeft_)
                if (rec->Level == ListLevel)
                    listIndent = rec->Offset;
        }
        for (const IndentRec* rec : openLeft_)
            if (rec->Offset > listIndent)
                bottom = std::max<int64_t>(bottom, rec->YBottom);
        const auto& byOffset = closedLeft_.bottomByOffset;
        for (auto it = byOffset.upper_bound(listIndent); it != byOffset.end(); ++it)
            bottom = std::max<int64_t>(bottom, it->second);
        return ClampY(bottom + 1);
    }
    for (const auto& rec : LeftIndents)
        if (rec->Level == ListLevel)
            listIndent = rec->Offset;  // the last such record counts
    for (const auto& rec : LeftIndents)
        if (rec->Offset > listIndent)
            bottom = std::max<int64_t>(bottom, rec->YBottom);
    return ClampY(bottom + 1);
}

void IndentMapBase::SetListLevel(int32_t y, int16_t level)
{
    // Levels below 0 would make records of level 0 or less that are still open, or close records that
    // were closed already; from then on the map answers from its records alone.
    if (level < 0 || (level > ListLevel && ListLevel < 0))
        indexed_ = false;
    if (level > ListLevel) {
        // Each new level is placed after the ones below it, so it indents beyond them and beyond any
        // left float at y.
        for (int i = ListLevel + 1; i <= level; ++i)
            openLeft_.push_back(&LeftIndents.Emplace(static_cast<int16_t>(LeftAt(y) - LeftEdge + kListIndent), y,
                                                     kOpenEnded, static_cast<int16_t>(i)));
        ListLevel = level;
    } else if (level < ListLevel && ListLevel >= 1) {
        for (auto& rec : LeftIndents) {
            if (rec->Level > level) {
                rec->Level = 0;
                rec->YBottom = ClampY(int64_t{y} - 1);
            }
        }
        // Only open records have a level above 0 (while no level went below 0); they close in list order.
        std::vector<IndentRec*> stillOpen;
        for (IndentRec* rec : openLeft_) {
            if (rec->Level == 0)
                Closed(*rec, true);
            else
                stillOpen.push_back(rec);
        }
        openLeft_ = std::move(stillOpen);
        ListLevel = level;
    }
}

}  // namespace vqx::html
