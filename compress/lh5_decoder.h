#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "compress/engine_io.h"
#include "compress/lh5_format.h"

namespace vqx::compress {

// The stored bytes ran out before Destsize bytes were produced: the item was cut short, or one of its
// sizes is wrong. Past the end every bit reads as zero, and zero bits decode to zero bytes, which add
// nothing to the checksum, so without this check such an item would pass as good. It is handled as
// an undecodable stream is: for a locked item a wrong key is as likely a cause as damage.
class StoredDataEndsEarly : public BadDecodeTable {
public:
    using BadDecodeTable::BadDecodeTable;
};

// Expands an -lh5- stream: LZ77 over an 8192-byte window with static Huffman codes sent per block.
//
// The stream is taken from a ByteSource and given to a ByteSink. One decoder serves any number of
// streams, one after the other: its tables and its window are made once, which matters for the many
// small members of a document, and each stream decodes exactly as it would with a new decoder. What a caller can see of the work is
// fixed by the byte-at-a-time decoder this one replaces: that decoder keeps the next 16 input bits
// visible and takes a new byte exactly when it advances past them, so a chunk is read (with its
// progress event) at a known bit of the stream, and expanded chunks are written before the next chunk
// is read. This decoder keeps those points exact and is fast between them.
class Lh5Decoder {
public:
    static constexpr unsigned kWindowSize = lh5::kWindowSize;
    static constexpr unsigned NC = lh5::NC;
    static constexpr unsigned NP = lh5::NP;
    static constexpr unsigned NT = lh5::NT;
    static constexpr unsigned CBIT = lh5::CBIT;
    static constexpr unsigned PBIT = lh5::PBIT;
    static constexpr unsigned TBIT = lh5::TBIT;
    static constexpr unsigned kLengthOffset = lh5::kLengthOffset;
    static constexpr unsigned kNodes = 2 * NC;  // tree nodes of codes longer than a lookup

    // Writes Destsize bytes of the stream in source to sink, or up to 255 more when the last match runs past it. Raises BadDecodeTable
    // on a code table that is not a complete prefix code or that a sound stream cannot hold, and
    // StoredDataEndsEarly when a symbol needs bits beyond the stored bytes. Input that a progress
    // handler ended reads on as zero bits: that is the caller's own choice, and the checksum judges it.
    // After a failure the decoder is as good as new for the next stream.
    void Decode(ByteSource& source, ByteSink& sink, int32_t Destsize);

private:
    // --- Bit reader -----------------------------------------------------------------------------
    // buf holds the next input bits from bit 63 down; count of them are valid. Below them may lie bits
    // of bytes still in the chunk (a refill reads 8 bytes but accounts only for whole bytes that fit);
    // they are the same bits a later refill puts there, so OR-ing them in again is harmless. Past the
    // end of input every bit is zero, and count is kept at 64. [in, end) is the unread rest of the
    // current chunk. The fast loop works on a local copy, which the compiler can keep in registers
    // (the bytes it writes could otherwise alias these fields).
    struct BitReader {
        uint64_t buf = 0;
        unsigned count = 0;
        const uint8_t* in = nullptr;
        const uint8_t* end = nullptr;

        uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(buf >> (64 - n)); }  // 1 <= n <= 32
        void Skip(unsigned n)  // n <= count
        {
            buf <<= n;
            count -= n;
        }
        // Precondition: at least 8 bytes left in the chunk and count < 64. Afterwards count >= 56.
        void RefillFast()
        {
            uint64_t v;
            std::memcpy(&v, in, 8);
            buf |= __builtin_bswap64(v) >> count;
            in += (63 - count) >> 3;
            count |= 56;
        }
        // Moves whole bytes of the chunk into buf, up to 63 bits (so RefillFast may follow).
        void RefillSlow()
        {
            while (count < 56 && in < end) {
                buf |= static_cast<uint64_t>(*in++) << (56 - count);
                count += 8;
            }
        }
        ptrdiff_t BytesLeft() const { return end - in; }
    };

    uint32_t Peek(unsigned n) const { return bits_.Peek(n); }
    // Keeps 16 bits visible the way the byte-at-a-time decoder does: a new chunk is read only when the
    // bits buffered and left in the chunk drop below 16.
    void Settle();
    void Advance(unsigned n)  // the careful path: n <= 16, and 16 bits are visible afterwards
    {
        bits_.Skip(n);
        // With 16 bits still buffered there is nothing to read yet; after the end of input every
        // step is counted.
        if (bits_.count < 16 || ended_)
            Settle();
    }
    uint32_t GetBits(unsigned n)  // 1 <= n <= 16
    {
        uint32_t v = Peek(n);
        Advance(n);
        return v;
    }

