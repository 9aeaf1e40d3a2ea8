// A page built from any bytes for the page targets: parsed into a document on a screen canvas that
// keeps no record (nothing reads what is drawn, and writing the record took much of a large page's
// time). Include directives are answered so that included text takes part too, and images are served
// from the input itself: from its first "GIF8" on (the whole input when there is none), or as not
// available yet for a source that ends in "p".
//
// Each target runs one concern's share of what a reader does to a page (the screen's drawing and the
// mouse, forms and find, printing), so a run's time and coverage are that concern's; page_limits runs
// them all on the pages that reach the engine's limits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "html/layout/document.h"
#include "html/layout/form_control.h"
#include "html/parser/builder.h"
#include "html/parser/parse_error.h"
#include "html/resources/gif_image.h"
#include "platform/testing/fixed_metric_canvas.h"
#include "platform/testing/manual_time.h"

namespace vqx::fuzzing {

// Which pictures a page is served.
enum class Pictures {
    // Any the input holds, up to the largest canvas a GIF may claim.
    All,
    // Those whose canvas stays within kSmallCanvasPixels; a larger claim is a picture that cannot be
    // obtained. A claim near the limit costs a fresh canvas of up to 64 MB and its composing on every
    // run, fifty times what a small page takes; page_limits fuzzes those.
    Small,
};

inline constexpr int64_t kSmallCanvasPixels = 256 * 256;

// The engine's pictures and cursors are made once for the process (making them took a fifth of a small
// page's run); every page starts from an empty cache, so no run sees what another decoded.
inline html::ImageResources& FreshImageResources()
{
    static html::ImageResources images{nullptr};
    images.ImageCache.Clear();
    return images;
}

struct FuzzedPage {
    static constexpr int16_t kWidth = 600;

    // In this order: the document gives its images back to their cache as it goes, and its pictures
    // are read from the input.
    std::string_view input;
    html::ImageResources& images = FreshImageResources();
    platform::testing::FixedMetricCanvas canvas;
    platform::testing::ManualTime time;
    std::unique_ptr<html::Document> document;
    // The input from its first "GIF8", or nothing when it claims more than the page is served.
    std::vector<uint8_t> pictureBytes;
    bool pictureServed = true;
    base::MemoryStream picture;
    html::AnchorNameList anchors;
    int16_t maxWidth = 0;
    int32_t curs = 0;
    int32_t height = 0;
    size_t submitted = 0;

    FuzzedPage(const uint8_t* data, size_t size, Pictures pictures)
        : input(reinterpret_cast<const char*>(data), size)
    {
        std::string_view all = input;
        const size_t gif = all.find("GIF8");
        all.remove_prefix(gif == std::string_view::npos ? 0 : gif);
        pictureBytes.assign(all.begin(), all.end());
        if (pictures == Pictures::Small) {
            html::GifImage claim;
            if (claim.LoadFromBytes(pictureBytes, true) &&
                int64_t{claim.Width} * claim.Height > kSmallCanvasPixels)
                pictureServed = false;
        }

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
            if (!pictureServed) {
                stream = nullptr;
                return;
            }
            picture = base::MemoryStream(pictureBytes);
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
        height = document->Layout(canvas, 0, kWidth, maxWidth, curs);
    }

    // The page drawn whole on the screen, which places its controls.
    void Draw() { document->Draw(canvas, platform::Rect{0, 0, kWidth, height + 1}, 8000, 0, 0); }

    // The page drawn whole, its animations a few steps on, then what the mouse asks at points down the
    // page; then the page once more as a reader scrolls it: a band around each row of points, the row
    // near its top and near its bottom, draws only the lines it meets, and the mouse must find there
    // what it found once the whole page was drawn (the process aborts otherwise).
    void DrawAndPoint()
    {
        Draw();
        // The animations drawn take a few steps, each on its own where they stand apart.
        for (int tick = 0; tick < 4; ++tick) {
            time.Advance(html::Document::kTimerInterval);
            document->TimerTick();
        }

        std::vector<Hit> hits;
        for (int32_t y = 0; y <= height; y += std::max<int32_t>(height / 7, 1)) {
            for (int16_t x : {int16_t{3}, int16_t{150}, int16_t{420}}) {
                hits.push_back(HitAt(x, y));
                int16_t px = 0;
                int32_t py = 0;
                // Only that the way back from a position to a point holds up matters here.
                [[maybe_unused]] const bool placed = document->PointOfPosition(canvas, hits.back().pos, px, py);
            }
        }
        constexpr int32_t kBandTop = 37, kBand = 90;
        for (const Hit& row : hits) {
            if (row.x != hits.front().x)
                continue;
            for (int32_t above : {20, kBand - 5}) {
                document->ScrollY = row.y - above - kBandTop;
                document->Draw(canvas, platform::Rect{0, kBandTop, kWidth, kBandTop + kBand}, 8000, 0, 0);
                for (const Hit& hit : hits) {
                    if (hit.y != row.y)
                        continue;
                    const Hit again = HitAt(hit.x, hit.y);
                    if (again.pos != hit.pos || again.caretX != hit.caretX || again.linked != hit.linked) {
                        std::fprintf(stderr,
                                     "fuzzed page: at (%d, %d) a band's draw gives position %d caret %d link %d, "
                                     "the whole page's %d caret %d link %d\n",
                                     hit.x, hit.y, again.pos, again.caretX, again.linked, hit.pos, hit.caretX,
                                     hit.linked);
                        std::abort();
                    }
                }
            }
        }
        document->ScrollY = 0;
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
            if (auto* image = dynamic_cast<html::ImageInputControl*>(control))
                image->ClickSubmit();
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

    // Find, and the length of a selection of the whole page.
    void FindAndSelect()
    {
        document->FindText(0, "a", false);
        document->SelFrom = 0;
        document->SelTo = curs;
        document->SelectionLength();
    }

    // The page copied for printing, laid out and drawn on paper at 300 pixels per inch, so that
    // pictures and controls go the way they are printed.
    void Print()
    {
        platform::testing::FixedMetricCanvas paper(platform::DeviceCaps{platform::DeviceKind::Printer, 24, 300, 300});
        paper.SetRecording(false);
        paper.SetLogicalResolution(96);
        std::unique_ptr<html::Document> printed = document->Clone();
        int16_t printedWidth = 0;
        int32_t printedCurs = 0;
        const int32_t printedHeight = printed->Layout(paper, 0, kWidth, printedWidth, printedCurs);
        printed->Draw(paper, platform::Rect{0, 0, kWidth, printedHeight + 1}, 8000, 0, 0);
    }

private:
    struct Hit {
        int16_t x;
        int32_t y;
        int32_t pos;
        int16_t caretX;
        bool linked;
    };

    Hit HitAt(int16_t x, int32_t y)
    {
        html::UrlTarget link;
        html::ImageInputControl* control = nullptr;
        const bool linked = document->LinkAt(canvas, x, y, link, control);
        int16_t caretX = 0, caretHeight = 0;
        int32_t caretY = 0;
        html::Cell* cell = nullptr;
        bool inText = false;
        const int32_t pos = document->PositionAt(canvas, x, y, caretX, caretY, caretHeight, cell, inText);
        return Hit{x, y, pos, caretX, linked};
    }
};

}  // namespace vqx::fuzzing
