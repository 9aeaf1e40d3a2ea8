#include "html/resources/indent_map.h"

#include <algorithm>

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

// Below this many bands a walk over them is cheaper than building a tree to ask.
constexpr size_t kWalkLimit = 32;

}  // namespace

// ---- Staircase

void IndentMapBase::Staircase::Add(int32_t key, int32_t value)
{
    if (value <= 0)
        return;
    auto at = steps_.lower_bound(key);
    if (at != steps_.end() && at->second >= value)
        return;  // outdone by an entry at this key or above
    at = steps_.insert_or_assign(key, value).first;
    while (at != steps_.begin()) {
        auto before = std::prev(at);
        if (before->second > value)
            break;
        steps_.erase(before);
    }
}

int32_t IndentMapBase::Staircase::Above(int32_t key) const
{
    auto above = steps_.upper_bound(key);
    return above == steps_.end() ? 0 : above->second;
}

// ---- Bands

void IndentMapBase::Bands::Add(int32_t yTop, int32_t yBottom, int32_t value)
{
    bands_.push_back(Band{yTop, yBottom, value});
    valueByBottom_.Add(yBottom, value);
    lowestTop_ = std::max(lowestTop_, yTop);
    clearBelow_ = std::max(clearBelow_, ClampY(int64_t{yBottom} + 1));
    treeCurrent_ = false;
}

void IndentMapBase::Bands::Clear()
{
    bands_.clear();
    valueByBottom_.Clear();
    lowestTop_ = std::numeric_limits<int32_t>::min();
    clearBelow_ = 0;
    ys_.clear();
    tree_.clear();
    treeCurrent_ = false;
}

// Leaf k of the tree stands for the Y values from ys_[k] up to ys_[k + 1]; a band raises the nodes that
// together cover its leaves, so the answer at a leaf is the greatest value on its way to the root.
void IndentMapBase::Bands::BuildTree() const
{
    ys_.clear();
    for (const Band& band : bands_) {
        ys_.push_back(band.yTop);
        ys_.push_back(band.yBottom);
    }
    std::sort(ys_.begin(), ys_.end());
    ys_.erase(std::unique(ys_.begin(), ys_.end()), ys_.end());
    const size_t leaves = ys_.size() - 1;
    tree_.assign(2 * leaves, 0);
    auto leafOf = [&](int32_t y) { return static_cast<size_t>(std::lower_bound(ys_.begin(), ys_.end(), y) - ys_.begin()); };
    for (const Band& band : bands_) {
        if (band.value <= 0 || band.yTop >= band.yBottom)
            continue;
        for (size_t l = leafOf(band.yTop) + leaves, r = leafOf(band.yBottom) + leaves; l < r; l >>= 1, r >>= 1) {
            if (l & 1) {
                tree_[l] = std::max(tree_[l], band.value);
                ++l;
            }
            if (r & 1) {
                --r;
                tree_[r] = std::max(tree_[r], band.value);
            }
        }
    }
    treeCurrent_ = true;
}

int32_t IndentMapBase::Bands::Widest(int32_t y) const
{
    if (y >= lowestTop_)
        return valueByBottom_.Above(y);
    if (bands_.size() <= kWalkLimit) {
        int32_t widest = 0;
        for (const Band& band : bands_)
            if (band.yTop <= y && y < band.yBottom)
                widest = std::max(widest, band.value);
        return widest;
    }
    if (!treeCurrent_)
        BuildTree();
    const size_t leaves = ys_.size() - 1;
    auto after = std::upper_bound(ys_.begin(), ys_.end(), y);
    if (after == ys_.begin() || after == ys_.end())
        return 0;  // above every band or at or below every bottom
    int32_t widest = 0;
    for (size_t node = static_cast<size_t>(after - ys_.begin()) - 1 + leaves; node >= 1; node >>= 1)
        widest = std::max(widest, tree_[node]);
    return widest;
}

// ---- IndentMapBase

void IndentMapBase::Closed(const IndentRec& rec, bool left)
{
    if (left) {
        closedLeft_.Add(rec.YTop, rec.YBottom, rec.Offset);
        bottomByOffset_.Add(rec.Offset, rec.YBottom);
    } else {
        closedRight_.Add(rec.YTop, rec.YBottom, -int32_t{rec.Offset});
    }
    floatBottom_ = std::max(floatBottom_, rec.YBottom);
}

