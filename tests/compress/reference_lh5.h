/*
 * Decodes one -lh5- stream from a ByteSource into a ByteSink. Decode brings the first 16 bits into
 * view, then takes symbols from DecodeC, and for a match also a distance from DecodeP. When a
 * block is used up, DecodeC reads the next block's tables in a fixed order: ptTable_ first holds
 * the code for the code lengths, which ReadCLen needs, and is then overwritten with the position
 * code. Lookups peek at bitBuf_ and pass the length of the code they found to FillBuf, which drops
 * those bits and notices when the stored data has run out.
 */
#pragma once

// The -lh5- decoder in its plain byte-at-a-time form: a 16-bit bit buffer fed one byte at a time, a
// circular 8192-byte window and one byte at a time into the sink. The real decoder must be
// indistinguishable from it in every byte, read, write and progress event; it also refuses damaged
// tables, and stored data that ends before Destsize, at the same points.
#include <array>
#include <cstdint>
#include <span>

#include "compress/engine_io.h"
#include "compress/expander.h"
#include "compress/lh5_decoder.h"

namespace vqx::compress::testing {

// One object decodes one stream: the bit buffer, the block count and the bit counters are not
// reset by Decode. The source and the sink are held by reference and must outlive it.
class ReferenceLh5 {
public:
    ReferenceLh5(ByteSource& source, ByteSink& sink) : source_(source), sink_(sink) {}

    void Decode(int32_t Destsize)
    {
        if (Destsize == 0)
            return;
        // A match may reach back before the first byte of output, and then it copies spaces.
        window_.fill(' ');
        FillBuf(16);
        int64_t count = 0;
        unsigned pos = 0;
        auto put = [&](uint8_t b) {
            window_[pos] = b;
            pos = (pos + 1) & 8191;
            sink_.Append(&b, 1);
        };
        // The size is checked between symbols only, so the last match is written whole: with
        // Destsize 10 and 9 bytes done, a match of 3 brings the output to 12.
        while (count < Destsize) {
            unsigned c = DecodeC();
            if (c <= 255) {
                put(static_cast<uint8_t>(c));
                ++count;
            } else {
                // Symbols 256 to 509 stand for lengths 3 to 256.
                unsigned length = c - 253;
                // DecodeP gives the distance less one, so 0 means the byte just written. The mask
                // also handles the wrap: pos 0 with distance 0 gives 8191.
                unsigned from = (pos - DecodeP() - 1) & 8191;
                count += length;
                // Copies byte by byte, since a match may overlap its own output: distance 0 and
                // length 5 repeat the last byte five times.
                for (unsigned k = 0; k < length; ++k)
                    put(window_[(from + k) & 8191]);
            }
        }
    }

private:
    [[noreturn]] static void Bad() { throw BadDecodeTable("Bad decode table in archive!"); }

    uint8_t NextByte()
    {
        // chunk_ only views the source's memory, which must stay valid until the next NextChunk.
        // The 0 returned at the end is not counted in realBits_.
        if (pos_ >= chunk_.size()) {
            if (!source_.NextChunk(chunk_))
                return 0;
            pos_ = 0;
        }
        realBits_ += 8;
        return chunk_[pos_++];
    }
    // Advances by n bits; every call but the first (which only brings 16 bits into view) consumes
    // them, and consuming more bits than the stored bytes hold means the data ended too early.
    void FillBuf(unsigned n)
    {
        if (filled_)
            consumedBits_ += n;
        filled_ = true;
        // The top bitCount_ bits of subBitBuf_ are those not yet moved into bitBuf_. Each turn
        // moves them all over and loads another byte.
        while (n > bitCount_) {
            n -= bitCount_;
            bitBuf_ = static_cast<uint16_t>((bitBuf_ << bitCount_) | (subBitBuf_ >> (8 - bitCount_)));
            // Past the end zero bits are fed in, because the 16 bits in view reach beyond the last
            // code of a sound stream.
            subBitBuf_ = source_.Ended() ? 0 : NextByte();
            bitCount_ = 8;
        }
        // Compared after loading, so three stored bytes allow exactly 24 bits to be consumed and
        // the 25th throws.
        if (consumedBits_ > realBits_ && !source_.Cancelled())
            throw StoredDataEndsEarly("Compressed data ends before its full size is reached -- data is damaged");
        bitCount_ -= n;
        bitBuf_ = static_cast<uint16_t>((bitBuf_ << n) | (subBitBuf_ >> (8 - n)));
        subBitBuf_ = static_cast<uint8_t>(subBitBuf_ << n);
    }
    unsigned GetBits(unsigned n)
    {
        unsigned x = bitBuf_ >> (16 - n);
        FillBuf(n);
        return x;
    }

