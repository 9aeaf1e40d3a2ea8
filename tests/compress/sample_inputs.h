#pragma once

// Inputs that drive the -lh5- writer down its different paths, made from a seed so that a failure
// can be repeated.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vqx::compress::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes RandomBytes(size_t size, uint32_t seed, int distinctValues = 256)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, distinctValues - 1);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<uint8_t>(value(rng));
    return out;
}

// Words from a small vocabulary in lines: repeats at every distance, as in running text.
inline Bytes WordText(size_t size, uint32_t seed)
{
    static const char* const words[] = {"the",    "window", "of",      "page",  "a",     "table",   "link",
                                        "frame",  "image",  "and",     "to",    "viewer", "is",     "in",
                                        "sound",  "text",   "with",    "font",  "cell",  "document", "for",
                                        "border", "menu",   "package", "name",  "print", "scroll",  "find"};
    std::mt19937 rng(seed);
    // Skewed towards the first words, as real word frequencies are.
    std::geometric_distribution<int> pick(0.18);
    std::uniform_int_distribution<int> lineWords(4, 14);
    std::string text;
    while (text.size() < size) {
        int n = lineWords(rng);
        for (int i = 0; i < n; ++i) {
            text += words[pick(rng) % (sizeof words / sizeof *words)];
            text += i + 1 < n ? ' ' : '.';
        }
        text += '\n';
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

// Runs of one byte value of random lengths, some far longer than a match.
inline Bytes Runs(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, 255);
    std::uniform_int_distribution<int> length(1, 700);
    Bytes out;
    while (out.size() < size)
        out.insert(out.end(), std::min<size_t>(length(rng), size - out.size()), static_cast<uint8_t>(value(rng)));
    return out;
}

// Random bytes with copies of earlier stretches pasted in, at distances up to the whole window:
// matches of every length and position symbol.
inline Bytes WithCopies(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, 255);
    std::uniform_int_distribution<int> literalRun(0, 20);
    std::uniform_int_distribution<int> copyLength(3, 300);
    std::uniform_int_distribution<int> copyOffset(1, 8192);
    Bytes out;
    while (out.size() < size) {
        for (int n = literalRun(rng); n > 0; --n)
            out.push_back(static_cast<uint8_t>(value(rng)));
        const size_t offset = static_cast<size_t>(copyOffset(rng));
        if (offset > out.size())
            continue;
        size_t from = out.size() - offset;
        for (int n = copyLength(rng); n > 0; --n)
            out.push_back(out[from++]);  // may overlap what it writes, as a run does
    }
    out.resize(size);
    return out;
}

// Prefixes of one random stretch whose lengths follow the Fibonacci numbers in their counts (one
// prefix of 4 bytes, one of 6, two of 8, three of 10, ...), each followed by a separator. Each prefix
// is one match of its length, so the Huffman code of the match lengths would be about as deep as
// there are lengths, past the 16 bits a code may have. The separator keeps the matches to their
// prefixes: it starts with two counter bytes of values that the stretch lacks, which no earlier
// separator in the window repeats, so no match runs on, and it ends with a counter that repeats only
// after 256 prefixes, further back than the window, so no match starts early. Random bytes in
// between would add literals, which flatten the code. With the defaults all of it fits one block.
inline Bytes FibonacciMatches(uint32_t seed, int distinctLengths = 19, int randomBytes = 0)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<int> lengths;
    uint32_t a = 1, b = 1;
    for (int i = 0; i < distinctLengths; ++i) {
        lengths.insert(lengths.end(), a, 4 + 2 * i);
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::shuffle(lengths.begin(), lengths.end(), rng);
    Bytes stretch(static_cast<size_t>(4 + 2 * distinctLengths));
    for (auto& v : stretch)
        v = static_cast<uint8_t>(value(rng) & 0x7F);
    Bytes out(stretch);
    uint32_t counter = 0;
    for (int len : lengths) {
        out.insert(out.end(), stretch.begin(), stretch.begin() + len);
        out.push_back(static_cast<uint8_t>(0x80 | (counter & 0x7F)));
        out.push_back(static_cast<uint8_t>(0x80 | ((counter >> 7) & 0x7F)));
        for (int k = 0; k < randomBytes; ++k)
            out.push_back(static_cast<uint8_t>(value(rng)));
        out.push_back(static_cast<uint8_t>(counter++));
    }
    return out;
}

}  // namespace vqx::compress::testing
