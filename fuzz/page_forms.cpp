// What a reader does to the forms and text of a page built from any bytes (as fuzzed_page.h tells),
// over parse_layout's seeds: the page laid out and drawn on the screen, its forms used (clicked,
// focused, submitted, reset), then a word found and the whole page selected.
#include <cstdint>

#include "fuzz/fuzzed_page.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzedPage page(data, size, fuzzing::Pictures::Small);
    page.Draw();
    page.UseForms();
    page.FindAndSelect();
    return 0;
}
