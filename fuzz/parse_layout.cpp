// Parses any bytes into a document, lays it out at 600 pixels, draws it whole into the recording canvas
// and lets its animations take a few steps: every block and text-level routine of the builder, line
// breaking and drawing of what they built. Include directives are answered so that included text takes
// part too, and images are served from the input itself: from its first "GIF8" on (the whole input when
// there is none), or as not available yet for a source that ends in "p".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "html/layout/document.h"
#include "html/layout/form_control.h"
#include "html/parser/builder.h"
#include "html/parser/parse_error.h"
#include "platform/testing/fixed_metric_canvas.h"
#include "platform/testing/manual_time.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Nothing reads what is drawn, so the canvas keeps no record of it: writing the record took much of
    // the time of a large page.
    platform::testing::FixedMetricCanvas canvas;
    canvas.SetRecording(false);
    html::ImageResources images(nullptr);
    platform::testing::ManualTime time;
    html::DocumentServices services = html::ScreenServices(canvas);
    services.Images = &images;
    services.Clock = &time;
    html::Document document(services);
    base::MemoryStream picture;
    document.OnImageRequest = [&](const std::string& source, base::MemoryStream*& stream) {
        if (!source.empty() && source.back() == 'p') {
            stream = &images.PendingImageStream;
            return;
        }
        std::string_view all(reinterpret_cast<const char*>(data), size);
        size_t gif = all.find("GIF8");
        all.remove_prefix(gif == std::string_view::npos ? 0 : gif);
        picture = base::MemoryStream(std::vector<uint8_t>(all.begin(), all.end()));
        stream = &picture;
    };
    html::AnchorNameList anchors;
    html::ParseHandlers handlers;
    handlers.OnInclude = [](const std::string&, base::StringList<>, std::string& buffer) {
        buffer = "<b>included</b> <a href=x name=y>";
    };
    handlers.OnSoundRequest = [](const std::string&, int16_t, bool) {};
    handlers.OnMeta = [](const std::string&, const std::string&, const std::string&) {};
    handlers.LinkPathHook = [](const std::string& value) { return "sub\\" + value; };
    document.OnScript = [](const std::string&, const std::string&) {};
    try {
        html::ParseBuffer(document, anchors, reinterpret_cast<const char*>(data), static_cast<int32_t>(size),
                          handlers);
    } catch (const html::ParseError&) {
        // The page ended inside a comment; what was built stays and is laid out.
    }
    int16_t maxWidth = 0;
    int32_t curs = 0;
    int32_t height = document.Layout(canvas, 0, 600, maxWidth, curs);
    document.Draw(canvas, platform::Rect{0, 0, 600, height + 1}, 8000, 0, 0);
    // The animations drawn take a few steps, each on its own where they stand apart.
    for (int tick = 0; tick < 4; ++tick) {
        time.Advance(html::Document::kTimerInterval);
        document.TimerTick();
    }

    // What the mouse, find and copy ask of what was drawn, at a few points down the page.
    struct Hit {
        int16_t x;
        int32_t y;
        int32_t pos;
        int16_t caretX;
        bool linked;
    };
    std::vector<Hit> hits;
    auto hitAt = [&](int16_t x, int32_t y) {
        html::UrlTarget link;
        html::ImageInputControl* control = nullptr;
        const bool linked = document.LinkAt(canvas, x, y, link, control);
        int16_t caretX = 0, caretHeight = 0;
        int32_t caretY = 0;
        html::Cell* cell = nullptr;
        bool inText = false;
        int32_t pos = document.PositionAt(canvas, x, y, caretX, caretY, caretHeight, cell, inText);
        return Hit{x, y, pos, caretX, linked};
    };
    for (int32_t y = 0; y <= height; y += std::max<int32_t>(height / 7, 1)) {
        for (int16_t x : {int16_t{3}, int16_t{150}, int16_t{420}}) {
            hits.push_back(hitAt(x, y));
            int16_t px = 0;
            int32_t py = 0;
            // Only that the way back from a position to a point holds up matters here.
            [[maybe_unused]] const bool placed = document.PointOfPosition(canvas, hits.back().pos, px, py);
        }
    }
    // The page once more as a reader scrolls it: a band around each row of points, the row near its
    // top and near its bottom, draws only the lines it meets, and the mouse must find there what it
    // found once the whole page was drawn.
    constexpr int32_t kBandTop = 37, kBand = 90;
    for (const Hit& row : hits) {
        if (row.x != hits.front().x)
            continue;
        for (int32_t above : {20, kBand - 5}) {
            document.ScrollY = row.y - above - kBandTop;
            document.Draw(canvas, platform::Rect{0, kBandTop, 600, kBandTop + kBand}, 8000, 0, 0);
            for (const Hit& hit : hits) {
                if (hit.y != row.y)
                    continue;
                const Hit again = hitAt(hit.x, hit.y);
                if (again.pos != hit.pos || again.caretX != hit.caretX || again.linked != hit.linked) {
                    std::fprintf(stderr, "parse_layout: at (%d, %d) a band's draw gives position %d caret %d link %d, "
                                         "the whole page's %d caret %d link %d\n",
                                 hit.x, hit.y, again.pos, again.caretX, again.linked, hit.pos, hit.caretX, hit.linked);
                    std::abort();
                }
            }
        }
    }
    document.ScrollY = 0;
    // The forms: every one submitted, its image inputs clicked, reset, and the page printed with its
    // controls as pictures.
    size_t submitted = 0;
    document.OnFormSubmit = [&](const std::string&, const std::string&, const std::string&,
                                const std::string&, std::unique_ptr<base::StringList<>> results) {
        submitted += results ? results->Count() : 0;
    };
    for (html::FormControl* control : document.AllControls) {
        if (auto* input = dynamic_cast<html::ImageInputControl*>(control))
            input->ClickSubmit();
        if (auto* button = dynamic_cast<html::ButtonControl*>(control))
            button->Click();
        if (control->FocusControl())
            control->FocusControl()->SetFocus();
    }
    for (size_t i = 0; i < document.FormList.Count(); ++i) {
        document.FormList[i].Submit("button=1");
        document.FormList[i].ResetAll();
    }
    // Paper at 300 pixels per inch, so that pictures go the way they are printed.
    platform::testing::FixedMetricCanvas paper(platform::DeviceCaps{platform::DeviceKind::Printer, 24, 300, 300});
    paper.SetRecording(false);
    paper.SetLogicalResolution(96);
    std::unique_ptr<html::Document> printed = document.Clone();
    printed->Layout(paper, 0, 600, maxWidth, curs);
    printed->Draw(paper, platform::Rect{0, 0, 600, height + 1}, 8000, 0, 0);

    document.FindText(0, "a", false);
    document.SelFrom = 0;
    document.SelTo = curs;
    document.SelectionLength();
    return 0;
}
