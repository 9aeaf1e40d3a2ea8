#include "compress/lh5_decoder.h"

#include <memory>
#include <optional>
#include <random>
#include <span>
#include <type_traits>

#include <gtest/gtest.h>

#include "compress/expander.h"
#include "compress/lh5_encoder.h"
#include "tests/compress/reference_lh5.h"
#include "tests/compress/test_streams.h"

using namespace vqx;
using namespace vqx::compress;
using namespace vqx::compress::testing;

namespace {

const std::string kBadTable = "Bad decode table in archive!";
const std::string kEndsEarly = "Compressed data ends before its full size is reached -- data is damaged";

struct Outcome {
    std::vector<uint8_t> bytes;
    std::string error;
    std::vector<std::string> events;  // reads, writes and progress values in order
    int64_t sourcePosition = 0;
};

struct RunOptions {
    bool shortReads = false;
    int stopAtEvent = -1;  // the progress event that answers -1; -1: none; -2: no handler at all
    int32_t key = 0;       // unscrambles with this key
    bool inMemory = false;  // the stored bytes are handed over in memory instead of through a stream
};

// Decodes stored bytes with Decoder (the real one or the reference) through the engine's byte source
// and sink, recording everything a caller could see. The real decoder is a new one unless reused is
// given.
template <typename Decoder>
Outcome DecodeWith(const std::vector<uint8_t>& stored, int32_t destSize, RunOptions options = {},
            Lh5Decoder* reused = nullptr)
{
    Outcome result;
    EventLog log;
    LoggingStream source(log, stored, options.shortReads), dest(log, {});
    Expander sender;
    ShowProgressEvent progress;
    int events = 0;
    if (options.stopAtEvent != -2)
        progress = [&](Expander&, int32_t& p) {
            log.events.push_back("p" + std::to_string(p));
            if (++events - 1 == options.stopAtEvent)
                p = -1;
        };
    std::vector<uint8_t> sourceBuffer, sinkBuffer;
    std::optional<ByteSource> input;
    if (options.inMemory)
        input.emplace(std::span<const uint8_t>(stored), sender, progress, options.key != 0, options.key, sourceBuffer);
    else
        input.emplace(source, static_cast<int32_t>(stored.size()), sender, progress, options.key != 0, options.key,
                      sourceBuffer);
    ByteSink output(dest, sinkBuffer);
    try {
        if constexpr (std::is_same_v<Decoder, Lh5Decoder>) {
            auto fresh = std::make_unique<Lh5Decoder>();
            (reused ? *reused : *fresh).Decode(*input, output, destSize);
        } else {
            Decoder decoder(*input, output);
            decoder.Decode(destSize);
        }
        output.Finish();
        result.events.push_back("sum" + std::to_string(output.Sum()));
    } catch (const BadDecodeTable& e) {
        result.error = e.what();
    }
    result.bytes = dest.Bytes();
    result.events.insert(result.events.begin(), log.events.begin(), log.events.end());
    result.sourcePosition = source.Position();
    return result;
}

Outcome Decode(const std::vector<uint8_t>& stored, int32_t destSize, RunOptions options = {})
{
    return DecodeWith<Lh5Decoder>(stored, destSize, options);
}

std::vector<uint8_t> Repeat(const std::string& text, size_t times)
{
    std::vector<uint8_t> b;
    for (size_t i = 0; i < times; ++i)
        b.insert(b.end(), text.begin(), text.end());
    return b;
}

std::vector<unsigned> Lengths(std::initializer_list<std::pair<unsigned, unsigned>> symbolLengths, size_t size = 510)
{
    std::vector<unsigned> l(size, 0);
    for (auto [s, len] : symbolLengths)
        l[s] = len;
    return l;
}

// Compares a new decoder, and one that has decoded every stream of these tests before (a member of a
// document is decoded with the tables, window and failures of the members before it), with the
// reference; the same again with the stored bytes in memory.
void ExpectSameAsReference(const std::vector<uint8_t>& stream, int32_t destSize, RunOptions options)
{
    static Lh5Decoder seasoned;
    for (bool inMemory : {false, true}) {
        if (inMemory && options.shortReads)
            continue;
        SCOPED_TRACE(inMemory ? "in memory" : "from a stream");
        options.inMemory = inMemory;
        const Outcome reference = DecodeWith<ReferenceLh5>(stream, destSize, options);
        for (Lh5Decoder* reused : {static_cast<Lh5Decoder*>(nullptr), &seasoned}) {
            SCOPED_TRACE(reused ? "a decoder used before" : "a new decoder");
            const Outcome real = DecodeWith<Lh5Decoder>(stream, destSize, options, reused);
            EXPECT_EQ(real.error, reference.error);
            EXPECT_EQ(real.bytes, reference.bytes);
            EXPECT_EQ(real.events, reference.events);
        }
    }
}

// The decisions of the format that a stream can see, each on a crafted stream.
TEST(Lh5Decoder, DecisionsAStreamCanObserve)
{
    struct Case {
        const char* name;
        std::function<void(Lh5Writer&)> write;
        int32_t destSize;
        std::vector<uint8_t> expected;
    };
    const auto all = AllSymbolsCLengths();
    const auto allP = AllPositionsPLengths();
    // Codes of 1 to 16 bits, so that lookups end in the trees: literals 'A'..'O' take 1..15 bits,
    // 'Z' and the match of 6 take 16; positions 0..11 take 1..12 bits, 12 and 13 take 13.
    std::vector<unsigned> deepC(510, 0), deepP(14, 0);
    for (unsigned i = 0; i < 15; ++i)
        deepC['A' + i] = i + 1;
    deepC['Z'] = deepC[6 + 253] = 16;
    for (unsigned i = 0; i < 12; ++i)
        deepP[i] = i + 1;
    deepP[12] = deepP[13] = 13;

    std::vector<uint8_t> big(65536, 'x');
    big.push_back('y');
    const std::vector<Case> cases = {
        {"literals", [&](Lh5Writer& w) {
             w.Block(3, all, allP);
             for (char c : std::string("abc")) w.Literal(c);
         }, 3, Bytes("abc")},
        {"a distance before the first byte copies the spaces of the window", [&](Lh5Writer& w) {
             w.Block(2, all, allP);
             w.Match(4, 9);
             w.Literal('x');
         }, 5, Bytes("    x")},
        {"position symbol 0 repeats the byte before", [&](Lh5Writer& w) {
             w.Block(2, all, allP);
             w.Literal('a');
             w.Match(5, 0);
         }, 6, Bytes("aaaaaa")},
        {"overlapping match repeats a short pattern", [&](Lh5Writer& w) {
             w.Block(3, all, allP);
             w.Literal('a');
             w.Literal('b');
             w.Match(200, 1);
         }, 202, Repeat("ab", 101)},
        {"a one-symbol block spends no bits per symbol", [&](Lh5Writer& w) {
             w.Block(3, {}, {}, 'Q');
             w.Block(2, {}, {}, 'R');
         }, 5, Bytes("QQQRR")},
        {"block count 0 means 65536 symbols", [&](Lh5Writer& w) {
             w.Block(0, {}, {}, 'x');
             w.Block(1, {}, {}, 'y');
         }, 65537, big},
        {"the last match is copied whole past Destsize", [&](Lh5Writer& w) {
             w.Block(8, all, allP);
             for (char c : std::string("0123456")) w.Literal(c);
             w.Match(13, 6);
         }, 10, Bytes("01234560123456012345")},
        {"the lookahead past the stored bytes sees zero bits", [&](Lh5Writer& w) {
             w.Block(3, Lengths({{'a', 1}, {'b', 1}}), allP);
             for (int i = 0; i < 3; ++i) w.Literal('b');
         }, 3, Bytes("bbb")},
        {"codes longer than the lookups walk the trees", [&](Lh5Writer& w) {
             w.Block(9, deepC, deepP);
             for (char c : std::string("ZAO")) w.Literal(c);
             w.Match(6, 8000);  // position 13: a 13-bit code and 12 extra bits
             w.Literal('N');
             w.Match(6, 2100);  // position 12
             w.Literal('A');
             w.Match(6, 2);
             w.Literal('Z');
         }, 24, Bytes("ZAO      N      A  A  AZ")},
        {"a table of no lengths keeps what it held, a new decoder's zeros", [&](Lh5Writer& w) {
             w.bits.Put(3, 16);
             w.bits.Put(0, 5);  // the code-length code: the one symbol 0, "one zero length", of no bits
             w.bits.Put(0, 5);
             w.bits.Put(1, 9);  // one character length sent: a zero
             w.bits.Put(0, 4);  // positions: one symbol
             w.bits.Put(0, 4);
         }, 3, std::vector<uint8_t>(3, 0)},
    };
    // Each case also with one decoder for all of them, as the members of a document are decoded: what
    // an earlier stream left in the tables and the window must not show.
    auto seasoned = std::make_unique<Lh5Decoder>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lh5Writer w;
        c.write(w);
        for (Lh5Decoder* decoder : {static_cast<Lh5Decoder*>(nullptr), seasoned.get()}) {
            Outcome out = DecodeWith<Lh5Decoder>(w.Bytes(), c.destSize, {}, decoder);
            EXPECT_EQ(out.error, "");
            EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()),
                      std::string(c.expected.begin(), c.expected.end()));
        }
    }
}

