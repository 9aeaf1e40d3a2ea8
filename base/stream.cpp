/*
 * Builds exact reads and writes, number access and copying on the virtual Read, Write, Seek and
 * Size, then implements those for memory and for C library files. Both kinds of stream pass their
 * seeks through ResolveSeek, so they accept the same positions. Failures surface as exceptions,
 * except that Write reports a short count and leaves WriteBuffer to raise.
 */
#include "base/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "base/exception.h"
#include "base/little_endian.h"

namespace vqx::base {

// A position past the end gives 0, not a negative count.
int64_t Stream::Remaining() const
{
    return std::max<int64_t>(0, Size() - Position());
}

void Stream::ReadBuffer(void* buffer, size_t count, const char* what)
{
    // A stream may hand out fewer bytes than asked without being at its end; only a read that
    // returns nothing ends it.
    size_t got = 0;
    while (got < count) {
        size_t n = Read(static_cast<uint8_t*>(buffer) + got, count - got);
        if (n == 0)
            break;
        got += n;
    }
    if (got != count)
        throw ShortReadError(what, got, count);
}

// Write is called once, with no retry as in ReadBuffer: any short count is an error.
void Stream::WriteBuffer(const void* buffer, size_t count)
{
    size_t put = Write(buffer, count);
    if (put != count)
        throw WriteError("Stream write error: wrote " + std::to_string(put) + " of " + std::to_string(count) +
                         " bytes");
}

int64_t Stream::CopyFrom(Stream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // Data moves in pieces of at most 61440 bytes, so 100000 bytes go as 61440 and then 38560. An
    // empty source makes an empty chunk and the loop never runs.
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 61440)));
    int64_t left = count;
    while (left > 0) {
        size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
        source.ReadBuffer(chunk.data(), n, "copied data");
        WriteBuffer(chunk.data(), n);
        left -= static_cast<int64_t>(n);
    }
    return count;
}

uint8_t Stream::ReadU8(const char* what)
{
    uint8_t b;
    ReadBuffer(&b, 1, what);
    return b;
}

uint16_t Stream::ReadU16(const char* what)
{
    uint8_t b[2];
    ReadBuffer(b, 2, what);
    return GetU16(b);
}

uint32_t Stream::ReadU32(const char* what)
{
    uint8_t b[4];
    ReadBuffer(b, 4, what);
    return GetU32(b);
}

void Stream::WriteU16(uint16_t value)
{
    uint8_t b[2];
    PutU16(b, value);
    WriteBuffer(b, 2);
}

void Stream::WriteU32(uint32_t value)
{
    uint8_t b[4];
    PutU32(b, value);
    WriteBuffer(b, 4);
}

// Both limits are tested by subtraction before base + offset is formed, because signed overflow is
// undefined. With size 10, an offset of -4 from End gives 6, while -11 raises.
static int64_t ResolveSeek(int64_t offset, SeekOrigin origin, int64_t position, int64_t size)
{
    int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? position : size;
    if ((offset < 0 && base < std::numeric_limits<int64_t>::min() - offset) ||
        (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0)
        throw Exception("Stream seek error: position " + std::to_string(offset) + " is outside the stream");
    return base + offset;
}

size_t MemoryStream::Read(void* buffer, size_t count)
{
    if (position_ >= Size())
        return 0;
    size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), Size() - position_));
    if (n > 0)
        std::memcpy(buffer, data_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

size_t MemoryStream::Write(const void* buffer, size_t count)
{
    // Nothing to write must not extend the data, even when the position lies past the end.
    if (count == 0)
        return 0;
    int64_t end = position_ + static_cast<int64_t>(count);
    // resize fills any gap with zeros: 2 bytes written at position 5 of a 3-byte stream make it 7
    // long, with bytes 3 and 4 zero.
    if (end > Size())
        data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + position_, buffer, count);
    position_ = end;
    return count;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin)
{
    position_ = ResolveSeek(offset, origin, position_, Size());
    return position_;
}

void MemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        throw Exception("Stream size error: a size of " + std::to_string(size) + " bytes");
    data_.resize(static_cast<size_t>(size));
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    position_ = std::min(position_, size);
}

void MemoryStream::Clear()
{
    data_.clear();
    position_ = 0;
}

FileStream::FileStream(const std::string& path, FileMode mode) : path_(path)
{
    // Create empties an existing file, while the two open modes fail when there is none.
    const char* how = mode == FileMode::OpenRead ? "rb" : mode == FileMode::OpenReadWrite ? "r+b" : "w+b";
    file_ = std::fopen(path.c_str(), how);
    if (!file_)
        throw FileOpenError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    // A folder opens for reading on this system, and only its first read fails, with a reason that
    // says nothing to the reader.
    struct stat info {};
    if (fstat(fileno(file_), &info) == 0 && S_ISDIR(info.st_mode)) {
        // The destructor does not run for a constructor that throws, so the file is closed here.
        std::fclose(file_);
        file_ = nullptr;
        throw FileOpenError("Cannot open file \"" + path + "\": " + std::strerror(EISDIR));
    }
}

FileStream::FileStream(int descriptor, const std::string& path) : path_(path)
{
    // fdopen does not truncate, even with "w+b", so existing contents stay.
    file_ = fdopen(descriptor, "w+b");
    if (!file_) {
        // Saved first, since close may change errno. The descriptor is closed on this path too, so
        // the caller must not close it after a failure.
        const int error = errno;
        ::close(descriptor);
        throw FileOpenError("Cannot open file \"" + path + "\": " + std::strerror(error));
    }
}

void FileStream::Flush()
{
    if (std::fflush(file_) != 0)
        throw WriteError("Stream write error in \"" + path_ + "\": " + std::strerror(errno));
}

FileStream::~FileStream()
{
    if (file_)
        std::fclose(file_);
}

size_t FileStream::Read(void* buffer, size_t count)
{
    size_t n = std::fread(buffer, 1, count, file_);
    if (n < count && std::ferror(file_)) {
        // The error mark would otherwise stay set and make a later short read at the end of the
        // file look like a failure.
        std::clearerr(file_);
        throw ReadError("Stream read error in \"" + path_ + "\": " + std::strerror(errno));
    }
    return n;
}

size_t FileStream::Write(const void* buffer, size_t count)
{
    size_t n = std::fwrite(buffer, 1, count, file_);
    if (n < count)
        std::clearerr(file_);
    return n;
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin)
{
    // Size is asked only for End, as it flushes and moves the file position. The fseeko below also
    // runs for a seek to the current place, which C requires between a read and a following write
    // on one file.
    int64_t position = ResolveSeek(offset, origin, ftello(file_), origin == SeekOrigin::End ? Size() : 0);
    if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0)
        throw Exception("Stream seek error in \"" + path_ + "\": " + std::strerror(errno));
    return position;
}

int64_t FileStream::Size() const
{
    // Buffered bytes are flushed first so that they count; the position is put back afterwards.
    std::fflush(file_);
    off_t here = ftello(file_);
    fseeko(file_, 0, SEEK_END);
    off_t end = ftello(file_);
    fseeko(file_, here, SEEK_SET);
    return end;
}

void FileStream::SetSize(int64_t size)
{
    // Flushing before the cut keeps buffered bytes from being written later beyond the new end.
    std::fflush(file_);
    if (size < 0 || ftruncate(fileno(file_), static_cast<off_t>(size)) != 0)
        throw WriteError("Stream size error in \"" + path_ + "\": cannot set the size to " + std::to_string(size));
    if (ftello(file_) > size)
        fseeko(file_, static_cast<off_t>(size), SEEK_SET);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    FileStream file(path, FileMode::OpenRead);
    // The size is taken once: a file that shrinks before the read ends raises ReadError, and bytes
    // added meanwhile are left out.
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    file.ReadBuffer(bytes.data(), bytes.size(), path.c_str());
    return bytes;
}

}  // namespace vqx::base
