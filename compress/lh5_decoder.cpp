#include "compress/lh5_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "compress/expander.h"

namespace vqx::compress {

namespace {

static_assert(std::endian::native == std::endian::little, "the fast refill assumes a little-endian host");

constexpr size_t kHistory = Lh5Decoder::kWindowSize;
constexpr size_t kRegion = 64 * 1024;  // bytes produced between two slides of the history
constexpr size_t kMaxMatch = lh5::kMaxMatch;
constexpr size_t kOvercopy = 16;  // a match copy may write this much past its end

[[noreturn]] void BadTable()
{
    throw BadDecodeTable("Bad decode table in archive!");
}

// Fills the n entries of one code in a lookup: n is a power of two and at a multiple of n entries from
// the table's start, and most runs are a few entries long, which a general fill spends more on
// setting up than on writing.
void FillRun(uint16_t* at, unsigned n, uint16_t value)
{
    if (n == 1) {
        *at = value;
        return;
    }
    const uint64_t four = 0x0001000100010001ull * value;
    if (n == 2) {
        const auto two = static_cast<uint32_t>(four);
        std::memcpy(at, &two, 4);
        return;
    }
    for (unsigned k = 0; k < n; k += 4)
        std::memcpy(at + k, &four, 8);
}

// What a position symbol p adds to a fast entry: the distance its extra bits add to in bits 32-47, and
// the mask of those bits in 48-63.
uint64_t PositionBits(unsigned p)
{
    const unsigned extra = p > 1 ? p - 1 : 0;
    const uint64_t base = p == 0 ? 0 : 1u << (p - 1);
    return base << 32 | uint64_t{(1u << extra) - 1} << 48;
}

}  // namespace

void Lh5Decoder::Settle()
{
    if (ended_) {
        // Everything consumed since the last call came out of the zero-padded 64 bits.
        realBitsLeft_ -= 64 - static_cast<int>(bits_.count);
        bits_.count = 64;
        if (realBitsLeft_ < 0 && !source_->Cancelled())
            throw StoredDataEndsEarly("Compressed data ends before its full size is reached -- data is damaged");
        return;
    }
    for (;;) {
        bits_.RefillSlow();
        // Bytes left in the chunk would have been moved above, so count is all that is visible.
        if (bits_.count >= 16)
            return;
        std::span<const uint8_t> chunk;
        if (!source_->NextChunk(chunk)) {
            ended_ = true;
            bits_.in = bits_.end = nullptr;
            realBitsLeft_ = static_cast<int>(bits_.count);
            bits_.count = 64;
            return;
        }
        bits_.in = chunk.data();
        bits_.end = bits_.in + chunk.size();
    }
}

// --- Code tables ------------------------------------------------------------------------------------

void Lh5Decoder::ReadBlockHeader()
{
    uint32_t count = GetBits(16);
    blockLeft_ = count == 0 ? 65536 : count;
    ReadPtLen(NT, TBIT, 3);
    ReadCLen();
    ReadPtLen(NP, PBIT, -1);
    MakeFastTables();
}

uint64_t Lh5Decoder::CharEntry(unsigned symbol, unsigned length)
{
    if (symbol < 256)
        return length | symbol << 16 | uint64_t{kHistory - 1} << 32;
    return length | kIsMatch | kSpecial | (symbol - kLengthOffset - 1) << 8;
}

uint32_t Lh5Decoder::PositionEntry(unsigned symbol, unsigned length)
{
    if (symbol >= NP)
        return kTreeNode | symbol << 16;
    // Position 0 is distance 0, 1 is 1, and p above 1 is 2^(p-1) plus p-1 more bits, which follow the
    // code and are taken with it.
    const unsigned extra = symbol > 1 ? symbol - 1 : 0;
    const unsigned base = symbol == 0 ? 0 : 1u << (symbol - 1);
    return (length + extra) | extra << 8 | base << 16;
}

// The entry for index i of cFast_, worked out on its own: a code of len bits leaves kFastBits - len
// known bits in the index, and a second code that fits in them is the same whatever the unknown bits
// below are, since a code of n bits fills every entry that starts with its n bits.
uint64_t Lh5Decoder::FastEntry(unsigned i) const
{
    const unsigned c = cTable_[i << (12 - kFastBits)];
    const unsigned len = c < NC ? cLen_[c] : 16;
    if (len > kFastBits)
        return kSpecial;
    const unsigned rest = (i << len) & kFastMask;
    const unsigned room = kFastBits - len;
    uint64_t entry = CharEntry(c, len);
    if (c < 256) {
        const unsigned c2 = cTable_[rest << (12 - kFastBits)];
        if (c2 < 256 && cLen_[c2] <= room)
            entry = ((len + cLen_[c2]) | kSecondLiteral | 1u << 8 | c << 16 | c2 << 24) | uint64_t{kHistory - 1} << 32;
    } else {
        const unsigned p = ptTable_[rest >> (kFastBits - 8)];
        if (p < NP && ptLen_[p] <= room) {
            const unsigned extra = p > 1 ? p - 1 : 0;
            entry = ((len + ptLen_[p] + extra) | kIsMatch | (c - kLengthOffset - 1) << 8) | PositionBits(p);
        }
    }
    return entry;
}

void Lh5Decoder::MakeFastTables()
{
    for (unsigned i = 0; i < pFast_.size(); ++i) {
        const unsigned p = ptTable_[i];
        pFast_[i] = PositionEntry(p, p < NP ? ptLen_[p] : 0);
    }
    // Built a code at a time rather than an entry at a time, since a table is made for every block and
    // a block is short. The 2^room entries of a code of len = kFastBits - room bits differ only in what
    // their last room bits say may follow it, and that depends on room alone: what it adds to the
    // code's own entry is worked out once per room (follow), for a literal and for a match, and then
    // added to the whole run of entries.
    // Rooms whose follow is worked out, for literals and for matches apart: the codes of a length are
    // often all literals or all matches.
    uint32_t literalRoomsDone = 0, matchRoomsDone = 0;
    for (unsigned i = 0; i <= kFastMask;) {
        const unsigned c = cTable_[i << (12 - kFastBits)];
        const unsigned len = c < NC ? cLen_[c] : 16;
        // A code of no bits comes from a block of one symbol, or from a table of no lengths that kept
        // what it held: neither fills runs of entries the way a code does.
        if (len == 0 || len > kFastBits) {
            cFast_[i] = FastEntry(i);
            ++i;
            continue;
        }
        const unsigned room = kFastBits - len;
        const unsigned n = 1u << room;
        uint64_t* const literalFollow = &literalFollow_[n - 1];
        uint64_t* const matchFollow = &matchFollow_[n - 1];
        if (c < 256 && !(literalRoomsDone & n)) {
            literalRoomsDone |= n;
            for (unsigned r = 0; r < n; ++r) {
                const unsigned c2 = cTable_[(r << len) << (12 - kFastBits)];
                literalFollow[r] = c2 < 256 && cLen_[c2] <= room ? cLen_[c2] | kSecondLiteral | 1u << 8 | c2 << 24 : 0;
            }
        } else if (c >= 256 && !(matchRoomsDone & n)) {
            matchRoomsDone |= n;
            for (unsigned r = 0; r < n; ++r) {
                const unsigned p = ptTable_[(r << len) >> (kFastBits - 8)];
                const unsigned extra = p > 1 ? p - 1 : 0;
                matchFollow[r] = p < NP && ptLen_[p] <= room ? ((ptLen_[p] + extra) | PositionBits(p)) - kSpecial : 0;
            }
        }
        const uint64_t entry = CharEntry(c, len);
        const uint64_t* follow = c < 256 ? literalFollow : matchFollow;
        for (unsigned r = 0; r < n; ++r)
            cFast_[i + r] = entry + follow[r];
        i += n;
    }
}

uint64_t Lh5Decoder::LongCharEntry(uint64_t buf) const
{
    const auto window = static_cast<uint32_t>(buf >> 48);
    unsigned j = cTable_[window >> 4];
    if (j >= NC) {
        j = WalkTree(j, window, 12, NC);
        if (cLen_[j] < 12)
            BadTable();
    }
    return CharEntry(j, cLen_[j]);
}

void Lh5Decoder::ReadPtLen(unsigned nn, unsigned nbit, int special)
{
    unsigned n = GetBits(nbit);
    if (n == 0) {
        // One symbol with a code of no bits. A symbol outside the alphabet is caught when it is used.
        uint16_t v = static_cast<uint16_t>(GetBits(nbit));
        std::fill_n(ptLen_.begin(), nn, 0);
        ptTable_.fill(v);
        ptTableBuilt_ = true;
        return;
    }
    if (n > nn)
        BadTable();
    UsedLengths used;
    unsigned i = 0;
    while (i < n) {
        unsigned v = Peek(3);
        if (v == 7) {
            // Lengths of 7 and more: one more for every 1-bit below the three.
            uint32_t window = Peek(16);
            for (uint32_t mask = 1u << 12; mask & window; mask >>= 1)
                ++v;
            if (v > lh5::kMaxCodeLength)
                BadTable();
        }
        Advance(v < 7 ? 3 : v - 3);
        if (v != 0)
            used.Add(i, v);
        ptLen_[i++] = static_cast<uint8_t>(v);
        if (static_cast<int>(i) == special) {
            unsigned zeros = GetBits(2);
            while (zeros-- > 0 && i < nn)
                ptLen_[i++] = 0;
        }
    }
    while (i < nn)
        ptLen_[i++] = 0;
    MakeTable(nn, ptLen_.data(), used, 8, ptTable_.data(), ptTableBuilt_);
}

void Lh5Decoder::ReadCLen()
{
    unsigned n = GetBits(CBIT);
    if (n == 0) {
        uint16_t v = static_cast<uint16_t>(GetBits(CBIT));
        cLen_.fill(0);
        cTable_.fill(v);
        cTableBuilt_ = true;
        return;
    }
    if (n > NC)
        BadTable();
    UsedLengths used;
    unsigned i = 0;
    while (i < n) {
        uint32_t window = Peek(16);
        unsigned v = ptTable_[window >> 8];
        if (v >= NT)
            v = WalkTree(v, window, 8, NT);
        Advance(ptLen_[v]);
        if (v <= 2) {
            unsigned run = v == 0 ? 1 : v == 1 ? GetBits(4) + 3 : GetBits(CBIT) + 20;
            if (i + run > NC)
                BadTable();
            std::fill_n(cLen_.begin() + i, run, 0);
            i += run;
        } else {
            used.Add(i, v - 2);
            cLen_[i++] = static_cast<uint8_t>(v - 2);
        }
    }
    std::fill(cLen_.begin() + i, cLen_.end(), 0);
    MakeTable(NC, cLen_.data(), used, 12, cTable_.data(), cTableBuilt_);
}

// Builds the canonical-code lookup: codes of up to tablebits bits fill table entries directly, longer
// ones hang below an entry as a binary tree in left_/right_, whose node numbers start at nchar so that
// any value below nchar is a symbol. Precondition: every length is at most 16.
void Lh5Decoder::MakeTable(unsigned nchar, const uint8_t* bitlen, const UsedLengths& used, unsigned tablebits,
                           uint16_t* table, bool& built)
{
    const auto& count = used.count;
    // The code must be complete: its codes cover the 2^16 code space exactly. The sum is taken wide so
    // that an over-full set of lengths that wraps to 2^16 cannot pass and overrun the table. No
    // lengths at all also passes; such a table keeps what it held before.
    uint32_t space = 0;
    for (unsigned i = 1; i <= 16; ++i)
        space += count[i] << (16 - i);
    if (space != 0 && space != 0x10000)
        BadTable();
    if (!built) {
        // A new decoder's tables hold zeros; one that decoded another stream must look the same.
        // Entries of zero lead into no tree, so the nodes need no clearing.
        if (space == 0)
            std::fill_n(table, 1u << tablebits, 0);
        built = true;
    }

    uint16_t start[18];
    uint16_t weight[17];
    start[1] = 0;
    for (unsigned i = 1; i <= 16; ++i) {
        weight[i] = static_cast<uint16_t>(1u << (16 - i));
        start[i + 1] = static_cast<uint16_t>(start[i] + count[i] * weight[i]);
    }
    const unsigned jutbits = 16 - tablebits;
    for (unsigned i = 1; i <= tablebits; ++i) {
        start[i] = static_cast<uint16_t>(start[i] >> jutbits);
        weight[i] = static_cast<uint16_t>(1u << (tablebits - i));
    }
    // Entries that lead into trees start out empty.
    unsigned firstTree = static_cast<uint16_t>(start[tablebits + 1] >> jutbits);
    if (firstTree != 0)
        std::fill(table + firstTree, table + (1u << tablebits), 0);

    unsigned avail = nchar;
    const unsigned treeBit = 1u << (15 - tablebits);
    for (unsigned u = 0; u < used.size; ++u) {
        const unsigned ch = used.symbols[u];
        const unsigned len = bitlen[ch];
        const unsigned next = start[len] + weight[len];
        if (len <= tablebits) {
            FillRun(table + start[len], weight[len], static_cast<uint16_t>(ch));
        } else {
            unsigned k = start[len];
            uint16_t* entry = &table[k >> jutbits];
            for (unsigned steps = len - tablebits; steps > 0; --steps) {
                if (*entry == 0) {
                    if (avail >= kNodes)
                        BadTable();
                    left_[avail] = right_[avail] = 0;
                    *entry = static_cast<uint16_t>(avail++);
                }
                entry = (k & treeBit) ? &right_[*entry] : &left_[*entry];
                k <<= 1;
            }
            *entry = static_cast<uint16_t>(ch);
        }
        start[len] = static_cast<uint16_t>(next);
    }
}

unsigned Lh5Decoder::WalkTree(unsigned j, uint32_t window, unsigned tablebits, unsigned nchar) const
{
    // Every value in a table or a node is below kNodes, so the walk cannot leave left_/right_; a walk
    // longer than a 16-bit code belongs to no complete code and ends the decode.
    for (uint32_t mask = 1u << (15 - tablebits); j >= nchar; mask >>= 1) {
        if (mask == 0)
            BadTable();
        j = (window & mask) ? right_[j] : left_[j];
    }
    return j;
}

// --- Output -----------------------------------------------------------------------------------------

void Lh5Decoder::FlushComplete()
{
    while (static_cast<size_t>(outPos_ - emitted_) >= kEngineChunkSize) {
        sink_->Append(emitted_, kEngineChunkSize);
        emitted_ += kEngineChunkSize;
    }
}

void Lh5Decoder::MakeRoom()
{
    FlushComplete();
    uint8_t* base = out_.get();
    if (static_cast<size_t>(outPos_ - base) < slideAt_)
        return;
    // Fewer than 8192 bytes are waiting for the sink, so the last kHistory bytes hold all of them.
    std::memmove(base, outPos_ - kHistory, kHistory);
    historyBlank_ = false;
    const ptrdiff_t shift = (outPos_ - kHistory) - base;
    outPos_ -= shift;
    emitted_ -= shift;
}

// The source lies distance + 1 bytes back; it may overlap the bytes being written, which then repeat.
// Returns the end of the copy. Precondition: room for length + kOvercopy bytes at dst, and kHistory
// bytes behind it.
[[gnu::always_inline]] inline uint8_t* Lh5Decoder::CopyMatch(uint8_t* dst, unsigned length, unsigned distance)
{
    const uint8_t* src = dst - distance - 1;
    uint8_t* const end = dst + length;
    if (distance + 1 >= 16) [[likely]] {
        // Each 16-byte piece reads only bytes already written. Most matches are one piece.
        std::memcpy(dst, src, 16);
        while ((dst += 16) < end)
            std::memcpy(dst, src += 16, 16);
    } else if (distance + 1 >= 8) {
        for (unsigned k = 0; k < length; k += 8)
            std::memcpy(dst + k, src + k, 8);
    } else if (distance == 0) {
        // A run of one byte value, common in binaries: whole words instead of a call to memset.
        const uint64_t run = 0x0101010101010101ull * *src;
        for (unsigned k = 0; k < length; k += 8)
            std::memcpy(dst + k, &run, 8);
    } else {
        for (unsigned k = 0; k < length; ++k)
            dst[k] = src[k];
    }
    return end;
}

void Lh5Decoder::DecodeSlow()
{
    --blockLeft_;
    uint32_t window = Peek(16);
    unsigned j = cTable_[window >> 4];
    if (j >= NC) {
        j = WalkTree(j, window, 12, NC);
        if (cLen_[j] < 12)
            BadTable();
    }
    Advance(cLen_[j]);
    if (j < 256) {
        *outPos_++ = static_cast<uint8_t>(j);
        return;
    }
    const unsigned length = j - kLengthOffset;
    window = Peek(16);
    unsigned p = ptTable_[window >> 8];
    if (p >= NP) {
        p = WalkTree(p, window, 8, NP);
        if (ptLen_[p] < 8)
            BadTable();
    }
    Advance(ptLen_[p]);
    unsigned distance = p;
    if (p > 1)
        distance = (1u << (p - 1)) + GetBits(p - 1);
    outPos_ = CopyMatch(outPos_, length, distance);
}

// Decodes while the chunk holds at least 16 more bytes, the block at least two more symbols and
// outPos_ is below limit. limit leaves room for a whole match and its overcopy, and is below Destsize
// by one so that two literals never pass it. With 9 or more bytes still in the chunk after a refill,
// the byte-at-a-time decoder would not have read a new chunk meanwhile either.
//
// Bits: a refill leaves at least 56 counted in the buffer and all 64 of it filled with input. An
// entry off the special path takes at most 11 + 12 = 23 bits (the index, then extra distance bits),
// so two of them leave 18 bits for the next lookup; one refill serves two symbols, which keeps the
// refill's chain of loads from setting the pace. A special entry takes up to 16 + 16 + 12 = 44 bits
// and gets a refill of its own. At least 12 bits are left between lookups (and 16 on entry), enough
// for the next lookup before the refill, which only adds bits below them.
//
// Literals and matches share one path: both copy 16 bytes, a literal from far back in the history
// (harmless: what it writes past its own byte is written again before anything reads it), and then
// store their two literal bytes either at the output or, for a match, into a scratch word. Which of
// the two a symbol is decides only values, never a branch: in text and HTML they alternate with no
// pattern a predictor could learn.
void Lh5Decoder::DecodeFast(uint8_t* limit)
{
    static_assert(64 - 2 * (kFastBits + 12) >= kFastBits, "two entries and the next lookup must fit one refill");
    uint8_t* out = outPos_;
    BitReader bits = bits_;
    uint32_t blockLeft = blockLeft_;
    uint16_t scratch;

    // A literal, two literals, or a match with its position, from an entry without kSpecial.
    auto common = [&](uint64_t e) __attribute__((always_inline)) {
        // The extra bits are the last of those taken; two shifts so that taking none stays below 64.
        // A literal's entry reaches back kHistory bytes with no extra bits.
        const unsigned taken = e & 31;
        const uint64_t codes = (bits.buf >> 1) >> (63 - taken);
        bits.Skip(taken);
        const auto distance = static_cast<unsigned>(((e >> 32) & 0xFFFF) + (codes & (e >> 48)));
        const uint32_t isMatch = 0u - ((e >> 6) & 1);  // all ones for a match
        const unsigned length = ((e >> 8) & 255) + 1;
        blockLeft -= 1 + ((e >> 5) & 1);
        if (distance < 15) [[unlikely]] {
            out = CopyMatch(out, length, distance);
            return;
        }
        const uint8_t* src = out - distance - 1;
        std::memcpy(out, src, 16);
        if (length > 16) [[unlikely]] {
            for (unsigned k = 16; k < length; k += 16)
                std::memcpy(out + k, src + k, 16);
        }
        const auto literals = static_cast<uint16_t>(e >> 16);
        const auto toOut = ~static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(isMatch)));
        auto* literalsAt = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(out) & toOut) |
                                                      (reinterpret_cast<uintptr_t>(&scratch) & ~toOut));
        std::memcpy(literalsAt, &literals, 2);
        out += length;
    };
    // A code longer than the index, or a match whose position code follows outside it.
    auto special = [&](uint64_t e) {
        outPos_ = out;  // what is done stays done if a tree walk fails
        if (!(e & kIsMatch)) {
            e = LongCharEntry(bits.buf);
            if (!(e & kIsMatch)) {
                *out++ = static_cast<uint8_t>(e >> 16);
                --blockLeft;
                bits.Skip(e & 31);
                return;
            }
        }
        bits.Skip(e & 31);
        uint32_t p = pFast_[bits.Peek(8)];
        if (p & kTreeNode) [[unlikely]] {
            const unsigned j = WalkTree(p >> 16, bits.Peek(16), 8, NP);
            if (ptLen_[j] < 8)
                BadTable();
            p = PositionEntry(j, ptLen_[j]);
        }
        const unsigned taken = p & 63;
        const auto codes = static_cast<uint32_t>((bits.buf >> 1) >> (63 - taken));
        const unsigned distance = (p >> 16) + (codes & ((1u << ((p >> 8) & 31)) - 1));
        bits.Skip(taken);
        --blockLeft;
        out = CopyMatch(out, ((e >> 8) & 255) + 1, distance);
    };

    while (out < limit && blockLeft >= 2 && bits.BytesLeft() >= 16) {
        uint64_t e = cFast_[bits.Peek(kFastBits)];
        bits.RefillFast();
        if (e & kSpecial) [[unlikely]] {
            special(e);
            continue;
        }
        common(e);
        if (out >= limit || blockLeft < 2)
            break;
        e = cFast_[bits.Peek(kFastBits)];
        if (e & kSpecial) [[unlikely]] {
            bits.RefillFast();
            special(e);
            continue;
        }
        common(e);
    }
    outPos_ = out;
    bits_ = bits;
    blockLeft_ = blockLeft;
}

