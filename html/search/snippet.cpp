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

// The length of the character at i, read as engine text: most bytes past ASCII in today's pages are
// Windows characters, which no continuation byte follows.
inline size_t CharLength(std::string_view text, size_t i)
{
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0xC2 || i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
        return 1;
    if (byte <= 0xDF)
        return 2;  // a lead of two bytes and a continuation byte are always a character
    return base::CharAt(text, i).length;
}

// The start of the character before `at`, which starts one.
inline size_t PreviousStart(std::string_view text, size_t at)
{
    // A byte that is no continuation byte starts a character: an ASCII one, or a Windows one (a
    // sequence it began would hold `at`). One before it that leads two bytes makes them a character.
    if ((static_cast<unsigned char>(text[at - 1]) & 0xC0) != 0x80)
        return at - 1;
    if (at >= 2 && static_cast<unsigned char>(text[at - 2]) >= 0xC2 && static_cast<unsigned char>(text[at - 2]) <= 0xDF)
        return at - 2;
    return base::PreviousCharStart(text, at);
}

}  // namespace

void AppendOneLine(std::string& out, std::string_view text)
{
    const size_t old = out.size();
    out.resize(old + text.size());
    char* const first = out.data() + old;
    char* to = first;
    bool blank = true;  // as if one came before, so that none is written first
    // Every byte a character, ASCII or Windows, the byte A0 the no-break space: without a branch for each
    // byte, since blanks and letters alternate too often to be foreseen. Should a byte continue a UTF-8
    // sequence, the line is made again character by character.
    bool sequences = false;
    for (const char c : text) {
        const bool isBlank = static_cast<unsigned char>(c) <= ' ' || c == '\xA0';
        sequences |= (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        *to = isBlank ? ' ' : c;
        to += !isBlank || !blank;
        blank = isBlank;
    }
    if (sequences) {
        to = first;
        blank = true;
        for (size_t i = 0; i < text.size();) {
            const char c = text[i];
            const size_t length = CharLength(text, i);
            // The no-break space in UTF-8 is C2 A0.
            const bool isBlank = length == 1 ? static_cast<unsigned char>(c) <= ' ' || c == '\xA0'
                                             : length == 2 && c == '\xC2' && text[i + 1] == '\xA0';
            if (isBlank) {
                *to = ' ';
                to += !blank;
            } else {
                for (size_t n = 0; n < length; ++n)
                    *to++ = text[i + n];
            }
            i += length;
            blank = isBlank;
        }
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
    if (HasContinuationBytes(text.substr(from, before))) {
        from = start;
        for (size_t n = 0; n < kBefore && from > 0; ++n)
            from = PreviousStart(text, from);
    }
    size_t to = start + length;
    // The last of them may begin a sequence of up to four bytes.
    if (HasContinuationBytes(text.substr(to, kAfter + 3))) {
        for (size_t n = 0; n < kAfter && to < text.size(); ++n)
            to += CharLength(text, to);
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
