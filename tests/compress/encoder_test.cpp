#include "compress/lh5_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stream.h"
#include "compress/expander.h"
#include "compress/item_header.h"
#include "tests/compress/sample_inputs.h"

namespace vqx::compress {
namespace {

using testing::Bytes;

// A bit string written as text ("0101 1"), packed most significant bit first and padded with zeros
// as the writer pads its last byte.
class BitText {
public:
    BitText& Add(const std::string& bits)
    {
        for (char c : bits)
            if (c == '0' || c == '1')
                bits_ += c;
        return *this;
    }
    BitText& Add(uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            bits_ += (value >> i) & 1 ? '1' : '0';
        return *this;
    }
    Bytes Pack() const
    {
        Bytes out((bits_.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i] == '1')
                out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        return out;
    }

private:
    std::string bits_;
};

Bytes Encode(const Bytes& data, Lh5EncodeStats* stats = nullptr, Lh5Blocks blocks = Lh5Blocks::Adaptive)
{
    return EncodeLh5(data.data(), data.size(), stats, blocks);
}

TEST(EncodeLh5, OneByteIsABlockOfSingleSymbolTables)
{
    const Bytes expected = BitText()
                               .Add(1, 16)   // one symbol in the block
                               .Add(0, 5)    // code-length code: count 0 ...
                               .Add(0, 5)    // ... and its one symbol, unused
                               .Add(0, 9)    // character code: count 0 ...
                               .Add('A', 9)  // ... and its one symbol, which then takes no bits
                               .Add(0, 4)    // position code: count 0 ...
                               .Add(0, 4)    // ... and its one symbol
                               .Pack();
    EXPECT_EQ(Encode({'A'}), expected);
}

TEST(EncodeLh5, TwoLiteralsGetOneBitCodesSentThroughATwoSymbolCodeLengthCode)
{
    // c lengths: 97 zeros, then 1 for 'a' and 1 for 'b'. Sent as the zero-run symbol 2 (20 + 77) and
    // twice the length symbol 3 (1 + 2); those two code-length symbols get one bit each.
    const Bytes expected = BitText()
                               .Add(2, 16)
                               .Add(4, 5)          // four code-length code lengths follow
                               .Add("000 000 001")  // symbols 0, 1: unused; 2: one bit
                               .Add("00")          // no zeros skipped after the third
                               .Add("001")         // symbol 3: one bit
                               .Add(99, 9)         // 99 character code lengths follow
                               .Add("0").Add(77, 9)  // 97 zeros
                               .Add("1 1")         // 'a' and 'b' have length 1
                               .Add(0, 4).Add(0, 4)  // no positions
                               .Add("0 1")         // 'a', 'b'
                               .Pack();
    EXPECT_EQ(Encode({'a', 'b'}), expected);
}

TEST(EncodeLh5, EmptyInputGivesAnEmptyStream)
{
    EXPECT_TRUE(Encode({}).empty());
}

TEST(EncodeLh5, ReachesTheWholeWindowAndNoFurther)
{
    // 8192 random bytes, then the same again: the repeat is one run of matches exactly 8192 bytes
    // back, which the reader sends as distance 8191, the largest it has.
    Bytes data = testing::RandomBytes(8192, 1);
    data.insert(data.end(), data.begin(), data.end());
    Lh5EncodeStats stats;
    Bytes stream = Encode(data, &stats);
    EXPECT_EQ(stats.longestMatchOffset, 8192u);
    EXPECT_LT(stream.size(), 8192u + 200u);

    // One byte further apart, nothing can be matched.
    Bytes apart = testing::RandomBytes(8193, 1);
    apart.insert(apart.end(), apart.begin(), apart.begin() + 8193);
    Lh5EncodeStats apartStats;
    Encode(apart, &apartStats);
    EXPECT_LE(apartStats.longestMatchOffset, 8192u);
    EXPECT_GT(apartStats.literals, 2 * 8193u - 100);
}

TEST(EncodeLh5, ExercisesEveryTableForm)
{
    struct Case {
        std::string name;
        Bytes data;
        Lh5Blocks blocks;
        void (*check)(const Lh5EncodeStats&);
    };
    const std::vector<Case> cases = {
        {"a long run: one literal, matches of 256 at distance 0", Bytes(1 + 256 * 390, 'x'), Lh5Blocks::Adaptive,
         [](const Lh5EncodeStats& s) {
             EXPECT_EQ(s.literals, 1u);
             EXPECT_GE(s.singleSymbolTables, 1u);  // one position symbol
             EXPECT_GE(s.twoSymbolTables, 1u);     // 'x' and the length 256
         }},
        {"random bytes: several blocks", testing::RandomBytes(300000, 2), Lh5Blocks::Adaptive,
         [](const Lh5EncodeStats& s) {
             EXPECT_GE(s.blocks, 300000u / 65535u + 1);
             EXPECT_LT(s.matches, 1000u);
         }},
        {"full blocks of random bytes", testing::RandomBytes(3 * 65535, 2), Lh5Blocks::Full,
         [](const Lh5EncodeStats& s) { EXPECT_EQ(s.blocks, 3u); }},
        {"Fibonacci match lengths: the code must be limited", testing::FibonacciMatches(3), Lh5Blocks::Full,
         [](const Lh5EncodeStats& s) {
             EXPECT_GT(s.longestUnlimitedCode, 16);
             EXPECT_GE(s.limitedTables, 1u);
             EXPECT_EQ(s.blocks, 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lh5EncodeStats stats;
        Encode(c.data, &stats, c.blocks);
        c.check(stats);
    }
}

TEST(EncodeLh5, EndsBlocksWhereTheDataChanges)
{
    // Text, then bytes of 16 values, then text again: each part wants codes of its own.
    Bytes data = testing::WordText(100000, 6);
    const Bytes noise = testing::RandomBytes(60000, 6, 16);
    data.insert(data.end(), noise.begin(), noise.end());
    const Bytes more = testing::WordText(100000, 7);
    data.insert(data.end(), more.begin(), more.end());

    Lh5EncodeStats adaptive, full;
    const size_t adaptiveSize = Encode(data, &adaptive).size();
    const size_t fullSize = Encode(data, &full, Lh5Blocks::Full).size();
    EXPECT_GE(adaptive.blocks, 3u);
    EXPECT_LT(adaptiveSize, fullSize);
}

TEST(EncodeLh5, FindsTheRepeatsOfText)
{
    const Bytes text = testing::WordText(200000, 4);
    const Bytes stream = Encode(text);
    EXPECT_LT(stream.size(), text.size() / 3);
    EXPECT_EQ(Encode(text), stream) << "the same input must give the same stream";
}

TEST(EncodeLh5, RefusesDataAboveTheItemLimitBeforeReadingIt)
{
    const uint8_t one = 0;
    EXPECT_THROW(EncodeLh5(&one, static_cast<size_t>(kMaxExpandedSize) + 1), UnableToCompress);
    EXPECT_THROW(CompressData(&one, static_cast<size_t>(kMaxExpandedSize) + 1, CompressionMethod::coNone, 0),
                 UnableToCompress);
}

TEST(CompressData, RefusesMethodsItCannotWrite)
{
    const Bytes data = {1, 2, 3};
    for (int ordinal : {1, 2, 3, 5, 255}) {
        SCOPED_TRACE(ordinal);
        try {
            CompressData(data.data(), data.size(), static_cast<CompressionMethod>(ordinal), 0);
            ADD_FAILURE() << "no exception";
        } catch (const UnableToCompress& e) {
            EXPECT_NE(std::string(e.what()).find("Unable to compress"), std::string::npos) << e.what();
        }
    }
}

uint32_t Sum(const Bytes& data)
{
    uint32_t sum = 0;
    for (uint8_t b : data)
        sum += b;
    return sum;
}

TEST(WriteItem, WritesTheHeaderAndTheLockedStoredBytes)
{
    const Bytes data = testing::WordText(30000, 5);
    struct Case {
        CompressionMethod method;
        int32_t key;
        const char* id;
        int32_t locked;
    };
    const Case cases[] = {
        {CompressionMethod::coLZH5, 0, "LH5", 0},
        {CompressionMethod::coLZH5, 5318, "LH5", 2},
        {CompressionMethod::coLZH5, -7, "LH5", 0},  // only a key above 0 locks
        {CompressionMethod::coNone, 0, "NON", 0},
        {CompressionMethod::coNone, 0x01020304, "NON", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " key " + std::to_string(c.key));
        base::MemoryStream item;
        WriteItem(item, data.data(), data.size(), c.method, c.key);
        ASSERT_GT(item.Size(), static_cast<int64_t>(ItemHeader::kSize));
        const ItemHeader h = ItemHeader::Parse(item.Memory());
        EXPECT_TRUE(h.HasSignature());
        EXPECT_EQ(h.CompressID, c.id);
        EXPECT_EQ(h.FullSize, static_cast<int32_t>(data.size()));
        EXPECT_EQ(h.ArchiveType, 0);
        EXPECT_EQ(h.Locked, c.locked);
        EXPECT_EQ(h.CheckSum, Sum(data) + (c.locked ? static_cast<uint32_t>(c.key) : 0u));

        Bytes stored(item.Memory() + ItemHeader::kSize, item.Memory() + item.Size());
        const Bytes plain = c.method == CompressionMethod::coNone ? data : Encode(data);
        ASSERT_EQ(stored.size(), plain.size());
        if (c.locked) {
            // Byte n of the stored data is scrambled with key byte n mod 4, least significant first.
            const uint32_t k = static_cast<uint32_t>(c.key);
            for (size_t n = 0; n < stored.size(); ++n)
                ASSERT_EQ(stored[n] ^ plain[n], static_cast<uint8_t>(k >> (8 * (n % 4)))) << "byte " << n;
        } else {
            EXPECT_EQ(stored, plain);
        }
    }
}

TEST(CompressData, TheKeyIsAddedToTheChecksumWrappingIn32Bits)
{
    const Bytes data(8'500'000, 0xFF);  // sums to 2,167,500,000
    const int32_t key = 0x7FFFFFFF;
    const CompressedData c = CompressData(data.data(), data.size(), CompressionMethod::coLZH5, key);
    EXPECT_EQ(c.checkSum, static_cast<uint32_t>(2'167'500'000ull + 0x7FFFFFFFull));
    EXPECT_EQ(c.locked, 2);
    EXPECT_EQ(c.fullSize, 8'500'000);
    EXPECT_EQ(c.method, CompressionMethod::coLZH5);
}

TEST(WriteItem, AnEmptyInputIsALongerThanHeaderLh5Item)
{
    // The reader copies a source of 21 bytes or fewer as it is, so the item must be longer than its
    // header for the empty data to come back.
    for (CompressionMethod method : {CompressionMethod::coNone, CompressionMethod::coLZH5})
        for (int32_t key : {0, 99}) {
            base::MemoryStream item;
            WriteItem(item, nullptr, 0, method, key);
            ASSERT_EQ(item.Size(), 22);
            const ItemHeader h = ItemHeader::Parse(item.Memory());
            EXPECT_EQ(h.CompressID, "LH5");
            EXPECT_EQ(h.FullSize, 0);
            EXPECT_EQ(h.CheckSum, static_cast<uint32_t>(key));
            EXPECT_EQ(h.Locked, key > 0 ? 2 : 0);
        }
}

}  // namespace
}  // namespace vqx::compress
