#include "html/search/page_text.h"

#include "base/stream.h"
#include "html/layout/document.h"
#include "html/parser/builder.h"
#include "html/resources/selection_collectors.h"
#include "package/content_requests.h"
#include "platform/canvas.h"

namespace vqx::search {

namespace {

// A canvas that only measures, every character the same width: the text a reader sees does not depend
// on the widths, only where the lines break, and the search reads line ends as spaces.
class MeasuringCanvas final : public platform::Canvas {
public:
    void SetFont(const platform::FontSpec& font) override { font_ = font; }
    const platform::FontSpec& Font() const override { return font_; }
    platform::TextMetrics Metrics() override
    {
        const int height = font_.size > 0 ? font_.size + font_.size / 3 : 16;
        return {height, height * 4 / 5, height - height * 4 / 5, 0, 0};
    }
    platform::Size TextExtent(std::string_view latin1) override
    {
        return {static_cast<int>(latin1.size()) * 6, Metrics().height};
    }
    void SetTextAlign(platform::TextAlign align) override { align_ = align; }
    platform::TextAlign GetTextAlign() const override { return align_; }
    void SetBackgroundMode(platform::BackgroundMode mode) override { mode_ = mode; }
    platform::BackgroundMode GetBackgroundMode() const override { return mode_; }
    void SetBackgroundColor(platform::Color color) override { background_ = color; }
    platform::Color BackgroundColor() const override { return background_; }
    void TextOut(platform::Point, std::string_view) override {}
    void TextOutClipped(const platform::Rect&, platform::Point, std::string_view) override {}
    void SetPen(const platform::Pen& pen) override { pen_ = pen; }
    const platform::Pen& GetPen() const override { return pen_; }
    void SetBrush(const platform::Brush& brush) override { brush_ = brush; }
    const platform::Brush& GetBrush() const override { return brush_; }
    void Rectangle(const platform::Rect&) override {}
    void FillRect(const platform::Rect&) override {}
    void Line(platform::Point, platform::Point) override {}
    void Polyline(std::span<const platform::Point>) override {}
    void Ellipse(const platform::Rect&) override {}
    void Arc(const platform::Rect&, platform::Point, platform::Point) override {}
    void StretchDraw(const platform::Rect&, const platform::Bitmap&) override {}
    void DrawMasked(const platform::Rect&, const platform::Bitmap&, const platform::Mask&) override {}
    void SetClipRect(std::optional<platform::Rect> clip) override { clip_ = clip; }
    void IntersectClipRect(const platform::Rect& r) override { clip_ = r; }
    std::optional<platform::Rect> ClipRect() const override { return clip_; }
    void SetLogicalResolution(int) override {}
    void SetOrigin(platform::Point logical) override { origin_ = logical; }
    platform::Point Origin() const override { return origin_; }
    platform::DeviceCaps Device() const override { return {}; }

private:
    platform::FontSpec font_;
    platform::TextAlign align_ = platform::TextAlign::Top;
    platform::BackgroundMode mode_ = platform::BackgroundMode::Transparent;
    platform::Color background_ = platform::kWhite;
    platform::Pen pen_;
    platform::Brush brush_;
    std::optional<platform::Rect> clip_;
    platform::Point origin_{};
};

// Takes the whole selection, however long (the clipboard's limit is the viewer's, not the search's).
class StringCollector final : public html::SelectionCounter {
public:
    void Add(std::string_view text) override
    {
        html::SelectionCounter::Add(text);
        text_.append(text);
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

PageText TextOfStream(base::Stream& stream)
{
    MeasuringCanvas canvas;
    html::Document document(html::ScreenServices(canvas));
    html::AnchorNameList anchors;
    document.SetFonts("Times New Roman", "Courier New", 12, platform::kBlack, platform::Color::Rgb(0, 0, 255), platform::kWhite);
    PageText page;
    try {
        page.Title = html::ParseStream(document, anchors, stream).DocTitle;
    } catch (const base::Exception&) {
        // A page that cannot be read to its end still shows what came before the fault, and so does
        // the search.
    }
    int16_t maxWidth = 0;
    int32_t curs = 0;
    // Wide, so that few lines break: the reader's line ends are no part of what is searched.
    document.Layout(canvas, 0, 8000, maxWidth, curs);
    if (document.Empty())
        return page;
    const html::Section& last = document.Last();
    document.SelFrom = 0;
    document.SelTo = last.FirstPos + last.CharCount;
    StringCollector collector;
    document.TextCollector = &collector;
    document.CopySelection();
    document.TextCollector = nullptr;
    page.Text = collector.Take();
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

PageText TextOfPage(std::string_view html)
{
    base::MemoryStream stream;
    stream.Write(html.data(), html.size());
    stream.Seek(0, base::SeekOrigin::Beginning);
    return TextOfStream(stream);
}

PageText TextOfMember(package::Package& package, size_t index)
{
    base::MemoryStream stream;
    package.ExpandMemberAt(index, stream);
    stream.Seek(0, base::SeekOrigin::Beginning);
    PageText page = TextOfStream(stream);
    page.Member = package.MemberNames()[index];
    return page;
}

}  // namespace vqx::search
