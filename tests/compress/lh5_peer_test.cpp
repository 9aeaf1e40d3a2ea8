// Streams made by another -lh5- encoder (jlha) expand to the bytes it was given.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>


#include <gtest/gtest.h>

#include "compress/expander.h"
#include "tests/compress/test_streams.h"
#include "tests/support/scratch_folder.h"

using namespace vqx;
using namespace vqx::compress;

namespace {

namespace fs = std::filesystem;

// ParseLha fills one of these per member: method holds the five characters between the dashes and
// including them, such as -lh5-, original is the unpacked size the header states, and data is a
// copy of the packed stream without any header bytes.
struct LhaMember {
    std::string name;
    std::string method;
    uint32_t original = 0;
    std::vector<uint8_t> data;
};

// Reads low byte first, so the bytes 34 12 give 0x1234. ParseLha relies on the throw here for most
// of its bounds checks on header fields.
uint32_t U16(const std::vector<uint8_t>& a, size_t p)
{
    if (p + 2 > a.size())
        throw std::runtime_error("archive ends inside a header");
    return a[p] | (a[p + 1] << 8);
}

uint32_t U32(const std::vector<uint8_t>& a, size_t p)
{
    // Both halves go through U16, so a value cut off in either half throws. The result is
    // unsigned, so shifting the upper half by 16 cannot run into a sign bit.
    return U16(a, p) | (U16(a, p + 2) << 16);
}

// The members of an LHA archive with headers of level 0, 1 or 2.
std::vector<LhaMember> ParseLha(const std::vector<uint8_t>& a)
{
    std::vector<LhaMember> members;
    size_t pos = 0;
    // A zero where a header would start ends the archive. Running out of bytes exactly at the end
    // of a member is accepted too.
    while (pos < a.size() && a[pos] != 0) {
        // The fixed fields read below reach up to offset 21, the name length of levels 0 and 1, so
        // 22 bytes must be there before a[pos + 20] and a[pos + 21] are indexed directly.
        if (pos + 22 > a.size())
            throw std::runtime_error("archive ends inside a header");
        LhaMember m;
        m.method.assign(a.begin() + pos + 2, a.begin() + pos + 7);
        uint32_t packed = U32(a, pos + 7);
        m.original = U32(a, pos + 11);
        const unsigned level = a[pos + 20];
        size_t data = 0;
        if (level == 0 || level == 1) {
            // The first byte counts the header without itself and the checksum byte after it,
            // hence the 2. A level 0 header for one.bin has 20 bytes before the name, 7 of name
            // and 2 of CRC, so it stores 29 and the data starts at pos + 31.
            const size_t headerEnd = pos + a[pos] + 2;
            m.name.assign(a.begin() + pos + 22, a.begin() + pos + 22 + a[pos + 21]);
            data = headerEnd;
            if (level == 1) {
                // Extended headers follow the base header and are counted in the packed size.
                for (uint32_t next = U16(a, headerEnd - 2); next != 0;) {
                    // Each extended header ends with the size of the one after it, and the first
                    // size sits in the last two bytes of the base header. The size covers type,
                    // content and that trailing field: a 5-letter name takes 1 + 5 + 2 = 8 bytes.
                    const uint32_t size = next;
                    next = U16(a, data + size - 2);
                    // Three bytes are the least that hold a type and the next size. The comparison
                    // with packed keeps the unsigned subtraction below from wrapping round.
                    if (size < 3 || size > packed)
                        throw std::runtime_error("bad extended header");
                    // Type 1 carries the file name and replaces whatever name the base header
                    // gave.
                    if (a[data] == 1)
                        m.name.assign(a.begin() + data + 1, a.begin() + data + size - 2);
                    data += size;
                    // When the chain ends, packed has shrunk to the length of the stream alone and
                    // data points at its first byte.
                    packed -= size;
                }
            }
        } else if (level == 2) {
            // At level 2 the first two bytes hold the size of the whole header, extended ones
            // included, so the packed size already means the stream alone and is not reduced.
            data = pos + U16(a, pos);
            for (size_t p = pos + 24; p < data;) {  // extended headers: size, type, content
                const uint32_t size = U16(a, p);
                if (size == 0)
                    break;
                // Here the size field comes first, so a 5-letter name has size 8 and its text lies
                // from p + 3 to p + 8. A size of at least 3 also makes sure that p moves on.
                if (size < 3 || p + size > data)
                    throw std::runtime_error("bad extended header");
                if (a[p + 2] == 1)
                    m.name.assign(a.begin() + p + 3, a.begin() + p + size);
                p += size;
            }
        } else {
            throw std::runtime_error("unknown header level " + std::to_string(level));
        }
        if (data + packed > a.size())
            throw std::runtime_error("member data runs past the archive");
        m.data.assign(a.begin() + data, a.begin() + data + packed);
        members.push_back(std::move(m));
        // data lies beyond pos at every level, because the size byte tested by the loop was not
        // zero, so each pass advances and the loop ends.
        pos = data + packed;
    }
    return members;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode keeps the bytes as they are. For an empty vector this still creates the file,
    // which jlha needs in order to add the empty member.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Inputs of the kinds that exercise an encoder differently, from a fixed seed.
std::vector<std::pair<std::string, std::vector<uint8_t>>> PeerInputs()
{
    // The runs, the noise and the text draw from this one generator in turn, so an extra draw in
    // one of them changes all the inputs built from it afterwards.
    std::mt19937 random(20240501);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    inputs.push_back({"empty.bin", {}});
    inputs.push_back({"one.bin", {'Z'}});
    std::vector<uint8_t> runs;
    for (int i = 0; i < 40; ++i)
        runs.insert(runs.end(), 1 + random() % 5000, static_cast<uint8_t>(random()));
    inputs.push_back({"runs.bin", runs});
    // With 200 equally likely values a byte carries about 7.64 bits, so coding can bring 100000
    // bytes down to roughly 95500, with little help from matches.
    std::vector<uint8_t> noise(100000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(random() % 200);  // not quite uniform, so that it is stored compressed
    inputs.push_back({"random.bin", noise});
    static const char* const words[] = {"the", "page", "of", "a", "document", "shows", "images", "and", "links",
                                        "tables", "frames", "in", "window", "viewer", "reader", "opens"};
    std::string text;
    while (text.size() < 300000) {
        // A sentence has 4 to 15 words, and about one in five ends its line. The last one is
        // always finished, so the text runs slightly past 300000 bytes.
        int n = 4 + random() % 12;
        for (int i = 0; i < n; ++i)
            text += std::string(i ? " " : "") + words[random() % 16];
        text += random() % 5 ? ". " : ".\n";
    }
    inputs.push_back({"text.txt", std::vector<uint8_t>(text.begin(), text.end())});
    // A real binary: the start of this test program itself.
    std::vector<uint8_t> binary = base::ReadWholeFile("/proc/self/exe");
    // The minimum makes this a cut to 1 MiB at most; a smaller program is not padded with zeros.
    binary.resize(std::min<size_t>(binary.size(), 1 << 20));
    inputs.push_back({"program.bin", binary});
    return inputs;
}

TEST(Lh5Peer, StreamsOfAnotherEncoderExpand)
{
    ASSERT_EQ(std::system("command -v jlha >/dev/null 2>&1"), 0) << "jlha (jlha-utils) is not installed";
    const vqx::test_support::ScratchFolder scratch;
    const fs::path& dir = scratch.Path();
    const auto inputs = PeerInputs();
    std::string names;
    for (const auto& [name, bytes] : inputs) {
        WriteFile(dir / name, bytes);
        // The names go to the shell unquoted, so they must stay free of spaces and special
        // characters. Their order matters as well, since members are matched to inputs by index.
        names += " " + name;
    }
    // o5: the -lh5- method; q: quiet. jlha stores a member that does not shrink with -lh0-.
    const std::string command = "cd '" + dir.string() + "' && jlha co5q peer.lzh" + names + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<LhaMember> members = ParseLha(base::ReadWholeFile((dir / "peer.lzh").string()));
    // This has to stop the test on a mismatch, because the loop below indexes members with the
    // positions of inputs.
    ASSERT_EQ(members.size(), inputs.size());

    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto& [name, original] = inputs[i];
        const LhaMember& m = members[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(m.name, name);
        ASSERT_EQ(m.original, original.size());
        if (m.method == "-lh0-") {
            // Too small to shrink: jlha stored it. Everything of some size must have been compressed.
            EXPECT_LT(original.size(), 2u);
            EXPECT_EQ(m.data, original);
            continue;
        }
        ASSERT_EQ(m.method, "-lh5-");
        // The sum is taken over the original bytes, not the packed ones. ExpandData gets it as it
        // is, while the item gets it with the key added.
        const uint32_t sum = ByteSum(original.data(), original.size());
        // Through ExpandData as the package reader calls it, and as a locked item in fragments.
        Expander e;
        base::MemoryStream source(m.data), dest;
        e.ExpandData(dest, source, static_cast<int32_t>(m.data.size()), static_cast<int32_t>(original.size()), sum,
                     CompressionMethod::coLZH5, "", 0);
        EXPECT_TRUE(dest.Bytes() == original);

        // The value 5318 must agree in three places: the Key set here, the amount added to the
        // sum, and the last argument of MakeItem. The same Expander does both jobs, so this second
        // expansion also runs on an object that has been used before.
        e.Key = 5318;
        compress::testing::ShortReadStream item(compress::testing::MakeItem("LH5", static_cast<int32_t>(original.size()), sum + 5318, 2,
                                                        m.data, 5318));
        base::MemoryStream dest2;
        e.ExpandItem(dest2, item);
        EXPECT_TRUE(dest2.Bytes() == original);
    }
}

}  // namespace
