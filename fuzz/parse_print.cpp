// The printed copy of a page built from any bytes (as fuzzed_page.h tells), over parse_layout's seeds:
// the page laid out on the screen as it is shown, its forms used, then copied for printing, laid out
// and drawn on paper at 300 pixels per inch, so that pictures and controls go the way they are printed.
#include <cstdint>
#include <memory>

#include "fuzz/fuzzed_page.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzedPage page(data, size);
    page.Layout();
    page.UseForms();
    platform::testing::FixedMetricCanvas paper(platform::DeviceCaps{platform::DeviceKind::Printer, 24, 300, 300});
    paper.SetRecording(false);
    paper.SetLogicalResolution(96);
    std::unique_ptr<html::Document> printed = page.document->Clone();
    int16_t maxWidth = 0;
    int32_t curs = 0;
    const int32_t height = printed->Layout(paper, 0, fuzzing::FuzzedPage::kWidth, maxWidth, curs);
    printed->Draw(paper, platform::Rect{0, 0, fuzzing::FuzzedPage::kWidth, height + 1}, 8000, 0, 0);
    return 0;
}
