/*
 * Turns a cell of a laid-out page into one flat list of its headings, pictures, links and form
 * controls. A walk over the sections collects headings and pictures and remembers the text
 * sections it passes; the focus order then supplies links and controls, and the links take their
 * names from the remembered sections. The walk must therefore be finished before a link is named.
 * The two passes append in their own orders, so a stable sort by position merges them at the end.
 */
#include "html/viewer/page_outline.h"

#include <algorithm>

#include "html/layout/block_elements.h"
#include "html/layout/inline_objects.h"
#include "html/layout/text_section.h"
#include "html/viewer/focus_order.h"

namespace vqx::html {

namespace {

// A name as a reader hears it: blanks run together, none at the ends.
void AppendWords(std::string& name, std::string_view text)
{
    // A blank is written only after a non-blank, so leading blanks vanish and a run split between
    // two calls still becomes one: "a " followed by " b" gives "a b".
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == TextSection::kImageChar ||
                           c == TextSection::kControlChar;
        if (blank) {
            if (!name.empty() && name.back() != ' ')
                name += ' ';
        } else {
            name += c;
        }
    }
}

std::string Trimmed(std::string name)
{
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

class OutlineWalk {
public:
    explicit OutlineWalk(std::vector<OutlineItem>& items) : items_(items) {}

    void Visit(const Section& section)
    {
        if (const auto* space = dynamic_cast<const HeadingSpace*>(&section)) {
            // Heading spaces stand before and after a heading's text.
            heading_ = heading_ ? nullptr : space;
            // With no item open, the next heading section starts a new item instead of lengthening
            // the last one.
            open_ = -1;
            return;
        }
        if (section.Role() != SectionRole::Text)
            return;
        const auto& text = static_cast<const TextSection&>(section);
        sections_.push_back(&text);
        if (heading_ && heading_->HeadLevel >= 1) {
            // A heading may span several sections; the first opens the item and the later ones add
            // their words and move its end. The item is kept as an index because push_back may
            // move the vector's storage.
            if (open_ < 0) {
                OutlineItem item;
                item.Type = OutlineItem::Kind::Heading;
                item.Level = heading_->HeadLevel;
                item.From = text.FirstPos;
                open_ = static_cast<int>(items_.size());
                items_.push_back(item);
            }
            OutlineItem& item = items_[static_cast<size_t>(open_)];
            AppendWords(item.Name, text.Text);
            item.To = text.FirstPos + text.CharCount;
        }
        for (const auto& image : text.Images) {
            OutlineItem item;
            item.Type = OutlineItem::Kind::Picture;
            item.Name = image->Alt;
            item.Picture = image.get();
            // A picture takes one character of its section: with FirstPos 100 and Pos 4 it covers
            // 104 to 105.
            item.From = text.FirstPos + image->Pos;
            item.To = item.From + 1;
            items_.push_back(item);
        }
    }

    // The text of the characters from..to of the sections seen, and the ALT of their first picture.
    void NameOf(int32_t from, int32_t to, std::string& name, std::string& alt) const
    {
        for (const TextSection* section : sections_) {
            // Cuts the wanted range to this section: 95..110 against a section of 100..120 leaves
            // 100..110, which is offset 0, length 10 in its text.
            const int32_t a = std::max(from, section->FirstPos);
            const int32_t b = std::min(to, section->FirstPos + section->CharCount);
            if (a >= b)
                continue;
            AppendWords(name, std::string_view(section->Text).substr(static_cast<size_t>(a - section->FirstPos),
                                                                     static_cast<size_t>(b - a)));
            // Keeps the last word of one section from running into the first of the next.
            name += ' ';
            for (const auto& image : section->Images)
                if (alt.empty() && section->FirstPos + image->Pos >= a && section->FirstPos + image->Pos < b)
                    alt = image->Alt;
        }
    }

private:
    std::vector<OutlineItem>& items_;
    std::vector<const TextSection*> sections_;
    const HeadingSpace* heading_ = nullptr;
    int open_ = -1;
};

}  // namespace

std::vector<OutlineItem> PageOutline(const Cell& cell)
{
    std::vector<OutlineItem> items;
    OutlineWalk walk(items);
    VisitInReadingOrder(cell, [&walk](const Section& section) { walk.Visit(section); });

    const std::vector<FocusStop> stops = FocusOrder(cell);
    for (size_t i = 0; i < stops.size(); ++i) {
        const FocusStop& stop = stops[i];
        OutlineItem item;
        item.From = stop.From;
        item.To = stop.To;
        // The index has a meaning only against a FocusOrder of the same, unchanged cell.
        item.FocusStop = static_cast<int>(i);
        if (stop.Control) {
            item.Type = OutlineItem::Kind::Control;
            item.Control = stop.Control;
        } else {
            item.Type = OutlineItem::Kind::Link;
            item.Link = stop.Link;
            std::string text, alt;
            walk.NameOf(stop.From, stop.To, text, alt);
            if (stop.Area >= 0)
                item.Name = stop.Link.Url;
            else
                item.Name = Trimmed(text).empty() ? alt : Trimmed(text);
        }
        items.push_back(item);
    }
    // Reading order: by place in the page, a heading before what it holds, a link before its pictures.
    const auto rank = [](const OutlineItem& item) {
        return item.Type == OutlineItem::Kind::Heading ? 0 : item.Type == OutlineItem::Kind::Picture ? 2 : 1;
    };
    // Items with equal place and rank keep the order in which they were appended.
    std::stable_sort(items.begin(), items.end(), [&rank](const OutlineItem& a, const OutlineItem& b) {
        return a.From != b.From ? a.From < b.From : rank(a) < rank(b);
    });
    return items;
}

}  // namespace vqx::html
