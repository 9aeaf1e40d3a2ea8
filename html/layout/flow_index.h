#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vqx::html {

// Where the blocks of one vertical flow lie (the sections of a cell, and in the same way the rows of a
// table): each block's top within the flow, how far down it paints, and which character positions it
// numbers. Built once a layout has placed the blocks, so that drawing a screen and finding what lies
// under a point cost the same on a page of ten sections and on one of a million.
//
// The lookups give the first block that can qualify; the callers walk on from there while the blocks
// can still qualify (while their tops lie above what they look for, as long as Rising()).
class FlowIndex {
public:
    void Clear();
    void Reserve(size_t count);
    // The next block down the flow: its flow and painted heights, and its positions [firstPos, endPos).
    void Append(int32_t flowHeight, int32_t paintHeight, int32_t firstPos, int32_t endPos);

    size_t Count() const { return tops_.size() - 1; }
    // The top of block i relative to the top of the flow; Top(Count()) is the height of the whole flow.
    int32_t Top(size_t i) const { return tops_[i]; }
    int32_t FirstPos(size_t i) const { return firstPos_[i]; }
    // No block has a negative height or numbers positions before the one above it, so tops and first
    // positions only grow down the flow and a walk may stop at the first block past what it seeks.
    bool Rising() const { return rising_; }

    // The first block whose painted extent reaches below y: every block above it stops painting at or
    // above y. Count() when there is none.
    size_t FirstPaintingBelow(int32_t y) const;
    // The first block whose flow extent ends below y.
    size_t FirstFlowingBelow(int32_t y) const;
    // The first block whose positions run past pos.
    size_t FirstEndingAfter(int32_t pos) const;

private:
    // The greatest value of each prefix, so that a binary search finds the first block that reaches
    // beyond a value whatever the blocks above it did.
    static size_t FirstAbove(const std::vector<int32_t>& prefixMax, int32_t value);

    std::vector<int32_t> tops_{0};
    std::vector<int32_t> paintBottom_;
    std::vector<int32_t> flowBottom_;
    std::vector<int32_t> firstPos_;
    std::vector<int32_t> endPos_;
    bool rising_ = true;
};

}  // namespace vqx::html
