#include "html/search/snippet.h"

#include <algorithm>

#include <emmintrin.h>

#include "base/utf8.h"
#include "html/search/text_fold.h"

namespace vqx::search {

namespace {

// The bytes of the sixteen at p that start a character (are no continuation byte), as bits: a snippet's
// ends are counted sixteen bytes at a time, since most windows hold letters of two bytes or none.
inline unsigned CharStarts(const char* p)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i continued = _mm_cmpeq_epi8(_mm_and_si128(c, _mm_set1_epi8(static_cast<char>(0xC0))),
                                             _mm_set1_epi8(static_cast<char>(0x80)));
    return ~static_cast<unsigned>(_mm_movemask_epi8(continued)) & 0xFFFFu;
}

inline bool StartsChar(std::string_view text, size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80; }

// Where the character `count` characters on from `at` starts, or text.size(). Each character starts at
// a byte that is no continuation byte, and such a byte starts a character (a stray continuation byte,
// which counts for none, only makes the snippet longer).
size_t CharsAfter(std::string_view text, size_t at, size_t count)
{
    size_t n = 0;
    for (; at + 16 <= text.size(); at += 16) {
        unsigned starts = CharStarts(text.data() + at);
        const auto found = static_cast<size_t>(__builtin_popcount(starts));
        if (n + found > count) {
            for (; n < count; ++n)
                starts &= starts - 1;
            return at + static_cast<size_t>(__builtin_ctz(starts));
        }
        n += found;
    }
    for (; at < text.size(); ++at)
        if (StartsChar(text, at) && n++ == count)
            break;
    return at;
}

// Where the character `count` characters back from `at` starts, or 0.
size_t CharsBefore(std::string_view text, size_t at, size_t count)
{
    size_t n = 0;
    for (; n < count && at >= 16; at -= 16) {
        unsigned starts = CharStarts(text.data() + at - 16);
        const auto found = static_cast<size_t>(__builtin_popcount(starts));
        if (n + found >= count) {
            for (; n + 1 < count; ++n)
                starts &= ~(0x80000000u >> __builtin_clz(starts));
            return at - 16 + static_cast<size_t>(31 - __builtin_clz(starts));
        }
        n += found;
    }
    while (n < count && at > 0)
        n += StartsChar(text, --at);
    return at;
}

}  // namespace

void AppendOneLine(std::string& out, std::string_view text)
{
    const size_t old = out.size();
    out.resize(old + text.size());
    char* const first = out.data() + old;
    char* to = first;
    bool blank = true;  // as if one came before, so that none is written first
    const auto at = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < text.size();) {
        // Sixteen bytes at a time where no two blanks meet and no byte could be a no-break space, as
        // within a paragraph: each byte is written, a blank as a space. Reads a byte either side.
        if (i > 0 && i + 17 <= text.size()) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i - 1));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
            const auto bytes = [](int b) { return _mm_set1_epi8(static_cast<char>(b)); };
            const __m128i blanks = _mm_cmpeq_epi8(_mm_min_epu8(c, bytes(' ')), c);
            const __m128i afterLead = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(before, bytes(0xC2)), before),
                                                    _mm_cmpeq_epi8(_mm_min_epu8(before, bytes(0xDF)), before));
            const __m128i special =
                _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(c, bytes(0xC2)), _mm_cmpeq_epi8(next, bytes(0xA0))),
                             _mm_andnot_si128(afterLead, _mm_cmpeq_epi8(c, bytes(0xA0))));
            const auto blankBits = static_cast<unsigned>(_mm_movemask_epi8(blanks));
            if (_mm_movemask_epi8(special) == 0 && (blankBits & ((blankBits << 1) | unsigned{blank})) == 0) {
                const __m128i line = _mm_or_si128(_mm_andnot_si128(blanks, c), _mm_and_si128(blanks, bytes(' ')));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), line);
                to += 16;
                i += 16;
                blank = (blankBits & 0x8000u) != 0;
                continue;
            }
        }
        // Otherwise byte by byte, without a branch for most: no byte of a UTF-8 sequence is ASCII, and
        // only the no-break space needs a closer look, C2 A0 in UTF-8, A0 as a Windows byte (which the A0
        // that ends "à" is not).
        for (const size_t end = std::min(i + 16, text.size()); i < end; ++i) {
            const unsigned char c = at(i);
            bool isBlank = c <= ' ';
            if (c == 0xC2 || c == 0xA0) [[unlikely]] {
                if (c == 0xC2 && i + 1 < text.size() && at(i + 1) == 0xA0) {
                    isBlank = true;
                    ++i;
                } else if (c == 0xA0) {
                    const bool afterLead = i > 0 && at(i - 1) >= 0xC2 && at(i - 1) <= 0xDF;
                    isBlank = !afterLead && base::CharStart(text, i) == i;
                }
            }
            *to = isBlank ? ' ' : static_cast<char>(c);
            to += !isBlank || !blank;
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
    size_t from = CharsBefore(text, start, kBefore);
    size_t to = CharsAfter(text, start + length, kAfter);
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
