#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "html/layout/block_elements.h"
#include "html/layout/document.h"
#include "html/layout/text_section.h"
#include "platform/testing/fixed_metric_canvas.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_services.h"

namespace vqx::html::testing {

// A document on the fixed-metric canvas. At the default 12 points a proportional font is 16 pixels
// high with a descent of 3 and a line height of 18; "a" is 8 pixels wide, a space or "i" 4, "m" 12.
struct Page {
    platform::testing::FixedMetricCanvas screen;
    platform::testing::RecordingClipboard clipboard;
    platform::testing::RecordingNotifier notifier;
    platform::testing::ManualTime time;
    // The engine pictures and an image cache, without an image library: pictures come from the
    // bitmap request (ServeBitmaps) or are GIFs, which the engine decodes itself.
    ImageResources images{nullptr};
    std::vector<platform::Rect> repaints;
    Document doc;
    BuilderState builder;
    DocFont base;
    std::vector<std::unique_ptr<Section>> pending;

    Page()
        : doc(DocumentServices{&screen, &time, &clipboard, &notifier, {}, &images, &time,
                               [this](const platform::Rect& r) { repaints.push_back(r); }}),
          builder(screen)
    {
        doc.FontColor = platform::kBlack;
        doc.Background = platform::kWhite;
        base.SetNominalSize(doc, kBaseNominalSize);
        base.ApplyDefaults(doc, doc.FontColor);
    }

    template <typename T = TextSection, typename... Args>
    T& Add(std::string_view text, Args&&... args)
    {
        auto section = std::make_unique<T>(builder, std::forward<Args>(args)...);
        section->AddText(text);
        T& ref = *section;
        Place(std::move(section));
        return ref;
    }
    // Sections join the document at the next layout or Flush, as the builder hands over a section
    // once it is complete.
    void Place(std::unique_ptr<Section> section) { pending.push_back(std::move(section)); }
    void Flush()
    {
        for (auto& section : pending)
            doc.Add(std::move(section));
        pending.clear();
    }
    TextSection& Text(std::string_view text, uint8_t justify = kJustifyLeft, int16_t level = 0)
    {
        return Add<TextSection>(text, level, base, nullptr, justify);
    }
    int32_t Layout(int16_t width)
    {
        Flush();
        int16_t maxWidth = 0;
        int32_t curs = 0;
        return doc.Layout(screen, 0, width, maxWidth, curs);
    }
    // Answers the bitmap request with a white picture of the size the source names ("40x30.bmp");
    // other names get none. Counts the requests.
    int bitmapRequests = 0;
    void ServeBitmaps()
    {
        doc.OnBitmapRequest = [this](const std::string& src, std::unique_ptr<platform::Bitmap>& bitmap, platform::Color&) {
            ++bitmapRequests;
            int w = 0, h = 0;
            if (std::sscanf(src.c_str(), "%dx%d", &w, &h) == 2)
                bitmap = std::make_unique<platform::Bitmap>(w, h, platform::kWhite);
        };
    }
    void Draw(int width, int height)
    {
        screen.ClearRecord();
        doc.Draw(screen, {0, 0, width, height}, static_cast<int16_t>(width), 0, 0);
    }
};

// An image object from attributes written as in a tag: {{symSrc, "a.gif"}, {symWidth, "50"}}.
inline std::unique_ptr<InlineImage> MakeImage(std::initializer_list<std::pair<Symbol, std::string>> attributes)
{
    AttributeList list;
    for (const auto& [symbol, text] : attributes)
        list.Add(std::make_unique<Attribute>(symbol, std::atoi(text.c_str()), text));
    return std::make_unique<InlineImage>(list);
}

// One line a TextLine: its text in brackets, then where it stands and how high it is.
inline std::string DumpLines(const TextSection& section)
{
    std::string dump;
    for (const auto& line : section.Lines) {
        dump += '[';
        dump.append(section.Text, static_cast<size_t>(line.Start), static_cast<size_t>(line.Count));
        dump += ']';
        dump += " x=" + std::to_string(line.LineX) + " h=" + std::to_string(line.TextHeight);
        if (line.SpaceAbove)
            dump += " above=" + std::to_string(line.SpaceAbove);
        if (line.SpaceBelow)
            dump += " below=" + std::to_string(line.SpaceBelow);
        dump += "\n";
    }
    return dump;
}

}  // namespace vqx::html::testing
