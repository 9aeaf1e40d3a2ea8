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
constexpr size_t kMaxMatch = 256;
constexpr size_t kOvercopy = 8;  // a match copy may write this much past its end
constexpr size_t kBufferSize = kHistory + kRegion + kMaxMatch + kOvercopy;
// Before a symbol is decoded there must be room for a whole match and its overcopy.
constexpr size_t kSlideAt = kHistory + kRegion - kMaxMatch;

[[noreturn]] void BadTable()
{
    throw BadDecodeTable("Bad decode table in archive!");
}

}  // namespace

Lh5Decoder::Lh5Decoder(ByteSource& source, ByteSink& sink) : source_(source), sink_(sink) {}

void Lh5Decoder::Settle()
{
    if (ended_) {
        // Everything consumed since the last call came out of the zero-padded 64 bits.
        realBitsLeft_ -= 64 - static_cast<int>(bits_.count);
        bits_.count = 64;
        if (realBitsLeft_ < 0 && !source_.Cancelled())
            throw StoredDataEndsEarly("Compressed data ends before its full size is reached -- data is damaged");
        return;
    }
    for (;;) {
        bits_.RefillSlow();
        // Bytes left in the chunk would have been moved above, so count is all that is visible.
        if (bits_.count >= 16)
            return;
        std::span<const uint8_t> chunk;
        if (!source_.NextChunk(chunk)) {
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
    MakeFastTable(cTable_, cLen_.data(), NC, cFast_);
    MakeFastTable(ptTable_, ptLen_.data(), NP, pFast_);
}

template <size_t N>
void Lh5Decoder::MakeFastTable(const std::array<uint16_t, N>& table, const uint8_t* bitlen, unsigned nchar,
                               std::array<uint16_t, N>& fast)
{
    for (size_t i = 0; i < N; ++i) {
        const unsigned v = table[i];
        fast[i] = static_cast<uint16_t>(v < nchar ? v | bitlen[v] << 10 : v);
    }
}

void Lh5Decoder::ReadPtLen(unsigned nn, unsigned nbit, int special)
{
    unsigned n = GetBits(nbit);
    if (n == 0) {
        // One symbol with a code of no bits. A symbol outside the alphabet is caught when it is used.
        uint16_t v = static_cast<uint16_t>(GetBits(nbit));
        std::fill_n(ptLen_.begin(), nn, 0);
        ptTable_.fill(v);
        return;
    }
    if (n > nn)
        BadTable();
    unsigned i = 0;
    while (i < n) {
        unsigned v = Peek(3);
        if (v == 7) {
            // Lengths of 7 and more: one more for every 1-bit below the three.
            uint32_t window = Peek(16);
            for (uint32_t mask = 1u << 12; mask & window; mask >>= 1)
                ++v;
            if (v > 16)
                BadTable();
        }
        Advance(v < 7 ? 3 : v - 3);
        ptLen_[i++] = static_cast<uint8_t>(v);
        if (static_cast<int>(i) == special) {
            unsigned zeros = GetBits(2);
            while (zeros-- > 0 && i < nn)
                ptLen_[i++] = 0;
        }
    }
    while (i < nn)
        ptLen_[i++] = 0;
    MakeTable(nn, ptLen_.data(), 8, ptTable_.data());
}

void Lh5Decoder::ReadCLen()
{
    unsigned n = GetBits(CBIT);
    if (n == 0) {
        uint16_t v = static_cast<uint16_t>(GetBits(CBIT));
        cLen_.fill(0);
        cTable_.fill(v);
        return;
    }
    if (n > NC)
        BadTable();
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
            cLen_[i++] = static_cast<uint8_t>(v - 2);
        }
    }
    std::fill(cLen_.begin() + i, cLen_.end(), 0);
    MakeTable(NC, cLen_.data(), 12, cTable_.data());
}