void Lh5Decoder::Decode(ByteSource& source, ByteSink& sink, int32_t Destsize)
{
    if (Destsize == 0)
        return;
    source_ = &source;
    sink_ = &sink;
    bits_ = BitReader();
    ended_ = false;
    realBitsLeft_ = 0;
    blockLeft_ = 0;
    cTableBuilt_ = ptTableBuilt_ = false;
    // A small item gets no more room than it fills: with a region of Destsize + kMaxMatch the
    // history never slides. Bytes are only ever read after they were written, so nothing is cleared
    // but the history, and that only after a slide wrote over it.
    const size_t region = std::min(kRegion, static_cast<size_t>(Destsize) + kMaxMatch);
    slideAt_ = kHistory + region - kMaxMatch;
    const size_t size = kHistory + region + kMaxMatch + kOvercopy;
    if (size > outCapacity_) {
        out_ = std::make_unique_for_overwrite<uint8_t[]>(size);
        outCapacity_ = size;
        historyBlank_ = false;
    }
    if (!historyBlank_) {
        std::fill_n(out_.get(), kHistory, ' ');
        historyBlank_ = true;
    }
    outPos_ = emitted_ = out_.get() + kHistory;
    Settle();  // the first 16 bits

    int64_t count = 0;
    try {
        Run(Destsize, count);
    } catch (const BadDecodeTable&) {
        // Whole chunks reach the destination as soon as they are full, also when the stream turns
        // out to be damaged later.
        FlushComplete();
        throw;
    }
    FlushComplete();
    sink_->AppendLast(emitted_, static_cast<size_t>(outPos_ - emitted_));
}

void Lh5Decoder::Run(int32_t Destsize, int64_t& count)
{
    while (count < Destsize) {
        MakeRoom();  // also writes finished chunks before any more input is read
        Settle();    // reads no chunk here: 16 bits are always visible between symbols
        if (blockLeft_ == 0)
            ReadBlockHeader();
        uint8_t* before = outPos_;
        if (bits_.BytesLeft() >= 16) {
            uint8_t* limit = out_.get() + slideAt_;
            if (Destsize - count - 1 < limit - outPos_)
                limit = outPos_ + (Destsize - count - 1);
            DecodeFast(limit);
        }
        if (outPos_ == before)
            DecodeSlow();
        count += outPos_ - before;
    }
}

}  // namespace vqx::compress
