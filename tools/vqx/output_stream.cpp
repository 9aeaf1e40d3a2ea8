/*
 * Carries output from a command's callback to a file or to standard output in large pieces.
 * WriteOutputFile and WriteStdout both wrap the real destination in a BufferedOutput, run the
 * callback on it and flush it afterwards; that last flush sends the remainder, so it must come
 * before the destination is finished.
 */
#include "tools/vqx/output_stream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/exception.h"
#include "tools/vqx/output_file.h"

namespace vqx::tool {

namespace {

constexpr size_t kOutputBufferSize = 256 * 1024;

[[noreturn]] void NotReadable()
{
    throw base::Exception("Output stream cannot be read or moved");
}

}  // namespace

size_t WriteOnlyStream::Read(void*, size_t)
{
    NotReadable();
}

int64_t WriteOnlyStream::Seek(int64_t offset, base::SeekOrigin origin)
{
    // A seek by zero from the current place moves nothing and is how a caller asks for the
    // position, so it alone is answered.
    if (offset != 0 || origin != base::SeekOrigin::Current)
        NotReadable();
    return written_;
}

void WriteOnlyStream::SetSize(int64_t)
{
    NotReadable();
}

size_t StdoutStream::Write(const void* buffer, size_t count)
{
    if (count > 0 && std::fwrite(buffer, 1, count, stdout) != count)
        throw base::WriteError("Cannot write to the standard output");
    written_ += static_cast<int64_t>(count);
    return count;
}

BufferedOutput::BufferedOutput(base::Stream& inner) : inner_(inner), buffer_(kOutputBufferSize) {}

size_t BufferedOutput::Write(const void* buffer, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t left = count;
    while (left > 0) {
        // With 262000 of the 262144 bytes used, a write of 8192 copies 144, flushes, then copies
        // the other 8048. Flushing as soon as the buffer is full leaves room on every pass, so n
        // is never 0.
        const size_t n = std::min(left, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes, n);
        used_ += n;
        bytes += n;
        left -= n;
        if (used_ == buffer_.size())
            Flush();
    }
    written_ += static_cast<int64_t>(count);
    return count;
}

void BufferedOutput::Flush()
{
    const size_t n = used_;
    // Reset before the write, so that if it raises, a later Flush does not send the same bytes
    // again.
    used_ = 0;
    inner_.WriteBuffer(buffer_.data(), n);
}

void WriteOutputFile(const std::string& path, const std::function<void(base::Stream&)>& write)
{
    auto buffered = [&](base::Stream& file) {
        BufferedOutput out(file);
        write(out);
        out.Flush();
    };
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // status follows links, so a link to a device counts as a device. A path that does not exist
    // yet goes the temporary-file way below.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        base::FileStream device(path, base::FileMode::Create);
        buffered(device);
        return;
    }
    WriteFileAtomically(path, buffered);
}

void WriteStdout(const std::function<void(base::Stream&)>& write)
{
    StdoutStream out;
    BufferedOutput buffered(out);
    write(buffered);
    buffered.Flush();
    // The bytes may still sit in stdio's own buffer, and a full disk may show only when that is
    // written out.
    if (std::fflush(stdout) != 0)
        throw base::WriteError("Cannot write to the standard output");
}

}  // namespace vqx::tool
