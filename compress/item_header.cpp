/*
 * Converts the 21-byte item header between raw bytes and fields, and supplies the checksum and key
 * lock for the data behind it. Parse and Serialize must agree on every offset, since nothing else
 * describes the layout. The byte routines keep no state: a caller working in chunks passes the
 * previous sum, or the chunk's position within the item, into the next call.
 */
#include "compress/item_header.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/little_endian.h"

namespace vqx::compress {

std::string CompressIdOf(CompressionMethod method)
{
    switch (method) {
    case CompressionMethod::coNone: return "NON";
    case CompressionMethod::coRLE: return "RLE";
    case CompressionMethod::coLZH: return "LZH";
    case CompressionMethod::coCustom: return "CUS";
    case CompressionMethod::coLZH5: return "LH5";
    }
    return {};
}

// Needs 21 readable bytes and rejects nothing: the caller tests HasSignature and the ranges.
// FullSize and Locked are reinterpreted as signed, so stored bytes FF FF FF FF give -1.
ItemHeader ItemHeader::Parse(const uint8_t* bytes)
{
    ItemHeader h;
    std::memcpy(h.signature.data(), bytes, 5);
    h.CompressID.assign(reinterpret_cast<const char*>(bytes + 5), 3);
    h.FullSize = static_cast<int32_t>(base::GetU32(bytes + 8));
    h.ArchiveType = bytes[12];
    h.CheckSum = base::GetU32(bytes + 13);
    h.Locked = static_cast<int32_t>(base::GetU32(bytes + 17));
    return h;
}

void ItemHeader::Serialize(uint8_t* bytes) const
{
    std::memcpy(bytes, signature.data(), 5);
    std::string id = CompressID;
    // Pads or cuts to the fixed field width, so "AB" is stored as "AB " and the copy below never
    // reads past the string.
    id.resize(3, ' ');
    std::memcpy(bytes + 5, id.data(), 3);
    base::PutU32(bytes + 8, static_cast<uint32_t>(FullSize));
    bytes[12] = ArchiveType;
    base::PutU32(bytes + 13, CheckSum);
    base::PutU32(bytes + 17, static_cast<uint32_t>(Locked));
}

void ItemHeader::Write(base::Stream& dest) const
{
    uint8_t bytes[kSize];
    Serialize(bytes);
    dest.WriteBuffer(bytes, kSize);
}

namespace {

// Sums data, and copies it to dst when Copy says so; one loop for both so that they cannot differ.
template <bool Copy>
uint32_t SumBytes(uint8_t* dst, const uint8_t* data, size_t size, uint32_t sum)
{
#if defined(__SSE2__)
    // Every expanded byte passes through here; sums of absolute differences from zero add 16 bytes
    // into two 64-bit lanes at a time.
    __m128i lanes = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; size >= 16; data += 16, size -= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
        if constexpr (Copy) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), bytes);
            dst += 16;
        }
        // Each step adds at most 8 * 255 = 2040 to a lane, so the 64-bit lanes cannot overflow in
        // practice.
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(bytes, zero));
    }
    // Dropping the upper halves is harmless because the sum wraps at 32 bits anyway.
    sum += static_cast<uint32_t>(_mm_cvtsi128_si64(lanes)) +
           static_cast<uint32_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
#endif
    // Takes the last 0 to 15 bytes after the vector loop, or the whole input without SSE2.
    for (size_t i = 0; i < size; ++i) {
        if constexpr (Copy)
            dst[i] = data[i];
        sum += data[i];
    }
    return sum;
}

}  // namespace

uint32_t ByteSum(const uint8_t* data, size_t size, uint32_t sum) { return SumBytes<false>(nullptr, data, size, sum); }

uint32_t CopyWithByteSum(uint8_t* dst, const uint8_t* data, size_t size, uint32_t sum)
{
    return SumBytes<true>(dst, data, size, sum);
}

void ApplyKeyLock(uint8_t* data, size_t size, int32_t key, size_t firstPosition)
{
    CopyWithKeyLock(data, data, size, key, firstPosition);
}

static_assert(std::endian::native == std::endian::little, "the key lock's words assume a little-endian host");

void CopyWithKeyLock(uint8_t* dst, const uint8_t* src, size_t size, int32_t key, size_t firstPosition)
{
    // Eight bytes at a time: the key repeated twice, turned so that its byte firstPosition mod 4
    // meets the first byte (little-endian words).
    const auto k = static_cast<uint32_t>(key);
    const unsigned turn = 8 * static_cast<unsigned>(firstPosition & 3);
    // Key 0x44332211 at firstPosition 1 gives turn 8 and 0x11443322, whose low byte 0x22 is key
    // byte 1. Turn 0 is kept apart because shifting a 32-bit value by 32 is undefined.
    const uint32_t turned = turn == 0 ? k : (k >> turn | k << (32 - turn));
    const uint64_t pattern = static_cast<uint64_t>(turned) << 32 | turned;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t v;
        // memcpy permits unaligned addresses, and loading the whole word before storing it lets
        // dst equal src.
        std::memcpy(&v, src + i, 8);
        v ^= pattern;
        std::memcpy(dst + i, &v, 8);
    }
    // i starts at a multiple of 8 here, so i & 7 continues the pattern from its first byte.
    for (; i < size; ++i)
        dst[i] = static_cast<uint8_t>(src[i] ^ (pattern >> (8 * (i & 7))));
}

}  // namespace vqx::compress