void IndentMapBase::CloseLevel(IndentRec& rec, int32_t y)
{
    rec.Level = 0;
    rec.YBottom = ClampY(int64_t{y} - 1);
    Closed(rec, true);
}

void IndentMapBase::RestackOpenLevels()
{
    stacked_ = true;
    for (size_t k = 0; k < open_.size(); ++k) {
        const IndentRec& rec = *open_[k].rec;
        open_[k].widest = k == 0 ? rec.Offset : std::max(open_[k - 1].widest, rec.Offset);
        stacked_ = stacked_ && rec.Level == static_cast<int>(k + 1) && (k == 0 || open_[k - 1].rec->YTop <= rec.YTop);
    }
}

int16_t IndentMapBase::WidestOpen(int32_t y) const
{
    // An open level lasts until it closes, so it covers y once y reaches its top.
    if (y >= kOpenEnded)
        return 0;
    if (stacked_) {
        auto reached = std::upper_bound(open_.begin(), open_.end(), y,
                                        [](int32_t at, const OpenLevel& level) { return at < level.rec->YTop; });
        return reached == open_.begin() ? int16_t{0} : std::max(int16_t{0}, std::prev(reached)->widest);
    }
    int16_t widest = 0;
    for (const OpenLevel& level : open_)
        if (level.rec->Covers(y))
            widest = std::max(widest, level.rec->Offset);
    return widest;
}

void IndentMapBase::Clear()
{
    LeftIndents.Clear();
    RightIndents.Clear();
    closedLeft_.Clear();
    closedRight_.Clear();
    bottomByOffset_.Clear();
    open_.clear();
    stacked_ = true;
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
    if (indexed_)
        return static_cast<int16_t>(std::max<int32_t>(WidestOpen(y), closedLeft_.Widest(y)) + LeftEdge);
    int16_t widest = 0;
    for (const auto& rec : LeftIndents)
        if (rec->Covers(y))
            widest = std::max(widest, rec->Offset);
    return static_cast<int16_t>(widest + LeftEdge);
}

int16_t IndentMapBase::RightAt(int32_t y) const
{
    // Right records are all floats, closed from the start.
    return static_cast<int16_t>(RightEdge - closedRight_.Widest(y));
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
    leftY = indexed_ ? closedLeft_.ClearBelow() : ClearBelow(LeftIndents);
    rightY = closedRight_.ClearBelow();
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
        } else if (stacked_ && static_cast<size_t>(ListLevel) <= open_.size()) {
            listIndent = open_[static_cast<size_t>(ListLevel) - 1].rec->Offset;
        } else {
            for (size_t k = open_.size(); k-- > 0;) {
                if (open_[k].rec->Level == ListLevel) {
                    listIndent = open_[k].rec->Offset;
                    break;
                }
            }
        }
        if (!open_.empty() && open_.back().widest > listIndent)
            bottom = kOpenEnded;
        bottom = std::max<int64_t>(bottom, bottomByOffset_.Above(listIndent));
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
        for (int i = ListLevel + 1; i <= level; ++i) {
            IndentRec& rec = LeftIndents.Emplace(static_cast<int16_t>(LeftAt(y) - LeftEdge + kListIndent), y,
                                                 kOpenEnded, static_cast<int16_t>(i));
            stacked_ = stacked_ && i == static_cast<int>(open_.size() + 1) && (open_.empty() || open_.back().rec->YTop <= y);
            open_.push_back({&rec, open_.empty() ? rec.Offset : std::max(open_.back().widest, rec.Offset)});
        }
        ListLevel = level;
    } else if (level < ListLevel && ListLevel >= 1) {
        if (!indexed_) {
            for (auto& rec : LeftIndents) {
                if (rec->Level > level) {
                    rec->Level = 0;
                    rec->YBottom = ClampY(int64_t{y} - 1);
                }
            }
        } else if (stacked_) {
            // The levels above the new one are the last ones opened.
            while (!open_.empty() && open_.back().rec->Level > level) {
                CloseLevel(*open_.back().rec, y);
                open_.pop_back();
            }
        } else {
            std::erase_if(open_, [&](const OpenLevel& open) {
                if (open.rec->Level <= level)
                    return false;
                CloseLevel(*open.rec, y);
                return true;
            });
            RestackOpenLevels();
        }
        ListLevel = level;
    }
}

}  // namespace vqx::html
