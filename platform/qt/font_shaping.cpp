/*
 * Works out which glyphs a font's layout tables may act on, and which characters can be measured
 * apart from their neighbours. For a face, the GSUB and GPOS tables are walked from features to
 * lookups to subtables to coverage tables, and the glyphs found gather in one set. A read that
 * fails anywhere is passed up as false and ends in all_, with no partial set kept. The character
 * functions at the end use ICU's properties alone and do not look at a font.
 */
#include "platform/qt/font_shaping.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace vqx::platform::qt {

namespace {

// Big-endian reads that fail outside the table.
class TableReader {
public:
    explicit TableReader(const QByteArray& table) : table_(table) {}

    bool U16(size_t at, uint16_t& value) const
    {
        // The first test keeps the unsigned subtraction from wrapping. In a table of 10 bytes, 8
        // is the last offset that can be read; at 9 only one byte is left.
        if (at > Size() || Size() - at < 2)
            return false;
        value = static_cast<uint16_t>(Byte(at) << 8 | Byte(at + 1));
        return true;
    }
    bool U32(size_t at, uint32_t& value) const
    {
        uint16_t high = 0, low = 0;
        if (!U16(at, high) || !U16(at + 2, low))
            return false;
        value = uint32_t{high} << 16 | low;
        return true;
    }
    bool Tag(size_t at, char (&tag)[4]) const
    {
        if (at > Size() || Size() - at < 4)
            return false;
        // The tag is four bytes without a terminating zero, so it has to be compared with memcmp
        // and not as a string.
        std::memcpy(tag, table_.constData() + at, 4);
        return true;
    }

private:
    size_t Size() const { return static_cast<size_t>(table_.size()); }
    unsigned Byte(size_t at) const { return static_cast<unsigned char>(table_[static_cast<qsizetype>(at)]); }

