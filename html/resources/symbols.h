#pragma once

#include <cstdint>

namespace vqx::html {

// One enumeration for everything the lexer hands the document builder: its own tokens, the start and
// end symbols of the tags, and the attribute names. A word that is both a tag and an attribute
// (SELECTED, WRAP) has one symbol, and the attribute TEXT shares symText with text runs, so an
// attribute's symbol fits the one byte an Attribute keeps.
enum Symbol : uint8_t {
    // Lexer tokens.
    symText,            // a run of text, an entity's text, a "<" that starts no tag; also the TEXT attribute
    symEof,             // the end of the source
    symOtherChar,       // one control character that starts nothing else
    symUnknownTag,      // a tag or end tag the tag table does not know, or has no end symbol for
    symOtherAttribute,  // an attribute the attribute table does not know
    symEol,             // a line end, in text-area and script mode only

    // Tags with an end symbol, in tag-table order.
    symHtml, symTitle, symBody, symHead, symB, symI, symH, symEm, symStrong, symU, symCite, symVar, symTt,
    symCode, symKbd, symSamp, symOl, symUl, symDir, symMenu, symDl, symA, symAddress, symBlockquote, symPre,
    symCenter, symTable, symTd, symTh, symCaption, symForm, symTextarea, symSelect, symOption, symFont,
    symSub, symSup, symBig, symSmall, symP, symMap, symFrameset, symNoframes, symScript, symDiv, symS,
    symStrike, symTr,
    // Tags with a start symbol only.
    symLi, symBr, symHr, symDd, symDt, symImg, symBase, symButton, symInput, symSelected, symBasefont,
    symArea, symFrame, symPage, symBgsound, symWrap, symMeta,

    // End symbols, parallel to the first 48 tags.
    symHtmlEnd, symTitleEnd, symBodyEnd, symHeadEnd, symBEnd, symIEnd, symHEnd, symEmEnd, symStrongEnd,
    symUEnd, symCiteEnd, symVarEnd, symTtEnd, symCodeEnd, symKbdEnd, symSampEnd, symOlEnd, symUlEnd,
    symDirEnd, symMenuEnd, symDlEnd, symAEnd, symAddressEnd, symBlockquoteEnd, symPreEnd, symCenterEnd,
    symTableEnd, symTdEnd, symThEnd, symCaptionEnd, symFormEnd, symTextareaEnd, symSelectEnd, symOptionEnd,
    symFontEnd, symSubEnd, symSupEnd, symBigEnd, symSmallEnd, symPEnd, symMapEnd, symFramesetEnd,
    symNoframesEnd, symScriptEnd, symDivEnd, symSEnd, symStrikeEnd, symTrEnd,

    // Attributes that are not also a tag or a token.
    symHref, symName, symSrc, symAlt, symAlign, symBgcolor, symLink, symBackground, symColspan, symRowspan,
    symBorder, symCellpadding, symCellspacing, symValign, symWidth, symStart, symValue, symType, symCheckbox,
    symRadio, symMethod, symAction, symChecked, symSize, symMaxlength, symCols, symRows, symMultiple, symFace,
    symColor, symTransp, symClear, symIsmap, symBordercolor, symUsemap, symShape, symCoords, symNohref,
    symHeight, symPlain, symTarget, symNoresize, symScrolling, symHspace, symLanguage, symFrameborder,
    symMarginwidth, symMarginheight, symLoop, symOnclick, symNoshade, symHttpEquiv, symContent, symEnctype,

    symCount  // not a symbol: the number of symbols above
};

inline constexpr int kTagCount = 65;
inline constexpr int kTagsWithEndCount = 48;
static_assert(symTr - symHtml + 1 == kTagsWithEndCount);
static_assert(symMeta - symHtml + 1 == kTagCount);
static_assert(symTrEnd - symHtmlEnd + 1 == kTagsWithEndCount);

// The end symbol of a start symbol among the first 48 tags.
constexpr Symbol EndSymbolOf(Symbol start)
{
    return static_cast<Symbol>(start - symHtml + symHtmlEnd);
}

constexpr bool HasEndSymbol(Symbol start)
{
    return start >= symHtml && start <= symTr;
}

}  // namespace vqx::html
