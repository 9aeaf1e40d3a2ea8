#pragma once

// Helpers for the compression tests: a writer of -lh5- bit streams for crafting small inputs, streams
// that read in fragments and log what the expander does, and item building.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/stream.h"
#include "compress/item_header.h"

namespace vqx::compress::testing {

// Bits, most significant first, as the -lh5- stream takes them.
class BitWriter {
public:
    void Put(uint32_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;) {
            acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
            if (++n_ == 8) {
                bytes_.push_back(acc_);
                acc_ = 0;
                n_ = 0;
            }
        }
    }
    size_t BitCount() const { return bytes_.size() * 8 + n_; }
    // Pads the last byte with zeros.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> b = bytes_;
        if (n_ > 0)
            b.push_back(static_cast<uint8_t>(acc_ << (8 - n_)));
        return b;
    }

private:
    std::vector<uint8_t> bytes_;
    uint8_t acc_ = 0;
    unsigned n_ = 0;
};

// Canonical codes from lengths, assigned the way the decoder's tables read them: shorter codes first,
// within a length in symbol order.
struct Code {
    std::vector<uint32_t> code;
    std::vector<unsigned> len;
};
Code CanonicalCode(const std::vector<unsigned>& lengths);

// Writes blocks of an -lh5- stream. Code lengths are given per alphabet; the code-length code is a
// fixed complete code over all 19 symbols.
class Lh5Writer {
public:
    BitWriter bits;

    // A block of count symbols (count 0 = 65536) with the given character/length and position codes.
    // An empty vector sends the one-symbol form with singleC / singleP.
    void Block(unsigned count, const std::vector<unsigned>& cLengths, const std::vector<unsigned>& pLengths,
               unsigned singleC = 0, unsigned singleP = 0);
    void Literal(uint8_t byte) { PutC(byte); }
    // A match of length 3..256 at distance 0..8191 (the source is distance + 1 bytes back).
    void Match(unsigned length, unsigned distance);

    std::vector<uint8_t> Bytes() const { return bits.Bytes(); }

    // Sends pt lengths in the stream's own form (3 bits, or 7 and a run of 1-bits).
    void PutPtLength(unsigned len);

private:
    void PutC(unsigned symbol);
    Code c_, p_;
};

// Complete codes in which every symbol can be sent: symbols 0 and 1 with 8 bits and the other 508
// with 9; positions 0 and 1 with 3 bits and the other 12 with 4.
std::vector<unsigned> AllSymbolsCLengths();
std::vector<unsigned> AllPositionsPLengths();

// A memory stream that hands out at most a few bytes per Read (1..7, varying), so that code which
// assumes one read fills a buffer is caught.
class ShortReadStream : public base::MemoryStream {
public:
    using MemoryStream::MemoryStream;
    size_t Read(void* buffer, size_t count) override;

private:
    unsigned next_ = 0;
};

// Records the sizes of reads and writes in order ("r8192", "w8192"); shared by a source and a dest
// so that their interleaving shows.
struct EventLog {
    std::vector<std::string> events;
};

class LoggingStream : public base::MemoryStream {
public:
    LoggingStream(EventLog& log, std::vector<uint8_t> bytes, bool shortReads = false)
        : MemoryStream(std::move(bytes)), log_(log), shortReads_(shortReads)
    {
    }
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;

private:
    EventLog& log_;
    bool shortReads_;
    unsigned next_ = 0;
};

// A whole item: header then stored bytes (locked with key when locked is 2 and key is nonzero).
std::vector<uint8_t> MakeItem(const std::string& compressId, int32_t fullSize, uint32_t checkSum, int32_t locked,
                              std::vector<uint8_t> stored, int32_t key = 0, uint8_t archiveType = 0);

std::vector<uint8_t> Bytes(const std::string& text);

}  // namespace vqx::compress::testing
