/*
 * Keeps running tops and running maxima of a flow's blocks, so that a lookup is one binary search
 * even where a tall block paints past later ones. Append carries on from the last top, so blocks
 * go in from the top down. Clear must come before a flow is built anew.
 */
#include "html/layout/flow_index.h"

#include <algorithm>
#include <limits>

namespace vqx::html {

namespace {

int32_t ClampY(int64_t y)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(y, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void PushMax(std::vector<int32_t>& prefixMax, int32_t value)
{
    prefixMax.push_back(prefixMax.empty() ? value : std::max(prefixMax.back(), value));
}

}  // namespace

void FlowIndex::Clear()
{
    // One entry more than there are blocks: Count() is 0 and Append finds a top to start from.
    tops_.assign(1, 0);
    paintBottom_.clear();
    flowBottom_.clear();
    firstPos_.clear();
    endPos_.clear();
    rising_ = true;
}

void FlowIndex::Reserve(size_t count)
{
    tops_.reserve(count + 1);
    for (auto* v : {&paintBottom_, &flowBottom_, &firstPos_, &endPos_})
        v->reserve(count);
}

void FlowIndex::Append(int32_t flowHeight, int32_t paintHeight, int32_t firstPos, int32_t endPos)
{
    const int32_t top = tops_.back();
    rising_ = rising_ && flowHeight >= 0 && (firstPos_.empty() || firstPos >= firstPos_.back());
    // Flow heights 10, 5 with painted heights 30, 5 store 30, 30, so FirstPaintingBelow(20) gives
    // block 0.
    PushMax(paintBottom_, ClampY(int64_t{top} + paintHeight));
    PushMax(flowBottom_, ClampY(int64_t{top} + flowHeight));
    firstPos_.push_back(firstPos);
    PushMax(endPos_, endPos);
    tops_.push_back(ClampY(int64_t{top} + flowHeight));
}

size_t FlowIndex::FirstAbove(const std::vector<int32_t>& prefixMax, int32_t value)
{
    return static_cast<size_t>(std::upper_bound(prefixMax.begin(), prefixMax.end(), value) - prefixMax.begin());
}

size_t FlowIndex::FirstPaintingBelow(int32_t y) const { return FirstAbove(paintBottom_, y); }

size_t FlowIndex::FirstFlowingBelow(int32_t y) const { return FirstAbove(flowBottom_, y); }

size_t FlowIndex::FirstEndingAfter(int32_t pos) const { return FirstAbove(endPos_, pos); }

}  // namespace vqx::html
