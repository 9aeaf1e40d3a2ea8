/*
 * Checks the bytes PackageWriter produces against the container layout, read back by hand and
 * through the header parsers. A package holds an archive header, the members, a directory, a
 * settings item and a trailer; the embedded form puts an executable in front and a second value in
 * the trailer. The remaining tests cover refused names, the packed file date, and EmbeddedFile,
 * which expands a single compressed item into a file on disk.
 */
#include "package/package_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/exception.h"
#include "compress/item_header.h"
#include "compress/lh5_encoder.h"
#include "package/embedded_file.h"
#include "package/package.h"
#include "tests/package/package_fixture.h"

using namespace vqx;
using namespace vqx::package;
using vqx::package::testing::FakeViewer;
using vqx::package::testing::PackageTest;

namespace {

// Reads four bytes as a little-endian number: 1C 00 00 00 gives 28. at() throws when a position
// lies outside the file, so a wrong layout fails the test instead of reading stray memory.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b.at(at)) | (static_cast<uint32_t>(b.at(at + 1)) << 8) |
           (static_cast<uint32_t>(b.at(at + 2)) << 16) | (static_cast<uint32_t>(b.at(at + 3)) << 24);
}

class PackageWriterTest : public PackageTest {};

TEST_F(PackageWriterTest, WritesTheContainerLayout)
{
    // One name for each way of storing: a compressible page, a GIF that is stored as it is, and a
    // full path, which must be kept unchanged.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"INDEX.HTML", "<html>" + std::string(500, 'x') + "</html>"},
        {"IMG\\PIC.GIF", "GIF89a..."},
        {"C:\\OUT\\LOGO.BMP", "BM"},
    };
    Make("doc.vqx", [&](PackageWriter& w) {
        for (const auto& [name, data] : members)
            w.AddMember(name, data);
    });
    const std::vector<uint8_t> b = Read("doc.vqx");

    const compress::ItemHeader archive = compress::ItemHeader::Parse(b.data());
    EXPECT_TRUE(archive.HasSignature());
    EXPECT_EQ(archive.ArchiveType, compress::ItemHeader::caMulti);
    EXPECT_EQ(archive.CompressID, "LH5");

    // Members one after the other from offset 21: GIF images stored, the rest -lh5-, all locked.
    size_t at = 21;
    std::vector<uint32_t> offsets;
    for (const auto& [name, data] : members) {
        offsets.push_back(static_cast<uint32_t>(at));
        const MemberRecord r = MemberRecord::Parse(&b[at]);
        EXPECT_EQ(r.NameLength, name.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at + 25]), r.NameLength), name);
        EXPECT_EQ(r.FullSize, static_cast<int32_t>(data.size()));
        EXPECT_EQ(r.Method, IsStoredMember(name) ? compress::CompressionMethod::coNone
                                                 : compress::CompressionMethod::coLZH5)
            << name;
        EXPECT_EQ(r.Locked, 2);
        const uint32_t sum = compress::ByteSum(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        // The record holds the sum of the unpacked bytes plus the package key, not the plain sum.
        EXPECT_EQ(r.CheckSum, sum + kDefaultPackageKey);
        // A record is 25 fixed bytes, the name and the stored data. IMG\PIC.GIF takes 25 + 11 + 9
        // = 45 bytes.
        at += 25 + r.NameLength + static_cast<size_t>(r.CompressedSize);
    }
    EXPECT_TRUE(IsStoredMember("IMG\\PIC.GIF") && IsStoredMember("a.gif") && !IsStoredMember("GIF"));

    // The raw directory right after the last member.
    const size_t settingsPos = U32(b, b.size() - 4);
    compress::Expander arc;
    const DocSettings settings = ReadSettings(PathOf("doc.vqx"), false, arc, {});
    EXPECT_EQ(static_cast<size_t>(settings.DirectoryPos), at);
    EXPECT_EQ(U32(b, at), members.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(U32(b, at + 4 + 4 * i), offsets[i]);
    // Building the string from a pointer stops at the zero byte that ends the list. With three
    // members the names start 16 bytes into the directory, after the count and three offsets.
    const std::string names(reinterpret_cast<const char*>(&b[at + 4 + 4 * offsets.size()]));
    EXPECT_EQ(names, "INDEX.HTML\r\nIMG\\PIC.GIF\r\nC:\\OUT\\LOGO.BMP");
    // The 1 is that zero byte; the settings item follows it without a gap.
    EXPECT_EQ(at + 4 + 4 * offsets.size() + names.size() + 1, settingsPos);

    // The settings item: -lh5-, never locked, 6278 bytes; then the trailer alone.
    const compress::ItemHeader item = compress::ItemHeader::Parse(&b[settingsPos]);
    EXPECT_TRUE(item.HasSignature());
    EXPECT_EQ(item.CompressID, "LH5");
    EXPECT_EQ(item.ArchiveType, 0);
    EXPECT_EQ(item.Locked, 0);
    EXPECT_EQ(item.FullSize, 6278);
}

