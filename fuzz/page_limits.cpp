// Pages at the engine's limits (nested past the builder's depth, a section past its characters, GIFs
// that claim the largest canvases, so that copies of an animation run out of canvases to part on), on
// a corpus of their own: each such page takes ten times a plain page's run, and where the other page
// targets met them they spent most of their time here. Each page goes through everything a reader
// does to it, as fuzzed_page.h tells: drawn and pointed at, its forms used, printed, searched.
#include <cstdint>

#include "fuzz/fuzzed_page.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzedPage page(data, size, fuzzing::Pictures::All);
    page.DrawAndPoint();
    page.UseForms();
    page.Print();
    page.FindAndSelect();
    return 0;
}