    // Codes of up to tablebits bits are found by direct index, each filling every slot that starts
    // with it. Longer codes share a slot that leads into a tree in left_ and right_.
    void MakeTable(unsigned nchar, const uint8_t* bitlen, unsigned tablebits, uint16_t* table)
    {
        unsigned count[17] = {}, weight[17], start[18];
        for (unsigned i = 0; i < nchar; ++i)
            count[bitlen[i]]++;
        // Adds up the share of the code space in units of 1/65536. Lengths 1, 2, 2 give 0x8000 +
        // 0x4000 + 0x4000 = 0x10000, a complete code; apart from no codes at all, anything else is
        // refused.
        uint32_t space = 0;
        for (unsigned i = 1; i <= 16; ++i)
            space += count[i] << (16 - i);
        if (space != 0 && space != 0x10000)
            Bad();
        start[1] = 0;
        for (unsigned i = 1; i <= 16; ++i)
            start[i + 1] = (start[i] + (count[i] << (16 - i))) & 0xFFFF;
        unsigned jut = 16 - tablebits;
        for (unsigned i = 1; i <= 16; ++i) {
            if (i <= tablebits) {
                start[i] >>= jut;
                weight[i] = 1u << (tablebits - i);
            } else {
                weight[i] = 1u << (16 - i);
            }
        }
        // The first slot that short codes leave free. The rest must be cleared, as 0 below means
        // that no node exists yet. If short codes fill the table, this has wrapped to 0.
        unsigned i = start[tablebits + 1] >> jut;
        if (i != 0)
            for (unsigned k = 1u << tablebits; i != k;)
                table[i++] = 0;
        // Nodes are numbered from nchar up, so a lookup result below nchar is a symbol and any
        // other a node.
        unsigned avail = nchar;
        unsigned mask = 1u << (15 - tablebits);
        for (unsigned ch = 0; ch < nchar; ++ch) {
            unsigned len = bitlen[ch];
            if (len == 0)
                continue;
            unsigned next = start[len] + weight[len];
            if (len <= tablebits) {
                for (i = start[len]; i < next; ++i)
                    table[i] = static_cast<uint16_t>(ch);
            } else {
                unsigned k = start[len];
                uint16_t* p = &table[k >> jut];
                for (i = len - tablebits; i != 0; --i) {
                    if (*p == 0) {
                        if (avail >= 1020)
                            Bad();
                        right_[avail] = left_[avail] = 0;
                        *p = static_cast<uint16_t>(avail++);
                    }
                    p = (k & mask) ? &right_[*p] : &left_[*p];
                    k <<= 1;
                }
                *p = static_cast<uint16_t>(ch);
            }
            start[len] = next;
        }
    }

    void ReadPtLen(unsigned nn, unsigned nbit, int special)
    {
        unsigned n = GetBits(nbit);
        // A count of 0 announces a single symbol: every slot yields it, and its length of 0 means
        // that it uses no bits.
        if (n == 0) {
            unsigned c = GetBits(nbit);
            for (unsigned i = 0; i < nn; ++i)
                ptLen_[i] = 0;
            ptTable_.fill(static_cast<uint16_t>(c));
            return;
        }
        if (n > nn)
            Bad();
        unsigned i = 0;
        while (i < n) {
            // Lengths up to 6 take three bits. From 7 on, 111 is followed by a one for each step
            // above 7 and a closing zero: 9 is 111110, six bits, which is c - 3.
            unsigned c = bitBuf_ >> 13;
            if (c == 7) {
                for (unsigned mask = 1u << 12; mask & bitBuf_; mask >>= 1)
                    ++c;
                if (c > 16)
                    Bad();
            }
            FillBuf(c < 7 ? 3 : c - 3);
            ptLen_[i++] = static_cast<uint8_t>(c);
            // After the length at this position, two bits tell how many zero lengths to skip; -1
            // never matches and turns this off.
            if (static_cast<int>(i) == special)
                for (unsigned z = GetBits(2); z > 0 && i < nn; --z)
                    ptLen_[i++] = 0;
        }
        while (i < nn)
            ptLen_[i++] = 0;
        MakeTable(nn, ptLen_.data(), 8, ptTable_.data());
    }

