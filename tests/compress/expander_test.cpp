/*
 * Runs Expander over in-memory streams and compares the bytes written, the progress events and the
 * exact exception texts. Tests enter either through ExpandItem, which takes method, sizes,
 * checksum and lock from the header at the source's position, or through ExpandData, which gets
 * them as arguments. Bad sizes and a missing key are refused before data is read; stored data then
 * moves chunk by chunk between an opening event 0 and a closing event 100, and the checksum is
 * compared last. A failed comparison therefore leaves output in the destination, and the tests
 * check that too. Expanders, streams and recorders are local to each test, so no state carries
 * over.
 */
#include "compress/expander.h"

#include <numeric>
#include <optional>

#include <gtest/gtest.h>

#include "compress/engine_io.h"
#include "tests/compress/test_streams.h"

using namespace vqx;
using namespace vqx::compress;
using namespace vqx::compress::testing;

namespace {

// Both messages are compared word for word. Failures of a locked item are expected to give the
// first, those of an unlocked item the second, so the text also tells which path raised it.
const char* kLocked = "File locked -- valid key required";
const char* kBadSum = "Bad checksum during expansion -- data may be invalid";

// i * 7 alone repeats after 256 bytes, so i / 256 shifts each following page by one: byte 0 is 0,
// but byte 256 is 1. Chunks of 8192 bytes that were swapped or repeated would then show up in the
// comparison.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return b;
}

uint32_t Sum(const std::vector<uint8_t>& b)
{
    return ByteSum(b.data(), b.size());
}

// Runs f and returns the message of the exception of type E it raises, or nothing.
template <typename E, typename F>
std::optional<std::string> MessageOf(F&& f)
{
    // An exception that is not an E escapes and fails the calling test, while classes derived from
    // E are accepted. Having no exception gives nullopt, which never equals an expected string,
    // not even an empty one.
    try {
        f();
    } catch (const E& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// Matching is case sensitive: "lh5" is refused although "LH5" is known. An identifier outside the
// five goes to OnRecognize, and a yes from the handler turns it into coCustom.
TEST(Expander, RecognizesTheFiveIdentifiersExactly)
{
    Expander e;
    EXPECT_EQ(e.RecognizeMethod("NON"), CompressionMethod::coNone);
    EXPECT_EQ(e.RecognizeMethod("RLE"), CompressionMethod::coRLE);
    EXPECT_EQ(e.RecognizeMethod("LZH"), CompressionMethod::coLZH);
    EXPECT_EQ(e.RecognizeMethod("CUS"), CompressionMethod::coCustom);
    EXPECT_EQ(e.RecognizeMethod("LH5"), CompressionMethod::coLZH5);
    EXPECT_EQ(MessageOf<UnrecognizedMethod>([&] { e.RecognizeMethod("lh5"); }),
              "Unrecognized compression method: \"lh5\" in header");

    std::vector<std::string> asked;
    e.OnRecognize = [&](Expander&, const std::string& id, bool& recognized) {
        asked.push_back(id);
        recognized = id == "ZIP";
    };
    EXPECT_EQ(e.RecognizeMethod("ZIP"), CompressionMethod::coCustom);
    EXPECT_EQ(MessageOf<UnrecognizedMethod>([&] { e.RecognizeMethod("ARJ"); }),
              "Unrecognized compression method: \"ARJ\" in header");
    EXPECT_EQ(e.RecognizeMethod("CUS"), CompressionMethod::coCustom);  // without asking the handler
    EXPECT_EQ(asked, (std::vector<std::string>{"ZIP", "ARJ"}));
}

// Only a backslash counts as an existing separator, so "a/" still gets one, and the empty path
// stays empty instead of turning into a root.
TEST(Expander, TargetPathGetsATrailingBackslash)
{
    Expander e;
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"C:\\DOCS", "C:\\DOCS\\"}, {"C:\\DOCS\\", "C:\\DOCS\\"}, {"a/", "a/\\"}}) {
        e.SetTargetPath(in);
        EXPECT_EQ(e.TargetPath(), out) << in;
    }
}

