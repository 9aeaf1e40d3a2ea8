#include "compress/lh5_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "compress/expander.h"
#include "compress/huffman_builder.h"
#include "compress/lh5_format.h"

namespace vqx::compress {

namespace {

using lh5::CBIT;
using lh5::kLengthOffset;
using lh5::kMaxMatch;
using lh5::kMinMatch;
using lh5::kWindowSize;
using lh5::NC;
using lh5::NP;
using lh5::NT;
using lh5::PBIT;
using lh5::TBIT;
// The reader copies from (position - distance - 1), so an offset of 1..8192 bytes back is sent as a
// distance of 0..8191, the most that the 14 position symbols reach.
constexpr size_t kMaxOffset = kWindowSize;
// The symbol count of a block is 16 bits; readers differ on what a count of 0 means, so a block
// never holds 65536 symbols.
constexpr size_t kMaxBlockSymbols = 65535;

// Match search effort: chains are followed this far, and a third as far when looking one byte on
// for something better than the match in hand (which rarely pays for a long walk); a match this
// long ends the search; a match this long is taken without looking one byte further.
constexpr int kMaxChain = 96;
constexpr int kLazyChain = 32;
constexpr size_t kNiceLength = 128;
constexpr size_t kLazyLimit = 64;
// A 3-byte match further back than this costs more bits than three literals in typical data.
constexpr size_t kFarThreeByteMatch = 2048;

// Bits go out most significant first, as the reader takes them.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    // count <= 32
    void Put(uint32_t value, int count)
    {
        if (count == 0)
            return;
        acc_ = (acc_ << count) | (value & (0xFFFFFFFFu >> (32 - count)));
        bits_ += count;
        if (bits_ >= 32) {
            bits_ -= 32;
            const uint32_t word = static_cast<uint32_t>(acc_ >> bits_);
            const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                      static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
            out_.insert(out_.end(), bytes, bytes + 4);
        }
    }

