#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vqx::html {

// Where a line may end between two characters that no space parts: in the scripts written without
// spaces between their words (Chinese and Japanese, Thai and its neighbours), as the Unicode
// line-breaking rules allow it. Everywhere else lines break at their spaces alone, so text of other
// scripts never comes here.
class LineBreaks {
public:
    // Whether the character belongs to such a script: ideographs, kana, Hangul, the full-width forms
    // and the punctuation among them, and the scripts of South-East Asia.
    static bool NeedsRules(char32_t code);
    // Whether any character of the UTF-8 text does.
    static bool NeedTheRules(std::string_view text);

    // The places in the UTF-8 text (read as base/utf8.h reads it) where at least one of the two
    // characters around it needs the rules. A space, a control character (an image's or a form
    // control's), the no-break space and the soft hyphen keep the rules of spaced text: no place
    // lies next to one.
    explicit LineBreaks(std::string_view text);

    // Whether a line may end at byte offset at.
    bool At(int32_t at) const { return at >= 0 && static_cast<size_t>(at) < allowed_.size() && allowed_[static_cast<size_t>(at)]; }

private:
    std::vector<bool> allowed_;
};

}  // namespace vqx::html
