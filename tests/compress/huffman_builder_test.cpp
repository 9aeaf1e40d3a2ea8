/*
 * Checks the two steps that turn symbol counts into a prefix code: BuildCodeLengths picks a length
 * per symbol, and MakeCodeWords derives the words from those lengths alone. Lengths are judged by
 * independent measures, a completeness sum and the cost from a separate Huffman merge, so other
 * lengths of equal cost pass as well. Words are checked against a small worked table and for being
 * prefix-free.
 */
#include "compress/huffman_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace vqx::compress {
namespace {

// The cost of an optimal (unlimited) prefix code: the sum of the weights of all merged nodes.
uint64_t OptimalBits(const std::vector<uint32_t>& counts)
{
    // std::greater puts the smallest weight on top. Each merge adds one bit to all symbols below
    // it: for counts 5, 5, 5 the merges cost 10 and 15, and the total of 25 equals lengths 1, 2,
    // 2. With fewer than two used symbols the cost is 0.
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> heap;
    for (uint32_t c : counts)
        if (c > 0)
            heap.push(c);
    uint64_t total = 0;
    while (heap.size() > 1) {
        uint64_t a = heap.top();
        heap.pop();
        uint64_t b = heap.top();
        heap.pop();
        total += a + b;
        heap.push(a + b);
    }
    return total;
}

// Fibonacci counts give the deepest Huffman tree, a chain in which n symbols reach depth n - 1: 17
// symbols just fit into 16 bits, 24 would need 23.
std::vector<uint32_t> Fibonacci(int n)
{
    std::vector<uint32_t> counts;
    uint32_t a = 1, b = 1;
    for (int i = 0; i < n; ++i) {
        counts.push_back(a);
        uint32_t next = a + b;
        a = b;
        b = next;
    }
    return counts;
}

struct LengthCase {
    std::string name;
    std::vector<uint32_t> counts;
    // True if the unlimited optimal code has words longer than 16 bits, so that the builder has to
    // give up some compression.
    bool needsLimiting;
};

std::vector<LengthCase> LengthCases()
{
    std::vector<LengthCase> cases;
    cases.push_back({"two symbols far apart in count", {0, 0, 1, 0, 60000}, false});
    cases.push_back({"three symbols", {5, 0, 5, 5}, false});
    cases.push_back({"all 510 equal", std::vector<uint32_t>(510, 7), false});
    std::vector<uint32_t> skewed(510, 0);
    for (size_t i = 0; i < 510; i += 3)
        skewed[i] = static_cast<uint32_t>(1 + (i * i) % 977);
    cases.push_back({"sparse and skewed", skewed, false});
    cases.push_back({"Fibonacci, 17 symbols (depth 16 fits)", Fibonacci(17), false});
    cases.push_back({"Fibonacci, 24 symbols", Fibonacci(24), true});
    std::vector<uint32_t> longTail = Fibonacci(30);
    longTail.resize(510, 0);
    for (size_t i = 300; i < 510; ++i)
        longTail[i] = 1;  // many rare symbols beside a deep chain
    cases.push_back({"Fibonacci 30 with 210 rare symbols", longTail, true});
    cases.push_back({"19 symbols, one dominant", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 50000}, false});
    return cases;
}

TEST(BuildCodeLengths, GivesCompleteCodesNoLongerThan16Bits)
{
    for (const LengthCase& c : LengthCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> lengths = BuildCodeLengths(c.counts.data(), c.counts.size());
        ASSERT_EQ(lengths.size(), c.counts.size());
        // A word of length n fills 2^(16 - n) of 65536 slots: lengths 1, 2, 2 give 32768 + 16384 +
        // 16384, exactly full. A smaller sum leaves unused words, a larger one means words
        // collide.
        uint64_t kraft = 0;
        for (size_t s = 0; s < lengths.size(); ++s) {
            EXPECT_EQ(lengths[s] > 0, c.counts[s] > 0) << "symbol " << s;
            EXPECT_LE(lengths[s], 16) << "symbol " << s;
            if (lengths[s] > 0)
                kraft += uint64_t{1} << (16 - lengths[s]);
        }
        EXPECT_EQ(kraft, uint64_t{1} << 16) << "the reader rejects codes that are not complete";

        const uint64_t bits = CodedBits(c.counts.data(), lengths.data(), lengths.size());
        if (c.needsLimiting) {
            EXPECT_GT(bits, OptimalBits(c.counts));
            // A limited code still gives the commoner symbol the shorter (or equal) word.
            for (size_t a = 0; a < lengths.size(); ++a) {
                for (size_t b = 0; b < lengths.size(); ++b) {
                    // Unused symbols have length 0 and would break the ordering, so they are left
                    // out.
                    if (c.counts[a] > c.counts[b] && c.counts[b] > 0) {
                        EXPECT_LE(lengths[a], lengths[b]) << a << " vs " << b;
                    }
                }
            }
        } else {
            EXPECT_EQ(bits, OptimalBits(c.counts)) << "not an optimal code";
        }
    }
}

// A lone symbol gets length 0, just like an unused one, so the lengths cannot tell which symbol it
// was; the caller has to take that from the counts.
TEST(BuildCodeLengths, LeavesTablesOfOneOrNoSymbolToTheSingleSymbolForm)
{
    for (const std::vector<uint32_t>& counts : {std::vector<uint32_t>(19, 0), std::vector<uint32_t>{0, 0, 9, 0}}) {
        std::vector<uint8_t> lengths = BuildCodeLengths(counts.data(), counts.size());
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 0), static_cast<long>(counts.size()));
    }
}

// Four bits give 16 words, so 16 used symbols fit only if each takes exactly four, however uneven
// the counts.
TEST(BuildCodeLengths, AnAlphabetOfSixteenFillsALimitOfFour)
{
    std::vector<uint32_t> counts = Fibonacci(16);
    std::vector<uint8_t> lengths = BuildCodeLengths(counts.data(), counts.size(), 4);
    for (uint8_t len : lengths)
        EXPECT_EQ(len, 4);
}

TEST(MakeCodeWords, AssignsCanonicalWordsInSymbolOrder)
{
    // B gets the one 1-bit word, A the 2-bit word after it, C and D the 3-bit words in order.
    const uint8_t lengths[] = {2, 1, 3, 3, 0};
    // The unused fifth symbol gets word 0, the same value as B's word; only the length tells them
    // apart.
    std::vector<uint16_t> words = MakeCodeWords(lengths, 5);
    EXPECT_EQ(words, (std::vector<uint16_t>{0b10, 0b0, 0b110, 0b111, 0}));
}

TEST(MakeCodeWords, WordsOfALimitedCodeArePrefixFree)
{
    std::vector<uint32_t> counts = Fibonacci(30);
    // Filling up with 3 instead of 0 keeps all 100 symbols in use, so the loops need no test for
    // length 0.
    counts.resize(100, 3);
    std::vector<uint8_t> lengths = BuildCodeLengths(counts.data(), counts.size());
    std::vector<uint16_t> words = MakeCodeWords(lengths.data(), lengths.size());
    for (size_t a = 0; a < words.size(); ++a) {
        ASSERT_LT(words[a], 1u << lengths[a]);
        for (size_t b = 0; b < words.size(); ++b) {
            // A longer word cannot be a prefix of a shorter one. Equal lengths are still compared,
            // which also catches duplicate words.
            if (a == b || lengths[a] > lengths[b])
                continue;
            // a's word must not start b's word
            EXPECT_NE(words[b] >> (lengths[b] - lengths[a]), words[a]) << a << " is a prefix of " << b;
        }
    }
}

}  // namespace
}  // namespace vqx::compress
