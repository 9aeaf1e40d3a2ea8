#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "base/windows1252.h"
#include "tests/support/encoded_text.h"

namespace vqx::base {
namespace {

using test_support::EncodedText;

// A text in each character set's own script, written into the set by ICU's encoder under the label
// a page would use, comes back as written through the encoding that label names.
TEST(TextEncodingTest, ReadsTextWrittenInEachCharacterSet)
{
    const struct {
        const char* label;
        const char* text;
    } cases[] = {
        {"windows-1250", "P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148"},
        {"windows-1251", "\u0421\u044A\u0435\u0448\u044C \u0435\u0449\u0451"},
        {"windows-1252", "caf\u00E9 \u2013 \u201Cq\u201D \u20AC \u0152"},
        {"windows-1253", "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
        {"windows-1254", "\u00C7a\u011Fr\u0131 \u0131\u015F\u0131k"},
        {"windows-1255", "\u05E9\u05DC\u05D5\u05DD"},
        {"windows-1256", "\u0645\u0631\u062D\u0628\u0627"},
        {"windows-1257", "\u0104\u017Euolas \u0117jo"},
        {"windows-1258", "\u0110\u00F4 \u01A0 \u01B0 \u0111\u01A1n"},
        {"iso-8859-1", "caf\u00E9 \u00BD \u00FF"},
        {"iso-8859-2", "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105"},
        {"iso-8859-3", "\u0108u \u015Di \u011Dojas"},
        {"iso-8859-4", "\u0136\u012Blis \u0157"},
        {"iso-8859-5", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"iso-8859-6", "\u0645\u0631\u062D\u0628\u0627"},
        {"iso-8859-7", "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
        {"iso-8859-8", "\u05E9\u05DC\u05D5\u05DD"},
        {"iso-8859-9", "\u00C7a\u011Fr\u0131"},
        {"iso-8859-10", "S\u00E1mi \u014B \u0138"},
        {"iso-8859-11", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"},
        {"iso-8859-13", "\u0104\u017Euolas"},
        {"iso-8859-14", "\u0174yn \u0177 \u1E81"},
        {"iso-8859-15", "\u20AC \u0153 \u0160"},
        {"koi8-r", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"shift_jis", "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 \uFF76\uFF85"},
        {"euc-jp", "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8"},
        {"gb2312", "\u4E2D\u6587\u6587\u672C"},
        {"gbk", "\u4E2D\u6587 \u9555"},
        {"big5", "\u7E41\u9AD4\u4E2D\u6587"},
        {"utf-8", "Gr\u00FC\u00DFe \u4E2D\u6587 \U0001F600"},
        {"utf-16le", "Gr\u00FC\u00DFe \u4E2D\u6587 \U0001F600"},
        {"utf-16be", "Gr\u00FC\u00DFe \u4E2D\u6587 \U0001F600"},
    };
    for (const auto& c : cases) {
        // The markup around the text stays ASCII in every set but UTF-16.
        const std::string text = std::string("<p>") + c.text + "</p>\r\n";
        const std::optional<std::string> bytes = EncodedText(text, c.label);
        ASSERT_TRUE(bytes) << c.label;
        const std::optional<std::string> encoding = EncodingOfLabel(c.label);
        ASSERT_TRUE(encoding) << c.label;
        EXPECT_EQ(DecodeToUtf8(*bytes, *encoding), text) << c.label << " read as " << *encoding;
    }
}

TEST(TextEncodingTest, ReadsLabelsAsBrowsersDo)
{
    const struct {
        const char* label;
        std::optional<std::string> encoding;
    } cases[] = {
        {"windows-1252", "windows-1252"},
        {" ISO-8859-1 ", "windows-1252"},
        {"latin1", "windows-1252"},
        {"US-ASCII", "windows-1252"},
        {"cp1252", "windows-1252"},  // an alias of the converters' own
        {"iso-8859-9", "windows-1254"},
        {"GB2312", "gbk"},
        {"tis-620", "windows-874"},
        {"UTF8", "utf-8"},
        {"sjis", "shift_jis"},
        {"x-euc-jp", "euc-jp"},
        {"cp1251", "windows-1251"},
        {"utf-16", "utf-16le"},
        {"UTF-16BE", "utf-16be"},
        // Markup declared in ASCII cannot be in these.
        {"ebcdic-cp-us", std::nullopt},
        {"utf-7", std::nullopt},
        {"utf-32", std::nullopt},
        // Neither a name nor a converter's options, nor the system's default for nothing.
        {"no-such-set", std::nullopt},
        {"utf-8,swaplfnl", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodingOfLabel(c.label), c.encoding) << '"' << c.label << '"';
}

// Bytes that begin no character become U+FFFD, and what follows them is read on; the converters'
// own substitute, U+001A in some sets, would end a page.
TEST(TextEncodingTest, InvalidBytesBecomeReplacementCharactersAndLoseNothingAfterThem)
{
    const std::string r = "\uFFFD";
    const struct {
        std::string_view encoding;
        std::string bytes;
        std::string text;
    } cases[] = {
        {kUtf8, "a\xFF" "b", "a" + r + "b"},
        {kUtf8, "a\xE2\x82", "a" + r},
        {kUtf8, "\xC3" "a", r + "a"},
        {"shift_jis", "a\xA0" "b\xFF" "c", "a" + r + "b" + r + "c"},
        {"shift_jis", "a\x85\x40" "b", "a" + r + "b"},
        {"euc-jp", "a\x8E", "a" + r},
        {"gbk", "a\x81", "a" + r},
        {"big5", "b\xA4", "b" + r},
        {kUtf16Le, std::string("a\0b\0c", 5), "ab" + r},
        {kUtf16Le, std::string("\x00\xD8" "a\0", 4), r + "a"},
        {kUtf16Be, std::string("\xDC\x00\0b", 4), r + "b"},
    };
    for (const auto& c : cases) {
        const std::string text = DecodeToUtf8(c.bytes, c.encoding);
        EXPECT_EQ(text, c.text) << c.encoding;
        EXPECT_EQ(ToWellFormedUtf8(text), text) << c.encoding;
    }
}

// The engine reads Windows' set with its own table; it must read every byte as the converter does,
// the five the set leaves open included.
TEST(TextEncodingTest, TheEngineReadsWindows1252AsTheConverterDoes)
{
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    std::string converted;
    for (int byte = 0; byte < 256; ++byte) {
        // ICU's windows-1252, reached through an alias the engine does not special-case.
        const std::string one = DecodeToUtf8(std::string(1, static_cast<char>(byte)), "ibm-5348_p100-1997");
        converted += one;
    }
    EXPECT_EQ(DecodeToUtf8(every, kWindows1252), converted);
    // Runs of ASCII of every length between the other bytes, which the reading copies as they stand.
    std::string mixed;
    for (int byte = 255; byte >= 0; --byte)
        mixed += std::string(static_cast<size_t>(byte % 11), 'a') + static_cast<char>(byte);
    EXPECT_EQ(DecodeToUtf8(mixed, kWindows1252), Windows1252ToUtf8(mixed));
}

// UTF-8 is taken where it stands only when it is well formed, as the engine's reader of characters
// judges it: every pair of bytes, and every lead of three or four bytes with its first tails at their
// edges, at every place against the eight bytes looked at together.
TEST(TextEncodingTest, Utf8IsLeftWhereItIsExactlyWhenItIsWellFormed)
{
    std::vector<std::string> sequences;
    for (int a = 0x80; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            sequences.push_back({static_cast<char>(a), static_cast<char>(b)});
    for (int lead = 0xE0; lead < 256; ++lead)
        for (int tail : {0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0})
            for (const std::string rest : {"", "\x80", "\xBF", "\x80\x80", "\x80" "a", "\x80\x80\x80"})
                sequences.push_back(std::string(1, static_cast<char>(lead)) + static_cast<char>(tail) + rest);
    for (const std::string& sequence : sequences)
        for (size_t before : {0, 5, 7, 8}) {
            const std::string text = std::string(before, 'a') + sequence + "bc";
            EXPECT_EQ(DecodesToItself(text, kUtf8), ToWellFormedUtf8(text) == text) << testing::PrintToString(text);
        }
}

TEST(TextEncodingTest, OnlyTextThatReadsAsItselfIsLeftWhereItIs)
{
    EXPECT_TRUE(DecodesToItself("<p>plain</p>", kWindows1252));
    EXPECT_FALSE(DecodesToItself("caf\xE9", kWindows1252));
    EXPECT_TRUE(DecodesToItself("caf\xC3\xA9", kUtf8));
    EXPECT_FALSE(DecodesToItself("caf\xE9", kUtf8));
    EXPECT_FALSE(DecodesToItself("plain", "iso-2022-jp"));  // an escape written in ASCII switches this set
    EXPECT_EQ(DecodeToUtf8("caf\xC3\xA9", kUtf8), "caf\xC3\xA9");
}

}  // namespace
}  // namespace vqx::base