    const QByteArray& table_;
};

// Features that shaping leaves off for Latin text unless asked for; kerning is off in every font the
// canvas makes. Any other feature counts as applied.
bool IsFeatureOff(const char (&tag)[4])
{
    static const char* const kOff[] = {"aalt", "afrc", "c2pc", "c2sc", "case", "cswh", "dlig", "dnom", "fina",
                                       "frac", "hist", "hlig", "init", "isol", "jalt", "kern", "lnum", "medi",
                                       "nalt", "numr", "onum", "ordn", "ornm", "pcap", "pnum", "salt", "sinf",
                                       "smcp", "ssty", "subs", "sups", "swsh", "titl", "tnum", "unic", "vert",
                                       "vkrn", "vrt2", "zero"};
    // A tag not listed here, such as liga, counts as applied, so an unknown feature adds glyphs to
    // the set and never hides them.
    for (const char* off : kOff)
        if (std::memcmp(tag, off, 4) == 0)
            return true;
    // Stylistic sets and character variants: ss01-ss20, cv01-cv99.
    auto digits = [&] { return tag[2] >= '0' && tag[2] <= '9' && tag[3] >= '0' && tag[3] <= '9'; };
    return ((tag[0] == 's' && tag[1] == 's') || (tag[0] == 'c' && tag[1] == 'v')) && digits();
}

// Adds the glyphs a coverage table lists to glyphs; false when it cannot be read.
bool AddCoverage(const TableReader& r, size_t at, std::vector<bool>& glyphs)
{
    uint16_t format = 0, count = 0;
    if (!r.U16(at, format) || !r.U16(at + 2, count))
        return false;
    auto add = [&](uint16_t first, uint16_t last) {
        if (glyphs.size() <= last)
            glyphs.resize(size_t{last} + 1, false);
        // The counter is wider than a glyph number: with last at 0xFFFF a 16-bit one would wrap to
        // 0 and the loop would not end.
        for (size_t glyph = first; glyph <= last; ++glyph)
            glyphs[glyph] = true;
    };
    for (size_t i = 0; i < count; ++i) {
        if (format == 1) {
            uint16_t glyph = 0;
            // Format 1 is a plain list of 2-byte glyph numbers after the 4-byte header, so the
            // third one (i = 2) is at offset 8.
            if (!r.U16(at + 4 + 2 * i, glyph))
                return false;
            add(glyph, glyph);
        } else if (format == 2) {
            uint16_t first = 0, last = 0;
            // Format 2 holds 6-byte records of first glyph, last glyph and a coverage index that
            // is not needed here. The second record (i = 1) has its first glyph at offset 10 and
            // its last at 12.
            if (!r.U16(at + 4 + 6 * i, first) || !r.U16(at + 6 + 6 * i, last))
                return false;
            if (first <= last)
                add(first, last);
        } else {
            return false;
        }
    }
    return true;
}

// Adds the glyphs a lookup subtable can start on. Context and chained-context subtables of format 3
// start where their first input coverage matches; every other subtable has its coverage first.
bool AddSubtable(const TableReader& r, size_t at, uint16_t type, bool positioning, std::vector<bool>& glyphs,
                 int depth = 0)
{
    // GSUB and GPOS number the same kinds of lookup differently, so type can be understood only
    // together with positioning.
    const uint16_t context = positioning ? 7 : 5, chained = positioning ? 8 : 6, extension = positioning ? 9 : 7;
    uint16_t format = 0;
    if (!r.U16(at, format))
        return false;
    if (type == extension) {
        uint16_t realType = 0;
        uint32_t offset = 0;
        // An extension subtable only points to the real one by a 32-bit offset counted from its
        // own start. One that leads to another extension is refused, which limits the recursion to
        // one step.
        if (depth > 0 || !r.U16(at + 2, realType) || !r.U32(at + 4, offset))
            return false;
        return AddSubtable(r, at + offset, realType, positioning, glyphs, depth + 1);
    }
    size_t coverageAt = at + 2;
    if (type == context && format == 3) {
        coverageAt = at + 6;
    } else if (type == chained && format == 3) {
        uint16_t backtrack = 0, input = 0;
        // The backtrack offsets come before the input count, so its place depends on how many
        // there are: with two of them the count is at offset 8 and the first input coverage at 10.
        // Without any input there is no coverage to start on.
        if (!r.U16(at + 2, backtrack) || !r.U16(at + 4 + 2 * size_t{backtrack}, input) || input == 0)
            return false;
        coverageAt = at + 6 + 2 * size_t{backtrack};
    }
    uint16_t coverage = 0;
    if (!r.U16(coverageAt, coverage))
        return false;
    return AddCoverage(r, at + coverage, glyphs);
}

// Adds the glyphs an applied lookup of a GSUB or GPOS table can start on; false when the table
// cannot be read.
bool AddLayoutTable(const QByteArray& table, bool positioning, std::vector<bool>& glyphs)
{
    // A font without this table has no lookups of its kind to apply, which is not a failure.
    if (table.isEmpty())
        return true;
    TableReader r(table);
    uint16_t featureList = 0, lookupList = 0, featureCount = 0, lookupCount = 0;
    // The script list, whose offset is at 4, is not consulted, so the features of all scripts and
    // languages count.
    if (!r.U16(6, featureList) || !r.U16(8, lookupList) || !r.U16(featureList, featureCount) ||
        !r.U16(lookupList, lookupCount))
        return false;
    // Lookups are marked first and read afterwards: one shared by several features is read once,
    // and a single applied feature is enough to include it.
    std::vector<bool> applied(lookupCount, false);
    for (size_t i = 0; i < featureCount; ++i) {
        size_t record = featureList + 2 + 6 * i;
        char tag[4];
        uint16_t offset = 0, indexCount = 0;
        if (!r.Tag(record, tag) || !r.U16(record + 4, offset))
            return false;
        if (IsFeatureOff(tag))
            continue;
        size_t feature = size_t{featureList} + offset;
        if (!r.U16(feature + 2, indexCount))
            return false;
        for (size_t k = 0; k < indexCount; ++k) {
            uint16_t index = 0;
            // An index past the lookup list makes the table unreadable; the test also keeps the
            // write to applied in range.
            if (!r.U16(feature + 4 + 2 * k, index) || index >= lookupCount)
                return false;
            applied[index] = true;
        }
    }
    for (size_t l = 0; l < lookupCount; ++l) {
        if (!applied[l])
            continue;
        uint16_t offset = 0, type = 0, subtables = 0;
        if (!r.U16(lookupList + 2 + 2 * l, offset))
            return false;
        size_t lookup = size_t{lookupList} + offset;
        // The lookup's flags, at offset 2, are skipped: they can make a lookup pass over some
        // glyphs, but the whole coverage is added regardless.
        if (!r.U16(lookup, type) || !r.U16(lookup + 4, subtables))
            return false;
        for (size_t s = 0; s < subtables; ++s) {
            uint16_t subtable = 0;
            if (!r.U16(lookup + 6 + 2 * s, subtable) || !AddSubtable(r, lookup + subtable, type, positioning, glyphs))
                return false;
        }
    }
    return true;
}

}  // namespace

