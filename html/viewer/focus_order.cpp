/*
 * Turns a laid-out page into the flat list of places the Tab key stops at. A recursive visitor
 * hands over the sections in reading order, and a walker picks out the text sections and merges
 * each one's controls and map areas with its link runs by character position. The walker remembers
 * the end of the last text section, which lets a link that goes on in the next one lengthen its
 * stop instead of adding another. Stepping through the finished list is index arithmetic, with -1
 * for no stop.
 */
#include "html/viewer/focus_order.h"

#include <algorithm>

#include "html/layout/document.h"
#include "html/layout/form_control.h"
#include "html/layout/table.h"
#include "html/layout/text_section.h"

namespace vqx::html {

namespace {

class FocusWalk {
public:
    explicit FocusWalk(std::vector<FocusStop>& stops) : stops_(stops) {}

    void Walk(const Cell& cell)
    {
        VisitInReadingOrder(cell, [this](const Section& section) {
            if (section.Role() == SectionRole::Text)
                WalkText(static_cast<const TextSection&>(section));
        });
    }

private:
    void WalkText(const TextSection& section)
    {
        // The objects that are stops of their own (controls, the areas of mapped pictures) by position,
        // between the links of the text around them.
        std::vector<FocusStop> objects;
        for (FormControl* control : section.Controls) {
            const int32_t pos = section.FirstPos + control->Pos;
            objects.push_back(FocusStop{{}, control, -1, pos, pos + 1, control});
        }
        for (const auto& image : section.Images)
            AddAreas(section, *image, objects);
        // The areas of one picture share a single From, so only a stable sort keeps them in the
        // order of their map.
        std::stable_sort(objects.begin(), objects.end(),
                         [](const FocusStop& a, const FocusStop& b) { return a.From < b.From; });

        const int32_t end = section.FirstPos + section.CharCount;
        size_t next = 0;
        // The index next only moves forward, so an object is emitted once however often the runs
        // ask for it.
        const auto takeObjectsBefore = [&](int32_t pos) {
            for (; next < objects.size() && objects[next].From < pos; ++next)
                stops_.push_back(objects[next]);
        };
        const FontRunList& runs = section.Fonts;
        for (size_t r = 0; r < runs.Count(); ++r) {
            const int32_t from = section.FirstPos + runs[r].StartPos;
            const int32_t to = r + 1 < runs.Count() ? section.FirstPos + runs[r + 1].StartPos : end;
            // Asking for from + 1 takes in an object on the run's first character. With a run from
            // 10 to 20, a control at 10 goes before the link and one at 15 after it.
            takeObjectsBefore(from + 1);
            if (runs[r].IsLink() && to > from)
                AddLink(runs[r].Link(), from, to, section.FirstPos);
            takeObjectsBefore(to);
        }
        // Picks up objects at the end position itself, and those of a section that has no runs.
        takeObjectsBefore(end + 1);
        // Set only after the loop: while the runs are read, AddLink needs the end of the text
        // section before this one.
        sectionEnd_ = end;
    }

    static void AddAreas(const TextSection& section, const InlineImage& image, std::vector<FocusStop>& out)
    {
        if (!image.UseMap || !section.Document)
            return;
        // The first map of that name wins. Areas without an address give no stop but still count,
        // so Area is the index in the map itself.
        for (const auto& map : section.Document->Maps) {
            if (map->MapName != image.MapName)
                continue;
            const int32_t pos = section.FirstPos + image.Pos;
            for (size_t i = 0; i < map->AreaUrls.Count(); ++i)
                if (!map->AreaUrls[i].empty())
                    out.push_back(FocusStop{{map->AreaUrls[i], map->AreaTargets[i]}, nullptr, static_cast<int>(i),
                                            pos, pos + 1, &image});
            return;
        }
    }

    void AddLink(const UrlTarget& link, int32_t from, int32_t to, int32_t sectionStart)
    {
        // Runs of one link follow each other in a section, and a link goes on in the next section
        // where a line break or a new paragraph parted it.
        if (!stops_.empty() && stops_.back().Source == &link &&
            (stops_.back().To == from || (stops_.back().To == sectionEnd_ && from == sectionStart))) {
            // Runs 5 to 9 and 9 to 14 of one link become a stop from 5 to 14. Source compares the
            // address of the target object, not its text; a control or area emitted in between
            // makes the rest of the link a stop of its own.
            stops_.back().To = to;
            return;
        }
        stops_.push_back(FocusStop{link, nullptr, -1, from, to, &link});
    }

    std::vector<FocusStop>& stops_;
    int32_t sectionEnd_ = -1;
};

}  // namespace

void VisitInReadingOrder(const Cell& cell, const std::function<void(const Section&)>& visit)
{
    for (size_t i = 0; i < cell.Count(); ++i) {
        const Section& section = cell[i];
        visit(section);
        if (section.Role() != SectionRole::Table)
            continue;
        const auto& table = static_cast<const Table&>(section);
        const auto caption = [&](bool onTop) {
            if (table.Caption && table.Caption->Content && table.CaptionOnTop == onTop)
                VisitInReadingOrder(*table.Caption->Content, visit);
        };
        caption(true);
        for (size_t r = 0; r < table.Rows.Count(); ++r)
            for (size_t c = 0; c < table.Rows[r].Count(); ++c) {
                const TableCell& tableCell = table.Rows[r][c];
                if (!tableCell.IsPlaceholder() && tableCell.Content)
                    VisitInReadingOrder(*tableCell.Content, visit);
            }
        caption(false);
    }
}

std::vector<FocusStop> FocusOrder(const Cell& cell)
{
    std::vector<FocusStop> stops;
    FocusWalk(stops).Walk(cell);
    return stops;
}

// Passing either end gives -1, which as current starts over: with 3 stops, forward from 2 gives -1
// and the next call gives 0.
int NextFocusStop(int current, int count, bool forward)
{
    if (count <= 0)
        return -1;
    if (current < 0)
        return forward ? 0 : count - 1;
    const int next = forward ? current + 1 : current - 1;
    return next >= 0 && next < count ? next : -1;
}

}  // namespace vqx::html