// Past the stored bytes the decoder sees zero bits, which decode to zero bytes that leave the checksum
// as it was; a symbol that needs such bits is refused, while bits the lookahead merely sees are not.
TEST(Lh5Decoder, StoredDataEndingBeforeDestsizeIsDamage)
{
    const auto ab = Lengths({{'a', 1}, {'b', 1}});
    // A block of 1-bit literals whose last code ends exactly on the last bit of the last byte.
    Lh5Writer header;
    header.Block(1, ab, AllPositionsPLengths());
    const int32_t aligned = 8 + static_cast<int32_t>((8 - header.bits.BitCount() % 8) % 8);
    auto byteAligned = [&](Lh5Writer& w) {
        w.Block(static_cast<unsigned>(aligned), ab, AllPositionsPLengths());
        for (int32_t i = 0; i < aligned; ++i)
            w.Literal('a');
        ASSERT_EQ(w.bits.BitCount() % 8, 0u);
    };
    auto literals = [&](Lh5Writer& w) {
        w.Block(3, ab, AllPositionsPLengths());
        for (int i = 0; i < 3; ++i) w.Literal('b');
    };
    auto match = [&](Lh5Writer& w) {
        w.Block(2, AllSymbolsCLengths(), AllPositionsPLengths());
        w.Literal('x');
        w.Match(10, 4000);  // 11 extra bits of distance come last
    };
    struct Case {
        const char* name;
        std::function<void(Lh5Writer&)> write;
        size_t dropBytes;  // cut from the end of the stream
        int32_t destSize;
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"literals, Destsize beyond them", literals, 0, 6, true},
        {"literals, Destsize reached with them", literals, 0, 3, false},
        {"last code on the last bit", byteAligned, 0, aligned, false},
        {"one symbol more than the last bit holds", byteAligned, 0, aligned + 1, true},
        {"a one-symbol block needs no bits", [](Lh5Writer& w) { w.Block(5, {}, {}, 'Q'); }, 0, 5, false},
        {"but the next block header does", [](Lh5Writer& w) { w.Block(5, {}, {}, 'Q'); }, 0, 6, true},
        {"a match cut in its distance bits", match, 1, 11, true},
        {"a match whole", match, 0, 11, false},
        {"a stream cut inside its first header", literals, 2, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lh5Writer w;
        c.write(w);
        std::vector<uint8_t> stream = w.Bytes();
        stream.resize(stream.size() - c.dropBytes);
        Outcome out = Decode(stream, c.destSize);
        EXPECT_EQ(out.error, c.damaged ? kEndsEarly : "");
        if (!c.damaged) {
            EXPECT_GE(out.bytes.size(), static_cast<size_t>(c.destSize));
        }
        ExpectSameAsReference(stream, c.destSize, {});
    }
}

