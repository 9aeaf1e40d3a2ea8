// Our -lh5- streams read back by an LHA tool we did not write (lhasa), wrapped in archives that this
// test writes itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compress/lh5_encoder.h"
#include "tests/compress/sample_inputs.h"
#include "tests/support/scratch_folder.h"

namespace vqx::compress {
namespace {

using testing::Bytes;
namespace fs = std::filesystem;

// The CRC-16 that LHA archives carry over a member's original bytes (polynomial 0x8005, reflected,
// starting from 0).
uint16_t LhaCrc16(const Bytes& data)
{
    // Starting from 0 means that an empty member has the CRC 0.
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc ^= b;
        // Bits are taken lowest first, so the register shifts right and 0xA001 is 0x8005 with its
        // bits reversed. The single byte 0x01 goes through 0xA001, 0xF001 and so on to 0xC0C1
        // after eight steps.
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// Writes the low byte first: the value 0x1234 with a count of 2 appends 34 12. Higher bytes that
// do not fit the count are dropped, and the count must not exceed 4, as a shift by 32 is
// undefined.
void PutLe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A level-0 header: size and sum of the header bytes after the first two, method, packed and original
// sizes, DOS time stamp, attribute, level, name, CRC-16.
void AddMember(Bytes& archive, const std::string& name, const Bytes& original, const Bytes& stream)
{
    // The header is collected apart from the archive because its first two bytes, size and sum,
    // can only be worked out once the rest is complete.
    Bytes h;
    // The method is -lh5- even when the stream is longer than the original, so lhasa has to decode
    // every member and none is merely stored.
    for (char c : std::string("-lh5-"))
        h.push_back(static_cast<uint8_t>(c));
    PutLe(h, static_cast<uint32_t>(stream.size()), 4);
    PutLe(h, static_cast<uint32_t>(original.size()), 4);
    PutLe(h, 0x58210000, 4);  // 2024-01-01 00:00
    h.push_back(0x20);
    h.push_back(0);
    // The name length takes one byte, and so does the header size, which is 22 plus the name.
    // Names must therefore stay within 233 characters.
    h.push_back(static_cast<uint8_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    // The CRC covers the original bytes, not the stream, so it describes what lhasa should have
    // after decoding.
    PutLe(h, LhaCrc16(original), 2);
    uint8_t sum = 0;
    for (uint8_t b : h)
        sum = static_cast<uint8_t>(sum + b);
    archive.push_back(static_cast<uint8_t>(h.size()));
    archive.push_back(sum);
    archive.insert(archive.end(), h.begin(), h.end());
    archive.insert(archive.end(), stream.begin(), stream.end());
}

// One file for the archive. The tests fill it by position, so the order of the fields matters, and
// an entry that leaves out blocks is encoded with Adaptive. Names must differ within one archive,
// since each becomes a file in the same folder.
struct Member {
    std::string name;
    Bytes data;
    Lh5Blocks blocks = Lh5Blocks::Adaptive;
};

class LhasaPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing tool is reported
        // once and not as a series of unreadable members.
        if (std::system("command -v lhasa >/dev/null 2>&1") != 0)
            GTEST_FAIL() << "lhasa is not installed; make deps installs it";
        // Extracted files get a folder of their own, so a member's name cannot clash with test.lzh
        // or log beside it.
        fs::create_directories(dir_ / "out");
    }

    // Encodes every member, has lhasa extract the archive, and compares what it wrote.
    void ExpectLhasaReadsBack(const std::vector<Member>& members)
    {
        Bytes archive;
        for (const Member& m : members)
            AddMember(archive, m.name, m.data, EncodeLh5(m.data.data(), m.data.size(), nullptr, m.blocks));
        archive.push_back(0);  // end of archive
        const fs::path path = dir_ / "test.lzh";
        {
            // The inner scope closes the stream, which writes out its buffer, before lhasa opens
            // the archive.
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        }
        // lhasa extracts into the current folder, hence the cd. The archive and the log are named
        // after it, so the scratch path has to be absolute.
        const std::string command = "cd '" + (dir_ / "out").string() + "' && lhasa xq '" + path.string() + "' >'" +
                                    (dir_ / "log").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        // A bad status does not end the check, so the loop below can still show which member went
        // wrong.
        EXPECT_EQ(status, 0) << Log();
        for (const Member& m : members) {
            SCOPED_TRACE(m.name);
            std::ifstream f(dir_ / "out" / m.name, std::ios::binary);
            // A fatal failure here leaves this method, so the members after the first missing or
            // wrongly sized one are not compared.
            ASSERT_TRUE(f.good()) << "lhasa wrote no file\n" << Log();
            const Bytes back{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
            ASSERT_EQ(back.size(), m.data.size());
            EXPECT_TRUE(back == m.data) << "lhasa read other bytes back";
        }
    }

    std::string Log() const
    {
        // When the log does not exist, as when the cd failed, the result is an empty string.
        std::ifstream f(dir_ / "log");
        return std::string{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }

    vqx::test_support::ScratchFolder scratch_;
    // This refers into scratch_, which must stay declared above it: members are initialised in the
    // order of declaration.
    const fs::path& dir_ = scratch_.Path();
};

Bytes Alternating(size_t size)
{
    Bytes out(size);
    // The integer division gives 0, 2, 4, 7, 9, 11, 14 and so on, so the letters change every
    // three places: aaabbbaaabbb.
    for (size_t i = 0; i < size; ++i)
        out[i] = (i * 7 / 3) % 2 ? 'b' : 'a';
    return out;
}

Bytes OwnExecutable(size_t limit)
{
    std::ifstream f("/proc/self/exe", std::ios::binary);
    Bytes out(limit);
    f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(limit));
    // A file shorter than the limit makes the read fail, but gcount still tells how many bytes
    // arrived, and the unused rest is cut off.
    out.resize(static_cast<size_t>(f.gcount()));
    return out;
}

TEST_F(LhasaPeer, ReadsTheEdgesOfTheFormat)
{
    // Repeating 8192 random bytes puts each byte of the second half exactly 8192 after its twin,
    // the full width of the -lh5- window, where an error of one in the distance would show.
    Bytes window = testing::RandomBytes(8192, 7);
    window.insert(window.end(), window.begin(), window.end());
    // A block states its number of codes in 16 bits, so 65535 is the most it can hold;
    // one_full_block and one_past_a_block have sizes on either side of that limit.
    ExpectLhasaReadsBack({
        {"empty", {}},
        {"one_byte", {'Q'}},
        {"two_bytes", {'a', 'b'}},
        {"long_run", Bytes(200000, 0)},
        {"two_symbols", Alternating(50000)},
        {"random", testing::RandomBytes(300000, 8)},
        {"one_full_block", testing::RandomBytes(65535, 9), Lh5Blocks::Full},
        {"one_past_a_block", testing::RandomBytes(65536, 9), Lh5Blocks::Full},
        {"full_blocks_of_text", testing::WordText(1 << 20, 9), Lh5Blocks::Full},
        {"few_values", testing::RandomBytes(100000, 10, 3)},
        {"runs", testing::Runs(150000, 11)},
        {"text", testing::WordText(400000, 12)},
        {"whole_window_back", window},
        {"copies", testing::WithCopies(300000, 13)},
        {"limited_code", testing::FibonacciMatches(14), Lh5Blocks::Full},
        {"binary", OwnExecutable(1 << 20)},
    });
}

// Inputs of every kind and many sizes, each mixed from pieces of the kinds above.
TEST_F(LhasaPeer, ReadsRandomlyMixedInputs)
{
    std::mt19937 rng(2024);
    std::vector<Member> members;
    for (int i = 0; i < 40; ++i) {
        // The first ten inputs have at most 300 bytes, and the size can be 0, which leaves data
        // empty.
        std::uniform_int_distribution<size_t> totalSize(0, i < 10 ? 300 : 150000);
        const size_t size = totalSize(rng);
        Bytes data;
        while (data.size() < size) {
            // A piece has 1 to 20000 bytes and never more than are still wanted.
            const size_t piece = std::min<size_t>(size - data.size(), 1 + rng() % 20000);
            const uint32_t seed = static_cast<uint32_t>(rng());
            Bytes part;
            switch (rng() % 5) {
            case 0: part = testing::RandomBytes(piece, seed, 1 + static_cast<int>(rng() % 256)); break;
            case 1: part = testing::WordText(piece, seed); break;
            case 2: part = testing::Runs(piece, seed); break;
            case 3: part = testing::WithCopies(piece, seed); break;
            // Repeats the tail of what is there, which may be less than asked: with 500 bytes so
            // far and a piece of 3000 it adds 500. With nothing there it adds nothing, and the
            // loop simply draws again. Repeats longer than 8192 bytes lie too far back for the
            // window to reach their source.
            default: part.assign(data.end() - static_cast<long>(std::min(data.size(), piece)), data.end()); break;
            }
            data.insert(data.end(), part.begin(), part.end());
        }
        // The loop ends only once size is reached, so this can cut a surplus but never pads.
        data.resize(size);
        members.push_back({"mixed" + std::to_string(i), std::move(data)});
    }
    ExpectLhasaReadsBack(members);
}

}  // namespace
}  // namespace vqx::compress
