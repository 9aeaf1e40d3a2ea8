#include "base/unicode_chars.h"

#include <unicode/uchar.h>

namespace vqx::base {

char32_t FoldCaseChar(char32_t code)
{
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + 32 : code;
    // The capital of a Turkish i has no simple folding, yet its small letter is i in every language: a
    // reader typing a Turkish word in capitals finds it written small.
    if (code == 0x130)
        return U'i';
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(code), U_FOLD_CASE_DEFAULT));
}

bool IsWordChar(char32_t code)
{
    if (code < 0x80)
        return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
    const int32_t mask = U_GET_GC_MASK(static_cast<UChar32>(code));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

bool ShapesWithNeighbours(char32_t code)
{
    if (code >= 0x20 && code < 0x7F)
        return false;
    const auto c = static_cast<UChar32>(code);
    if ((U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_CF_MASK | U_GC_CC_MASK)) != 0)
        return true;
    // The syllabic categories also name the digits, dashes and spaces Indic texts borrow, which sit in
    // boxes of their own; only the scripts' letters form clusters.
    const bool letter = (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
    if (u_getIntPropertyValue(c, UCHAR_JOINING_TYPE) != U_JT_NON_JOINING ||
        (letter && u_getIntPropertyValue(c, UCHAR_INDIC_SYLLABIC_CATEGORY) != U_INSC_OTHER) ||
        u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE) == U_HST_LEADING_JAMO ||
        u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE) == U_HST_VOWEL_JAMO ||
        u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE) == U_HST_TRAILING_JAMO)
        return true;
    return u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER) || u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR);
}

bool IsCombiningMark(char32_t code)
{
    // The first marks of Unicode begin at U+0300.
    return code >= 0x300 && (U_GET_GC_MASK(static_cast<UChar32>(code)) & U_GC_M_MASK) != 0;
}

}  // namespace vqx::base
