// Reads a file of kept page metrics as the cache hands it over: bytes anybody could have written. A
// file is refused, or taken whole; what is taken is written back as the same facts, and a canvas and
// picture readers on them answer or miss without reading outside what they hold.
//
// The input: one byte of options, then the file. With bit 0 set, the length and the checksum are
// written again before reading, so that what must refuse the bytes is the check of the rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/fnv.h"
#include "platform/kept_metrics.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) && bytes.size() >= 28) {
        const uint64_t length = bytes.size();
        for (unsigned i = 0; i < 8; ++i)
            bytes[12 + i] = static_cast<uint8_t>(length >> (8 * i));
        const uint64_t sum = base::Fnv::Of(bytes.data(), bytes.size() - 8);
        for (unsigned i = 0; i < 8; ++i)
            bytes[bytes.size() - 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
    uint64_t stamp = 0;
    const std::optional<platform::KeptMetrics> facts = platform::KeptMetrics::FromImage(bytes, stamp);
    if (!facts)
        return 0;
    uint64_t again = 0;
    const std::optional<platform::KeptMetrics> copy = platform::KeptMetrics::FromImage(facts->Image(stamp), again);
    if (!copy || again != stamp || copy->Fonts() != facts->Fonts() || copy->Files != facts->Files) {
        std::fprintf(stderr, "kept_metrics: the facts read are not the facts written back\n");
        std::abort();
    }
    platform::KeptMetricsCanvas canvas(*facts, platform::DeviceCaps{});
    for (const auto& [key, font] : facts->Fonts()) {
        platform::FontDescription description;
        description.face = key.substr(0, key.find('\0'));
        canvas.SetFont(description);
        try {
            canvas.Metrics();
            canvas.TextExtent("Kept \xE9 \xE2\x82\xAC");
            canvas.FitText("Kept metrics", 40);
        } catch (const platform::MetricsMiss&) {
        }
    }
    platform::KeptPictureReaders pictures(*facts);
    const uint8_t picture[] = {'B', 'M'};
    (void)pictures.Decode(platform::ImageFormat::Bmp, picture);
    return 0;
}