TEST(Lh5Decoder, DestsizeZeroReadsAndWritesNothing)
{
    Outcome out = Decode(Bytes("\xff\xff\xff garbage"), 0);
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_EQ(out.sourcePosition, 0);
    EXPECT_EQ(out.events, (std::vector<std::string>{"sum0"}));
}

// Every way a code table can be refused, each on a tiny stream.
TEST(Lh5Decoder, BadDecodeTables)
{
    // The fixed code-length code of Lh5Writer, sent by hand so that what follows can be damaged.
    auto validT = [](Lh5Writer& w) {
        w.bits.Put(19, 5);
        for (unsigned i = 0; i < 19; ++i) {
            w.PutPtLength(i < 13 ? 4 : 5);
            if (i == 2)
                w.bits.Put(0, 2);
        }
    };
    // A character code of two 1-bit literals, sent through that code (T symbol 3 = length 1 has code
    // 0011; T symbol 0 = one zero length has code 0000).
    auto validC = [](Lh5Writer& w) {
        w.bits.Put(2, 9);
        w.bits.Put(0b0011, 4);
        w.bits.Put(0b0011, 4);
    };
    struct Case {
        const char* name;
        std::function<void(Lh5Writer&)> write;
    };
    const std::vector<Case> cases = {
        {"code-length code over-full", [](Lh5Writer& w) {
             w.bits.Put(19, 5);
             for (unsigned i = 0; i < 19; ++i) {
                 w.PutPtLength(1);
                 if (i == 2) w.bits.Put(0, 2);
             }
         }},
        {"code-length code over-full by exactly one code space", [](Lh5Writer& w) {
             w.bits.Put(4, 5);  // four 1-bit codes: twice the space, which wraps to 0 in 16 bits
             for (unsigned i = 0; i < 4; ++i) {
                 w.PutPtLength(1);
                 if (i == 2) w.bits.Put(0, 2);
             }
         }},
        {"code-length code incomplete", [](Lh5Writer& w) {
             w.bits.Put(2, 5);
             w.PutPtLength(1);
             w.PutPtLength(2);
         }},
        {"code-length count above 19", [](Lh5Writer& w) { w.bits.Put(20, 5); }},
        {"code length above 16", [](Lh5Writer& w) {
             w.bits.Put(1, 5);
             w.bits.Put(7, 3);
             w.bits.Put(0b1111111111, 10);  // 7 + 10 = 17
             w.bits.Put(0, 1);
         }},
        {"character count above 510", [&](Lh5Writer& w) {
             validT(w);
             w.bits.Put(511, 9);
         }},
        {"zero run past 510", [&](Lh5Writer& w) {
             validT(w);
             w.bits.Put(510, 9);
             w.bits.Put(0b0010, 4);  // T symbol 2: 20 + 9 bits zeros
             w.bits.Put(500, 9);
         }},
        {"zero run past 510 after some lengths", [&](Lh5Writer& w) {
             validT(w);
             w.bits.Put(510, 9);
             for (int i = 0; i < 500; ++i)
                 w.bits.Put(0b0011, 4);
             w.bits.Put(0b0001, 4);  // T symbol 1: 3 + 4 bits zeros
             w.bits.Put(15, 4);
         }},
        {"character code incomplete", [&](Lh5Writer& w) {
             validT(w);
             w.bits.Put(1, 9);
             w.bits.Put(0b0011, 4);
         }},
        {"position count above 14", [&](Lh5Writer& w) {
             validT(w);
             validC(w);
             w.bits.Put(15, 4);
         }},
        {"position code incomplete", [&](Lh5Writer& w) {
             validT(w);
             validC(w);
             w.bits.Put(1, 4);
             w.PutPtLength(1);
         }},
        {"position length above 16", [&](Lh5Writer& w) {
             validT(w);
             validC(w);
             w.bits.Put(1, 4);
             w.bits.Put(7, 3);
             w.bits.Put(0b1111111111111, 13);  // as many 1-bits as can be counted: 20
         }},
        {"one character symbol outside the alphabet", [](Lh5Writer& w) {
             w.bits.Put(0, 10);
             w.bits.Put(0, 9);
             w.bits.Put(511, 9);
             w.bits.Put(0, 8);
         }},
        {"one position symbol outside the alphabet, used by a match", [](Lh5Writer& w) {
             w.bits.Put(0, 10);
             w.bits.Put(0, 9);
             w.bits.Put(300, 9);
             w.bits.Put(0, 4);
             w.bits.Put(15, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lh5Writer w;
        w.bits.Put(100, 16);  // block size
        c.write(w);
        std::vector<uint8_t> stream = w.Bytes();
        stream.resize(stream.size() + 4, 0);  // a little more to read than the header
        Outcome out = Decode(stream, 100);
        EXPECT_EQ(out.error, kBadTable);
        EXPECT_TRUE(out.bytes.empty());
        // The same stream as a locked item read with a key: the lock is blamed.
        Expander e;
        e.Key = 1234;
        base::MemoryStream source(MakeItem("LH5", 100, 0, 2, stream, 1234)), dest;
        try {
            e.ExpandItem(dest, source);
            ADD_FAILURE() << "expanded";
        } catch (const InvalidKey& error) {
            EXPECT_STREQ(error.what(), "File locked -- valid key required");
        }
    }
}

// A stream of random literals and matches over several blocks: good for comparing the decoder with
// the byte-at-a-time reference in everything a caller can see.
std::vector<uint8_t> RandomStream(uint32_t seed, int blocks, int symbolsPerBlock, int32_t& size)
{
    std::mt19937 random(seed);
    Lh5Writer w;
    size = 0;
    for (int b = 0; b < blocks; ++b) {
        w.Block(static_cast<unsigned>(symbolsPerBlock), AllSymbolsCLengths(), AllPositionsPLengths());
        for (int s = 0; s < symbolsPerBlock; ++s) {
            if (random() % 3 == 0) {
                unsigned length = 3 + random() % (random() % 8 == 0 ? 254 : 20);
                unsigned distance = random() % 4 == 0 ? random() % 8192 : random() % 64;
                w.Match(length, distance);
                size += static_cast<int32_t>(length);
            } else {
                w.Literal(static_cast<uint8_t>('a' + random() % 26));
                ++size;
            }
        }
    }
    return w.Bytes();
}

TEST(Lh5Decoder, CodesShortEnoughToShareALookupStopWhereTheyMust)
{
    // 1- and 2-bit codes, so that one lookup often covers two literals, or a match and its position
    // ('a' is code 0, as the zero bits that start a block's symbol count read):
    // neither may reach into the next block or past Destsize. Blocks of 1..40 symbols put block ends
    // at every kind of symbol.
    std::mt19937 random(8);
    Lh5Writer w;
    int32_t size = 0;
    for (int b = 0; b < 400; ++b) {
        const unsigned count = 1 + random() % 40;
        w.Block(count, Lengths({{'a', 1}, {'b', 2}, {5 + 253, 2}}), AllPositionsPLengths());
        for (unsigned s = 0; s < count; ++s) {
            if (random() % 3 == 0) {
                w.Match(5, random() % 20);
                size += 5;
            } else {
                w.Literal(random() % 2 ? 'a' : 'b');
                ++size;
            }
        }
    }
    const std::vector<uint8_t> stream = w.Bytes();
    for (int32_t destSize = size - 12; destSize <= size; ++destSize) {
        SCOPED_TRACE(destSize);
        ExpectSameAsReference(stream, destSize, {});
    }
    for (int32_t destSize = 1; destSize < 200; destSize += 7) {
        SCOPED_TRACE(destSize);
        ExpectSameAsReference(stream, destSize, {});
    }
}

TEST(Lh5Decoder, SymbolsThatTakeTheMostBitsFollowOneAnother)
{
    // A match whose code, position code and extra bits take 23 bits, the most a lookup covers, then one
    // whose code (16 bits) and position code (13) are both longer than a lookup, with 11 extra bits:
    // together more bits than one refill of the buffer holds. Literals of 1 to 15 bits in between
    // move the pairs across every alignment of the buffer.
    std::vector<unsigned> c(510, 0);
    c['a'] = 1;
    c['b'] = 2;
    c[5 + 253] = 3;
    for (unsigned k = 0; k < 12; ++k)
        c['c' + k] = k + 4;
    c[6 + 253] = 16;
    c['z'] = 16;
    // Position 13 (12 extra bits) with the longest code a lookup holds, 12 (11 extra bits) with 13 bits.
    std::vector<unsigned> p = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 13, 8};
    std::mt19937 random(12);
    Lh5Writer w;
    const unsigned count = 20000;
    w.Block(count, c, p);
    int32_t size = 0;
    for (unsigned s = 0; s < count;) {
        if (random() % 4 == 0 || s + 1 == count) {
            w.Literal(static_cast<uint8_t>('a' + random() % 14));
            ++size;
            ++s;
            continue;
        }
        w.Match(5, 4096 + random() % 4096);
        w.Match(6, 2048 + random() % 2048);
        size += 11;
        s += 2;
    }
    const Outcome outcome = Decode(w.Bytes(), size);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.bytes.size(), static_cast<size_t>(size));
    ExpectSameAsReference(w.Bytes(), size, {});
    ExpectSameAsReference(w.Bytes(), size, {true});
}

TEST(Lh5Decoder, BehavesExactlyLikeTheByteAtATimeDecoder)
{
    // Codes of the encoder's making are short, as in real streams: two literals or a match and its
    // position often come from one lookup. Mixed data gives many blocks.
    std::mt19937 random(4);
    std::vector<uint8_t> data;
    const std::vector<std::string> words = {"the ", "page ", "of ", "a ", "viewer ", "link ", "and ", "text. "};
    while (data.size() < 60000) {
        const std::string& w = words[random() % (random() % 2 ? 3 : words.size())];
        data.insert(data.end(), w.begin(), w.end());
    }
    while (data.size() < 90000)
        data.insert(data.end(), 1 + random() % 40, static_cast<uint8_t>(random() % 4));
    while (data.size() < 120000)
        data.push_back(static_cast<uint8_t>(random()));
    const std::vector<uint8_t> encoded = EncodeLh5(data.data(), data.size());
    ASSERT_GT(encoded.size(), 3 * 8192u);
    const auto encodedSize = static_cast<int32_t>(data.size());
    for (int32_t destSize : {encodedSize, encodedSize - 1, encodedSize / 2 + 1, 1, 2}) {
        SCOPED_TRACE(destSize);
        ExpectSameAsReference(encoded, destSize, {});
        ExpectSameAsReference(encoded, destSize, {true});
    }
    EXPECT_EQ(Decode(encoded, encodedSize).bytes, data);

    int32_t size = 0;
    const std::vector<uint8_t> stream = RandomStream(1, 4, 6000, size);
    ASSERT_GT(stream.size(), 3 * 8192u);  // several chunks
    struct Case {
        const char* name;
        int32_t destSize;
        RunOptions options;
    };
    for (const Case& c : {Case{"whole", size, {}}, Case{"short reads", size, {true}},
                          Case{"no progress handler", size, {false, -2}},
                          Case{"stopped at the second chunk", size, {false, 2}},
                          Case{"short reads stopped early", size, {true, 40}},
                          Case{"Destsize beyond the stream", size + 30000, {}},
                          Case{"Destsize short of the stream", size / 3, {}},
                          Case{"unscrambled with a wrong key", size, {false, -1, 77}}}) {
        SCOPED_TRACE(c.name);
        ExpectSameAsReference(stream, c.destSize, c.options);
    }
    EXPECT_EQ(Decode(stream, size).bytes.size(), static_cast<size_t>(size));
    const Outcome beyond = Decode(stream, size + 30000);
    EXPECT_EQ(beyond.error, kEndsEarly);
    EXPECT_EQ(beyond.bytes.size(), static_cast<size_t>(size) / 8192 * 8192);  // the whole chunks it holds
    // A progress handler that stops the input chose to; the checksum judges what came of it.
    EXPECT_EQ(Decode(stream, size, {false, 2}).error, "");
}

TEST(Lh5Decoder, ChunksDecodedBeforeADamagedMatchAreWritten)
{
    // 'a' has a 1-bit code, so 30000 of them fit in one input chunk; the position code is one symbol
    // outside the alphabet, which only the first match finds out.
    Lh5Writer w;
    w.Block(30001, Lengths({{'a', 1}, {300, 1}}), {}, 0, 15);
    for (int i = 0; i < 30000; ++i)
        w.Literal('a');
    w.Match(300 - 253, 0);
    std::vector<uint8_t> stream = w.Bytes();
    stream.resize(stream.size() + 64, 0);  // more input after the match, as a longer stream would have
    Outcome out = Decode(stream, 40000);
    EXPECT_EQ(out.error, kBadTable);
    EXPECT_EQ(out.bytes, std::vector<uint8_t>(3 * 8192, 'a'));
    ExpectSameAsReference(stream, 40000, {});
}

TEST(Lh5Decoder, DamagedStreamsFailLikeTheByteAtATimeDecoder)
{
    int32_t size = 0;
    const std::vector<uint8_t> stream = RandomStream(2, 3, 3000, size);
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = stream;
        for (int flips = 1 + round % 3; flips > 0; --flips)
            damaged[random() % (round % 2 ? 64 : damaged.size())] ^= static_cast<uint8_t>(1 + random() % 255);
        SCOPED_TRACE(round);
        ExpectSameAsReference(damaged, size, {round % 5 == 0});
        if (::testing::Test::HasFailure())
            break;
    }
}

