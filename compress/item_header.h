#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/stream.h"

namespace vqx::compress {

// The methods an item can be stored with. Where a method is stored as one byte (a package's member
// records) the byte is the ordinal, and any byte value may arrive there, so the type holds all 256.
enum class CompressionMethod : uint8_t { coNone = 0, coRLE = 1, coLZH = 2, coCustom = 3, coLZH5 = 4 };

// The three-letter identifier of a built-in method in an item header ("NON", "RLE", "LZH", "CUS",
// "LH5"); empty for an ordinal without one.
std::string CompressIdOf(CompressionMethod method);

// A compressed item starts with these 21 bytes; the stored data follows, unframed.
struct ItemHeader {
    static constexpr size_t kSize = 21;
    static constexpr std::array<uint8_t, 5> kSignature = {'v', 'q', 'x', 'C', 0x1A};
    static constexpr uint8_t caMulti = 1;  // ArchiveType of a multi-member archive
    static constexpr int32_t kLockedWithKey = 2;

    std::array<uint8_t, 5> signature = kSignature;
    std::string CompressID = "NON";  // three characters
    int32_t FullSize = 0;
    uint8_t ArchiveType = 0;
    uint32_t CheckSum = 0;
    int32_t Locked = 0;

    bool HasSignature() const { return signature == kSignature; }

    // From/to exactly 21 bytes, little-endian.
    static ItemHeader Parse(const uint8_t* bytes);
    void Serialize(uint8_t* bytes) const;
    void Write(base::Stream& dest) const;
};

// The sum of all bytes as unsigned values, wrapping in 32 bits: the CheckSum of an item.
uint32_t ByteSum(const uint8_t* data, size_t size, uint32_t sum = 0);
// The same while copying the bytes to dst (not overlapping data): expanded bytes are summed on
// their way to the destination rather than read a second time.
uint32_t CopyWithByteSum(uint8_t* dst, const uint8_t* data, size_t size, uint32_t sum = 0);

// The key lock: the n-th stored byte (n from 0 within one item) is combined with byte n mod 4 of the
// key, least significant first, by exclusive or. The same call scrambles and unscrambles.
void ApplyKeyLock(uint8_t* data, size_t size, int32_t key, size_t firstPosition = 0);
// The same on the way from src to dst, which may be src itself but must not overlap it otherwise.
void CopyWithKeyLock(uint8_t* dst, const uint8_t* src, size_t size, int32_t key, size_t firstPosition = 0);

}  // namespace vqx::compress
