#include "base/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include "base/short_text.h"
#include "base/utf8.h"
#include "base/windows1252.h"

namespace vqx::base {

namespace {

struct Reading {
    std::string_view label;
    std::string_view encoding;
};

// The labels browsers read otherwise than the converters' own aliases do. Pages were written to be
// read by browsers, so where the two differ a page means what a browser showed.
constexpr Reading kBrowserReadings[] = {
    // Latin-1 and ASCII, as browsers have always read them.
    {"ansi_x3.4-1968", kWindows1252}, {"ascii", kWindows1252}, {"cp819", kWindows1252},
    {"csisolatin1", kWindows1252}, {"ibm819", kWindows1252}, {"iso-8859-1", kWindows1252},
    {"iso-ir-100", kWindows1252}, {"iso8859-1", kWindows1252}, {"iso88591", kWindows1252},
    {"iso_8859-1", kWindows1252}, {"iso_8859-1:1987", kWindows1252}, {"l1", kWindows1252},
    {"latin1", kWindows1252}, {"us-ascii", kWindows1252}, {"x-cp1252", kWindows1252},
    // Latin-5 the same way, as Windows' Turkish set.
    {"csisolatin5", "windows-1254"}, {"iso-8859-9", "windows-1254"}, {"iso-ir-148", "windows-1254"},
    {"iso8859-9", "windows-1254"}, {"iso88599", "windows-1254"}, {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"}, {"l5", "windows-1254"}, {"latin5", "windows-1254"},
    // Thai.
    {"dos-874", "windows-874"}, {"iso-8859-11", "windows-874"}, {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"}, {"tis-620", "windows-874"},
    // GB2312 as the larger GBK that holds it.
    {"chinese", "gbk"}, {"csgb2312", "gbk"}, {"csiso58gb231280", "gbk"}, {"gb2312", "gbk"},
    {"gb_2312", "gbk"}, {"gb_2312-80", "gbk"}, {"iso-ir-58", "gbk"}, {"x-gbk", "gbk"},
    {"big5-hkscs", "big5"}, {"cn-big5", "big5"}, {"x-x-big5", "big5"},
    // Korean as Windows' set that holds EUC-KR.
    {"euc-kr", "windows-949"}, {"ks_c_5601-1987", "windows-949"}, {"ks_c_5601-1989", "windows-949"},
    {"ksc5601", "windows-949"}, {"ksc_5601", "windows-949"}, {"korean", "windows-949"},
    // UTF-16 without an order is little-endian.
    {"utf-16", kUtf16Le}, {"ucs-2", kUtf16Le}, {"unicode", kUtf16Le}, {"csunicode", kUtf16Le},
    {"iso-10646-ucs-2", kUtf16Le}, {"unicodefffe", kUtf16Be},
};

struct CloseConverter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

Converter Open(const std::string& name)
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.c_str(), &error));
    if (U_FAILURE(error))
        return nullptr;
    return converter;
}

// Every byte sequence a converter cannot read becomes one U+FFFD. The converters' own substitute is
// for some character sets U+001A, which would end the page where it stands.
void SubstituteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                    UConverterCallbackReason reason, UErrorCode* error)
{
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    static constexpr UChar kReplacement = 0xFFFD;
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

std::u16string ToUtf16(UConverter* converter, std::string_view bytes)
{
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, SubstituteReplacementCharacter, nullptr, nullptr, nullptr, &error);
    // One unit a byte is room enough for every character set but the rarest; the loop grows it for those.
    std::u16string wide(bytes.size() + 16, u'\0');
    const char* source = bytes.data();
    UChar* target = wide.data();
    for (;;) {
        error = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, wide.data() + wide.size(), &source, bytes.data() + bytes.size(), nullptr,
                       true, &error);
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        const size_t used = static_cast<size_t>(target - wide.data());
        wide.resize(2 * wide.size());
        target = wide.data() + used;
    }
    wide.resize(static_cast<size_t>(target - wide.data()));
    return wide;
}

// Whether the bytes of ASCII's printable characters, tab and line ends read as themselves.
bool KeepsAscii(UConverter* converter)
{
    std::string ascii = "\t\n\r";
    for (char c = ' '; c < 127; ++c)
        ascii += c;
    const std::u16string read = ToUtf16(converter, ascii);
    return read == std::u16string(ascii.begin(), ascii.end());
}

std::string PreferredName(UConverter* converter)
{
    UErrorCode error = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &error);
    for (const char* standard : {"MIME", "IANA", "WINDOWS"}) {
        error = U_ZERO_ERROR;
        if (const char* preferred = ucnv_getStandardName(name, standard, &error); preferred && U_SUCCESS(error))
            return AsciiLower(preferred);
    }
    return AsciiLower(name);
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Where the run of ASCII from p ends, looked at eight bytes at a time: most of a page is markup.
const char* AsciiEnd(const char* p, const char* end)
{
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & kHighBits)
            break;
    }
    while (p < end && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p;
}

