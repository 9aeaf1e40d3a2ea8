/*
 * Feeds stored bytes to an expansion chunk by chunk and takes the expanded bytes out again,
 * summing them on the way. NextChunk cuts each read to the budget left and hands out a span that
 * may lie in the shared buffer, so a chunk has to be used up before the next call. Output passes
 * through WriteChunk, the one place where the sum advances, and Finish has to come last or a
 * buffered tail is neither written nor summed.
 */
#include "compress/engine_io.h"

#include <algorithm>
#include <cstring>

#include "compress/item_header.h"

namespace vqx::compress {

int32_t Percent(int32_t done, int32_t total)
{
    // With 125000 of 250000 done this gives 125000 / 2500 = 50. total must not be 0; NextChunk
    // asks only after it has read something.
    if (total > 100000)
        return done / (total / 100);
    return done * 100 / total;
}

ByteSource::ByteSource(base::Stream& source, int32_t budget, Expander& sender, const ShowProgressEvent& progress,
                       bool unscramble, int32_t key, std::vector<uint8_t>& buffer)
    : source_(&source), budget_(std::max<int32_t>(budget, 0)), sender_(sender), progress_(progress),
      unscramble_(unscramble), key_(key), buffer_(buffer)
{
    buffer_.resize(std::max(buffer_.size(), kEngineChunkSize));
}

ByteSource::ByteSource(std::span<const uint8_t> stored, Expander& sender, const ShowProgressEvent& progress,
                       bool unscramble, int32_t key, std::vector<uint8_t>& buffer)
    : stored_(stored.data()), budget_(static_cast<int32_t>(stored.size())), sender_(sender), progress_(progress),
      unscramble_(unscramble), key_(key), buffer_(buffer)
{
    buffer_.resize(std::max(buffer_.size(), kEngineChunkSize));
}

bool ByteSource::NextChunk(std::span<const uint8_t>& chunk)
{
    // Set first so that each early return leaves the source ended; only a chunk handed out clears
    // it.
    ended_ = true;
    if (budget_ == 0)
        return false;
    const size_t want = std::min<size_t>(kEngineChunkSize, static_cast<size_t>(budget_));
    const int32_t position = bytesRead_;  // key position of the chunk's first byte
    const uint8_t* data = stored_ ? stored_ + position : buffer_.data();
    size_t got = want;
    if (source_) {
        // A stream that claims more than it was asked for cannot be trusted with the budget either.
        got = std::min(source_->Read(buffer_.data(), want), want);
    }
    // What leaves the budget is added to bytesRead_, so the two still add up to the whole: full
    // reads of a 20000 byte budget report 40, 81 and 100.
    budget_ -= static_cast<int32_t>(got);
    if (got == 0)
        return false;
    bytesRead_ += static_cast<int32_t>(got);
    if (progress_) {
        int32_t percentageDone = Percent(bytesRead_, bytesRead_ + budget_);
        progress_(sender_, percentageDone);
        if (percentageDone == -1) {
            cancelled_ = true;
            return false;
        }
    }
    if (unscramble_) {
        // The position carries the key on from one chunk to the next, also after a short read.
        CopyWithKeyLock(buffer_.data(), data, got, key_, static_cast<size_t>(position));
        data = buffer_.data();
    }
    ended_ = false;
    chunk = std::span<const uint8_t>(data, got);
    return true;
}

ByteSink::ByteSink(base::Stream& dest, std::vector<uint8_t>& buffer)
    : dest_(dest), memory_(dynamic_cast<base::MemoryStream*>(&dest)), buffer_(buffer)
{
    buffer_.resize(std::max(buffer_.size(), kEngineChunkSize));
}

void ByteSink::WriteChunk(const uint8_t* data, size_t size)
{
    // A memory destination made large enough beforehand, as an item's is, takes the bytes as they are
    // summed.
    if (memory_) {
        const int64_t at = memory_->Position();
        if (at <= memory_->Size() && memory_->Size() - at >= static_cast<int64_t>(size)) {
            sum_ = CopyWithByteSum(memory_->Memory() + at, data, size, sum_);
            // The copy went past the stream, so its position is moved by hand.
            memory_->Seek(static_cast<int64_t>(size), base::SeekOrigin::Current);
            return;
        }
    }
    sum_ = ByteSum(data, size, sum_);
    dest_.WriteBuffer(data, size);
}

void ByteSink::Append(const uint8_t* data, size_t size)
{
    while (size > 0) {
        if (count_ == 0 && size >= kEngineChunkSize) {
            WriteChunk(data, kEngineChunkSize);
            data += kEngineChunkSize;
            size -= kEngineChunkSize;
            continue;
        }
        // With 8000 bytes waiting, 500 more are split: 192 complete the chunk, which is written,
        // and 308 begin the next.
        size_t n = std::min(size, kEngineChunkSize - count_);
        std::memcpy(buffer_.data() + count_, data, n);
        count_ += n;
        data += n;
        size -= n;
        if (count_ == kEngineChunkSize) {
            WriteChunk(buffer_.data(), count_);
            count_ = 0;
        }
    }
}

void ByteSink::AppendLast(const uint8_t* data, size_t size)
{
    // Waiting bytes have to go out first, so the new ones join them and a tail stays buffered
    // until Finish.
    if (count_ > 0) {
        Append(data, size);
        return;
    }
    while (size >= kEngineChunkSize) {
        WriteChunk(data, kEngineChunkSize);
        data += kEngineChunkSize;
        size -= kEngineChunkSize;
    }
    if (size > 0)
        WriteChunk(data, size);
}

void ByteSink::Finish()
{
    if (count_ > 0)
        WriteChunk(buffer_.data(), count_);
    count_ = 0;
}

}  // namespace vqx::compress