TEST(Lh5Decoder, LockedStreamExpandsWithTheRightKey)
{
    int32_t size = 0;
    const std::vector<uint8_t> stream = RandomStream(3, 1, 2000, size);
    const std::vector<uint8_t> plain = Decode(stream, size).bytes;
    const uint32_t sum = ByteSum(plain.data(), plain.size());
    for (int32_t key : {5318, -1, 0x01020304}) {
        SCOPED_TRACE(key);
        Expander e;
        e.Key = key;
        base::MemoryStream source(MakeItem("LH5", size, sum + static_cast<uint32_t>(key), 2, stream, key)), dest;
        e.ExpandItem(dest, source);
        EXPECT_EQ(dest.Bytes(), plain);
        e.Key = key + 1;
        base::MemoryStream again(MakeItem("LH5", size, sum + static_cast<uint32_t>(key), 2, stream, key)), dest2;
        EXPECT_THROW(e.ExpandItem(dest2, again), InvalidKey);
    }
}

TEST(Lh5Decoder, ItemOfFullSizeZeroReadsNothing)
{
    Expander e;
    base::MemoryStream source(MakeItem("LH5", 0, 0, 0, Bytes("anything at all here"))), dest;
    e.ExpandItem(dest, source);
    EXPECT_EQ(dest.Size(), 0);
    EXPECT_EQ(source.Position(), 21);
}

}  // namespace
