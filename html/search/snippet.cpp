#include "html/search/snippet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/utf8.h"
#include "html/search/text_fold.h"

namespace vqx::search {

namespace {

// Whether any of the bytes is one that continues a UTF-8 sequence: eight at a time.
bool HasContinuationBytes(std::string_view bytes)
{
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, bytes.data() + i, 8);
        // A byte of the form 10xxxxxx becomes 0 here; the lowest zero byte sets its high bit below.
        const uint64_t marked = (chunk & 0xC0C0C0C0C0C0C0C0ull) ^ 0x8080808080808080ull;
        if (((marked - 0x0101010101010101ull) & ~marked & 0x8080808080808080ull) != 0)
            return true;
    }
    for (; i < bytes.size(); ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80)
            return true;
    return false;
}

}  // namespace

void AppendOneLine(std::string& out, std::string_view text)
{
    const size_t old = out.size();
    out.resize(old + text.size());
    char* const first = out.data() + old;
    char* to = first;
    bool blank = true;  // as if one came before, so that none is written first
    // Byte by byte, without a branch for most, since blanks and letters alternate too often to be
    // foreseen: no byte of a UTF-8 sequence is ASCII, and only the no-break space needs a closer look,
    // C2 A0 in UTF-8, A0 as a Windows byte (which the A0 that ends "à" is not).
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        bool isBlank = c <= ' ';
        if (c == 0xC2 || c == 0xA0) [[unlikely]] {
            if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
                isBlank = true;
                ++i;
            } else if (c == 0xA0) {
                const bool afterLead = i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0xC2 &&
                                       static_cast<unsigned char>(text[i - 1]) <= 0xDF;
                isBlank = !afterLead && base::CharStart(text, i) == i;
            }
        }
        *to = isBlank ? ' ' : static_cast<char>(c);
        to += !isBlank || !blank;
        blank = isBlank;
    }
    if (to != first && blank)
        --to;
    out.resize(old + static_cast<size_t>(to - first));
}

void AppendSnippet(std::string& snippet, std::string_view text, size_t start, size_t length)
{
    // Characters, not bytes, so that a snippet of Greek or Chinese says as much as one of English.
    const size_t kBefore = 40;
    const size_t kAfter = 80;
    // Where no byte is a continuation byte, as in ASCII and Windows text, each byte is a character.
    const size_t before = std::min(start, kBefore);
    size_t from = start - before;
    // Otherwise each character starts at a byte that is none, and a byte that is none starts a
    // character (a stray continuation byte, which counts for none, only makes the snippet longer).
    auto starts = [&text](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80; };
    if (HasContinuationBytes(text.substr(from, before))) {
        from = start;
        for (size_t n = 0; n < kBefore && from > 0;)
            n += starts(--from);
    }
    size_t to = start + length;
    // The last of them may begin a sequence of up to four bytes.
    if (HasContinuationBytes(text.substr(to, kAfter + 3))) {
        for (size_t n = 0; to < text.size(); ++to)
            if (starts(to) && n++ == kAfter)
                break;
    } else {
        to = std::min(text.size(), to + kAfter);
    }
    // Whole words at both ends.
    from = StartOfWordBefore(text, from);
    to = WordEnd(text, to);
    snippet.reserve(to - from + 6);
    if (from > 0)
        snippet += "...";
    AppendOneLine(snippet, text.substr(from, to - from));
    if (to < text.size())
        snippet += "...";
}

}  // namespace vqx::search