// Builds the canonical-code lookup: codes of up to tablebits bits fill table entries directly, longer
// ones hang below an entry as a binary tree in left_/right_, whose node numbers start at nchar so that
// any value below nchar is a symbol. Precondition: every length is at most 16.
void Lh5Decoder::MakeTable(unsigned nchar, const uint8_t* bitlen, unsigned tablebits, uint16_t* table)
{
    unsigned count[17] = {};
    for (unsigned i = 0; i < nchar; ++i)
        ++count[bitlen[i]];
    // The code must be complete: its codes cover the 2^16 code space exactly. The sum is taken wide so
    // that an over-full set of lengths that wraps to 2^16 cannot pass and overrun the table. No
    // lengths at all also passes; such a table keeps what it held before.
    uint32_t space = 0;
    for (unsigned i = 1; i <= 16; ++i)
        space += count[i] << (16 - i);
    if (space != 0 && space != 0x10000)
        BadTable();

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
    for (unsigned ch = 0; ch < nchar; ++ch) {
        const unsigned len = bitlen[ch];
        if (len == 0)
            continue;
        const unsigned next = start[len] + weight[len];
        if (len <= tablebits) {
            std::fill(table + start[len], table + next, static_cast<uint16_t>(ch));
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
        sink_.Append(emitted_, kEngineChunkSize);
        emitted_ += kEngineChunkSize;
    }
}

void Lh5Decoder::MakeRoom()
{
    FlushComplete();
    uint8_t* base = out_.data();
    if (static_cast<size_t>(outPos_ - base) < kSlideAt)
        return;
    // Fewer than 8192 bytes are waiting for the sink, so the last kHistory bytes hold all of them.
    std::memmove(base, outPos_ - kHistory, kHistory);
    const ptrdiff_t shift = (outPos_ - kHistory) - base;
    outPos_ -= shift;
    emitted_ -= shift;
}

// The source lies distance + 1 bytes back; it may overlap the bytes being written, which then repeat.
// Precondition: room for length + kOvercopy bytes at outPos_, and kHistory bytes behind it.
void Lh5Decoder::CopyMatch(unsigned length, unsigned distance)
{
    uint8_t* dst = outPos_;
    const uint8_t* src = dst - distance - 1;
    if (distance + 1 >= 8) {
        // Each 8-byte piece reads only bytes already written.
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
    outPos_ = dst + length;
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
    CopyMatch(length, distance);
}

// Decodes while the chunk holds at least 16 more bytes and outPos_ is below limit. A symbol takes at
// most 16 + 16 + 12 = 44 bits, so after one refill (count >= 56) a whole symbol is buffered, and
// more follow from the same refill while 44 bits are left. With 9 or more bytes still in the chunk
// after the refill, the byte-at-a-time decoder would not have read a new chunk during these symbols
// either. limit leaves room for a whole match.
void Lh5Decoder::DecodeFast(uint8_t* limit)
{
    constexpr unsigned kMaxSymbolBits = 16 + 16 + 12;
    uint8_t* out = outPos_;
    BitReader bits = bits_;
    uint32_t blockLeft = blockLeft_;
    while (out < limit && blockLeft != 0 && bits.BytesLeft() >= 16) {
        bits.RefillFast();
        do {
            --blockLeft;
            uint32_t window = bits.Peek(16);
            unsigned j = cFast_[window >> 4];
            unsigned len = j >> 10;
            j &= 1023;
            if (j >= NC) [[unlikely]] {
                outPos_ = out;  // what is done stays done if the walk fails
                j = WalkTree(j, window, 12, NC);
                len = cLen_[j];
                if (len < 12)
                    BadTable();
            }
            bits.Skip(len);
            if (j < 256) {
                *out++ = static_cast<uint8_t>(j);
                continue;
            }
            const unsigned length = j - kLengthOffset;
            window = bits.Peek(16);
            unsigned p = pFast_[window >> 8];
            len = p >> 10;
            p &= 1023;
            if (p >= NP) [[unlikely]] {
                outPos_ = out;
                p = WalkTree(p, window, 8, NP);
                len = ptLen_[p];
                if (len < 8)
                    BadTable();
            }
            bits.Skip(len);
            unsigned distance = p;
            if (p > 1) {
                distance = (1u << (p - 1)) + bits.Peek(p - 1);
                bits.Skip(p - 1);
            }
            outPos_ = out;
            CopyMatch(length, distance);
            out = outPos_;
        } while (bits.count >= kMaxSymbolBits && out < limit && blockLeft != 0);
    }
    outPos_ = out;
    bits_ = bits;
    blockLeft_ = blockLeft;
}

void Lh5Decoder::Decode(int32_t Destsize)
{
    if (Destsize == 0)
        return;
    out_.assign(kBufferSize, 0);
    std::fill_n(out_.begin(), kHistory, ' ');
    outPos_ = emitted_ = out_.data() + kHistory;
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
    sink_.Append(emitted_, static_cast<size_t>(outPos_ - emitted_));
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
            uint8_t* limit = out_.data() + kSlideAt;
            if (Destsize - count < limit - outPos_)
                limit = outPos_ + (Destsize - count);
            DecodeFast(limit);
        }
        if (outPos_ == before)
            DecodeSlow();
        count += outPos_ - before;
    }
}

}  // namespace vqx::compress
