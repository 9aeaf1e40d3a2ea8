// Any bytes as a compressed item, expanded once with no key and once with the package key, with a
// progress handler attached so that its path runs too.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/exception.h"
#include "base/stream.h"
#include "compress/expander.h"
#include "compress/item_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vqx;
    // A header may promise up to 256 MiB; the bound itself has unit tests, and items that large would
    // only slow the search down.
    if (size > compress::ItemHeader::kSize &&
        std::memcmp(data, compress::ItemHeader::kSignature.data(), 5) == 0) {
        int32_t fullSize;
        std::memcpy(&fullSize, data + 8, 4);
        if (fullSize > (1 << 20))
            return 0;
    }
    for (int32_t key : {0, 5318}) {
        base::MemoryStream source(std::vector<uint8_t>(data, data + size));
        base::MemoryStream dest;
        compress::Expander expander;
        expander.Key = key;
        int events = 0;
        expander.OnShowProgress = [&events](compress::Expander&, int32_t& percentage) {
            if (percentage < -1 || percentage > 100)
                __builtin_trap();
            ++events;
        };
        try {
            expander.ExpandItem(dest, source);
        } catch (const base::Exception&) {
        }
    }
    return 0;
}