TEST_F(PackageWriterTest, EmbeddedFormHasBothTrailerValues)
{
    auto fill = [](PackageWriter& w) { w.AddMember("INDEX.HTML", "home"); };
    Make("doc.vqx", fill);
    Make("direct.exe", fill, true, FakeViewer());
    Write("viewer", FakeViewer());

    // Appending a separate package and writing the embedded form directly give the same bytes.
    base::MemoryStream appended;
    base::FileStream viewer(PathOf("viewer"), base::FileMode::OpenRead);
    base::FileStream separate(PathOf("doc.vqx"), base::FileMode::OpenRead);
    // Both ways must agree byte for byte, which covers the moved settings position as well as the
    // copied data.
    WriteEmbedded(appended, viewer, separate);
    const std::vector<uint8_t> direct = Read("direct.exe");
    EXPECT_EQ(appended.Bytes(), direct);

    const std::vector<uint8_t> b = appended.Bytes();
    // The last four bytes hold the package offset and the four before them the settings position.
    const uint32_t packageOffset = U32(b, b.size() - 4);
    const uint32_t settingsPos = U32(b, b.size() - 8);
    EXPECT_EQ(packageOffset, FakeViewer().size());
    EXPECT_EQ(std::memcmp(b.data(), FakeViewer().data(), FakeViewer().size()), 0);  // the executable unchanged
    // In the embedded form the settings position counts from the start of the file, so it is the
    // separate package's value plus the 28 bytes of the viewer.
    EXPECT_EQ(settingsPos, packageOffset + U32(Read("doc.vqx"), Read("doc.vqx").size() - 4));  // a file offset
    EXPECT_TRUE(compress::ItemHeader::Parse(&b[settingsPos]).HasSignature());

    // Only a plain viewer takes a package.
    base::MemoryStream again;
    // This executable already carries a package and so does not end in four zero bytes.
    base::MemoryStream carrying(b);
    EXPECT_THROW(WriteEmbedded(again, carrying, separate), base::Exception);
}

TEST_F(PackageWriterTest, RefusesNamesTheDirectoryCannotHold)
{
    base::MemoryStream out;
    PackageWriter w(out);
    // The directory separates names by line breaks and ends at a zero byte, so a name with either
    // would be read back as something else. The length 3 is needed to get the zero byte into the
    // string.
    for (const std::string& name : {std::string(), std::string("A\r\nB"), std::string("A\nB"),
                                    std::string("A\0B", 3), std::string(256, 'n')})
        EXPECT_THROW(w.AddMember(name, "x"), base::Exception) << name;
    w.AddMember(std::string(255, 'n'), "x");
    // Only the accepted name of 255 characters counts; the refused ones left no member behind.
    EXPECT_EQ(w.MemberCount(), 1u);
}

TEST_F(PackageWriterTest, DosFileStampPacksDateAndTime)
{
    // 2001-02-03 04:05:06 local time
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 101 and 1 mean February 2001.
    tm.tm_year = 101;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 4;
    tm.tm_min = 5;
    tm.tm_sec = 6;
    // Leaves it to mktime to find out whether daylight saving time applies; a fixed value could
    // shift the hour.
    tm.tm_isdst = -1;
    const uint32_t stamp = DosFileStamp(std::mktime(&tm));
    // The date half holds the years since 1980, the month and the day: 2001 gives 21. The time
    // half counts in steps of two seconds, so 6 seconds become 3.
    EXPECT_EQ(stamp >> 16, (21u << 9) | (2u << 5) | 3u);
    EXPECT_EQ(stamp & 0xFFFF, (4u << 11) | (5u << 5) | 3u);
    // A date before 1980 cannot be expressed and becomes 1 January 1980, the earliest one.
    EXPECT_EQ(DosFileStamp(0) >> 16, (0u << 9) | (1u << 5) | 1u);  // before 1980
}

class EmbeddedFileTest : public PackageTest {};

TEST_F(EmbeddedFileTest, ExpandsItsItemIntoAFile)
{
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>(i * 7);
    base::MemoryStream item;
    compress::WriteItem(item, reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                        compress::CompressionMethod::coLZH5, 0);
    EmbeddedFile file;
    file.FileName = "lib.bin";
    file.SetMemStream(item.Bytes());
    EXPECT_EQ(file.FullSize, 5000);
    EXPECT_EQ(file.CompressID, "LH5");
    EXPECT_EQ(file.CompressMethod, compress::CompressionMethod::coLZH5);
    // The data starts right after the item header of 21 bytes, which CompressedSize leaves out.
    EXPECT_EQ(file.Position, 21);
    EXPECT_EQ(file.CompressedSize, item.Size() - 21);

    // The file already exists with other content, so the result must replace it completely.
    Write("lib.bin", "an older file of another size");
    file.ExpandToFile(PathOf("lib.bin"));
    const std::vector<uint8_t> written = Read("lib.bin");
    EXPECT_EQ(std::string(written.begin(), written.end()), content);

    // A damaged item fails and leaves no half-written file.
    std::vector<uint8_t> damaged = item.Bytes();
    // Flipping the lowest bit of the recorded checksum leaves the data decodable, so the failure
    // shows only once the sum is compared.
    damaged[13] ^= 1;  // the checksum
    file.SetMemStream(damaged);
    EXPECT_THROW(file.ExpandToFile(PathOf("bad.bin")), base::Exception);
    EXPECT_FALSE(std::filesystem::exists(PathOf("bad.bin")));
}

}  // namespace
