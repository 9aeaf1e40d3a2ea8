#include "compress/huffman_builder.h"

#include <algorithm>
#include <array>

namespace vqx::compress {

namespace {

struct Leaf {
    uint32_t count;
    uint16_t symbol;
};

// Depths of a Huffman tree over leaves sorted by ascending count, by the two-queue method: merged
// nodes are made in ascending weight order, so the two lightest of the leaf queue and the node queue
// are always at their fronts. Returns the number of leaves at each depth (depth up to leaves - 1).
std::vector<uint32_t> DepthCounts(const std::vector<Leaf>& leaves)
{
    const size_t n = leaves.size();
    // Nodes 0..n-1 are the leaves, n.. the merged nodes; parent links give the depths afterwards.
    std::vector<uint64_t> weight(2 * n - 1);
    std::vector<uint32_t> parent(2 * n - 1, 0);
    for (size_t i = 0; i < n; ++i)
        weight[i] = leaves[i].count;
    size_t nextLeaf = 0, nextNode = n, made = n;
    auto takeLightest = [&]() {
        if (nextLeaf < n && (nextNode >= made || weight[nextLeaf] <= weight[nextNode]))
            return nextLeaf++;
        return nextNode++;
    };
    while (made < 2 * n - 1) {
        size_t a = takeLightest();
        size_t b = takeLightest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<uint32_t>(made);
        ++made;
    }
    // The root is the last node made; every other node's parent comes after it, so walking down from
    // the root gives each node its depth in one pass.
    std::vector<uint32_t> depth(2 * n - 1, 0);
    std::vector<uint32_t> perDepth(n, 0);
    for (size_t i = 2 * n - 1; i-- > 0;) {
        if (i != 2 * n - 2)
            depth[i] = depth[parent[i]] + 1;
        if (i < n)
            ++perDepth[depth[i]];
    }
    return perDepth;
}

}  // namespace

std::vector<uint8_t> BuildCodeLengths(const uint32_t* counts, size_t alphabetSize, int maxLength)
{
    std::vector<uint8_t> lengths(alphabetSize, 0);
    std::vector<Leaf> leaves;
    for (size_t s = 0; s < alphabetSize; ++s)
        if (counts[s] > 0)
            leaves.push_back({counts[s], static_cast<uint16_t>(s)});
    if (leaves.size() < 2)
        return lengths;
    std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) {
        return a.count != b.count ? a.count < b.count : a.symbol < b.symbol;
    });

    std::vector<uint32_t> perDepth = DepthCounts(leaves);
    std::vector<uint32_t> perLength(static_cast<size_t>(maxLength) + 1, 0);
    for (size_t d = 1; d < perDepth.size(); ++d)
        perLength[std::min<size_t>(d, static_cast<size_t>(maxLength))] += perDepth[d];

    // Folding the too-deep leaves up to maxLength over-fills the code. Each round takes one leaf off
    // the deepest level and splits a shallower leaf into two one level down, which keeps the number
    // of leaves and lowers the Kraft sum (in units of 2^-maxLength) by exactly one, so the loop stops
    // on a complete code.
    uint64_t kraft = 0;
    for (int len = 1; len <= maxLength; ++len)
        kraft += static_cast<uint64_t>(perLength[len]) << (maxLength - len);
    const uint64_t full = uint64_t{1} << maxLength;
    while (kraft > full) {
        --perLength[maxLength];
        for (int len = maxLength - 1; len >= 1; --len) {
            if (perLength[len] > 0) {
                --perLength[len];
                perLength[len + 1] += 2;
                break;
            }
        }
        --kraft;
    }

    // The rarest symbols take the longest codes.
    size_t next = 0;
    for (int len = maxLength; len >= 1; --len)
        for (uint32_t k = 0; k < perLength[len]; ++k)
            lengths[leaves[next++].symbol] = static_cast<uint8_t>(len);
    return lengths;
}

std::vector<uint16_t> MakeCodeWords(const uint8_t* lengths, size_t alphabetSize)
{
    std::array<uint32_t, kMaxCodeLength + 2> perLength{};
    for (size_t s = 0; s < alphabetSize; ++s)
        ++perLength[lengths[s]];
    perLength[0] = 0;
    std::array<uint32_t, kMaxCodeLength + 2> nextWord{};
    uint32_t word = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        word = (word + perLength[len - 1]) << 1;
        nextWord[len] = word;
    }
    std::vector<uint16_t> words(alphabetSize, 0);
    for (size_t s = 0; s < alphabetSize; ++s)
        if (lengths[s] > 0)
            words[s] = static_cast<uint16_t>(nextWord[lengths[s]]++);
    return words;
}

uint64_t CodedBits(const uint32_t* counts, const uint8_t* lengths, size_t alphabetSize)
{
    uint64_t bits = 0;
    for (size_t s = 0; s < alphabetSize; ++s)
        bits += static_cast<uint64_t>(counts[s]) * lengths[s];
    return bits;
}

}  // namespace vqx::compress
