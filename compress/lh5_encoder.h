#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/stream.h"
#include "compress/item_header.h"

// The authoring side: makes the items that the expander reads.
namespace vqx::compress {

// What one encoding did, for tests and measurements.
struct Lh5EncodeStats {
    size_t blocks = 0;
    size_t literals = 0;
    size_t matches = 0;
    size_t longestMatchOffset = 0;  // in bytes back from the current position, 1..8192
    int longestUnlimitedCode = 0;   // the longest Huffman code before lengths were limited to 16
    size_t limitedTables = 0;       // tables whose lengths had to be limited
    size_t singleSymbolTables = 0;  // tables sent in the single-symbol form
    size_t twoSymbolTables = 0;     // tables with exactly two codes of length 1
};

// How the stream is cut into blocks: where the data changes, so that each block's codes fit it
// (the default), or every 65535 symbols, as the simplest writers do.
enum class Lh5Blocks { Adaptive, Full };

// An -lh5- stream of the bytes: LZ77 over the 8192-byte window, static Huffman codes per block. Any
// -lh5- reader expands it, given the size. An empty input gives an empty stream.
std::vector<uint8_t> EncodeLh5(const uint8_t* data, size_t size, Lh5EncodeStats* stats = nullptr,
                               Lh5Blocks blocks = Lh5Blocks::Adaptive);

// The stored data of an item and the header values that describe it.
struct CompressedData {
    std::vector<uint8_t> stored;  // already locked with the key when one was given
    CompressionMethod method = CompressionMethod::coNone;
    int32_t fullSize = 0;
    uint32_t checkSum = 0;  // includes the key when locked
    int32_t locked = 0;     // 2 when a key above 0 was given, else 0
};

// Compresses with coLZH5 or stores with coNone; a key above 0 locks the stored bytes. Other methods,
// and data larger than kMaxExpandedSize, raise UnableToCompress.
CompressedData CompressData(const uint8_t* data, size_t size, CompressionMethod method, int32_t key);

// Writes a whole item: the 21-byte header ("vqxC" 0x1A, CompressID, FullSize, ArchiveType 0, CheckSum,
// Locked), then the stored data. The reader takes a source of 21 bytes or fewer as raw data, so an
// empty input is written as an "LH5" item with one stored padding byte (which a FullSize of 0 never
// reads), whatever the method asked for; a 21-byte "NON" item would read back as its own header.
void WriteItem(base::Stream& dest, const uint8_t* data, size_t size, CompressionMethod method, int32_t key);

}  // namespace vqx::compress
