/*
 * Runs one set of expectations on a memory stream and on a file stream, so that code holding a
 * Stream need not know which it has. The parameter picks the kind in SetUp, and the cases then
 * work through the base pointer alone. Positions, short reads, byte order, resizing and copying
 * are covered this way; separate tests below handle what concerns one kind or needs a stream that
 * reads in small pieces.
 */
#include "base/stream.h"

#include <filesystem>


#include <gtest/gtest.h>

#include "base/exception.h"
#include "tests/support/scratch_folder.h"

using namespace vqx::base;

namespace {

// Every Stream behaves alike; each case runs on a memory stream and on a file stream.
class StreamTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            path_ = scratch_ / "stream.bin";
            stream_ = std::make_unique<FileStream>(path_.string(), FileMode::Create);
        } else {
            stream_ = std::make_unique<MemoryStream>();
        }
    }
    void TearDown() override
    {
        stream_.reset();
    }
    // Declared first and so destroyed last: the folder outlives the stream whose file lies in it.
    vqx::test_support::ScratchFolder scratch_;
    std::unique_ptr<Stream> stream_;
    std::filesystem::path path_;
};

TEST_P(StreamTest, PositionsFromBeginningCurrentAndEnd)
{
    stream_->WriteBuffer("abcdefghij", 10);
    EXPECT_EQ(stream_->Size(), 10);
    EXPECT_EQ(stream_->Seek(2, SeekOrigin::Beginning), 2);
    EXPECT_EQ(stream_->Seek(3, SeekOrigin::Current), 5);
    EXPECT_EQ(stream_->Seek(-1, SeekOrigin::End), 9);
    EXPECT_EQ(stream_->ReadU8(), 'j');
    // Eleven back from the end of ten bytes would be position -1.
    EXPECT_THROW(stream_->Seek(-11, SeekOrigin::End), Exception);
}

TEST_P(StreamTest, ShortReadRaisesWithWhatWasRead)
{
    stream_->WriteBuffer("abc", 3);
    stream_->SetPosition(1);
    char buffer[8];
    EXPECT_EQ(stream_->Read(buffer, 8), 2u);
    stream_->SetPosition(1);
    try {
        stream_->ReadBuffer(buffer, 8, "item header");
        FAIL() << "no exception";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error: item header ends after 2 of 8 bytes");
    }
}

TEST_P(StreamTest, LittleEndianNumbersAndSetSize)
{
    stream_->WriteU32(0x01E05727);
    stream_->WriteU16(0xBEEF);
    stream_->WriteI32(-2);
    stream_->SetPosition(0);
    EXPECT_EQ(stream_->ReadU8(), 0x27);
    stream_->SetPosition(0);
    EXPECT_EQ(stream_->ReadU32(), 0x01E05727u);
    EXPECT_EQ(stream_->ReadU16(), 0xBEEF);
    EXPECT_EQ(stream_->ReadI32(), -2);
    // The three numbers took 4 + 2 + 4 = 10 bytes and left the position at 10, so cutting to 3 has
    // to pull the position back too.
    stream_->SetSize(3);
    EXPECT_EQ(stream_->Size(), 3);
    EXPECT_LE(stream_->Position(), 3);
    stream_->SetSize(100);
    EXPECT_EQ(stream_->Size(), 100);
}

TEST_P(StreamTest, CopyFromZeroCopiesTheWholeSourceFromItsStart)
{
    MemoryStream source(std::string(70000, 'x') + "end");
    // Position 500 shows that a count of zero rewinds the source first: otherwise 69503 bytes
    // would arrive instead of 70003.
    source.SetPosition(500);
    EXPECT_EQ(stream_->CopyFrom(source, 0), 70003);
    EXPECT_EQ(stream_->Size(), 70003);
    source.SetPosition(0);
    EXPECT_THROW(stream_->CopyFrom(source, 70004), ReadError);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, StreamTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(FileStreamTest, OpeningAMissingFileOrAFolderNamesItAndWhy)
{
    const std::string folder = ::testing::TempDir();
    struct Case {
        std::string path, why;
    };
    // Linux lets a folder be opened for reading and fails the read later, so the second case asks
    // for the error already at construction.
    for (const Case& c : {Case{"/nonexistent/dir/file.vqx", "No such file"}, Case{folder, "Is a directory"}}) {
        try {
            FileStream stream(c.path, FileMode::OpenRead);
            ADD_FAILURE() << "no exception for " << c.path;
        } catch (const FileOpenError& e) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

// Hands out at most three bytes per read, as a pipe or a device may.
class TrickleStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    size_t Read(void* buffer, size_t count) override { return MemoryStream::Read(buffer, count < 3 ? count : 3); }
};

TEST(StreamTest, ReadBufferGathersShortReadsUntilTheEnd)
{
    TrickleStream stream(std::string("0123456789"));
    char buffer[10];
    // The eight bytes arrive as 3 + 3 + 2; two are then left, too few for the three asked for
    // next.
    stream.ReadBuffer(buffer, 8, "header");
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    EXPECT_THROW(stream.ReadBuffer(buffer, 3, "header"), ReadError);
}

TEST(MemoryStreamTest, WritingPastTheEndFillsTheGapWithZeros)
{
    MemoryStream stream;
    stream.SetPosition(4);
    stream.WriteBuffer("z", 1);
    // The length is given because the literal begins with a null byte, where a plain conversion
    // would stop.
    EXPECT_EQ(stream.Text(), std::string("\0\0\0\0z", 5));
}

}  // namespace