// Results are truncated: 8192 of 20000 is 40.96 and gives 40. Up to a total of 100000 the product
// done * 100 fits in 32 bits; above that the total is divided first, as in 200000 / 100 = 2000 and
// 8192 / 2000 = 4. The last case would overflow if it were multiplied first.
TEST(Expander, PercentDividesTheTotalFirstAbove100000)
{
    struct Case {
        int32_t done, total, percent;
    };
    for (Case c : {Case{8192, 20000, 40}, Case{16384, 20000, 81}, Case{20000, 20000, 100}, Case{1, 3, 33},
                   Case{100000, 100000, 100}, Case{8192, 200000, 4}, Case{150001, 300000, 50},
                   Case{2147483647, 2147483647, 100}})
        EXPECT_EQ(Percent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// Items that are not expanded at all, or refused before any data is read.
TEST(Expander, ItemsWithoutHeaderOrThatAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> source;
        std::string error;  // empty: Dest receives the source bytes unchanged
    };
    // The signature is valid, but at 21 bytes the length decides before the header is looked at,
    // so neither the size 999 nor the lock has any effect and the bytes are copied.
    std::vector<uint8_t> item21 = MakeItem("LH5", 999, 12345, 2, {});  // exactly a header
    std::vector<uint8_t> plain = Bytes("<HTML><BODY>no item header here at all</BODY></HTML>");
    std::vector<Case> cases = {
        {"empty", {}, ""},
        {"21 bytes with a signature", item21, ""},
        {"short plain", Bytes("just text"), ""},
        {"no signature", plain, ""},
        {"caMulti", MakeItem("LH5", 10, 0, 0, Pattern(40), 0, 1),
         "Expand can't handle caMulti archive type in compressed header"},
        {"unknown identifier", MakeItem("ZZ9", 10, 0, 0, Pattern(40)),
         "Unrecognized compression method: \"ZZ9\" in header"},
        {"negative FullSize", MakeItem("NON", -1, 0, 0, Pattern(40)), "Item size out of range: -1 bytes"},
        {"huge FullSize", MakeItem("LH5", kMaxExpandedSize + 1, 0, 0, Pattern(40)),
         "Item size out of range: 268435457 bytes"},
    };
    // Refusals must come before any side effect: the destination stays empty, without even the
    // pre-sizing to FullSize, and not even the opening progress event is raised.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A few bytes before the item: the item starts at the source's position.
        std::vector<uint8_t> bytes = Bytes("xyz");
        bytes.insert(bytes.end(), c.source.begin(), c.source.end());
        base::MemoryStream source(bytes), dest;
        source.SetPosition(3);
        Expander e;
        int events = 0;
        e.OnShowProgress = [&](Expander&, int32_t&) { ++events; };
        if (c.error.empty()) {
            e.ExpandItem(dest, source);
            EXPECT_EQ(dest.Bytes(), c.source);
        } else {
            EXPECT_EQ(MessageOf<base::Exception>([&] { e.ExpandItem(dest, source); }), c.error);
            EXPECT_EQ(dest.Size(), 0);
            EXPECT_EQ(events, 0);
        }
    }
}

// Two copying paths that differ in their events: 100 bytes without a signature are copied
// silently, while 21 bytes pass through the engine and report the start, their one chunk and the
// end as 0, 100, 100.
TEST(Expander, PlainDataIsCopiedWithoutEventsAndShortDataThroughTheEngine)
{
    Expander e;
    std::vector<int32_t> seen;
    e.OnShowProgress = [&](Expander&, int32_t& p) { seen.push_back(p); };
    base::MemoryStream plain(Pattern(100)), dest;
    e.ExpandItem(dest, plain);
    EXPECT_TRUE(seen.empty());
    base::MemoryStream shortItem(Pattern(21)), dest2;
    e.ExpandItem(dest2, shortItem);
    EXPECT_EQ(dest2.Bytes(), Pattern(21));
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 100, 100}));
}

TEST(Expander, StoredItemProgressRunsPerChunk)
{
    std::vector<uint8_t> data = Pattern(20000);
    base::MemoryStream source(MakeItem("NON", 20000, Sum(data), 0, data)), dest;
    Expander e;
    std::vector<int32_t> seen;
    e.OnShowProgress = [&](Expander&, int32_t& p) { seen.push_back(p); };
    e.ExpandItem(dest, source);
    // 0 opens the run, 40, 81 and 100 follow the chunks ending at 8192, 16384 and 20000, and the
    // second 100 closes it. A handler must therefore cope with 100 arriving twice.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 40, 81, 100, 100}));
    EXPECT_EQ(dest.Bytes(), data);
}

