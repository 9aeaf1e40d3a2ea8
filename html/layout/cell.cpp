#include "html/layout/cell.h"

#include <algorithm>
#include <limits>

#include "html/layout/document.h"
#include "html/layout/text_section.h"

namespace vqx::html {

Cell::Cell(html::Document* document, const Cell& source) : Document(document)
{
    CopySectionsFrom(source);
}

void Cell::CopySectionsFrom(const Cell& source)
{
    for (const auto& section : source)
        Add(section->Clone(*Document));
}

void Cell::Add(std::unique_ptr<Section> section)
{
    if (!section)
        return;
    if (section->Role() == SectionRole::Text) {
        // An empty PRE line still takes a line's height.
        auto& text = static_cast<TextSection&>(*section);
        if (text.IsPreformatted() && text.Text.empty()) {
            text.Text.push_back(' ');
            text.CharCount = 1;
        }
    }
    indexCurrent_ = false;
    Section& added = OwningList::Add(std::move(section));
    added.SetDocument(Document);
}

int32_t Cell::Layout(platform::Canvas& canvas, int32_t y, int16_t width, int16_t& maxWidth, int32_t& curs)
{
    Indents.Clear();
    Indents.Reset(0, width);
    Indents.Width = width;
    StartY = y;
    FirstPos = curs;
    maxWidth = 0;
    int32_t height = 0;
    // Each section is indexed as soon as it is laid out, while it is at hand, with the positions it
    // numbered whether or not its kind keeps them in FirstPos and CharCount.
    index_.Clear();
    index_.Reserve(Count());
    indexCurrent_ = false;
    for (size_t i = 0; i < Count();) {
        try {
            int16_t wanted = 0;
            const int32_t first = curs;
            Section& section = (*this)[i];
            height += section.Layout(canvas, y + height, Indents, wanted, curs);
            index_.Append(section.FlowHeight, section.PaintHeight, first, curs);
            maxWidth = std::max(maxWidth, wanted);
            ++i;
        } catch (const TableError& error) {
            DropFailed(i, error);
        }
    }
    CharCount = curs - FirstPos;
    indexCurrent_ = true;
    return std::max(height, Indents.FloatBottom() - StartY);
}

void Cell::MeasureWidths(platform::Canvas& canvas, int16_t& minWidth, int16_t& maxWidth)
{
    minWidth = 0;
    maxWidth = 0;
    // A table inside a table cell is measured before it is laid out, so its failure is met here first.
    for (size_t i = 0; i < Count();) {
        try {
            int16_t sectionMin = 0, sectionMax = 0;
            (*this)[i].MeasureWidths(canvas, sectionMin, sectionMax);
            minWidth = std::max(minWidth, sectionMin);
            maxWidth = std::max(maxWidth, sectionMax);
            ++i;
        } catch (const TableError& error) {
            DropFailed(i, error);
        }
    }
}

void Cell::DropFailed(size_t index, const TableError& error)
{
    // The section goes for good, so that later layouts neither fail nor report it again.
    if (Document && Document->Services().Notifier)
        Document->Services().Notifier->ShowError(error.Message());
    Delete(index);
    indexCurrent_ = false;
}

int32_t Cell::Draw(platform::Canvas& canvas, const platform::Rect& clipRect, int16_t clipWidth, int16_t x, int32_t y)
{
    Indents.Reset(x, static_cast<int16_t>(x + Indents.Width));
    Indents.ClipWidth = clipWidth;
    // Only the sections that meet the clip rectangle, on the page as scrolled, are drawn: a screen costs
    // the same at the top of a long page as in its middle. Y values are taken relative to the cell top.
    const FlowIndex& index = Index();
    const int64_t scrollY = Document ? Document->ScrollY : 0;
    const int64_t clipTop = clipRect.top + scrollY - y;
    const int64_t clipBottom = clipRect.bottom + scrollY - y;
    const int32_t firstReaching = static_cast<int32_t>(
        std::clamp<int64_t>(clipTop - 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    for (size_t i = index.FirstPaintingBelow(firstReaching); i < Count(); ++i) {
        if (index.Rising() && index.Top(i) >= clipBottom)
            break;
        (*this)[i].Draw(canvas, clipRect, Indents, x, y + index.Top(i));
    }
    return y + index.Top(Count());
}

template <typename F>
bool Cell::AskSectionsPaintingAt(int32_t y, F&& ask)
{
    const FlowIndex& index = Index();
    for (size_t i = index.FirstPaintingBelow(y); i < Count(); ++i) {
        const int32_t top = index.Top(i);
        if (index.Rising() && top > y)
            break;
        Section& section = (*this)[i];
        if (top <= y && y < top + section.PaintHeight && ask(section, y - top))
            return true;
    }
    return false;
}

template <typename F>
bool Cell::AskSectionsFrom(size_t first, int32_t pos, F&& ask)
{
    const FlowIndex& index = Index();
    for (size_t i = first; i < Count(); ++i) {
        if (index.Rising() && index.FirstPos(i) > pos)
            break;
        if (ask((*this)[i]))
            return true;
    }
    return false;
}

bool Cell::LinkAt(platform::Canvas& canvas, int16_t x, int32_t y, UrlTarget& link, ImageInputControl*& control)
{
    return AskSectionsPaintingAt(
        y, [&](Section& section, int32_t inSection) { return section.LinkAt(canvas, x, inSection, link, control); });
}

bool Cell::ImageAt(int16_t x, int32_t y, InlineImage*& image, int16_t& imgX, int16_t& imgY)
{
    return AskSectionsPaintingAt(
        y, [&](Section& section, int32_t inSection) { return section.ImageAt(x, inSection, image, imgX, imgY); });
}

int32_t Cell::PositionAt(platform::Canvas& canvas, int16_t x, int32_t y, int16_t& caretX, int32_t& caretY,
                         int16_t& caretHeight, Cell*& cell, bool& inText)
{
    int32_t top = 0;
    int index = 0;
    Section* section = SectionAtY(y, top, index);
    if (!section)
        return -1;
    int32_t pos = section->PositionAt(canvas, x, y - top, caretX, caretY, caretHeight, cell, inText);
    caretY += top;
    if (pos >= 0 && !cell)
        cell = this;
    return pos;
}

int32_t Cell::FindText(int32_t from, std::string_view pattern, bool matchCase)
{
    // The sections that end at or before from have nothing to find; every later one is asked in turn.
    for (size_t i = Index().FirstEndingAfter(from); i < Count(); ++i) {
        int32_t found = (*this)[i].FindText(from, pattern, matchCase);
        if (found != -1)
            return found;
    }
    return -1;
}

bool Cell::PointOfPosition(platform::Canvas& canvas, int32_t pos, int16_t& x, int32_t& y)
{
    // A section answers for the position just past its last character too.
    const size_t first = pos == std::numeric_limits<int32_t>::min() ? 0 : Index().FirstEndingAfter(pos - 1);
    return AskSectionsFrom(first, pos, [&](Section& section) { return section.PointOfPosition(canvas, pos, x, y); });
}

bool Cell::CharAt(int32_t pos, char32_t& ch, Section*& owner)
{
    if (pos < FirstPos || pos > FirstPos + CharCount)
        return false;
    return AskSectionsFrom(Index().FirstEndingAfter(pos), pos,
                           [&](Section& section) { return section.CharAt(pos, ch, owner); });
}

void Cell::CopySelection()
{
    if (!Document || Document->SelTo <= Document->SelFrom)
        return;
    for (size_t i = Index().FirstEndingAfter(Document->SelFrom); i < Count(); ++i) {
        Section& section = (*this)[i];
        if (section.FirstPos + section.CharCount <= Document->SelFrom)
            continue;
        if (section.FirstPos >= Document->SelTo)
            break;
        section.CopySelection();
    }
}

void Cell::ApplyDefaultFonts()
{
    for (const auto& section : *this)
        section->ApplyDefaultFonts();
}

Section* Cell::SectionAtY(int32_t y, int32_t& topOffset, int& index) const
{
    const FlowIndex& flow = Index();
    const size_t i = flow.FirstFlowingBelow(y);
    if (i >= Count())
        return nullptr;
    topOffset = flow.Top(i);
    index = static_cast<int>(i);
    return At(i);
}

int32_t Cell::HeightOfSections(int n) const
{
    int limit = std::min(n, static_cast<int>(Count()) - 1);
    return limit < 1 ? 0 : Index().Top(static_cast<size_t>(limit));
}

const FlowIndex& Cell::Index() const
{
    if (!indexCurrent_ || index_.Count() != Count()) {
        index_.Clear();
        index_.Reserve(Count());
        for (const auto& section : *this)
            index_.Append(section->FlowHeight, section->PaintHeight, section->FirstPos,
                          section->FirstPos + section->CharCount);
        indexCurrent_ = true;
    }
    return index_;
}

}  // namespace vqx::html
