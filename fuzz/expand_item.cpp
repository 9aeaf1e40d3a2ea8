// Any bytes as a compressed item, expanded once with no key and once with the package key, with a
// progress handler attached so that its path runs too. Each expansion is made three ways that must
// agree byte for byte and failure for failure: by a new expander, by one that has expanded every
// earlier input (its decoder keeps its tables and window from item to item), and from memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/stream.h"
#include "compress/expander.h"
#include "compress/item_header.h"

namespace {

using namespace vqx;

struct Result {
    std::vector<uint8_t> bytes;
    std::string error;
    bool operator==(const Result&) const = default;
};

void Watch(compress::Expander& expander)
{
    expander.OnShowProgress = [](compress::Expander&, int32_t& percentage) {
        if (percentage < -1 || percentage > 100)
            __builtin_trap();
    };
}

Result FromStream(compress::Expander& expander, const uint8_t* data, size_t size)
{
    base::MemoryStream source(std::vector<uint8_t>(data, data + size));
    base::MemoryStream dest;
    Result r;
    try {
        expander.ExpandItem(dest, source);
    } catch (const base::Exception& e) {
        r.error = e.what();
    }
    r.bytes = dest.Bytes();
    return r;
}

// The stored bytes of an item with a header, handed over in memory as the package reader does.
Result FromMemory(compress::Expander& expander, const compress::ItemHeader& header, const uint8_t* data, size_t size)
{
    base::MemoryStream dest;
    Result r;
    try {
        dest.SetSize(compress::ReservedSizeFor(static_cast<int64_t>(size), header.FullSize));
        dest.SetPosition(0);
        expander.ExpandData(dest, std::span<const uint8_t>(data, size), header.FullSize, header.CheckSum,
                            expander.RecognizeMethod(header.CompressID), header.CompressID, header.Locked);
    } catch (const base::Exception& e) {
        r.error = e.what();
    }
    r.bytes = dest.Bytes();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A header may promise up to 256 MiB; the bound itself has unit tests, and items that large would
    // only slow the search down.
    const bool hasHeader = size > compress::ItemHeader::kSize &&
                           std::memcmp(data, compress::ItemHeader::kSignature.data(), 5) == 0;
    if (hasHeader) {
        int32_t fullSize;
        std::memcpy(&fullSize, data + 8, 4);
        if (fullSize > (1 << 20))
            return 0;
    }
    static compress::Expander seasoned;
    for (int32_t key : {0, 5318}) {
        compress::Expander fresh;
        fresh.Key = seasoned.Key = key;
        Watch(fresh);
        Watch(seasoned);
        const Result first = FromStream(fresh, data, size);
        if (FromStream(seasoned, data, size) != first)
            __builtin_trap();
        if (!hasHeader)
            continue;
        const compress::ItemHeader header = compress::ItemHeader::Parse(data);
        // Items that ExpandItem refuses before it expands have nothing to compare.
        if (header.ArchiveType != 0 || (header.CompressID != "LH5" && header.CompressID != "NON") ||
            header.FullSize < 0 || header.FullSize > seasoned.MaxExpandedSize)
            continue;
        if (FromMemory(seasoned, header, data + compress::ItemHeader::kSize, size - compress::ItemHeader::kSize) !=
            first)
            __builtin_trap();
    }
    return 0;
}
