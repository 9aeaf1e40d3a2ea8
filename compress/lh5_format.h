#pragma once

#include <cstddef>

// The constants of the -lh5- stream, which its reader and its writer must agree on: LZ77 over an
// 8192-byte window with matches of 3 to 256 bytes, and per block three static Huffman codes (the
// characters and match lengths, the positions, and the code lengths that send the first).
namespace vqx::compress::lh5 {

inline constexpr size_t kWindowSize = 8192;  // 13 bits of distance
inline constexpr size_t kMinMatch = 3;
inline constexpr size_t kMaxMatch = 256;
inline constexpr size_t NC = 510;  // 256 literals + 254 match lengths (3..256)
inline constexpr size_t NP = 14;   // distance bit-lengths 0..13
inline constexpr size_t NT = 19;   // code lengths 0..16 shifted up by 2, and the three zero-run codes
inline constexpr int CBIT = 9;     // bits of the count of character lengths
inline constexpr int PBIT = 4;     // bits of the count of position lengths
inline constexpr int TBIT = 5;     // bits of the count of code lengths
inline constexpr int kLengthOffset = 253;   // a symbol v of 256 or more is a match of v - 253 bytes
inline constexpr int kMaxCodeLength = 16;   // the longest code the reader's tables take

}  // namespace vqx::compress::lh5
