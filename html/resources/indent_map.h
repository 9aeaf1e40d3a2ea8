#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/owning_list.h"

namespace vqx::html {

// One indent: a floating object, or a list level, narrowing the text area over a band of Y values.
struct IndentRec {
    IndentRec(int16_t offset, int32_t yTop, int32_t yBottom, int16_t level)
        : Offset(offset), YTop(yTop), YBottom(yBottom), Level(level)
    {
    }

    // Left records: the indent from LeftEdge. Right records: a value of 0 or less, from RightEdge.
    int16_t Offset;
    int32_t YTop;     // the first Y it applies to
    int32_t YBottom;  // the first Y it no longer applies to
    int16_t Level;    // 0 for a floating object or a closed list level; n for open list level n

    bool Covers(int32_t y) const { return YTop <= y && y < YBottom; }
};

// A cell's floats and list indents: where text may start and end at a given Y. The owner clears it,
// resets the edges and sets Width before each layout pass.
class IndentMapBase {
public:
    // Each open list level indents its items this much beyond the level before.
    static constexpr int16_t kListIndent = 35;
    // The bottom of an open list level's record: it lasts until the level is closed.
    static constexpr int32_t kOpenEnded = 9999999;
    // The alignment ordinals of AddFloat's side.
    static constexpr int kLeftSide = 1;
    static constexpr int kRightSide = 3;

    IndentMapBase() = default;
    virtual ~IndentMapBase() = default;
    IndentMapBase(const IndentMapBase&) = delete;
    IndentMapBase& operator=(const IndentMapBase&) = delete;

    int16_t Width = 0;      // the owning cell's width; the owner's business
    int16_t ClipWidth = 0;  // set while drawing; the owner's business
    base::OwningList<IndentRec> LeftIndents;
    base::OwningList<IndentRec> RightIndents;
    int16_t ListLevel = 0;
    int16_t LeftEdge = 0;
    int16_t RightEdge = 0;

    // Frees every record of both lists; the fields stay.
    void Clear();
    // New edges and no open list; the records are the owner's to clear first.
    void Reset(int16_t leftEdge, int16_t rightEdge);
    // Places an object w wide and h high at y against the side it floats to (1 left, 3 right; any
    // other side adds nothing), beside whatever already floats there.
    void AddFloat(int32_t y, int16_t w, int16_t h, int side);
    // The text boundaries at y.
    int16_t LeftAt(int32_t y) const;
    int16_t RightAt(int32_t y) const;
    // The lowest bottom of any float or closed list level, at least 0.
    int32_t FloatBottom() const;
    // The first Y clear of every left and of every right float.
    void ClearPositions(int32_t& leftY, int32_t& rightY) const;
    // The first Y clear of the left floats that reach beyond the current list level's indent.
    int32_t LeftClearY() const;
    // Opens list levels up to level, each 35 pixels further in, or closes the levels above it at y.
    void SetListLevel(int32_t y, int16_t level);

private:
    // A record that no longer changes: a float, or a closed list level. A page's lists and floats leave
    // thousands of them behind the line being laid out, which every query would otherwise walk.
    struct Band {
        int32_t yTop;
        int32_t yBottom;
        int16_t offset;
    };
    // One side's closed records in the order they closed, with the greatest bottom among each prefix:
    // the records of a prefix whose greatest bottom is at or above y cannot cover y.
    struct ClosedBands {
        std::vector<Band> bands;
        std::vector<int32_t> prefixBottom;
        std::map<int16_t, int32_t> bottomByOffset;  // the greatest bottom of each offset
        void Add(const IndentRec& rec);
        void Clear();
        template <typename F>
        void ForEachAtOrBelow(int32_t y, F&& f) const;
    };
    void Closed(const IndentRec& rec, bool left);

    // The records change only through these members, which keep the bands in step with them.
    ClosedBands closedLeft_;
    ClosedBands closedRight_;
    std::vector<IndentRec*> openLeft_;  // open list levels, in the order of LeftIndents
    int32_t floatBottom_ = 0;
    bool indexed_ = true;  // false once a level below 0 broke what the bands rely on
};

// The indent map of one cell.
class IndentMap : public IndentMapBase {};

}  // namespace vqx::html
