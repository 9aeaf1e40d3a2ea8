// Parses any bytes into a document (as fuzzed_page.h tells), lays it out at 600 pixels, draws it whole
// and lets its animations take a few steps, asks the mouse, find and copy of what was drawn, and uses its
// forms: every block and text-level routine of the builder, line breaking and drawing of what they built.
// The printed copy of the same page is parse_print's, over the same seeds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzzed_page.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzedPage page(data, size);
    html::Document& document = *page.document;
    platform::testing::FixedMetricCanvas& canvas = page.canvas;
    const int32_t height = page.Layout();
    document.Draw(canvas, platform::Rect{0, 0, 600, height + 1}, 8000, 0, 0);
    // The animations drawn take a few steps, each on its own where they stand apart.
    for (int tick = 0; tick < 4; ++tick) {
        page.time.Advance(html::Document::kTimerInterval);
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
    page.UseForms();

    document.FindText(0, "a", false);
    document.SelFrom = 0;
    document.SelTo = page.curs;
    document.SelectionLength();
    return 0;
}
