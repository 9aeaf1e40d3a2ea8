#include "html/resources/selection_collectors.h"

#include <algorithm>

#include "base/utf8.h"

namespace vqx::html {

void SelectionCounter::Add(std::string_view text)
{
    for (char c : text)
        if (!IsPlaceHolder(c))
            ++count_;
}

int32_t SelectionCounter::Finish() { return count_; }

void SelectionCounter::AddLine(std::string_view text)
{
    Add(text);
    Add("\r\n");
}

void SelectionBuffer::Add(std::string_view text)
{
    if (full_)
        return;
    const int32_t limit = BufferSize() - 1;
    for (size_t i = 0; i < text.size();) {
        // A character goes in whole or not at all, and once one is left out so is everything after it.
        const size_t start = i;
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80)
            ++i;
        else
            i += base::CharAt(text, i).length;
        if (IsPlaceHolder(c))
            continue;
        if (count_ + static_cast<int32_t>(i - start) > limit) {
            full_ = true;
            return;
        }
        for (size_t k = start; k < i; ++k)
            buffer_[static_cast<size_t>(count_++)] = text[k];
    }
}

int32_t SelectionBuffer::Terminate()
{
    // The limit in Add keeps count_ below the buffer's size, so the terminator always fits when the
    // buffer has any room at all.
    if (buffer_.empty())
        return 0;
    buffer_[static_cast<size_t>(count_)] = '\0';
    return count_ + 1;
}

int32_t SelectionBuffer::Finish() { return Terminate(); }

ClipboardCollector::ClipboardCollector(platform::Clipboard& clipboard, int32_t expected)
    : SelectionBuffer({}),
      storage_(static_cast<size_t>(std::clamp(expected, 0, kBufferSize - 1)) + 1),
      clipboard_(clipboard)
{
    buffer_ = storage_;
}

int32_t ClipboardCollector::Finish()
{
    int32_t used = Terminate();
    clipboard_.SetText(std::string_view(storage_.data(), static_cast<size_t>(count_)));
    return used;
}

}  // namespace vqx::html
