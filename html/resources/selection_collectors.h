#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"

namespace vqx::html {

// Sections hand their selected text, piece by piece, to one collector: it counts the text, fills a
// caller's buffer, or gathers it for the clipboard. The text is the sections' UTF-8, and what is counted
// is its bytes, which is what a buffer for it must hold. The place-holders that stand for images (4) and
// form controls (2) in section text are never collected.
class SelectionCounter {
public:
    SelectionCounter() = default;
    SelectionCounter(const SelectionCounter&) = delete;
    SelectionCounter& operator=(const SelectionCounter&) = delete;
    virtual ~SelectionCounter() = default;

    virtual void Add(std::string_view text);
    // The number of bytes collected.
    virtual int32_t Finish();
    // text, then a carriage return and a line feed.
    void AddLine(std::string_view text);

    int32_t Count() const { return count_; }

    static bool IsPlaceHolder(char c) { return c == 2 || c == 4; }

protected:
    int32_t count_ = 0;
};

// Copies the collected characters into the caller's buffer while room for them and a terminator
// remains; the first character that finds no room whole and all later ones are dropped silently.
class SelectionBuffer : public SelectionCounter {
public:
    explicit SelectionBuffer(std::span<char> buffer) : buffer_(buffer) {}

    void Add(std::string_view text) override;
    // Writes the terminator; the number of bytes used, terminator included. A buffer without room even
    // for the terminator is left untouched and 0 is answered.
    int32_t Finish() override;

    int32_t BufferSize() const { return static_cast<int32_t>(buffer_.size()); }

protected:
    int32_t Terminate();

    std::span<char> buffer_;
    bool full_ = false;
};

// Gathers characters in a buffer of its own and puts them on the clipboard as plain text. The buffer
// holds as many as the caller expects, up to kBufferSize - 1: the copy's limit of its first, 16-bit
// desktop was some 32 thousand characters, here it is 16 MiB.
class ClipboardCollector : public SelectionBuffer {
public:
    static constexpr int32_t kBufferSize = 16 * 1024 * 1024 + 500;

    explicit ClipboardCollector(platform::Clipboard& clipboard, int32_t expected = kBufferSize - 1);

    // Writes the terminator, replaces the clipboard's contents with the text and answers the bytes used,
    // terminator included.
    int32_t Finish() override;

private:
    // The base class is built first, so it is pointed at this storage in the constructor body.
    std::vector<char> storage_;
    platform::Clipboard& clipboard_;
};

}  // namespace vqx::html