bool IsAscii(std::string_view bytes) { return AsciiEnd(bytes.data(), bytes.data() + bytes.size()) == bytes.data() + bytes.size(); }

// Windows' set as UTF-8 by the engine's own reading of each byte, kept as the bytes of its UTF-8: the
// runs of ASCII between are copied as they stand.
std::string Windows1252AsUtf8(std::string_view bytes)
{
    struct Encoded {
        char bytes[4];
        size_t length;
    };
    static const std::array<Encoded, 256> kEncoded = [] {
        std::array<Encoded, 256> table{};
        for (size_t i = 0; i < table.size(); ++i) {
            std::string utf8;
            AppendUtf8(utf8, Windows1252ToUnicode(static_cast<unsigned char>(i)));
            table[i].length = utf8.size();
            std::memcpy(table[i].bytes, utf8.data(), utf8.size());
        }
        return table;
    }();
    // No byte of the set takes more than three in UTF-8; four are always written, the last one's spare
    // bytes overwritten by what follows. Accents come every few letters in many languages, so eight
    // bytes go at once only where all eight are ASCII, and otherwise each by its entry, without a branch
    // on what it is.
    std::string out(3 * bytes.size() + 1, '\0');
    char* to = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (!(word & kHighBits)) {
            std::memcpy(to, &word, sizeof word);
            to += sizeof word;
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            const Encoded& encoded = kEncoded[p[k]];
            std::memcpy(to, encoded.bytes, sizeof encoded.bytes);
            to += encoded.length;
        }
    }
    for (; p < end; ++p) {
        const Encoded& encoded = kEncoded[*p];
        std::memcpy(to, encoded.bytes, sizeof encoded.bytes);
        to += encoded.length;
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

// UTF-8 checked as a machine of states, one step a byte and no branch on what the byte is: text with an
// accent every few letters would mispredict at each one. The classes of bytes, and the states: what a
// character begun still needs.
enum Utf8Class : uint8_t { kAsciiByte, kTail80, kTail90, kTailA0, kNever, kLead2, kLeadE0, kLead3, kLeadED, kLeadF0, kLead4, kLeadF4 };
enum Utf8State : uint8_t { kWhole, kNeed1, kNeed2, kNeedA0, kNeedUnderA0, kNeed3, kNeed90, kNeedUnder90, kBroken };

constexpr std::array<uint8_t, 256> kUtf8Classes = [] {
    std::array<uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b)
        classes[static_cast<size_t>(b)] = b < 0x80 ? kAsciiByte : b < 0x90 ? kTail80 : b < 0xA0 ? kTail90 : b < 0xC0 ? kTailA0
                                          : b < 0xC2 ? kNever : b < 0xE0 ? kLead2 : b == 0xE0 ? kLeadE0 : b == 0xED ? kLeadED
                                          : b < 0xF0 ? kLead3 : b == 0xF0 ? kLeadF0 : b < 0xF4 ? kLead4 : b == 0xF4 ? kLeadF4
                                                                                                             : kNever;
    return classes;
}();

// The state after a byte of a class: a lead starts what its character needs (the first tail of E0, ED,
// F0 and F4 narrowed, which rules out longer forms of smaller characters, surrogates and codes past
// U+10FFFF); a tail fulfils one need; anything else breaks the text for good.
constexpr std::array<std::array<uint8_t, 12>, 9> kUtf8Steps = [] {
    std::array<std::array<uint8_t, 12>, 9> steps{};
    for (auto& row : steps)
        row.fill(kBroken);
    steps[kWhole] = {kWhole, kBroken, kBroken, kBroken, kBroken, kNeed1, kNeedA0, kNeed2, kNeedUnderA0, kNeed90, kNeed3, kNeedUnder90};
    for (uint8_t tail : {kTail80, kTail90, kTailA0}) {
        steps[kNeed1][tail] = kWhole;
        steps[kNeed2][tail] = kNeed1;
        steps[kNeed3][tail] = kNeed2;
    }
    steps[kNeedA0][kTailA0] = kNeed1;
    steps[kNeedUnderA0][kTail80] = steps[kNeedUnderA0][kTail90] = kNeed1;
    steps[kNeed90][kTail90] = steps[kNeed90][kTailA0] = kNeed2;
    steps[kNeedUnder90][kTail80] = kNeed2;
    return steps;
}();