// Each chunk is written before the next is read, so one buffer's worth is in flight at a time. The
// last chunk asks for the 3616 bytes that remain, not for a full 8192, and so cannot read past the
// given source size.
TEST(Expander, ReadsAndWritesInChunksOf8192InOrder)
{
    EventLog log;
    std::vector<uint8_t> data = Pattern(20000);
    LoggingStream source(log, data), dest(log, {});
    Expander e;
    e.ExpandData(dest, source, 20000, 0, Sum(data), CompressionMethod::coNone, "", 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"r8192", "w8192", "r8192", "w8192", "r3616", "w3616"}));
    EXPECT_EQ(dest.Bytes(), data);
}

// A read that returns less than requested is not the end of the data. More than 2000 events for
// 20000 bytes means fragments of under 10 bytes on average, each handled as a chunk of its own.
TEST(Expander, ShortReadsStillExpandEverything)
{
    std::vector<uint8_t> data = Pattern(20000);
    ShortReadStream source(MakeItem("NON", 20000, Sum(data), 0, data));
    base::MemoryStream dest;
    Expander e;
    int chunks = 0;
    e.OnShowProgress = [&](Expander&, int32_t& p) {
        EXPECT_TRUE(p >= 0 && p <= 100) << p;
        ++chunks;
    };
    e.ExpandItem(dest, source);
    EXPECT_EQ(dest.Bytes(), data);
    EXPECT_GT(chunks, 2000);  // one event per fragment
}

// A handler stops the input by setting its percent argument to -1. This is no error in itself: the
// checksum of what was handled so far decides, and for stored data a checksum of 0 passes.
TEST(Expander, ProgressHandlerCanStopTheInput)
{
    std::vector<uint8_t> data = Pattern(20000);
    struct Case {
        const char* name;
        int stopAt;  // the event that answers -1
        uint32_t checksum;
        size_t written;
        std::string error;
        std::vector<int32_t> seen;
    };
    // Events count from 0, so stopAt 2 is the one reporting 81. It comes before its chunk is
    // written, which leaves 8192 bytes in the destination; the closing 100 is still raised.
    // Stopping at event 0 skips the closing event and leaves the source untouched.
    for (const Case& c : {Case{"at the start", 0, Sum(data), 0, kBadSum, {0}},
                          Case{"at the start, checksum 0", 0, 0, 0, "", {0}},
                          Case{"at the second chunk", 2, Sum(data), 8192, kBadSum, {0, 40, 81, 100}},
                          Case{"at the second chunk, checksum 0", 2, 0, 8192, "", {0, 40, 81, 100}}}) {
        SCOPED_TRACE(c.name);
        base::MemoryStream source(data), dest;
        Expander e;
        std::vector<int32_t> seen;
        e.OnShowProgress = [&](Expander&, int32_t& p) {
            seen.push_back(p);
            if (static_cast<int>(seen.size()) - 1 == c.stopAt)
                p = -1;
        };
        auto run = [&] { e.ExpandData(dest, source, 20000, 0, c.checksum, CompressionMethod::coNone, "", 0); };
        if (c.error.empty()) {
            run();
        } else {
            EXPECT_EQ(MessageOf<BadChecksum>(run), c.error);
        }
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(static_cast<size_t>(dest.Size()), c.written);
        if (c.stopAt == 0) {
            EXPECT_EQ(source.Position(), 0);
        }
    }
}

