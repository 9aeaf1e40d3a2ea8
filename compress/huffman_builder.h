#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compress/lh5_format.h"

// Static Huffman codes for the -lh5- writer: the code lengths of an alphabet from its symbol counts,
// and the canonical code words the reader derives from those lengths.
namespace vqx::compress {

using lh5::kMaxCodeLength;

// Code lengths for the symbols whose count is above 0 (absent symbols get length 0), none longer than
// maxLength. With two or more symbols present the lengths form a complete prefix code (their Kraft
// sum is exactly 1), which is what the reader insists on. A single present symbol gets length 0: such
// a table is sent in the single-symbol form, and so is an empty one. maxLength must leave room for
// every present symbol (2^maxLength >= their number).
std::vector<uint8_t> BuildCodeLengths(const uint32_t* counts, size_t alphabetSize, int maxLength = kMaxCodeLength);

// The code words of a canonical code: symbols of one length take consecutive words in symbol order,
// shorter lengths first, exactly as the reader's table builder assigns them. Symbols of length 0 get 0.
std::vector<uint16_t> MakeCodeWords(const uint8_t* lengths, size_t alphabetSize);

// The number of bits the counted symbols take with these lengths.
uint64_t CodedBits(const uint32_t* counts, const uint8_t* lengths, size_t alphabetSize);

}  // namespace vqx::compress
