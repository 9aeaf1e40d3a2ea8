// Items written by WriteItem and read back by the expander: every kind of input, with and without
// a key, through a source that hands out its bytes in scraps, and with progress reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/stream.h"
#include "compress/expander.h"
#include "compress/lh5_decoder.h"
#include "compress/lh5_encoder.h"
#include "tests/compress/sample_inputs.h"

namespace vqx::compress {
namespace {

using testing::Bytes;

// A source that gives at most a few bytes per read of stored data, so that the expander's reader
// cannot count on whole chunks. The header is read whole: ReadBuffer takes a short read for the end
// of the stream, as its contract says.
class ScrapStream : public base::Stream {
public:
    explicit ScrapStream(Bytes bytes) : inner_(std::move(bytes)) {}
    size_t Read(void* buffer, size_t count) override
    {
        return inner_.Read(buffer, count <= ItemHeader::kSize ? count : std::min<size_t>(count, 7));
    }
    size_t Write(const void* buffer, size_t count) override { return inner_.Write(buffer, count); }
    int64_t Seek(int64_t offset, base::SeekOrigin origin) override { return inner_.Seek(offset, origin); }
    int64_t Size() const override { return inner_.Size(); }
    void SetSize(int64_t size) override { inner_.SetSize(size); }

private:
    base::MemoryStream inner_;
};

Bytes Item(const Bytes& data, CompressionMethod method, int32_t key)
{
    base::MemoryStream item;
    WriteItem(item, data.data(), data.size(), method, key);
    return item.Bytes();
}

Bytes Mixed(size_t size, std::mt19937& rng)
{
    Bytes data;
    while (data.size() < size) {
        const size_t piece = std::min<size_t>(size - data.size(), 1 + rng() % 40000);
        const uint32_t seed = static_cast<uint32_t>(rng());
        Bytes part;
        switch (rng() % 4) {
        case 0: part = testing::RandomBytes(piece, seed, 1 + static_cast<int>(rng() % 256)); break;
        case 1: part = testing::WordText(piece, seed); break;
        case 2: part = testing::Runs(piece, seed); break;
        default: part = testing::WithCopies(piece, seed); break;
        }
        data.insert(data.end(), part.begin(), part.end());
    }
    data.resize(size);
    return data;
}

TEST(RoundTrip, ExpandItemGivesBackWhatWriteItemWrote)
{
    std::mt19937 rng(77);
    for (int i = 0; i < 36; ++i) {
        const size_t size = i < 6 ? static_cast<size_t>(i) : i < 12 ? rng() % 300 : rng() % 300001;
        const Bytes data = Mixed(size, rng);
        const CompressionMethod method = i % 5 == 4 ? CompressionMethod::coNone : CompressionMethod::coLZH5;
        const int32_t key = i % 3 == 0 ? 0 : i % 3 == 1 ? 5318 : static_cast<int32_t>(rng() & 0x7FFFFFFF) | 1;
        SCOPED_TRACE("input " + std::to_string(i) + ", " + std::to_string(size) + " bytes, key " + std::to_string(key));

        const Bytes item = Item(data, method, key);
        Expander expander;
        expander.Key = key;
        base::MemoryStream source(item), dest;
        expander.ExpandItem(dest, source);
        ASSERT_EQ(dest.Size(), static_cast<int64_t>(data.size()));
        EXPECT_TRUE(dest.Bytes() == data);

        // The same through a source that reads in scraps, with progress reports.
        std::vector<int32_t> reports;
        expander.OnShowProgress = [&](Expander&, int32_t& percent) { reports.push_back(percent); };
        ScrapStream scraps(item);
        base::MemoryStream dest2;
        expander.ExpandItem(dest2, scraps);
        EXPECT_TRUE(dest2.Bytes() == data);
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports.front(), 0);
        EXPECT_EQ(reports.back(), 100);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    }
}

TEST(RoundTrip, ALockedItemNeedsItsKey)
{
    const Bytes data = testing::WordText(50000, 3);
    const Bytes item = Item(data, CompressionMethod::coLZH5, 5318);
    for (int32_t key : {0, 5317, 1}) {
        SCOPED_TRACE(key);
        Expander expander;
        expander.Key = key;
        base::MemoryStream source(item), dest;
        EXPECT_THROW(expander.ExpandItem(dest, source), InvalidKey);
    }
}

TEST(RoundTrip, ExpandDataReadsWhatCompressDataMade)
{
    // The package writer keeps the header values in its member records and stores the data alone.
    std::mt19937 rng(5);
    for (size_t size : {0u, 1u, 4096u, 70000u}) {
        const Bytes data = Mixed(size, rng);
        for (int32_t key : {0, 5318}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, key " + std::to_string(key));
            const CompressedData c = CompressData(data.data(), data.size(), CompressionMethod::coLZH5, key);
            Expander expander;
            expander.Key = key;
            base::MemoryStream source(c.stored), dest;
            expander.ExpandData(dest, source, static_cast<int32_t>(c.stored.size()), c.fullSize, c.checkSum,
                                c.method, "", c.locked);
            EXPECT_TRUE(dest.Bytes() == data);
        }
    }
}

TEST(RoundTrip, ByteSumAddsEveryByteAndWraps)
{
    std::mt19937 rng(3);
    Bytes data(20000);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
    for (size_t offset : {0u, 1u, 7u}) {
        for (size_t size : {0u, 1u, 15u, 16u, 17u, 33u, 8192u, 19990u}) {
            uint32_t expected = 0xFFFFFF00u;  // close to the top, so that the sum wraps
            for (size_t i = 0; i < size; ++i)
                expected += data[offset + i];
            EXPECT_EQ(ByteSum(data.data() + offset, size, 0xFFFFFF00u), expected) << offset << " " << size;
        }
    }
}

// Items of our own writer, cut short or with an enlarged size: zero bytes in place of the missing data
// would leave the checksum as it was, so the shortfall itself must be refused.
TEST(RoundTrip, StoredDataShortOfTheFullSizeIsRefused)
{
    const Bytes data = testing::WordText(3000, 8);  // no zero bytes: a smaller size changes the sum
    const CompressedData c = CompressData(data.data(), data.size(), CompressionMethod::coLZH5, 0);
    auto expand = [&](size_t storedSize, int32_t fullSize) {
        Expander expander;
        base::MemoryStream source(c.stored), dest;
        expander.ExpandData(dest, source, static_cast<int32_t>(storedSize), fullSize, c.checkSum, c.method, "", 0);
    };
    expand(c.stored.size(), c.fullSize);
    for (size_t cut = 0; cut < c.stored.size(); ++cut) {
        SCOPED_TRACE("stored bytes cut to " + std::to_string(cut));
        EXPECT_THROW(expand(cut, c.fullSize), StoredDataEndsEarly);
    }
    for (int bit = 0; bit < 28; ++bit) {
        const int32_t flipped = c.fullSize ^ (int32_t{1} << bit);
        SCOPED_TRACE("FullSize " + std::to_string(flipped));
        if (flipped > c.fullSize) {
            EXPECT_THROW(expand(c.stored.size(), flipped), StoredDataEndsEarly);
        } else {
            EXPECT_THROW(expand(c.stored.size(), flipped), BadChecksum);
        }
    }
    // A locked item cut short may as well have been read with a wrong key.
    const CompressedData locked = CompressData(data.data(), data.size(), CompressionMethod::coLZH5, 5318);
    Expander expander;
    expander.Key = 5318;
    base::MemoryStream source(locked.stored), dest;
    EXPECT_THROW(expander.ExpandData(dest, source, static_cast<int32_t>(locked.stored.size() / 2), locked.fullSize,
                                     locked.checkSum, locked.method, "", locked.locked),
                 InvalidKey);
}

}  // namespace
}  // namespace vqx::compress
