#include "html/search/page_text.h"

#include <cstring>

#include "base/stream.h"
#include "html/layout/document.h"
#include "html/layout/table.h"
#include "html/layout/text_section.h"
#include "html/parser/builder.h"
#include "html/resources/selection_collectors.h"
#include "package/content_requests.h"
#include "platform/stateful_canvas.h"

namespace vqx::search {

namespace {

// The screen every document is built for. A page built for its text alone asks nothing of it (no font
// run is made, nothing is laid out), but should that change it still answers as a screen would.
class MeasuringCanvas final : public platform::StatefulCanvas {
public:
    MeasuringCanvas() { SetBackgroundMode(platform::BackgroundMode::Transparent); }

    platform::TextMetrics Metrics() override
    {
        const int height = Font().size > 0 ? Font().size + Font().size / 3 : 16;
        return {height, height * 4 / 5, height - height * 4 / 5, 0, 0};
    }
    platform::Size TextExtent(std::string_view latin1) override
    {
        return {static_cast<int>(latin1.size()) * 6, Metrics().height};
    }
    void TextOut(platform::Point, std::string_view) override {}
    void TextOutClipped(const platform::Rect&, platform::Point, std::string_view) override {}
    void Rectangle(const platform::Rect&) override {}
    void FillRect(const platform::Rect&) override {}
    void Line(platform::Point, platform::Point) override {}
    void Polyline(std::span<const platform::Point>) override {}
    void Ellipse(const platform::Rect&) override {}
    void Arc(const platform::Rect&, platform::Point, platform::Point) override {}
    void StretchDraw(const platform::Rect&, const platform::Bitmap&) override {}
    void DrawMasked(const platform::Rect&, const platform::Bitmap&, const platform::Mask&) override {}
};

// The text of a built page as Select All and Copy give it, without laying the page out: Copy takes each
// laid-out line of a text section and ends it with CR LF, so the text differs from this walk only in
// where the whitespace falls (a line break for a space, the indent that centred or floated lines get),
// never in its words. Pictures and form controls stand between words as a space, as a reader sees them
// apart from the text around them.
class TextWalk {
public:
    explicit TextWalk(std::string& out) : out_(out) {}

    void Cell(html::Cell& cell)
    {
        for (const auto& section : cell)
            Section(*section);
    }

private:
    void Section(html::Section& section)
    {
        switch (section.Role()) {
        case html::SectionRole::Text:
            Text(static_cast<const html::TextSection&>(section));
            break;
        case html::SectionRole::Table:
            Table(static_cast<html::Table&>(section));
            break;
        case html::SectionRole::BlockEnd:
            out_ += "\r\n";
            break;
        case html::SectionRole::Nothing:
            break;
        }
    }

    void Text(const html::TextSection& section)
    {
        if (section.Text.empty())
            return;
        for (int n = section.ListIndent / html::TextSection::kListIndentStep; n > 0; --n)
            out_ += "   ";
        const size_t from = out_.size();
        out_ += section.Text;
        // Place-holders are few, and memchr passes over the text between them many bytes at a time.
        char* const text = out_.data() + from;
        char* const end = text + section.Text.size();
        for (const char holder : {html::TextSection::kImageChar, html::TextSection::kControlChar})
            for (char* at = text; (at = static_cast<char*>(std::memchr(at, holder, static_cast<size_t>(end - at))));)
                *at++ = ' ';
        out_ += "\r\n";
    }

    void Table(html::Table& table)
    {
        try {
            table.Normalize();
        } catch (const html::TableError&) {
            // The layout drops a table it cannot lay out, so the reader never sees its text.
            return;
        }
        if (table.CaptionOnTop)
            Cell(*table.Caption->Content);
        for (const auto& row : table.Rows)
            for (const auto& cell : *row)
                if (!cell->IsPlaceholder())
                    Cell(*cell->Content);
        if (!table.CaptionOnTop)
            Cell(*table.Caption->Content);
    }

    std::string& out_;
};

// Whatever changes the text that comes out of here (the parser's reading of the page included) raises
// kPageTextReading: a kept index answers only while the reading it was built with is this one.
//
// The text is gathered in `text`, whose room the caller may keep for the next page, and handed out
// at its size. The page is read where it lies, without a copy; a member expands to at most
// compress::kMaxExpandedSize bytes, well within the parser's 32-bit length.
PageText TextOfBytes(std::string_view html, std::string& text)
{
    MeasuringCanvas canvas;
    html::Document document(html::ScreenServices(canvas));
    document.TextOnly = true;
    html::AnchorNameList anchors;
    document.SetFonts("Times New Roman", "Courier New", 12, platform::kBlack, platform::Color::Rgb(0, 0, 255), platform::kWhite);
    PageText page;
    try {
        page.Title = html::ParseBuffer(document, anchors, html.data(), static_cast<int32_t>(html.size())).DocTitle;
    } catch (const base::Exception&) {
        // A page that cannot be read to its end still shows what came before the fault, and so does
        // the search.
    }
    text.clear();
    TextWalk(text).Cell(document);
    page.Text = text;
    return page;
}

}  // namespace

std::vector<size_t> PageMembers(const package::Package& package)
{
    std::vector<size_t> pages;
    const auto& names = package.MemberNames();
    for (size_t i = 0; i < names.Count(); ++i)
        if (package::IsViewableName(names[i]) && !package::IsImageName(names[i]))
            pages.push_back(i);
    return pages;
}

std::string TextOfDocument(html::Document& document)
{
    std::string text;
    TextWalk(text).Cell(document);
    return text;
}

PageText TextOfPage(std::string_view html)
{
    std::string text;
    return TextOfBytes(html, text);
}

PageText TextOfMember(package::Package& package, size_t index) { return PageReader().Read(package, index); }

PageText PageReader::Read(package::Package& package, size_t index)
{
    package.ExpandMemberAt(index, member_);
    PageText page = TextOfBytes(
        std::string_view(reinterpret_cast<const char*>(member_.Memory()), static_cast<size_t>(member_.Size())), text_);
    page.Member = package.MemberNames()[index];
    return page;
}

}  // namespace vqx::search
