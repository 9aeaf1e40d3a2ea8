#pragma once

#include <memory>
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
    Document doc;
    BuilderState builder;
    DocFont base;
    std::vector<std::unique_ptr<Section>> pending;

    Page() : doc(DocumentServices{&screen, &time, &clipboard, &notifier, {}}), builder(screen)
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
    void Draw(int width, int height)
    {
        screen.ClearRecord();
        doc.Draw(screen, {0, 0, width, height}, static_cast<int16_t>(width), 0, 0);
    }
};

// One line a TextLine: its text in brackets, then where it stands and how high it is.
inline std::string DumpLines(const TextSection& section)
{
    std::string dump;
    for (const auto& line : section.Lines) {
        dump += '[';
        dump.append(section.Text, static_cast<size_t>(line->Start), static_cast<size_t>(line->Count));
        dump += ']';
        dump += " x=" + std::to_string(line->LineX) + " h=" + std::to_string(line->TextHeight);
        if (line->SpaceAbove)
            dump += " above=" + std::to_string(line->SpaceAbove);
        if (line->SpaceBelow)
            dump += " below=" + std::to_string(line->SpaceBelow);
        dump += "\n";
    }
    return dump;
}

}  // namespace vqx::html::testing