    // Pads the last byte with zero bits, which is also what the reader supplies past the end.
    void Finish()
    {
        while (bits_ > 0) {
            const int take = std::min(bits_, 8);
            uint8_t byte = static_cast<uint8_t>((acc_ >> (bits_ - take)) << (8 - take));
            out_.push_back(byte);
            bits_ -= take;
        }
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

// One symbol of a block: a literal (c < 256) or a match (c = length + 253) with its distance.
struct Token {
    uint16_t c;
    uint16_t distance;  // offset - 1
};

int PositionSymbol(uint32_t distance)
{
    return distance == 0 ? 0 : std::bit_width(distance);
}

// A Huffman table of one block as it will be sent.
struct Table {
    std::vector<uint8_t> lengths;
    std::vector<uint16_t> words;
    int single = -1;  // the symbol of a single-symbol table (0 for an empty one), else -1
};

Table MakeTable(const uint32_t* counts, size_t alphabetSize, Lh5EncodeStats* stats)
{
    Table t;
    size_t present = 0;
    int last = 0;
    for (size_t s = 0; s < alphabetSize; ++s)
        if (counts[s] > 0) {
            ++present;
            last = static_cast<int>(s);
        }
    if (present < 2) {
        t.single = present == 1 ? last : 0;
        t.lengths.assign(alphabetSize, 0);
        t.words.assign(alphabetSize, 0);
        if (stats)
            ++stats->singleSymbolTables;
        return t;
    }
    t.lengths = BuildCodeLengths(counts, alphabetSize);
    if (stats) {
        // Without a limit the lengths would be as deep as the tree; ask for that once to learn
        // whether limiting changed anything.
        std::vector<uint8_t> unlimited = BuildCodeLengths(counts, alphabetSize, 31);
        int deepest = *std::max_element(unlimited.begin(), unlimited.end());
        stats->longestUnlimitedCode = std::max(stats->longestUnlimitedCode, deepest);
        if (deepest > kMaxCodeLength)
            ++stats->limitedTables;
        if (present == 2)
            ++stats->twoSymbolTables;
    }
    t.words = MakeCodeWords(t.lengths.data(), alphabetSize);
    return t;
}

// Walks the c lengths as they are sent: a length k as the code-length symbol k + 2, zero runs as the
// symbols 0 (one zero), 1 (3..18 zeros, 4 more bits) and 2 (20..531 zeros, 9 more bits). Runs of 2
// are two single zeros and a run of 19 is one single zero and a run of 18. Only the first n lengths
// are sent (up to the last nonzero one), so a run never passes the end of the table.
template <typename Emit>
void WalkCodeLengths(const std::vector<uint8_t>& cLengths, Emit&& emit)
{
    size_t n = cLengths.size();
    while (n > 0 && cLengths[n - 1] == 0)
        --n;
    size_t i = 0;
    while (i < n) {
        if (cLengths[i] != 0) {
            emit(cLengths[i] + 2, 0, 0);
            ++i;
            continue;
        }
        size_t run = 0;
        while (i + run < n && cLengths[i + run] == 0)
            ++run;
        i += run;
        if (run <= 2) {
            for (size_t k = 0; k < run; ++k)
                emit(0, 0, 0);
        } else if (run <= 18) {
            emit(1, static_cast<uint32_t>(run - 3), 4);
        } else if (run == 19) {
            emit(0, 0, 0);
            emit(1, 15, 4);
        } else {
            emit(2, static_cast<uint32_t>(run - 20), CBIT);
        }
    }
}

size_t SentCount(const std::vector<uint8_t>& lengths)
{
    size_t n = lengths.size();
    while (n > 0 && lengths[n - 1] == 0)
        --n;
    return n;
}

// The lengths of the code-length and position codes: 3 bits each up to 6, and from 7 on the escape
// 111 followed by (length - 7) one bits and a zero. After the entry at index special - 1, two bits
// say how many of the next entries (at most 3) are zero and skipped.
template <typename Put>
void WritePtLengths(const Table& t, int nbit, size_t special, Put&& put)
{
    if (t.single >= 0) {
        put(0, nbit);
        put(static_cast<uint32_t>(t.single), nbit);
        return;
    }
    const size_t n = SentCount(t.lengths);
    put(static_cast<uint32_t>(n), nbit);
    size_t i = 0;
    while (i < n) {
        const int len = t.lengths[i];
        if (len <= 6)
            put(static_cast<uint32_t>(len), 3);
        else
            put(0xFFFFFFFEu, len - 3);  // 111, then len - 7 ones, then a zero
        ++i;
        if (i == special) {
            size_t zeros = 0;
            while (zeros < 3 && i + zeros < n && t.lengths[i + zeros] == 0)
                ++zeros;
            put(static_cast<uint32_t>(zeros), 2);
            i += zeros;
        }
    }
}

// The three tables of one block, with the bits the block will take.
struct BlockPlan {
    Table c, p, t;
    uint64_t bits = 0;
};

BlockPlan PlanBlock(const uint32_t* cCounts, const uint32_t* pCounts, Lh5EncodeStats* stats)
{
    BlockPlan plan;
    plan.c = MakeTable(cCounts, NC, stats);
    plan.p = MakeTable(pCounts, NP, stats);
    std::array<uint32_t, NT> tCounts{};
    if (plan.c.single < 0) {
        WalkCodeLengths(plan.c.lengths, [&](int sym, uint32_t, int) { ++tCounts[sym]; });
        plan.t = MakeTable(tCounts.data(), NT, stats);
    } else {
        plan.t.single = 0;
        plan.t.lengths.assign(NT, 0);
        plan.t.words.assign(NT, 0);
    }

    uint64_t bits = 16;
    auto count = [&](uint32_t, int n) { bits += static_cast<uint64_t>(n); };
    WritePtLengths(plan.t, TBIT, 3, count);
    if (plan.c.single >= 0) {
        bits += 2 * CBIT;
    } else {
        bits += CBIT;
        WalkCodeLengths(plan.c.lengths,
                        [&](int sym, uint32_t, int extra) { bits += plan.t.lengths[sym] + extra; });
    }
    WritePtLengths(plan.p, PBIT, SIZE_MAX, count);
    bits += CodedBits(cCounts, plan.c.lengths.data(), NC);
    bits += CodedBits(pCounts, plan.p.lengths.data(), NP);
    for (size_t j = 2; j < NP; ++j)
        bits += static_cast<uint64_t>(pCounts[j]) * (j - 1);
    plan.bits = bits;
    return plan;
}

void WriteBlock(BitWriter& out, const Token* tokens, size_t count, const BlockPlan& plan)
{
    auto put = [&](uint32_t v, int n) { out.Put(v, n); };
    out.Put(static_cast<uint32_t>(count), 16);
    WritePtLengths(plan.t, TBIT, 3, put);
    if (plan.c.single >= 0) {
        out.Put(0, CBIT);
        out.Put(static_cast<uint32_t>(plan.c.single), CBIT);
    } else {
        out.Put(static_cast<uint32_t>(SentCount(plan.c.lengths)), CBIT);
        WalkCodeLengths(plan.c.lengths, [&](int sym, uint32_t extra, int extraBits) {
            out.Put(plan.t.words[sym], plan.t.lengths[sym]);
            out.Put(extra, extraBits);
        });
    }
    WritePtLengths(plan.p, PBIT, SIZE_MAX, put);

    const uint8_t* cLen = plan.c.lengths.data();
    const uint16_t* cWord = plan.c.words.data();
    const uint8_t* pLen = plan.p.lengths.data();
    const uint16_t* pWord = plan.p.words.data();
    for (size_t k = 0; k < count; ++k) {
        const Token tok = tokens[k];
        out.Put(cWord[tok.c], cLen[tok.c]);
        if (tok.c < 256)
            continue;
        const int j = PositionSymbol(tok.distance);
        out.Put(pWord[j], pLen[j]);
        if (j > 1)
            out.Put(tok.distance - (1u << (j - 1)), j - 1);
    }
}

// Symbol counts of a stretch of tokens.
struct Histogram {
    std::array<uint32_t, NC> c{};
    std::array<uint32_t, NP> p{};

    void Add(const Token* tokens, size_t count)
    {
        for (size_t k = 0; k < count; ++k) {
            ++c[tokens[k].c];
            if (tokens[k].c >= 256)
                ++p[PositionSymbol(tokens[k].distance)];
        }
    }
    void Add(const Histogram& other)
    {
        for (size_t s = 0; s < NC; ++s)
            c[s] += other.c[s];
        for (size_t s = 0; s < NP; ++s)
            p[s] += other.p[s];
    }
    uint64_t Bits() const { return PlanBlock(c.data(), p.data(), nullptr).bits; }
};

// Collects the symbols of the stream and sends them in blocks of up to 65535 symbols. Symbols are
// judged in chunks: a chunk joins the open block unless sending it as a block of its own, tables and
// all, is cheaper, which is where the data changes its character (text after code, a picture after
// a page).
class BlockWriter {
public:
    BlockWriter(BitWriter& out, Lh5EncodeStats* stats, Lh5Blocks mode)
        : out_(out), stats_(stats), chunk_(mode == Lh5Blocks::Full ? kMaxBlockSymbols : kChunk)
    {
        tokens_.reserve(kMaxBlockSymbols + chunk_);
    }

    void Literal(uint8_t byte)
    {
        tokens_.push_back({byte, 0});
        if (tokens_.size() - blockEnd_ == chunk_)
            TakeChunk();
    }

    void Match(size_t length, size_t offset)
    {
        tokens_.push_back({static_cast<uint16_t>(length + kLengthOffset), static_cast<uint16_t>(offset - 1)});
        if (tokens_.size() - blockEnd_ == chunk_)
            TakeChunk();
    }

    // Sends everything still held.
    void Finish()
    {
        if (tokens_.size() > blockEnd_)
            TakeChunk();
        SendBlock();
    }

private:
    static constexpr size_t kChunk = 4096;

    // The chunk is tokens_[blockEnd_, end).
    void TakeChunk()
    {
        Histogram chunk;
        chunk.Add(tokens_.data() + blockEnd_, tokens_.size() - blockEnd_);
        if (blockEnd_ == 0 || tokens_.size() > kMaxBlockSymbols) {
            SendBlock();
            block_ = chunk;
            blockBits_ = chunk_ == kChunk ? chunk.Bits() : 0;
        } else {
            Histogram joined = block_;
            joined.Add(chunk);
            const uint64_t joinedBits = joined.Bits();
            const uint64_t chunkBits = chunk.Bits();
            if (joinedBits > blockBits_ + chunkBits) {
                SendBlock();
                block_ = chunk;
                blockBits_ = chunkBits;
            } else {
                block_ = joined;
                blockBits_ = joinedBits;
            }
        }
        blockEnd_ = tokens_.size();
    }

    // Sends tokens_[0, blockEnd_) as one block and keeps the rest.
    void SendBlock()
    {
        if (blockEnd_ == 0)
            return;
        BlockPlan plan = PlanBlock(block_.c.data(), block_.p.data(), stats_);
        WriteBlock(out_, tokens_.data(), blockEnd_, plan);
        if (stats_) {
            ++stats_->blocks;
            for (size_t s = 0; s < 256; ++s)
                stats_->literals += block_.c[s];
            for (size_t s = 256; s < NC; ++s)
                stats_->matches += block_.c[s];
        }
        tokens_.erase(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(blockEnd_));
        blockEnd_ = 0;
        block_ = Histogram();
        blockBits_ = 0;
    }

    BitWriter& out_;
    Lh5EncodeStats* stats_;
    const size_t chunk_;
    std::vector<Token> tokens_;  // the open block, then the chunk being collected
    size_t blockEnd_ = 0;
    Histogram block_;
    uint64_t blockBits_ = 0;
};

// Hash chains over the window: for every position the most recent earlier position with the same
// four bytes ahead, and for every three bytes the latest position they were seen at. Chains of four
// bytes stay short in text, where chains of three ("the", "e t") would be walked for every byte; a
// 3-byte match pays only when it is near, and the latest one is the nearest. Positions are absolute;
// the chain slot of a position is reused 8192 bytes later, when that position leaves the window.
class MatchFinder {
public:
    // The tables grow with the data up to their full size, so that a member of a few hundred bytes does
    // not clear 224 KB of them: about two hash slots per position, and one chain slot per position.
    MatchFinder(const uint8_t* data, size_t size)
        : data_(data), size_(size), hash4Bits_(HashBitsFor(size, kHash4Bits)),
          hash3Bits_(HashBitsFor(size, kHash3Bits)), head4_(size_t{1} << hash4Bits_, -1),
          head3_(size_t{1} << hash3Bits_, -1), prev_(std::min(size, kWindowSize))
    {
    }

    // pos + 3 <= size
    void Insert(size_t pos)
    {
        head3_[Hash3(pos)] = static_cast<int32_t>(pos);
        if (pos + 4 <= size_) {
            const uint32_t h = Hash4(pos);
            prev_[pos & (kWindowSize - 1)] = head4_[h];
            head4_[h] = static_cast<int32_t>(pos);
        }
    }

    // The longest match for pos among the inserted positions, longer than `atLeast`; 0 if none.
    size_t Find(size_t pos, size_t atLeast, size_t& offset) const
    {
        const size_t limit = std::min(kMaxMatch, size_ - pos);
        if (limit < kMinMatch)
            return 0;
        const uint8_t* here = data_ + pos;
        size_t best = std::max(atLeast, kMinMatch - 1);
        if (best >= limit)
            return 0;
        size_t found = 0;
        const int64_t oldest = static_cast<int64_t>(pos) - static_cast<int64_t>(kMaxOffset);
        if (limit >= 4) {
            const uint32_t head = Load32(here);
            int64_t cand = head4_[Hash4(pos)];
            int chain = atLeast >= kMinMatch ? kLazyChain : kMaxChain;
            while (cand >= oldest && cand >= 0 && chain-- > 0) {
                const uint8_t* there = data_ + cand;
                // The byte that would make this candidate longer than the best decides most of them.
                if (there[best] == here[best] && Load32(there) == head) {
                    const size_t len = MatchLength(there, here, limit);
                    if (len > best) {
                        best = len;
                        found = len;
                        offset = pos - static_cast<size_t>(cand);
                        if (len >= kNiceLength || len == limit)
                            break;
                    }
                }
                const int64_t next = prev_[static_cast<size_t>(cand) & (kWindowSize - 1)];
                if (next >= cand)
                    break;
                cand = next;
            }
        }
        if (found == 0 && best < kMinMatch) {
            const int64_t cand = head3_[Hash3(pos)];
            if (cand >= oldest && cand >= 0) {
                const uint8_t* there = data_ + cand;
                if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
                    found = MatchLength(there, here, limit);
                    offset = pos - static_cast<size_t>(cand);
                }
            }
        }
        return found;
    }

private:
    static constexpr int kHash4Bits = 15;
    static constexpr int kHash3Bits = 14;

    static uint32_t Load32(const uint8_t* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static int HashBitsFor(size_t size, int most)
    {
        int bits = 8;
        while (bits < most && (size_t{1} << bits) < 2 * size)
            ++bits;
        return bits;
    }
    uint32_t Hash4(size_t pos) const { return (Load32(data_ + pos) * 2654435761u) >> (32 - hash4Bits_); }
    uint32_t Hash3(size_t pos) const
    {
        const uint32_t v = static_cast<uint32_t>(data_[pos]) | (static_cast<uint32_t>(data_[pos + 1]) << 8) |
                           (static_cast<uint32_t>(data_[pos + 2]) << 16);
        return (v * 2654435761u) >> (32 - hash3Bits_);
    }

    static size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit)
    {
        size_t len = 0;
        while (len + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y) {
                if constexpr (std::endian::native == std::endian::little)
                    return len + static_cast<size_t>(std::countr_zero(x ^ y) / 8);
                else
                    return len + static_cast<size_t>(std::countl_zero(x ^ y) / 8);
            }
            len += 8;
        }
        while (len < limit && a[len] == b[len])
            ++len;
        return len;
    }

