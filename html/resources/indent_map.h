#pragma once

#include <cstdint>
#include <limits>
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
    // The greatest value among entries whose key lies above a given key, for entries that only ever
    // arrive. An entry outdone by one of a higher key and at least its value is dropped, so the values
    // fall as the keys rise and the answer is the first entry above the key. Values of 0 or less are
    // never kept: every query here starts from 0.
    class Staircase {
    public:
        void Add(int32_t key, int32_t value);
        int32_t Above(int32_t key) const;
        void Clear() { steps_.clear(); }

    private:
        std::map<int32_t, int32_t> steps_;
    };

    // One side's records that no longer change: its floats, and on the left the closed list levels.
    // A page leaves thousands of them behind the line being laid out. Values are offsets on the left
    // and negated offsets on the right, so that the answer is always the greatest value covering y.
    class Bands {
    public:
        void Add(int32_t yTop, int32_t yBottom, int32_t value);
        void Clear();
        // The greatest value among the bands covering y, at least 0.
        int32_t Widest(int32_t y) const;
        // 1 + the lowest bottom, or 0 without bands.
        int32_t ClearBelow() const { return clearBelow_; }

    private:
        struct Band {
            int32_t yTop;
            int32_t yBottom;
            int32_t value;
        };
        void BuildTree() const;

        std::vector<Band> bands_;
        // Layout asks at the Y it has reached, below the top of every band so far; there only the
        // bottoms matter.
        Staircase valueByBottom_;
        int32_t lowestTop_ = std::numeric_limits<int32_t>::min();
        int32_t clearBelow_ = 0;
        // Drawing asks anywhere on the page: a segment tree over the bands' distinct Y values, built
        // when such a question first comes after a band was added.
        mutable std::vector<int32_t> ys_;
        mutable std::vector<int32_t> tree_;
        mutable bool treeCurrent_ = false;
    };

    // An open list level, with the widest offset of it and the levels opened before it.
    struct OpenLevel {
        IndentRec* rec;
        int16_t widest;
    };

    void Closed(const IndentRec& rec, bool left);
    void CloseLevel(IndentRec& rec, int32_t y);
    void RestackOpenLevels();
    // The widest offset among the open levels that cover y, at least 0.
    int16_t WidestOpen(int32_t y) const;

    // The records change only through these members, which keep the indexes in step with them.
    Bands closedLeft_;
    Bands closedRight_;
    Staircase bottomByOffset_;  // the greatest bottom among the closed left records of each offset
    std::vector<OpenLevel> open_;  // open list levels, in the order of LeftIndents
    bool stacked_ = true;          // open_ holds levels 1, 2, ... in order, with tops going down
    int32_t floatBottom_ = 0;
    bool indexed_ = true;  // false once a level below 0 broke what the indexes rely on
};

// The indent map of one cell.
class IndentMap : public IndentMapBase {};

}  // namespace vqx::html