    void ReadCLen()
    {
        unsigned n = GetBits(9);
        if (n == 0) {
            unsigned c = GetBits(9);
            cLen_.fill(0);
            cTable_.fill(static_cast<uint16_t>(c));
            return;
        }
        if (n > 510)
            Bad();
        unsigned i = 0;
        while (i < n) {
            unsigned c = ptTable_[bitBuf_ >> 8];
            for (unsigned mask = 1u << 7; c >= 19; mask >>= 1) {
                if (mask == 0)
                    Bad();
                c = (bitBuf_ & mask) ? right_[c] : left_[c];
            }
            FillBuf(ptLen_[c]);
            if (c <= 2) {
                // Symbols 0, 1 and 2 stand for 1, 3 to 18 and 20 to 531 zero lengths. Higher ones
                // are a length plus 2.
                unsigned run = c == 0 ? 1 : c == 1 ? GetBits(4) + 3 : GetBits(9) + 20;
                if (i + run > 510)
                    Bad();
                while (run-- > 0)
                    cLen_[i++] = 0;
            } else {
                cLen_[i++] = static_cast<uint8_t>(c - 2);
            }
        }
        while (i < 510)
            cLen_[i++] = 0;
        MakeTable(510, cLen_.data(), 12, cTable_.data());
    }

    unsigned DecodeC()
    {
        if (blockSize_ == 0) {
            blockSize_ = GetBits(16);
            ReadPtLen(19, 5, 3);
            ReadCLen();
            ReadPtLen(14, 4, -1);
        }
        // A stored block size of 0 wraps to 65535 here and so means 65536 symbols.
        blockSize_ = (blockSize_ - 1) & 0xFFFF;
        unsigned j = cTable_[bitBuf_ >> 4];
        if (j >= 510) {
            for (unsigned mask = 1u << 3; j >= 510; mask >>= 1) {
                if (mask == 0)
                    Bad();
                j = (bitBuf_ & mask) ? right_[j] : left_[j];
            }
            // Also refuses a single symbol of 510 or 511, for which all lengths are 0.
            if (cLen_[j] < 12)
                Bad();
        }
        FillBuf(cLen_[j]);
        return j;
    }

    unsigned DecodeP()
    {
        unsigned j = ptTable_[bitBuf_ >> 8];
        if (j >= 14) {
            for (unsigned mask = 1u << 7; j >= 14; mask >>= 1) {
                if (mask == 0)
                    Bad();
                j = (bitBuf_ & mask) ? right_[j] : left_[j];
            }
            if (ptLen_[j] < 8)
                Bad();
        }
        FillBuf(ptLen_[j]);
        if (j == 0)
            return 0;
        // Symbol j is the bit width of the distance: 5 means 16 plus four extra bits, so 16 to 31,
        // and 13 reaches 8191.
        return (1u << (j - 1)) + (j > 1 ? GetBits(j - 1) : 0);
    }

    ByteSource& source_;
    ByteSink& sink_;
    std::span<const uint8_t> chunk_;
    size_t pos_ = 0;
    uint16_t bitBuf_ = 0;
    uint8_t subBitBuf_ = 0;
    unsigned bitCount_ = 0;
    bool filled_ = false;
    int64_t realBits_ = 0;      // bits of stored bytes taken in so far
    int64_t consumedBits_ = 0;  // bits the decoding has used
    unsigned blockSize_ = 0;
    std::array<uint8_t, 8192> window_{};
    std::array<uint8_t, 510> cLen_{};
    std::array<uint16_t, 4096> cTable_{};
    std::array<uint8_t, 19> ptLen_{};
    std::array<uint16_t, 256> ptTable_{};
    // Shared by both trees. The position code is built last, but its few nodes start at 14 and
    // stay below those of the character code, which start at 510.
    std::array<uint16_t, 1020> left_{}, right_{};
};

}  // namespace vqx::compress::testing