    const uint8_t* data_;
    size_t size_;
    int hash4Bits_;
    int hash3Bits_;
    std::vector<int32_t> head4_;
    std::vector<int32_t> head3_;
    // Indexed by position modulo the window; a data shorter than the window needs a slot per position.
    std::vector<int32_t> prev_;
};

// The reader refuses items above kMaxExpandedSize, so none is written.
void RefuseTooLarge(size_t size)
{
    if (size > static_cast<size_t>(kMaxExpandedSize))
        throw UnableToCompress("Data of " + std::to_string(size) + " bytes is too large to compress (at most " +
                               std::to_string(kMaxExpandedSize) + " bytes)");
}

bool WorthMatching(size_t length, size_t offset)
{
    return length >= kMinMatch && (length > kMinMatch || offset <= kFarThreeByteMatch);
}

}  // namespace

std::vector<uint8_t> EncodeLh5(const uint8_t* data, size_t size, Lh5EncodeStats* stats, Lh5Blocks blockMode)
{
    RefuseTooLarge(size);
    std::vector<uint8_t> out;
    if (size == 0)
        return out;
    out.reserve(size / 2 + 64);
    BitWriter bits(out);
    BlockWriter blocks(bits, stats, blockMode);
    MatchFinder finder(data, size);

    size_t inserted = 0;  // positions below this are in the chains
    auto insertUpTo = [&](size_t end) {
        end = std::min(end, size >= kMinMatch ? size - kMinMatch + 1 : 0);
        for (; inserted < end; ++inserted)
            finder.Insert(inserted);
    };
    auto findAt = [&](size_t pos, size_t atLeast, size_t& offset) {
        insertUpTo(pos);
        return finder.Find(pos, atLeast, offset);
    };

    size_t pos = 0;
    while (pos < size) {
        size_t offset = 0;
        size_t length = findAt(pos, 0, offset);
        if (!WorthMatching(length, offset)) {
            blocks.Literal(data[pos]);
            ++pos;
            continue;
        }
        // Lazy matching: a longer match one byte on is worth a literal first.
        while (length < kLazyLimit && pos + 1 < size) {
            size_t nextOffset = 0;
            const size_t nextLength = findAt(pos + 1, length, nextOffset);
            if (nextLength <= length || !WorthMatching(nextLength, nextOffset))
                break;
            blocks.Literal(data[pos]);
            ++pos;
            length = nextLength;
            offset = nextOffset;
        }
        blocks.Match(length, offset);
        if (stats)
            stats->longestMatchOffset = std::max(stats->longestMatchOffset, offset);
        pos += length;
    }
    blocks.Finish();
    bits.Finish();
    return out;
}

