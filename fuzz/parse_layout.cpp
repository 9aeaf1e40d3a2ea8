// Parses any bytes into a page (as fuzzed_page.h tells), lays it out at 600 pixels, draws it whole and
// lets its animations take a few steps, asks the mouse at points of what was drawn, and draws it again
// in bands as it scrolls: every block and text-level routine of the builder, line breaking and drawing
// of what they built. Over the same seeds, forms and find are page_forms', the printed copy
// parse_print's; pages at the engine's limits are page_limits'.
#include <cstdint>

#include "fuzz/fuzzed_page.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzedPage page(data, size, fuzzing::Pictures::Small);
    page.DrawAndPoint();
    return 0;
}
