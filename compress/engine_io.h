#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/stream.h"
#include "compress/expander.h"

// The two ends every built-in expander works between: stored bytes come in through a ByteSource in
// chunks of at most 8192 bytes, expanded bytes leave through a ByteSink in chunks of 8192 bytes.
namespace vqx::compress {

inline constexpr size_t kEngineChunkSize = 8192;

// The share of done in total as a whole percentage, the way the progress event has always shown it:
// above 100000 bytes the total is divided first so that done * 100 cannot overflow 32 bits.
int32_t Percent(int32_t done, int32_t total);

// Stored bytes of one expansion. Each call to NextChunk takes min(8192, budget) bytes (from a stream
// in one Read, where a short read is simply a short chunk), reports progress and undoes the key lock.
// Once it has said that the input ended it must not be asked again: every later bit reads as zero.
class ByteSource {
public:
    // progress may be empty. unscramble: the stored bytes are combined with key. buffer: room for a
    // chunk, at least kEngineChunkSize bytes, kept by the caller from one expansion to the next.
    ByteSource(base::Stream& source, int32_t budget, Expander& sender, const ShowProgressEvent& progress,
               bool unscramble, int32_t key, std::vector<uint8_t>& buffer);
    // Stored bytes already in memory: chunks of them are handed out where they lie, or, when locked,
    // unlocked on their way into buffer, so they are never copied only to be read.
    ByteSource(std::span<const uint8_t> stored, Expander& sender, const ShowProgressEvent& progress, bool unscramble,
               int32_t key, std::vector<uint8_t>& buffer);

    // The next chunk, or false (and Ended()) when the budget is spent, the stream has nothing more, or
    // the progress handler answered -1.
    bool NextChunk(std::span<const uint8_t>& chunk);
    bool Ended() const { return ended_; }
    // The input ended because the progress handler answered -1, not because the stored bytes ran out.
    bool Cancelled() const { return cancelled_; }

private:
    base::Stream* source_ = nullptr;
    const uint8_t* stored_ = nullptr;  // when the stored bytes are in memory
    int32_t budget_;
    int32_t bytesRead_ = 0;
    Expander& sender_;
    const ShowProgressEvent& progress_;
    bool unscramble_;
    int32_t key_;
    bool ended_ = false;
    bool cancelled_ = false;
    std::vector<uint8_t>& buffer_;
};

// Expanded bytes of one expansion: collected into 8192-byte chunks, each written whole, and summed as
// unsigned bytes into a 32-bit sum that wraps.
class ByteSink {
public:
    // buffer: as the source's, kept by the caller.
    ByteSink(base::Stream& dest, std::vector<uint8_t>& buffer);

    // Full chunks are written as soon as they are full; data that starts a chunk and fills it is
    // written straight from the caller's memory.
    void Append(const uint8_t* data, size_t size);
    // The last bytes of the expansion, written at once: with nothing waiting in the buffer, straight
    // from the caller's memory, in the same pieces Append and Finish would write.
    void AppendLast(const uint8_t* data, size_t size);
    // Writes what is left in the buffer.
    void Finish();
    uint32_t Sum() const { return sum_; }

private:
    void WriteChunk(const uint8_t* data, size_t size);

    base::Stream& dest_;
    base::MemoryStream* memory_;  // dest_, when it is one
    std::vector<uint8_t>& buffer_;
    size_t count_ = 0;
    uint32_t sum_ = 0;
};

}  // namespace vqx::compress