    // --- Code tables ----------------------------------------------------------------------------
    void ReadBlockHeader();
    void ReadPtLen(unsigned nn, unsigned nbit, int special);
    void ReadCLen();
    // The symbols of a code that have a length, in symbol order, and how many there are of each
    // length: gathered as the lengths are read, so that making the table visits no symbol twice and
    // none of the unused ones.
    struct UsedLengths {
        std::array<uint16_t, NC> symbols;
        unsigned size = 0;
        std::array<unsigned, 17> count{};
        void Add(unsigned symbol, unsigned length)
        {
            symbols[size++] = static_cast<uint16_t>(symbol);
            ++count[length];
        }
    };
    // built: whether table was made during this stream; a table of no lengths keeps what it holds,
    // which in a new stream must be what a new decoder holds.
    void MakeTable(unsigned nchar, const uint8_t* bitlen, const UsedLengths& used, unsigned tablebits,
                   uint16_t* table, bool& built);
    // The fast loop's lookups, made from the finished tables and the current lengths, so that they
    // agree with the careful path also where a table of no lengths kept what it held before.
    void MakeFastTables();
    uint64_t FastEntry(unsigned index) const;
    static uint64_t CharEntry(unsigned symbol, unsigned length);  // symbol < NC
    static uint32_t PositionEntry(unsigned symbol, unsigned length);
    // The entry of a character code too long for cFast_: from the 12-bit lookup and the tree.
    uint64_t LongCharEntry(uint64_t buf) const;
    // Finishes a lookup that landed on a tree node: window holds the next 16 bits, tablebits of which
    // the lookup used. Returns the symbol; raises on a walk that a complete code cannot produce.
    unsigned WalkTree(unsigned j, uint32_t window, unsigned tablebits, unsigned nchar) const;

    // --- Output ---------------------------------------------------------------------------------
    // out_ is one straight buffer: kWindowSize bytes of history (spaces at the start), then the bytes
    // being produced. Whole 8192-byte chunks from emitted_ on go to the sink; when the buffer is nearly
    // full its last kWindowSize bytes slide back to the front.
    void MakeRoom();
    void FlushComplete();
    static uint8_t* CopyMatch(uint8_t* dst, unsigned length, unsigned distance);
    void Run(int32_t Destsize, int64_t& count);  // the main loop
    void DecodeSlow();  // one symbol with every input point exact
    void DecodeFast(uint8_t* limit);

    ByteSource* source_ = nullptr;
    ByteSink* sink_ = nullptr;

    BitReader bits_;
    bool ended_ = false;
    // Once the input has ended, buf is topped up with zero bits; this counts the real bits still among
    // those not yet consumed. Below zero, a symbol has used bits the item does not have.
    int realBitsLeft_ = 0;

    uint32_t blockLeft_ = 0;  // symbols left in the current block

    std::array<uint8_t, NC> cLen_{};
    std::array<uint16_t, 4096> cTable_{};
    std::array<uint8_t, NT> ptLen_{};
    std::array<uint16_t, 256> ptTable_{};
    bool cTableBuilt_ = false;
    bool ptTableBuilt_ = false;
    std::array<uint16_t, kNodes> left_{};
    std::array<uint16_t, kNodes> right_{};
    // The lookups of the fast loop, each entry all the loop needs in one load.
    //
    // cFast_ is indexed by the next kFastBits bits. Bits 0-4 of an entry: the bits it takes. Literals and
    // matches whose position code fits in the index too take the same path, without a branch on which
    // they are, since in text and HTML the two alternate with no pattern a predictor could learn:
    // bits 8-15 hold how far the output advances, less one; bits 32-47 the distance the copy starts
    // from, less one, and bits 48-63 the mask of the extra distance bits added to it, which are the last
    // of the bits the entry takes. A literal entry holds one byte in bits 16-23, or two codes that both
    // fit in the index (kSecondLiteral), the second byte in bits 24-31; it reaches back kHistory bytes
    // with no extra bits. A match entry is kIsMatch. kSpecial marks what the loop leaves the common path
    // for: with kIsMatch, a match whose position code follows outside the index (the distance bits then
    // are zero); without, a code longer than the index, which LongCharEntry finds.
    static constexpr unsigned kFastBits = 11;
    static constexpr uint32_t kSecondLiteral = 1u << 5;
    static constexpr uint32_t kIsMatch = 1u << 6;
    static constexpr uint32_t kSpecial = 1u << 7;
    static constexpr unsigned kFastMask = (1u << kFastBits) - 1;
    std::array<uint64_t, 1u << kFastBits> cFast_{};
    // What a second code adds to the entry of a literal or of a match whose code leaves room bits of
    // the index: for each room, 2^room values from index 2^room - 1 on.
    std::array<uint64_t, 1u << kFastBits> literalFollow_{};
    std::array<uint64_t, 1u << kFastBits> matchFollow_{};
    // pFast_, indexed by the next 8 bits, for positions that follow outside cFast_. Bits 0-5: the bits taken,
    // extra distance bits included; bit 6: a tree node, in bits 16-31 (the loop walks the tree);
    // otherwise bits 8-12: the number of extra bits, bits 16-31: the distance they add to.
    static constexpr uint32_t kTreeNode = 1u << 6;
    std::array<uint32_t, 256> pFast_{};

    std::unique_ptr<uint8_t[]> out_;
    size_t outCapacity_ = 0;
    bool historyBlank_ = false;  // the first kWindowSize bytes of out_ are still spaces
    size_t slideAt_ = 0;  // before a symbol there must be room for a whole match and its overcopy
    uint8_t* outPos_ = nullptr;
    uint8_t* emitted_ = nullptr;
};

}  // namespace vqx::compress
