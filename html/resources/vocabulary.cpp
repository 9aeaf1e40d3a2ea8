/*
 * Holds the tag, attribute and entity tables as compile-time constants and answers look-ups by
 * name through hash tables that are also built at compile time. Each name table has a companion
 * array of slots: NameSlots places the entries' indexes by NameHash, and FindByName walks the same
 * path to find them again, so both must hash and probe alike. Static assertions tie the tables to
 * the symbol enumeration and to the length limits in the header, so a table that breaks them does
 * not compile. Nothing is written at run time, so look-ups need no set-up call and share no
 * mutable state.
 */
#include "html/resources/vocabulary.h"

#include <algorithm>
#include <array>

#include "base/short_text.h"

namespace vqx::html {

namespace {

// Stands in the end column of tags without an end symbol. It is the same symbol the lexer has for
// tags it does not know, so such an end tag needs no case of its own.
constexpr Symbol kNoEnd = symUnknownTag;

// The order is part of the contract: the entry at index i must have the start symbol symHtml + i,
// because SymbolName turns a symbol into an index by subtraction. A new tag goes at the same
// position here and in the enumeration, and kTagCount grows with it.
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

// Unlike the tags, these entries are found by name or by a scan, so their order is free. The size
// must match the number of entries: with one too few, the array would end in an entry with an
// empty name and the symbol 0, which is symText.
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

// Compares each entry with the enumeration by position. Index 47, TR, must pair symTr with
// symTrEnd; index 48, LI, is the first that must have kNoEnd.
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

// Proves the promise of kLongestTagName, on which a caller may skip the look-up. BLOCKQUOTE, with
// 10 letters, reaches the limit exactly, so a longer tag name needs a larger constant.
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
constexpr std::array<std::string_view, 100> kLatin1EntityNames{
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

// The characters Windows' set adds to Latin-1 at 128..159 (curly quotes, dashes, the euro sign):
// recognised without their ";", as the Latin-1 names are.
constexpr EntityEntry kWindowsEntities[] = {
    {"OElig", 0x152, true}, {"oelig", 0x153, true}, {"Scaron", 0x160, true}, {"scaron", 0x161, true},
    {"Yuml", 0x178, true}, {"circ", 0x2C6, true}, {"tilde", 0x2DC, true}, {"ndash", 0x2013, true},
    {"mdash", 0x2014, true}, {"lsquo", 0x2018, true}, {"rsquo", 0x2019, true}, {"sbquo", 0x201A, true},
    {"ldquo", 0x201C, true}, {"rdquo", 0x201D, true}, {"bdquo", 0x201E, true}, {"dagger", 0x2020, true},
    {"Dagger", 0x2021, true}, {"permil", 0x2030, true}, {"lsaquo", 0x2039, true}, {"rsaquo", 0x203A, true},
    {"euro", 0x20AC, true}, {"fnof", 0x192, true}, {"bull", 0x2022, true}, {"hellip", 0x2026, true},
    {"trade", 0x2122, true},
};

// The rest of HTML 4's names: spaces and marks of typography, Greek, arrows, mathematics and other
// symbols.
constexpr EntityEntry kOtherEntities[] = {
    {"ensp", 0x2002}, {"emsp", 0x2003}, {"thinsp", 0x2009}, {"zwnj", 0x200C}, {"zwj", 0x200D},
    {"lrm", 0x200E}, {"rlm", 0x200F},

    {"Alpha", 0x391}, {"Beta", 0x392}, {"Gamma", 0x393}, {"Delta", 0x394}, {"Epsilon", 0x395},
    {"Zeta", 0x396}, {"Eta", 0x397}, {"Theta", 0x398}, {"Iota", 0x399}, {"Kappa", 0x39A},
    {"Lambda", 0x39B}, {"Mu", 0x39C}, {"Nu", 0x39D}, {"Xi", 0x39E}, {"Omicron", 0x39F},
    {"Pi", 0x3A0}, {"Rho", 0x3A1}, {"Sigma", 0x3A3}, {"Tau", 0x3A4}, {"Upsilon", 0x3A5},
    {"Phi", 0x3A6}, {"Chi", 0x3A7}, {"Psi", 0x3A8}, {"Omega", 0x3A9},
    {"alpha", 0x3B1}, {"beta", 0x3B2}, {"gamma", 0x3B3}, {"delta", 0x3B4}, {"epsilon", 0x3B5},
    {"zeta", 0x3B6}, {"eta", 0x3B7}, {"theta", 0x3B8}, {"iota", 0x3B9}, {"kappa", 0x3BA},
    {"lambda", 0x3BB}, {"mu", 0x3BC}, {"nu", 0x3BD}, {"xi", 0x3BE}, {"omicron", 0x3BF},
    {"pi", 0x3C0}, {"rho", 0x3C1}, {"sigmaf", 0x3C2}, {"sigma", 0x3C3}, {"tau", 0x3C4},
    {"upsilon", 0x3C5}, {"phi", 0x3C6}, {"chi", 0x3C7}, {"psi", 0x3C8}, {"omega", 0x3C9},
    {"thetasym", 0x3D1}, {"upsih", 0x3D2}, {"piv", 0x3D6},

    {"prime", 0x2032}, {"Prime", 0x2033}, {"oline", 0x203E}, {"frasl", 0x2044}, {"weierp", 0x2118},
    {"image", 0x2111}, {"real", 0x211C}, {"alefsym", 0x2135},
    {"larr", 0x2190}, {"uarr", 0x2191}, {"rarr", 0x2192}, {"darr", 0x2193}, {"harr", 0x2194},
    {"crarr", 0x21B5}, {"lArr", 0x21D0}, {"uArr", 0x21D1}, {"rArr", 0x21D2}, {"dArr", 0x21D3},
    {"hArr", 0x21D4},
    {"forall", 0x2200}, {"part", 0x2202}, {"exist", 0x2203}, {"empty", 0x2205}, {"nabla", 0x2207},
    {"isin", 0x2208}, {"notin", 0x2209}, {"ni", 0x220B}, {"prod", 0x220F}, {"sum", 0x2211},
    {"minus", 0x2212}, {"lowast", 0x2217}, {"radic", 0x221A}, {"prop", 0x221D}, {"infin", 0x221E},
    {"ang", 0x2220}, {"and", 0x2227}, {"or", 0x2228}, {"cap", 0x2229}, {"cup", 0x222A},
    {"int", 0x222B}, {"there4", 0x2234}, {"sim", 0x223C}, {"cong", 0x2245}, {"asymp", 0x2248},
    {"ne", 0x2260}, {"equiv", 0x2261}, {"le", 0x2264}, {"ge", 0x2265}, {"sub", 0x2282},
    {"sup", 0x2283}, {"nsub", 0x2284}, {"sube", 0x2286}, {"supe", 0x2287}, {"oplus", 0x2295},
    {"otimes", 0x2297}, {"perp", 0x22A5}, {"sdot", 0x22C5},
    {"lceil", 0x2308}, {"rceil", 0x2309}, {"lfloor", 0x230A}, {"rfloor", 0x230B}, {"lang", 0x2329},
    {"rang", 0x232A}, {"loz", 0x25CA}, {"spades", 0x2660}, {"clubs", 0x2663}, {"hearts", 0x2665},
    {"diams", 0x2666},
};

// Derived from the three lists, so a name added to one of them enlarges the merged table. The sum
// is 100 + 25 + 127 = 252.
constexpr size_t kEntityCount = kLatin1EntityNames.size() + std::size(kWindowsEntities) + std::size(kOtherEntities);

// Joins the three lists into one table, so that one set of slots serves every entity name. The
// parts keep their order, and the assertions on entries 4 and 99 below rely on the Latin-1 names
// coming first.
constexpr std::array<EntityEntry, kEntityCount> MakeEntities()
{
    std::array<EntityEntry, kEntityCount> entities{};
    // In the order of the first four names: amp, lt, gt, quot.
    constexpr char32_t kMarkupCodes[4] = {'&', '<', '>', '"'};
    size_t at = 0;
    // From index 4 on, the code is the index plus 156: nbsp at 4 gives 160, copy at 13 gives 169,
    // yuml at 99 gives 255. A name inserted or left out in the middle would shift the codes of all
    // names after it. Every name of this list is marked as valid without its semicolon.
    for (size_t i = 0; i < kLatin1EntityNames.size(); ++i)
        entities[at++] = {kLatin1EntityNames[i], i < 4 ? kMarkupCodes[i] : static_cast<char32_t>(i + 156), true};
    for (const EntityEntry& entity : kWindowsEntities)
        entities[at++] = entity;
    // These entries leave Bare at its default of false, so they are found only with a semicolon.
    for (const EntityEntry& entity : kOtherEntities)
        entities[at++] = entity;
    return entities;
}

constexpr std::array<EntityEntry, kEntityCount> kEntities = MakeEntities();
// Checks both ends of the computed range, which catches a shift in the offset but not two names
// exchanged between them.
static_assert(kEntities[4].Code == 160 && kEntities[99].Code == 255);
static_assert(kEntityCount == 252, "every name HTML 4 gives a character");

// The same proof for kLongestEntityName; thetasym, with 8 letters, is at the limit.
constexpr bool EntityNamesFit()
{
    for (const EntityEntry& entity : kEntities)
        if (entity.Name.size() > kLongestEntityName)
            return false;
    return true;
}
static_assert(EntityNamesFit());

// Each table's names by a hash of the name, computed by the compiler: a lexer looks up the name of
// every tag and attribute it reads, and one or two probes cost less than a search through sorted names.
constexpr uint32_t NameHash(std::string_view name)
{
    // This is the 32-bit FNV-1a hash. The arithmetic is unsigned, so the multiplication wraps by
    // definition, which a constant expression needs: signed overflow would not compile.
    uint32_t hash = 2166136261u;
    // The cast keeps a byte above 127 from being sign-extended where char is signed, so the hash
    // does not depend on the platform's char.
    for (char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash;
}

// Marks a free slot and ends a probe. It can't be mistaken for an index, since NameSlots admits
// only tables with fewer than 255 entries.
constexpr uint8_t kNoEntry = 0xFF;

// Open addressing with linear probing, at most half full; every slot holds an index into the table or
// kNoEntry.
template <size_t Slots, typename Entry, size_t N>
constexpr std::array<uint8_t, Slots> NameSlots(const std::array<Entry, N>& table)
{
    // A power of two lets a mask replace the remainder, and the free half guarantees that every
    // probe meets an empty slot and ends. The entities come close to both limits: 252 entries, and
    // 504 of the 512 slots required. A few more names would need a wider index type as well as
    // more slots.
    static_assert(N < kNoEntry && Slots >= 2 * N && (Slots & (Slots - 1)) == 0);
    std::array<uint8_t, Slots> slots{};
    slots.fill(kNoEntry);
    // Entries go in by table order, so of two equal names the earlier one is met first. VALUE
    // stands at 17 and 29 in the attribute table: both take a slot, and a look-up stops at 17.
    for (size_t i = 0; i < N; ++i) {
        size_t slot = NameHash(table[i].Name) & (Slots - 1);
        // On a collision the entry moves to the next free slot, and the mask wraps from the last
        // slot to the first.
        while (slots[slot] != kNoEntry)
            slot = (slot + 1) & (Slots - 1);
        slots[slot] = static_cast<uint8_t>(i);
    }
    return slots;
}

constexpr auto kTagSlots = NameSlots<256>(kTags);
constexpr auto kAttributeSlots = NameSlots<256>(kAttributes);
constexpr auto kEntitySlots = NameSlots<512>(kEntities);

// Returns a pointer into the table, or nullptr when the name is absent. Case counts, in the hash
// as in the comparison. An empty name matches no entry and so ends in nullptr.
template <typename Entry, size_t N, size_t Slots>
const Entry* FindByName(const std::array<Entry, N>& table, const std::array<uint8_t, Slots>& slots,
                        std::string_view name)
{
    // Names are a few letters long: compared here, they cost less than a call to compare memory.
    const auto same = [name](std::string_view entry) {
        // Lengths are compared first, which also keeps the loop below within both names.
        if (entry.size() != name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (entry[i] != name[i])
                return false;
        return true;
    };
    // Starts at the name's own slot and steps as NameSlots did. An empty slot proves the name
    // absent, because insertion would have used it before going further. A slot on the way may
    // hold another name with a neighbouring hash, so each one is compared in full.
    for (size_t slot = NameHash(name) & (Slots - 1); slots[slot] != kNoEntry; slot = (slot + 1) & (Slots - 1))
        if (same(table[slots[slot]].Name))
            return &table[slots[slot]];
    return nullptr;
}

// Turns the list of tags into one flag per symbol, so the question costs a single array read.
// Symbols not listed stay false, among them all end symbols and start tags such as symLi and
// symButton.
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

// Keeps the first letter and lowers the rest, to match the enumerators: BLOCKQUOTE becomes
// Blockquote. Starting at 1 also leaves an empty name alone.
std::string MixedCase(std::string_view upperName)
{
    std::string name(upperName);
    for (size_t i = 1; i < name.size(); ++i)
        name[i] = base::AsciiLower(name[i]);
    return name;
}

}  // namespace

// The spans view constants with static storage, so they and the pointers from FindTag stay valid
// for the whole run and nobody frees them.
std::span<const TagEntry> TagTable() { return kTags; }
std::span<const AttributeEntry> AttributeTable() { return kAttributes; }
std::span<const EntityEntry> EntityTable() { return kEntities; }

const TagEntry* FindTag(std::string_view upperName)
{
    // The name is not converted here: "table" in lower case would not be found.
    return FindByName(kTags, kTagSlots, upperName);
}

Symbol FindAttribute(std::string_view upperName)
{
    const AttributeEntry* entry = FindByName(kAttributes, kAttributeSlots, upperName);
    return entry ? entry->AttributeSymbol : symOtherAttribute;
}

int FindEntity(std::string_view name, bool semicolon)
{
    const EntityEntry* entry = FindByName(kEntities, kEntitySlots, name);
    // The null test comes first, so Code is read only from an entry that was found. "copy" without
    // a semicolon gives 169; "Alpha" gives 913 with one and -1 without. No code in the table is
    // negative, so -1 is unambiguous.
    return entry && (semicolon || entry->Bare) ? static_cast<int>(entry->Code) : -1;
}

bool CollectsAttributes(Symbol symbol)
{
    // The bound matters because symCount is itself a value of the enumeration and would index one
    // past the flags.
    return symbol < symCount && kCollectors[symbol];
}

bool IsLinkTag(Symbol symbol)
{
    // All four are also in MakeCollectors' list, so their attributes are collected. AREA and BASE
    // are not among them, though HTML gives both an HREF.
    return symbol == symImg || symbol == symA || symbol == symFrame || symbol == symBgsound;
}

std::string SymbolName(Symbol symbol)
{
    // The lexer's tokens have no table entry that spells their name, apart from symText, which
    // TEXT shares. symHttpEquiv is here because its table name has a hyphen, which an enumerator
    // can't have.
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
    // The subtraction is valid only while the tag table follows the enumeration, as asserted
    // above. Tags are tried before attributes, so the shared symbols symSelected and symWrap are
    // answered here.
    if (symbol >= symHtml && symbol <= symMeta)
        return "sym" + MixedCase(kTags[symbol - symHtml].Name);
    // End symbols run parallel to the first 48 tags, so the distance from symHtmlEnd is the tag's
    // index: symTableEnd is 26 past it, and entry 26 is TABLE.
    if (symbol >= symHtmlEnd && symbol <= symTrEnd)
        return "sym" + MixedCase(kTags[symbol - symHtmlEnd].Name) + "End";
    for (const AttributeEntry& entry : kAttributes)
        if (entry.AttributeSymbol == symbol)
            return "sym" + MixedCase(entry.Name);
    // Reached by values outside the named symbols, such as symCount, which gives "sym?173"; the
    // number keeps a dump readable instead of failing.
    return "sym?" + std::to_string(static_cast<int>(symbol));
}

}  // namespace vqx::html