// Both in one table, so that a step is one look-up: the steps of a text are a chain, each waiting for
// the one before.
constexpr std::array<std::array<uint8_t, 256>, 9> kUtf8Next = [] {
    std::array<std::array<uint8_t, 256>, 9> next{};
    for (size_t state = 0; state < next.size(); ++state)
        for (size_t byte = 0; byte < 256; ++byte)
            next[state][byte] = kUtf8Steps[state][kUtf8Classes[byte]];
    return next;
}();

bool IsWellFormedUtf8(std::string_view bytes)
{
    // The text is checked in four stretches at once, each cut where a character starts, so that four
    // chains of steps run side by side; each stretch must end with its last character whole.
    const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    std::array<size_t, 5> cuts{0, 0, 0, 0, size};
    for (size_t k = 1; k < 4; ++k) {
        size_t cut = std::max(cuts[k - 1], size * k / 4);
        while (cut < size && (text[cut] & 0xC0) == 0x80)
            ++cut;
        cuts[k] = cut;
    }
    std::array<uint8_t, 4> states{kWhole, kWhole, kWhole, kWhole};
    size_t shortest = size;
    for (size_t k = 0; k < 4; ++k)
        shortest = std::min(shortest, cuts[k + 1] - cuts[k]);
    for (size_t i = 0; i < shortest; ++i)
        for (size_t k = 0; k < 4; ++k)
            states[k] = kUtf8Next[states[k]][text[cuts[k] + i]];
    for (size_t k = 0; k < 4; ++k) {
        for (size_t i = cuts[k] + shortest; i < cuts[k + 1]; ++i)
            states[k] = kUtf8Next[states[k]][text[i]];
        if (states[k] != kWhole)
            return false;
    }
    return true;
}

// Windows' Vietnamese set holds few letters with their tones; its pages write the others as a letter and
// a combining mark. Composed again, the text holds them as a reader types them and as a page in UTF-8
// does, so that find and the search take the word typed.
std::u16string Composed(std::u16string text)
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    if (U_FAILURE(error))
        return text;
    std::u16string composed(text.size(), u'\0');
    const int32_t length = unorm2_normalize(nfc, text.data(), static_cast<int32_t>(text.size()), composed.data(),
                                            static_cast<int32_t>(composed.size()), &error);
    if (U_FAILURE(error))
        return text;
    composed.resize(static_cast<size_t>(length));
    return composed;
}

}  // namespace

std::optional<std::string> EncodingOfLabel(std::string_view label)
{
    const std::string name = AsciiLower(TrimSpaces(label));
    // Only the letters of a name: a converter would take options after a comma, and nothing for the
    // system's default.
    if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.:") != std::string::npos)
        return std::nullopt;
    std::string wanted = name;
    for (const Reading& reading : kBrowserReadings)
        if (reading.label == name)
            wanted = reading.encoding;
    if (wanted == kWindows1252 || wanted == kUtf16Le || wanted == kUtf16Be)
        return wanted;
    const Converter converter = Open(wanted);
    if (!converter)
        return std::nullopt;
    switch (ucnv_getType(converter.get())) {
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF16:
        return std::string(kUtf16Le);
    case UCNV_UTF16_BigEndian:
        return std::string(kUtf16Be);
    default:
        break;
    }
    if (!KeepsAscii(converter.get()))
        return std::nullopt;
    const std::string preferred = PreferredName(converter.get());
    // The engine reads its own set itself; a label that names it through an alias gets its name.
    return preferred == "windows-1252" ? std::string(kWindows1252) : preferred;
}

std::string DecodeToUtf8(std::string_view bytes, std::string_view encoding)
{
    // This set is read by the engine's own table (the same characters as the converter's), and most
    // pages are in it: one step a byte rather than a converter's two.
    if (encoding == kWindows1252)
        return Windows1252AsUtf8(bytes);
    if (encoding == kUtf8 && IsWellFormedUtf8(bytes))
        return std::string(bytes);
    const Converter converter = Open(std::string(encoding));
    if (!converter)
        return Windows1252AsUtf8(bytes);
    std::u16string wide = ToUtf16(converter.get(), bytes);
    if (encoding == "windows-1258")
        wide = Composed(std::move(wide));
    std::string utf8(3 * wide.size(), '\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    // The converter's units are well-formed UTF-16, so nothing is substituted here.
    u_strToUTF8WithSub(utf8.data(), static_cast<int32_t>(utf8.size()), &length, wide.data(),
                       static_cast<int32_t>(wide.size()), 0xFFFD, nullptr, &error);
    utf8.resize(U_SUCCESS(error) ? static_cast<size_t>(length) : 0);
    return utf8;
}

bool DecodesToItself(std::string_view bytes, std::string_view encoding)
{
    if (encoding == kWindows1252)
        return IsAscii(bytes);
    if (encoding == kUtf8)
        return IsWellFormedUtf8(bytes);
    return false;
}

}  // namespace vqx::base