ShapedGlyphs::ShapedGlyphs(const QRawFont& face)
{
    // Both tables add to the same set, and GPOS is not read once GSUB has failed.
    all_ = !face.isValid() || !AddLayoutTable(face.fontTable("GSUB"), false, glyphs_) ||
           !AddLayoutTable(face.fontTable("GPOS"), true, glyphs_);
    if (all_)
        glyphs_.clear();
}

std::shared_ptr<const ShapedGlyphs> ShapedGlyphs::Of(const QRawFont& face)
{
    // Faces are few and live as long as the program; a face's tables never change under its header.
    static std::unordered_map<std::string, std::shared_ptr<const ShapedGlyphs>> read;
    QByteArray key = face.familyName().toUtf8();
    // The zero byte keeps the names apart: without it, family "AB" with style "C" would give the
    // same start of a key as "A" with "BC".
    key += '\0';
    key += face.styleName().toUtf8();
    key += '\0';
    key += face.fontTable("head").toHex();
    auto [at, added] = read.try_emplace(key.toStdString());
    // try_emplace leaves a null pointer under a new key, so the tables are walked only the first
    // time a face is met; later calls share that result.
    if (added)
        at->second = std::shared_ptr<const ShapedGlyphs>(new ShapedGlyphs(face));
    return at->second;
}

// A character must pass three tests in turn: general category, direction, script. The letter a
// passes them all, while the combining acute U+0301 fails the first because it is a mark.
bool KeepsItsOwnAdvance(char32_t c)
{
    const auto code = static_cast<UChar32>(c);
    constexpr uint32_t kApart = U_GC_M_MASK | U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CO_MASK |
                                U_GC_CN_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK;
    if ((U_GET_GC_MASK(code) & kApart) != 0)
        return false;
    // Right-to-left characters are laid out in the order Qt's bidirectional algorithm gives them.
    switch (u_charDirection(code)) {
    case U_LEFT_TO_RIGHT:
    case U_EUROPEAN_NUMBER:
    case U_EUROPEAN_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_TERMINATOR:
    case U_COMMON_NUMBER_SEPARATOR:
    case U_WHITE_SPACE_NEUTRAL:
    case U_OTHER_NEUTRAL:
        break;
    // Hebrew and Arabic letters, Arabic digits and the bidirectional controls end here.
    default:
        return false;
    }
    // ICU functions return at once when handed a failed code, so it has to start as U_ZERO_ERROR.
    UErrorCode error = U_ZERO_ERROR;
    switch (uscript_getScript(code, &error)) {
    case USCRIPT_COMMON:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN:
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_BOPOMOFO:
        return U_SUCCESS(error);
    case USCRIPT_HANGUL:
        // Syllables stand alone; the jamo they are made of join.
        switch (u_getIntPropertyValue(code, UCHAR_HANGUL_SYLLABLE_TYPE)) {
        case U_HST_LEADING_JAMO:
        case U_HST_VOWEL_JAMO:
        case U_HST_TRAILING_JAMO:
            return false;
        default:
            return U_SUCCESS(error);
        }
    // Left-to-right scripts whose letters may combine or reorder, such as Devanagari, pass the
    // direction test and are turned away here.
    default:
        return false;
    }
}

// Has a sample for each script KeepsItsOwnAdvance names, except Common, so a script added there
// needs one here. The array is static, so the span stays valid after the return.
std::span<const char32_t> OneOfEachScriptKept()
{
    // Latin, Greek, Cyrillic, Armenian, Georgian, Han, Hiragana, Katakana, Bopomofo, Hangul.
    static constexpr char32_t kOne[] = {'a', 0x03B1, 0x0436, 0x0561, 0x10D0, 0x4E2D, 0x3042, 0x30A2, 0x3105, 0xD55C};
    return kOne;
}

bool TakesItsNeighboursScript(char32_t c)
{
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &error);
    // A comma is Common and U+0301 is Inherited, so both give true; the letter a gives false. A
    // failed lookup counts as true.
    return U_FAILURE(error) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED;
}

}  // namespace vqx::platform::qt
