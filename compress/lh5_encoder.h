#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/stream.h"
#include "compress/item_header.h"

// The authoring side: makes the items that the expander reads.
namespace vqx::compress {

// An -lh5- stream of the bytes: LZ77 over the 8192-byte window, static Huffman codes per block.
std::vector<uint8_t> EncodeLh5(const uint8_t* data, size_t size);

// The stored data of an item and the header values that describe it.
struct CompressedData {
    std::vector<uint8_t> stored;  // already locked with the key when one was given
    CompressionMethod method = CompressionMethod::coNone;
    int32_t fullSize = 0;
    uint32_t checkSum = 0;  // includes the key when locked
    int32_t locked = 0;     // 2 when a key above 0 was given, else 0
};

// Compresses with coLZH5 or stores with coNone; a key above 0 locks the stored bytes. Other methods
// raise UnableToCompress.
CompressedData CompressData(const uint8_t* data, size_t size, CompressionMethod method, int32_t key);

// Writes a whole item: the 21-byte header ("vqxC" 0x1A, CompressID, FullSize, ArchiveType 0, CheckSum,
// Locked), then the stored data.
void WriteItem(base::Stream& dest, const uint8_t* data, size_t size, CompressionMethod method, int32_t key);

}  // namespace vqx::compress