// The verification of a stored item, with and without the lock.
TEST(Expander, ChecksumAndKeyLock)
{
    const std::vector<uint8_t> data = Pattern(3000);
    const uint32_t sum = Sum(data);
    const int32_t key = 5318;
    // The bytes are scrambled but the checksum is not taken over them: it is the sum of the plain
    // data plus the key, which is why the locked cases below expect sum + key.
    std::vector<uint8_t> locked = data;
    ApplyKeyLock(locked.data(), locked.size(), key);
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        uint32_t checksum;
        int32_t Locked;
        int32_t readKey;
        const char* error;  // nullptr: passes
        bool plainOut;      // Dest holds data (else whatever was stored, or garbled)
    };
    // Locked 2 means scrambled data, Locked 1 plain data that still needs a key and accepts the
    // sum with or without it. Key 5319 differs from 5318 in the lowest bit alone, so it garbles
    // just every fourth byte, and the check must still notice.
    const std::vector<Case> cases = {
        {"unlocked, sum matches", data, sum, 0, 0, nullptr, true},
        {"unlocked, checksum 0 passes for stored data", data, 0, 0, 0, nullptr, true},
        {"unlocked, sum differs", data, sum + 1, 0, 0, kBadSum, true},
        {"unlocked read with a key", data, sum, 0, key, nullptr, true},
        {"locked, right key", locked, sum + key, 2, key, nullptr, true},
        {"locked, wrong key", locked, sum + key, 2, key + 1, kLocked, false},
        {"locked, no key", locked, sum + key, 2, 0, kLocked, false},
        {"Locked 1: key needed, sum with key", data, sum + key, 1, key, nullptr, true},
        {"Locked 1: key needed, plain sum", data, sum, 1, key, nullptr, true},
        {"Locked 1: no key", data, sum, 1, 0, kLocked, false},
        {"Locked 1: neither sum", data, sum + 3, 1, key, kLocked, true},
        {"negative Locked is not locked", data, sum, -2, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::MemoryStream source(c.stored), dest;
        Expander e;
        e.Key = c.readKey;
        auto run = [&] {
            e.ExpandData(dest, source, static_cast<int32_t>(c.stored.size()), 0, c.checksum, CompressionMethod::coNone,
                         "", c.Locked);
        };
        if (c.error) {
            EXPECT_EQ(MessageOf<base::Exception>(run), c.error);
        } else {
            run();
        }
        if (c.readKey == 0 && c.Locked > 0) {
            EXPECT_EQ(dest.Size(), 0);  // refused before anything was read
            EXPECT_EQ(source.Position(), 0);
        } else {
            // The checksum is known only after the last byte, so the output is already there when
            // the exception comes. "Locked 1: neither sum" even leaves the correct data behind.
            EXPECT_EQ(dest.Bytes() == data, c.plainOut);
        }
    }
}

// Custom data bypasses the built-in methods, but not the pre-sizing or the final checksum
// comparison.
TEST(Expander, CustomMethodGoesToOnExpand)
{
    // "CUS" with no handler writes nothing; the check then decides.
    {
        Expander e;
        base::MemoryStream ok(MakeItem("CUS", 5, 0, 0, Pattern(30))), dest;
        e.ExpandItem(dest, ok);
        EXPECT_EQ(dest.Size(), 5);  // only the pre-sizing
        EXPECT_EQ(dest.Bytes(), std::vector<uint8_t>(5, 0));
        // FullSize 0 leaves nothing to pre-size, and with no handler the computed checksum stays
        // 0, which does not match the 7 in the header.
        base::MemoryStream bad(MakeItem("CUS", 0, 7, 0, Pattern(30))), dest2;
        EXPECT_EQ(MessageOf<BadChecksum>([&] { e.ExpandItem(dest2, bad); }), kBadSum);
    }
    // An identifier accepted by OnRecognize is expanded by OnExpand, with no progress events.
    Expander e;
    e.OnRecognize = [](Expander&, const std::string&, bool& recognized) { recognized = true; };
    int progress = 0;
    e.OnShowProgress = [&](Expander&, int32_t&) { ++progress; };
    struct Seen {
        int32_t sourceSize = 0, destSize = 0;
        std::string id;
        int64_t sourcePosition = 0;
    } seen;
    // The handler reports the checksum of its output through the last parameter; here 97 + 98 + 99
    // = 294 matches the header. It finds the source just behind the 21-byte header, and Sourcesize
    // counts the 30 bytes from there on.
    e.OnExpand = [&](Expander&, base::Stream& dest, base::Stream& source, int32_t Sourcesize, int32_t Destsize,
                     const std::string& CompressID, int32_t& checksum) {
        seen = {Sourcesize, Destsize, CompressID, source.Position()};
        dest.WriteBuffer("abc", 3);
        checksum = 'a' + 'b' + 'c';
    };
    base::MemoryStream source(MakeItem("ZIP", 3, 'a' + 'b' + 'c', 0, Pattern(30))), dest;
    e.ExpandItem(dest, source);
    EXPECT_EQ(dest.Text(), "abc");
    EXPECT_EQ(seen.sourceSize, 30);
    EXPECT_EQ(seen.destSize, 3);
    EXPECT_EQ(seen.id, "ZIP");
    EXPECT_EQ(seen.sourcePosition, 21);
    EXPECT_EQ(progress, 0);
}