CompressedData CompressData(const uint8_t* data, size_t size, CompressionMethod method, int32_t key)
{
    if (method != CompressionMethod::coLZH5 && method != CompressionMethod::coNone) {
        const std::string id = CompressIdOf(method);
        throw UnableToCompress("Unable to compress with method " +
                               (id.empty() ? std::to_string(static_cast<int>(method)) : "\"" + id + "\"") +
                               ": only LH5 and NON can be written");
    }
    RefuseTooLarge(size);
    CompressedData result;
    result.method = method;
    result.fullSize = static_cast<int32_t>(size);
    result.checkSum = ByteSum(data, size);
    if (method == CompressionMethod::coLZH5)
        result.stored = EncodeLh5(data, size);
    else
        result.stored.assign(data, data + size);
    if (key > 0) {
        ApplyKeyLock(result.stored.data(), result.stored.size(), key);
        result.checkSum += static_cast<uint32_t>(key);
        result.locked = ItemHeader::kLockedWithKey;
    }
    return result;
}

void WriteItem(base::Stream& dest, const uint8_t* data, size_t size, CompressionMethod method, int32_t key)
{
    if (size == 0 && (method == CompressionMethod::coNone || method == CompressionMethod::coLZH5))
        method = CompressionMethod::coLZH5;
    CompressedData compressed = CompressData(data, size, method, key);
    if (compressed.stored.empty()) {
        uint8_t pad = 0;
        if (key > 0)
            ApplyKeyLock(&pad, 1, key);
        compressed.stored.push_back(pad);
    }
    ItemHeader header;
    header.CompressID = CompressIdOf(compressed.method);
    header.FullSize = compressed.fullSize;
    header.ArchiveType = 0;
    header.CheckSum = compressed.checkSum;
    header.Locked = compressed.locked;
    header.Write(dest);
    dest.WriteBuffer(compressed.stored.data(), compressed.stored.size());
}

}  // namespace vqx::compress
