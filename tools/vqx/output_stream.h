#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/stream.h"

// Where the tool's commands send expanded data as it is produced: a document member or an item can
// be hundreds of MB, and holding all of it before the first byte goes out costs memory and time.
namespace vqx::tool {

// A stream that is only written to, from start to end; asking for its position or size gives the
// number of bytes written, anything else raises.
class WriteOnlyStream : public base::Stream {
public:
    size_t Read(void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, base::SeekOrigin origin) override;
    int64_t Size() const override { return written_; }
    void SetSize(int64_t size) override;

protected:
    int64_t written_ = 0;
};

// Standard output. A failed write raises WriteError.
class StdoutStream : public WriteOnlyStream {
public:
    size_t Write(const void* buffer, size_t count) override;
};

// Gathers small writes into large ones for another stream: the expander hands out 8 KB at a time,
// and a system call for each costs more than copying it here. Flush before inner is closed; the
// destructor does not, since a write that fails there could not be reported.
class BufferedOutput : public WriteOnlyStream {
public:
    explicit BufferedOutput(base::Stream& inner);
    size_t Write(const void* buffer, size_t count) override;
    void Flush();

private:
    base::Stream& inner_;
    std::vector<uint8_t> buffer_;
    size_t used_ = 0;
};

// Runs write on a stream to path: through a temporary file that replaces path when write returns, so
// that a failure leaves nothing half-written; or straight to it when path is a device or a pipe
// (/dev/null, /dev/stdout), which cannot be replaced. Writes are gathered as BufferedOutput does.
void WriteOutputFile(const std::string& path, const std::function<void(base::Stream&)>& write);

// Runs write on standard output, gathered the same way, and flushes it.
void WriteStdout(const std::function<void(base::Stream&)>& write);

}  // namespace vqx::tool
