#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vqx::base {

enum class SeekOrigin { Beginning, Current, End };

// A positioned sequence of bytes. Read and Write move as many bytes as they can and say how many;
// ReadBuffer and WriteBuffer insist on all of them and raise with a message that names what was
// being read, so that code which assumes one read gets everything cannot silently go wrong.
class Stream {
public:
    virtual ~Stream() = default;

    // Both answer how many bytes they moved, which may be fewer than asked.
    [[nodiscard]] virtual size_t Read(void* buffer, size_t count) = 0;
    [[nodiscard]] virtual size_t Write(const void* buffer, size_t count) = 0;
    // Returns the new position. Positions before 0 raise; positions past the end are allowed.
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t Size() const = 0;
    virtual void SetSize(int64_t size) = 0;

    int64_t Position() const { return const_cast<Stream*>(this)->Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, SeekOrigin::Beginning); }
    int64_t Remaining() const;

    // what: a few words naming the data, for the message ("item header", "member directory").
    void ReadBuffer(void* buffer, size_t count, const char* what = "data");
    void WriteBuffer(const void* buffer, size_t count);

    // Copies count bytes from source's current position; count 0 copies the whole of source from its
    // start. Returns the number of bytes copied. A short read of source raises ReadError.
    int64_t CopyFrom(Stream& source, int64_t count);

    uint8_t ReadU8(const char* what = "data");
    uint16_t ReadU16(const char* what = "data");  // little-endian, as every stored number is
    uint32_t ReadU32(const char* what = "data");
    int32_t ReadI32(const char* what = "data") { return static_cast<int32_t>(ReadU32(what)); }
    void WriteU8(uint8_t value) { WriteBuffer(&value, 1); }
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
};

// Bytes in memory, grown on demand.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    explicit MemoryStream(const std::string& bytes) : data_(bytes.begin(), bytes.end()) {}

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t size) override;

    const uint8_t* Memory() const { return data_.data(); }
    uint8_t* Memory() { return data_.data(); }
    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::string Text() const { return std::string(data_.begin(), data_.end()); }
    void Clear();

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

enum class FileMode { OpenRead, OpenReadWrite, Create };

// A file of the host. Opening failures raise FileOpenError naming the file.
class FileStream : public Stream {
public:
    FileStream(const std::string& path, FileMode mode);
    // Takes over descriptor, a file the caller opened for reading and writing; path names it in messages.
    FileStream(int descriptor, const std::string& path);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() const override;
    void SetSize(int64_t size) override;
    // Hands what is buffered to the system; raises WriteError when it refuses (a full disk shows here).
    void Flush();

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// Reads a whole host file; raises FileOpenError or ReadError.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace vqx::base
