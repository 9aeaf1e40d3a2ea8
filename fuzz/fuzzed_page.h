// A page built from any bytes for the layout targets: parsed into a document on a screen canvas that
// keeps no record (nothing reads what is drawn, and writing the record took much of a large page's
// time). Include directives are answered so that included text takes part too, and images are served
// from the input itself: from its first "GIF8" on (the whole input when there is none), or as not
// available yet for a source that ends in "p".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/layout/document.h"
#include "html/layout/form_control.h"
#include "html/parser/builder.h"
#include "html/parser/parse_error.h"
#include "platform/testing/fixed_metric_canvas.h"
#include "platform/testing/manual_time.h"

namespace vqx::fuzzing {

struct FuzzedPage {
    static constexpr int16_t kWidth = 600;

    // In this order: the document gives its images back to their cache as it goes, and its pictures
    // are read from the input.
    std::string_view input;
    html::ImageResources images{nullptr};
    platform::testing::FixedMetricCanvas canvas;
    platform::testing::ManualTime time;
    std::unique_ptr<html::Document> document;
    base::MemoryStream picture;
    html::AnchorNameList anchors;
    int16_t maxWidth = 0;
    int32_t curs = 0;
    size_t submitted = 0;

    FuzzedPage(const uint8_t* data, size_t size) : input(reinterpret_cast<const char*>(data), size)
    {
        canvas.SetRecording(false);
        html::DocumentServices services = html::ScreenServices(canvas);
        services.Images = &images;
        services.Clock = &time;
        document = std::make_unique<html::Document>(services);
        document->OnImageRequest = [this](const std::string& source, base::MemoryStream*& stream) {
            if (!source.empty() && source.back() == 'p') {
                stream = &images.PendingImageStream;
                return;
            }
            std::string_view all = input;
            const size_t gif = all.find("GIF8");
            all.remove_prefix(gif == std::string_view::npos ? 0 : gif);
            picture = base::MemoryStream(std::vector<uint8_t>(all.begin(), all.end()));
            stream = &picture;
        };
        html::ParseHandlers handlers;
        handlers.OnInclude = [](const std::string&, base::StringList<>, std::string& buffer) {
            buffer = "<b>included</b> <a href=x name=y>";
        };
        handlers.OnSoundRequest = [](const std::string&, int16_t, bool) {};
        handlers.OnMeta = [](const std::string&, const std::string&, const std::string&) {};
        handlers.LinkPathHook = [](const std::string& value) { return "sub\\" + value; };
        document->OnScript = [](const std::string&, const std::string&) {};
        try {
            html::ParseBuffer(*document, anchors, input.data(), static_cast<int32_t>(input.size()), handlers);
        } catch (const html::ParseError&) {
            // The page ended inside a comment; what was built stays and is laid out.
        }
    }

    // Lays the page out 600 pixels wide on the screen; its height.
    int32_t Layout()
    {
        return document->Layout(canvas, 0, kWidth, maxWidth, curs);
    }

    // Every form submitted, its image inputs and buttons clicked, its fields focused, then reset: what
    // a reader does to a page before printing it, too.
    void UseForms()
    {
        document->OnFormSubmit = [this](const std::string&, const std::string&, const std::string&,
                                        const std::string&, std::unique_ptr<base::StringList<>> results) {
            submitted += results ? results->Count() : 0;
        };
        for (html::FormControl* control : document->AllControls) {
            if (auto* input = dynamic_cast<html::ImageInputControl*>(control))
                input->ClickSubmit();
            if (auto* button = dynamic_cast<html::ButtonControl*>(control))
                button->Click();
            if (control->FocusControl())
                control->FocusControl()->SetFocus();
        }
        for (size_t i = 0; i < document->FormList.Count(); ++i) {
            document->FormList[i].Submit("button=1");
            document->FormList[i].ResetAll();
        }
    }


};

}  // namespace vqx::fuzzing
