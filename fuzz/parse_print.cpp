// The printed copy of a page built from any bytes (as fuzzed_page.h tells), over parse_layout's seeds:
// the page laid out on the screen as it is shown, its forms used, then copied for printing, laid out
// and drawn on paper at 300 pixels per inch.
#include <cstdint>

#include "fuzz/fuzzed_page.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzedPage page(data, size, fuzzing::Pictures::Small);
    page.UseForms();
    page.Print();
    return 0;
}