TEST(Expander, RefusedMethodsAndUnknownOrdinals)
{
    struct Case {
        CompressionMethod method;
        uint32_t checksum;
        const char* error;
        std::vector<int32_t> seen;
    };
    // The disabled methods raise after the opening event, so 100 never follows. An unknown ordinal
    // does nothing and finishes normally, leaving a computed checksum of 0 to pass or fail.
    // Destsize is 100 but the destination stays empty, so ExpandData does not pre-size here.
    for (const Case& c : {Case{CompressionMethod::coRLE, 0, "RLE expansion disabled in this build", {0}},
                          Case{CompressionMethod::coLZH, 0, "LZH1 expansion disabled in this build", {0}},
                          Case{static_cast<CompressionMethod>(9), 0, nullptr, {0, 100}},
                          Case{static_cast<CompressionMethod>(9), 1, kBadSum, {0, 100}}}) {
        SCOPED_TRACE(static_cast<int>(c.method));
        base::MemoryStream source(Pattern(100)), dest;
        Expander e;
        std::vector<int32_t> seen;
        e.OnShowProgress = [&](Expander&, int32_t& p) { seen.push_back(p); };
        auto run = [&] { e.ExpandData(dest, source, 100, 100, c.checksum, c.method, "", 0); };
        if (c.error) {
            EXPECT_EQ(MessageOf<base::Exception>(run), c.error);
        } else {
            run();
        }
        EXPECT_EQ(dest.Size(), 0);
        EXPECT_EQ(source.Position(), 0);
        EXPECT_EQ(seen, c.seen);
    }
}

// Enlarging starts from the current position, behind the 4 bytes already present. With 500 of the
// promised 800 bytes stored, the size is 804 but the position 504, so a caller must not take the
// size for the end of the data.
TEST(Expander, MemoryDestIsEnlargedByFullSizeFirst)
{
    std::vector<uint8_t> data = Pattern(500);
    base::MemoryStream source(MakeItem("NON", 800, Sum(data), 0, data));
    base::MemoryStream dest(Bytes("head"));
    dest.Seek(0, base::SeekOrigin::End);
    Expander e;
    e.ExpandItem(dest, source);
    ASSERT_EQ(dest.Size(), 4 + 800);  // FullSize promised more than was stored
    EXPECT_TRUE(std::equal(data.begin(), data.end(), dest.Bytes().begin() + 4));
    EXPECT_EQ(dest.Position(), 4 + 500);
}

// The size is checked before the source is read, so a wrong value costs no memory or input.
// Negative sizes fail just like those above the limit.
TEST(Expander, LzhDestsizeOutOfRangeIsRefused)
{
    Expander e;
    for (int32_t size : {-5, kMaxExpandedSize + 1, 2147483647}) {
        base::MemoryStream source(Pattern(100)), dest;
        EXPECT_EQ(MessageOf<base::Exception>([&] {
                      e.ExpandData(dest, source, 100, size, 0, CompressionMethod::coLZH5, "", 0);
                  }),
                  "Item size out of range: " + std::to_string(size) + " bytes");
        EXPECT_EQ(source.Position(), 0);
    }
}

// The limit belongs to the Expander instance, and 1001 is the first size beyond it.
TEST(Expander, ALowerSizeLimitIsHonoured)
{
    Expander e;
    e.MaxExpandedSize = 1000;
    base::MemoryStream source(Pattern(100)), dest;
    EXPECT_EQ(MessageOf<base::Exception>([&] {
                  e.ExpandData(dest, source, 100, 1001, 0, CompressionMethod::coLZH5, "", 0);
              }),
              "Item size out of range: 1001 bytes");
}

TEST(Expander, FailingWritesPassThrough)
{
    // A destination that takes nothing: the first full chunk raises the stream's write error.
    struct Full : base::MemoryStream {
        // Taking 0 bytes without raising leaves it to the stream's own write loop to notice the
        // failure; the Expander must let that WriteError through unchanged.
        size_t Write(const void*, size_t) override { return 0; }
    } dest;
    std::vector<uint8_t> data = Pattern(9000);
    base::MemoryStream source(data);
    Expander e;
    EXPECT_THROW(e.ExpandData(dest, source, 9000, 0, 0, CompressionMethod::coNone, "", 0), base::WriteError);
}

}  // namespace
