#include "html/layout/cell.h"

#include <algorithm>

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
    if (auto* text = dynamic_cast<TextSection*>(section.get())) {
        text->FinishBuilding();
        // An empty PRE line still takes a line's height.
        if (text->IsPreformatted() && text->Text.empty()) {
            text->Text.push_back(' ');
            text->CharCount = 1;
        }
    }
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
    for (size_t i = 0; i < Count();) {
        try {
            int16_t wanted = 0;
            height += (*this)[i].Layout(canvas, y + height, Indents, wanted, curs);
            maxWidth = std::max(maxWidth, wanted);
            ++i;
        } catch (const TableError& error) {
            DropFailed(i, error);
        }
    }
    CharCount = curs - FirstPos;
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
}

int32_t Cell::Draw(platform::Canvas& canvas, const platform::Rect& clipRect, int16_t clipWidth, int16_t x, int32_t y)
{
    Indents.Reset(x, static_cast<int16_t>(x + Indents.Width));
    Indents.ClipWidth = clipWidth;
    for (const auto& section : *this)
        y = section->Draw(canvas, clipRect, Indents, x, y);
    return y;
}

bool Cell::LinkAt(platform::Canvas& canvas, int16_t x, int32_t y, UrlTarget& link, ImageInputControl*& control)
{
    int32_t top = 0;
    for (const auto& section : *this) {
        if (top <= y && y < top + section->PaintHeight && section->LinkAt(canvas, x, y - top, link, control))
            return true;
        top += section->FlowHeight;
    }
    return false;
}

bool Cell::ImageAt(int16_t x, int32_t y, InlineImage*& image, int16_t& imgX, int16_t& imgY)
{
    int32_t top = 0;
    for (const auto& section : *this) {
        if (top <= y && y < top + section->PaintHeight && section->ImageAt(x, y - top, image, imgX, imgY))
            return true;
        top += section->FlowHeight;
    }
    return false;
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
    for (const auto& section : *this) {
        int32_t found = section->FindText(from, pattern, matchCase);
        if (found != -1)
            return found;
    }
    return -1;
}

bool Cell::PointOfPosition(platform::Canvas& canvas, int32_t pos, int16_t& x, int32_t& y)
{
    for (const auto& section : *this)
        if (section->PointOfPosition(canvas, pos, x, y))
            return true;
    return false;
}

bool Cell::CharAt(int32_t pos, char& ch, Section*& owner)
{
    if (pos < FirstPos || pos > FirstPos + CharCount)
        return false;
    for (const auto& section : *this)
        if (section->CharAt(pos, ch, owner))
            return true;
    return false;
}

void Cell::CopySelection()
{
    if (!Document || Document->SelTo <= Document->SelFrom)
        return;
    for (const auto& section : *this) {
        if (section->FirstPos + section->CharCount <= Document->SelFrom)
            continue;
        if (section->FirstPos >= Document->SelTo)
            break;
        section->CopySelection();
    }
}

void Cell::ApplyDefaultFonts()
{
    for (const auto& section : *this)
        section->ApplyDefaultFonts();
}

Section* Cell::SectionAtY(int32_t y, int32_t& topOffset, int& index) const
{
    int32_t top = 0;
    for (size_t i = 0; i < Count(); ++i) {
        const Section& section = (*this)[i];
        if (y < top + section.FlowHeight) {
            topOffset = top;
            index = static_cast<int>(i);
            return At(i);
        }
        top += section.FlowHeight;
    }
    return nullptr;
}

int32_t Cell::HeightOfSections(int n) const
{
    int32_t height = 0;
    int limit = std::min(n, static_cast<int>(Count()) - 1);
    for (int i = 0; i < limit; ++i)
        height += (*this)[static_cast<size_t>(i)].FlowHeight;
    return height;
}

}  // namespace vqx::html
