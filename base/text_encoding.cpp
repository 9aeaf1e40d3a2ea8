#include "base/text_encoding.h"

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
        char bytes[3];
        size_t length;
    };
    static const std::array<Encoded, 128> kHigh = [] {
        std::array<Encoded, 128> table{};
        for (size_t i = 0; i < table.size(); ++i) {
            std::string utf8;
            AppendUtf8(utf8, Windows1252ToUnicode(static_cast<unsigned char>(128 + i)));
            table[i].length = utf8.size();
            std::memcpy(table[i].bytes, utf8.data(), utf8.size());
        }
        return table;
    }();
    // No byte of the set takes more than three in UTF-8. Accents come every few letters in many
    // languages, so ASCII goes eight bytes at a time only where eight are ASCII, and otherwise one by one.
    std::string out(3 * bytes.size(), '\0');
    char* to = out.data();
    const char* end = bytes.data() + bytes.size();
    for (const char* p = bytes.data(); p < end;) {
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (!(word & kHighBits)) {
                std::memcpy(to, &word, sizeof word);
                to += sizeof word;
                p += sizeof word;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(*p++);
        if (byte < 0x80) {
            *to++ = static_cast<char>(byte);
        } else {
            const Encoded& high = kHigh[byte - 128];
            std::memcpy(to, high.bytes, sizeof high.bytes);
            to += high.length;
        }
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

bool IsWellFormedUtf8(std::string_view bytes)
{
    const char* end = bytes.data() + bytes.size();
    for (size_t i = 0; i < bytes.size();) {
        i = static_cast<size_t>(AsciiEnd(bytes.data() + i, end) - bytes.data());
        if (i == bytes.size())
            break;
        const Utf8Char c = CharAt(bytes, i);
        if (c.length == 1)
            return false;
        i += c.length;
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
    // The engine has always read this set by its own table (the same characters as the converter's),
    // and most pages are in it: one step a byte rather than a converter's two.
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
