#include "html/resources/vocabulary.h"

#include <algorithm>
#include <array>

#include "base/short_text.h"

namespace vqx::html {

namespace {

constexpr Symbol kNoEnd = symUnknownTag;

constexpr std::array<TagEntry, kTagCount> kTags{{
    {"HTML", symHtml, symHtmlEnd},
    {"TITLE", symTitle, symTitleEnd},
    {"BODY", symBody, symBodyEnd},
    {"HEAD", symHead, symHeadEnd},
    {"B", symB, symBEnd},
    {"I", symI, symIEnd},
    {"H", symH, symHEnd},
    {"EM", symEm, symEmEnd},
    {"STRONG", symStrong, symStrongEnd},
    {"U", symU, symUEnd},
    {"CITE", symCite, symCiteEnd},
    {"VAR", symVar, symVarEnd},
    {"TT", symTt, symTtEnd},
    {"CODE", symCode, symCodeEnd},
    {"KBD", symKbd, symKbdEnd},
    {"SAMP", symSamp, symSampEnd},
    {"OL", symOl, symOlEnd},
    {"UL", symUl, symUlEnd},
    {"DIR", symDir, symDirEnd},
    {"MENU", symMenu, symMenuEnd},
    {"DL", symDl, symDlEnd},
    {"A", symA, symAEnd},
    {"ADDRESS", symAddress, symAddressEnd},
    {"BLOCKQUOTE", symBlockquote, symBlockquoteEnd},
    {"PRE", symPre, symPreEnd},
    {"CENTER", symCenter, symCenterEnd},
    {"TABLE", symTable, symTableEnd},
    {"TD", symTd, symTdEnd},
    {"TH", symTh, symThEnd},
    {"CAPTION", symCaption, symCaptionEnd},
    {"FORM", symForm, symFormEnd},
    {"TEXTAREA", symTextarea, symTextareaEnd},
    {"SELECT", symSelect, symSelectEnd},
    {"OPTION", symOption, symOptionEnd},
    {"FONT", symFont, symFontEnd},
    {"SUB", symSub, symSubEnd},
    {"SUP", symSup, symSupEnd},
    {"BIG", symBig, symBigEnd},
    {"SMALL", symSmall, symSmallEnd},
    {"P", symP, symPEnd},
    {"MAP", symMap, symMapEnd},
    {"FRAMESET", symFrameset, symFramesetEnd},
    {"NOFRAMES", symNoframes, symNoframesEnd},
    {"SCRIPT", symScript, symScriptEnd},
    {"DIV", symDiv, symDivEnd},
    {"S", symS, symSEnd},
    {"STRIKE", symStrike, symStrikeEnd},
    {"TR", symTr, symTrEnd},
    {"LI", symLi, kNoEnd},
    {"BR", symBr, kNoEnd},
    {"HR", symHr, kNoEnd},
    {"DD", symDd, kNoEnd},
    {"DT", symDt, kNoEnd},
    {"IMG", symImg, kNoEnd},
    {"BASE", symBase, kNoEnd},
    {"BUTTON", symButton, kNoEnd},
    {"INPUT", symInput, kNoEnd},
    {"SELECTED", symSelected, kNoEnd},
    {"BASEFONT", symBasefont, kNoEnd},
    {"AREA", symArea, kNoEnd},
    {"FRAME", symFrame, kNoEnd},
    {"PAGE", symPage, kNoEnd},
    {"BGSOUND", symBgsound, kNoEnd},
    {"WRAP", symWrap, kNoEnd},
    {"META", symMeta, kNoEnd},
}};

constexpr std::array<AttributeEntry, 58> kAttributes{{
    {"HREF", symHref},
    {"NAME", symName},
    {"SRC", symSrc},
    {"ALT", symAlt},
    {"ALIGN", symAlign},
    {"TEXT", symText},
    {"BGCOLOR", symBgcolor},
    {"LINK", symLink},
    {"BACKGROUND", symBackground},
    {"COLSPAN", symColspan},
    {"ROWSPAN", symRowspan},
    {"BORDER", symBorder},
    {"CELLPADDING", symCellpadding},
    {"CELLSPACING", symCellspacing},
    {"VALIGN", symValign},
    {"WIDTH", symWidth},
    {"START", symStart},
    {"VALUE", symValue},
    {"TYPE", symType},
    {"CHECKBOX", symCheckbox},
    {"RADIO", symRadio},
    {"METHOD", symMethod},
    {"ACTION", symAction},
    {"CHECKED", symChecked},
    {"SIZE", symSize},
    {"MAXLENGTH", symMaxlength},
    {"COLS", symCols},
    {"ROWS", symRows},
    {"MULTIPLE", symMultiple},
    {"VALUE", symValue},  // the table has always carried VALUE twice; both give the same symbol
    {"SELECTED", symSelected},
    {"FACE", symFace},
    {"COLOR", symColor},
    {"TRANSP", symTransp},
    {"CLEAR", symClear},
    {"ISMAP", symIsmap},
    {"BORDERCOLOR", symBordercolor},
    {"USEMAP", symUsemap},
    {"SHAPE", symShape},
    {"COORDS", symCoords},
    {"NOHREF", symNohref},
    {"HEIGHT", symHeight},
    {"PLAIN", symPlain},
    {"TARGET", symTarget},
    {"NORESIZE", symNoresize},
    {"SCROLLING", symScrolling},
    {"HSPACE", symHspace},
    {"LANGUAGE", symLanguage},
    {"FRAMEBORDER", symFrameborder},
    {"MARGINWIDTH", symMarginwidth},
    {"MARGINHEIGHT", symMarginheight},
    {"LOOP", symLoop},
    {"ONCLICK", symOnclick},
    {"WRAP", symWrap},
    {"NOSHADE", symNoshade},
    {"HTTP-EQUIV", symHttpEquiv},
    {"CONTENT", symContent},
    {"ENCTYPE", symEnctype},
}};

constexpr bool TagTableFollowsSymbols()
{
    for (int i = 0; i < kTagCount; ++i) {
        if (kTags[i].StartSymbol != symHtml + i)
            return false;
        if (kTags[i].EndSymbol != (i < kTagsWithEndCount ? symHtmlEnd + i : kNoEnd))
            return false;
    }
    return true;
}
static_assert(TagTableFollowsSymbols());

constexpr bool TagNamesFit()
{
    for (const TagEntry& tag : kTags)
        if (tag.Name.size() > kLongestTagName)
            return false;
    return true;
}
static_assert(TagNamesFit());

// The first four entities stand for the characters that markup itself uses; the other 96 name the
// codes 160 to 255 in order.
constexpr std::array<std::string_view, 100> kEntityNames{
    "amp",    "lt",     "gt",     "quot",   "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",
    "brvbar", "sect",   "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",
    "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute",
    "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",
    "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde",
    "ouml",   "divide", "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

constexpr std::array<EntityEntry, 100> MakeEntities()
{
    std::array<EntityEntry, 100> entities{};
    constexpr uint8_t kMarkupCodes[4] = {'&', '<', '>', '"'};
    for (size_t i = 0; i < entities.size(); ++i)
        entities[i] = {kEntityNames[i], i < 4 ? kMarkupCodes[i] : static_cast<uint8_t>(i + 156)};
    return entities;
}

constexpr std::array<EntityEntry, 100> kEntities = MakeEntities();
static_assert(kEntities[4].Code == 160 && kEntities[99].Code == 255);

// The characters beyond Latin-1 that the Windows character set holds at 128..159, by their names: pages
// wrote them so once editors offered curly quotes and dashes, and the engine draws and copies the bytes.
constexpr std::array<EntityEntry, 25> kWindowsEntities{{
    {"euro", 0x80},   {"sbquo", 0x82},  {"fnof", 0x83},  {"bdquo", 0x84},  {"hellip", 0x85},
    {"dagger", 0x86}, {"Dagger", 0x87}, {"circ", 0x88},  {"permil", 0x89}, {"Scaron", 0x8A},
    {"lsaquo", 0x8B}, {"OElig", 0x8C},  {"lsquo", 0x91}, {"rsquo", 0x92},  {"ldquo", 0x93},
    {"rdquo", 0x94},  {"bull", 0x95},   {"ndash", 0x96}, {"mdash", 0x97},  {"tilde", 0x98},
    {"trade", 0x99},  {"scaron", 0x9A}, {"rsaquo", 0x9B}, {"oelig", 0x9C}, {"Yuml", 0x9F},
}};

// Each table's names by a hash of the name, computed by the compiler: a lexer looks up the name of
// every tag and attribute it reads, and one or two probes cost less than a search through sorted names.
constexpr uint32_t NameHash(std::string_view name)
{
    uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash;
}

constexpr uint8_t kNoEntry = 0xFF;

// Open addressing with linear probing, at most half full; every slot holds an index into the table or
// kNoEntry.
template <size_t Slots, typename Entry, size_t N>
constexpr std::array<uint8_t, Slots> NameSlots(const std::array<Entry, N>& table)
{
    static_assert(N < kNoEntry && Slots >= 2 * N && (Slots & (Slots - 1)) == 0);
    std::array<uint8_t, Slots> slots{};
    slots.fill(kNoEntry);
    for (size_t i = 0; i < N; ++i) {
        size_t slot = NameHash(table[i].Name) & (Slots - 1);
        while (slots[slot] != kNoEntry)
            slot = (slot + 1) & (Slots - 1);
        slots[slot] = static_cast<uint8_t>(i);
    }
    return slots;
}

constexpr auto kTagSlots = NameSlots<256>(kTags);
constexpr auto kAttributeSlots = NameSlots<256>(kAttributes);
constexpr auto kEntitySlots = NameSlots<256>(kEntities);
constexpr auto kWindowsEntitySlots = NameSlots<64>(kWindowsEntities);

template <typename Entry, size_t N, size_t Slots>
const Entry* FindByName(const std::array<Entry, N>& table, const std::array<uint8_t, Slots>& slots,
                        std::string_view name)
{
    // Names are a few letters long: compared here, they cost less than a call to compare memory.
    const auto same = [name](std::string_view entry) {
        if (entry.size() != name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (entry[i] != name[i])
                return false;
        return true;
    };
    for (size_t slot = NameHash(name) & (Slots - 1); slots[slot] != kNoEntry; slot = (slot + 1) & (Slots - 1))
        if (same(table[slots[slot]].Name))
            return &table[slots[slot]];
    return nullptr;
}

constexpr std::array<bool, symCount> MakeCollectors()
{
    std::array<bool, symCount> collects{};
    for (Symbol s : {symBody, symP, symBr, symH, symHr, symBase, symOl, symUl, symImg, symA, symTable, symTd,
                     symTr, symTh, symCaption, symInput, symForm, symTextarea, symSelect, symOption, symFont,
                     symBasefont, symMap, symArea, symFrameset, symFrame, symScript, symDiv, symBgsound, symWrap,
                     symMeta})
        collects[s] = true;
    return collects;
}

constexpr std::array<bool, symCount> kCollectors = MakeCollectors();

std::string MixedCase(std::string_view upperName)
{
    std::string name(upperName);
    for (size_t i = 1; i < name.size(); ++i)
        name[i] = base::AsciiLower(name[i]);
    return name;
}

}  // namespace

std::span<const TagEntry> TagTable() { return kTags; }
std::span<const AttributeEntry> AttributeTable() { return kAttributes; }
std::span<const EntityEntry> EntityTable() { return kEntities; }

const TagEntry* FindTag(std::string_view upperName)
{
    return FindByName(kTags, kTagSlots, upperName);
}

Symbol FindAttribute(std::string_view upperName)
{
    const AttributeEntry* entry = FindByName(kAttributes, kAttributeSlots, upperName);
    return entry ? entry->AttributeSymbol : symOtherAttribute;
}

int FindEntity(std::string_view name)
{
    const EntityEntry* entry = FindByName(kEntities, kEntitySlots, name);
    if (!entry)
        entry = FindByName(kWindowsEntities, kWindowsEntitySlots, name);
    return entry ? entry->Code : -1;
}

bool CollectsAttributes(Symbol symbol)
{
    return symbol < symCount && kCollectors[symbol];
}

bool IsLinkTag(Symbol symbol)
{
    return symbol == symImg || symbol == symA || symbol == symFrame || symbol == symBgsound;
}

std::string SymbolName(Symbol symbol)
{
    switch (symbol) {
    case symText: return "symText";
    case symEof: return "symEof";
    case symOtherChar: return "symOtherChar";
    case symUnknownTag: return "symUnknownTag";
    case symOtherAttribute: return "symOtherAttribute";
    case symEol: return "symEol";
    case symHttpEquiv: return "symHttpEquiv";
    default: break;
    }
    if (symbol >= symHtml && symbol <= symMeta)
        return "sym" + MixedCase(kTags[symbol - symHtml].Name);
    if (symbol >= symHtmlEnd && symbol <= symTrEnd)
        return "sym" + MixedCase(kTags[symbol - symHtmlEnd].Name) + "End";
    for (const AttributeEntry& entry : kAttributes)
        if (entry.AttributeSymbol == symbol)
            return "sym" + MixedCase(entry.Name);
    return "sym?" + std::to_string(static_cast<int>(symbol));
}

}  // namespace vqx::html
