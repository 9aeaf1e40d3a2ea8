// Any bytes compressed into an item and expanded again must come back as they were: the expander's
// fast paths see the codes and blocks that a real writer makes for every kind of data, which bytes
// made up at random seldom reach past the first table. The first byte chooses a key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/stream.h"
#include "compress/expander.h"
#include "compress/lh5_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vqx;
    if (size == 0)
        return 0;
    const int32_t key = data[0] & 1 ? 5318 : 0;
    ++data;
    --size;
    base::MemoryStream item;
    compress::WriteItem(item, data, size, compress::CompressionMethod::coLZH5, key);
    item.Seek(0, base::SeekOrigin::Beginning);
    base::MemoryStream dest;
    compress::Expander expander;
    expander.Key = key;
    expander.ExpandItem(dest, item);
    const std::vector<uint8_t>& back = dest.Bytes();
    if (back.size() != size || (size > 0 && std::memcmp(back.data(), data, size) != 0)) {
        size_t at = 0;
        while (at < size && at < back.size() && back[at] == data[at])
            ++at;
        std::fprintf(stderr, "lh5_round_trip: %zu bytes came back as %zu, the first difference at %zu\n", size,
                     back.size(), at);
        std::abort();
    }
    return 0;
}
