#include "html/layout/line_breaks.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <limits>
#include <memory>

#include "base/utf8.h"

namespace vqx::html {

namespace {

// Making a line iterator loads its rules and dictionaries: one is made per thread and given each text
// in turn.
icu::BreakIterator* LineIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

// Characters around which spaced text's rules hold.
bool KeepsSpacedRules(char32_t code) { return code <= 0x20 || code == 0xA0 || code == 0xAD; }

}  // namespace

bool LineBreaks::NeedsRules(char32_t code)
{
    if (code < 0x0E00)
        return false;
    return code <= 0x0EFF                          // Thai, Lao
           || (code >= 0x1000 && code <= 0x109F)   // Myanmar
           || (code >= 0x1100 && code <= 0x11FF)   // Hangul jamo
           || (code >= 0x1780 && code <= 0x17FF)   // Khmer
           || (code >= 0x2E80 && code <= 0xA4CF)   // CJK radicals, punctuation, kana, ideographs, Yi
           || (code >= 0xA960 && code <= 0xA97F)   // Hangul jamo extended
           || (code >= 0xAC00 && code <= 0xD7FF)   // Hangul syllables
           || (code >= 0xF900 && code <= 0xFAFF)   // CJK compatibility ideographs
           || (code >= 0xFE10 && code <= 0xFE1F)   // vertical forms
           || (code >= 0xFE30 && code <= 0xFE4F)   // CJK compatibility forms
           || (code >= 0xFF00 && code <= 0xFFEF)   // half-width and full-width forms
           || (code >= 0x1AFF0 && code <= 0x1B2FF)  // kana supplements
           || (code >= 0x20000 && code <= 0x3FFFF);  // ideographs of the supplementary planes
}

bool LineBreaks::NeedTheRules(std::string_view text)
{
    // Every such character takes three bytes or four, so its first byte is at least 0xE0; other
    // bytes are passed over unread.
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0xE0)
            continue;
        const base::Utf8Char c = base::CharAt(text, i);
        if (NeedsRules(c.code))
            return true;
        i += c.length - 1;
    }
    return false;
}

LineBreaks::LineBreaks(std::string_view text)
{
    icu::BreakIterator* iterator = LineIterator();
    if (!iterator || text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return;
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads a byte that begins no sequence as one replacement character, so its places fall on
    // the boundaries of the characters read here too.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_SUCCESS(status))
        iterator->setText(utext, status);
    if (U_SUCCESS(status)) {
        allowed_.assign(text.size() + 1, false);
        for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
            const auto b = static_cast<size_t>(at);
            if (b >= text.size() || base::CharStart(text, b) != b)
                continue;
            const char32_t before = base::CharAt(text, base::PreviousCharStart(text, b)).code;
            const char32_t after = base::CharAt(text, b).code;
            if (!KeepsSpacedRules(before) && !KeepsSpacedRules(after) && (NeedsRules(before) || NeedsRules(after)))
                allowed_[b] = true;
        }
    }
    // The iterator holds on to the text it was given; it is given none, as this text goes away.
    iterator->setText(icu::UnicodeString());
    utext_close(utext);
}

}  // namespace vqx::html
