// Pages written in the world's character sets, each declared as authors declare it, read back through
// vqx text and found by vqx search: what a reader of the document gets, in UTF-8 on the terminal. The
// pages' bytes are made here by the C library's converter, so the decoder is held to another's tables.
#include <iconv.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/stream.h"
#include "base/utf8.h"
#include "package/package_writer.h"
#include "tests/support/cache_home.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using namespace vqx;

namespace {

// The bytes of UTF-8 text in charset; a character the charset has no byte for fails the test's fixture
// rather than turning into something else.
std::string Encode(const std::string& text, const char* charset)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no converter to ") + charset);
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = out.data();
    size_t toLeft = out.size();
    const size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    const int error = errno;
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        throw std::runtime_error(std::string(charset) + " cannot hold the text (" + std::to_string(error) + ")");
    out.resize(out.size() - toLeft);
    return out;
}

enum class Declared { Bom, MetaCharset, HttpEquiv };

struct Written {
    const char* member;
    const char* charset;  // the converter's name
    const char* label;    // as the page names it
    Declared declared;
    const char* text;      // what the author wrote, and what the reader gets back
    const char* searched;  // a word of it as a reader types it
    const char* tail = "";  // bytes after the encoded page
};

std::ostream& operator<<(std::ostream& out, const Written& w) { return out << w.member; }

// Each page's own sentence, in its language; the search words are typed in the other case where the
// script has one.
const Written kPages[] = {
    {"utf8.html", "UTF-8", "utf-8", Declared::MetaCharset,
     "Unicode: Ελληνικά, Русский, 日本語, 中文, עברית, العربية, हिन्दी", "РУССКИЙ"},
    {"utf8bom.html", "UTF-8", "", Declared::Bom, "Ça marche : 15 €, “quotes” and 한국어", "한국어"},
    {"utf16le.html", "UTF-16LE", "", Declared::Bom, "Ελληνικά και 日本語 σε UTF-16", "ΕΛΛΗΝΙΚΆ"},
    {"utf16be.html", "UTF-16BE", "", Declared::Bom, "Русский текст и 中文 в UTF-16", "ТЕКСТ"},
    {"cp1250.html", "CP1250", "windows-1250", Declared::HttpEquiv, "Příliš žluťoučký kůň úpěl ďábelské ódy",
     "ŽLUŤOUČKÝ"},
    {"cp1251.html", "CP1251", "windows-1251", Declared::MetaCharset,
     "Съешь же ещё этих мягких французских булок, да выпей чаю", "БУЛОК"},
    {"cp1252.html", "CP1252", "windows-1252", Declared::MetaCharset,
     "Voix ambiguë d’un cœur qui au zéphyr préfère les jattes de kiwis", "CŒUR"},
    {"cp1253.html", "CP1253", "windows-1253", Declared::HttpEquiv, "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία",
     "ΨΥΧΟΦΘΌΡΑ"},
    {"cp1254.html", "CP1254", "windows-1254", Declared::MetaCharset, "Pijamalı hasta yağız şoföre çabucak güvendi",
     "ŞOFÖRE"},
    {"cp1255.html", "CP1255", "windows-1255", Declared::MetaCharset, "דג סקרן שט בים מאוכזב ולפתע מצא חברה",
     "חברה"},
    {"cp1256.html", "CP1256", "windows-1256", Declared::HttpEquiv,
     "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر", "حكيم"},
    {"cp1257.html", "CP1257", "windows-1257", Declared::MetaCharset,
     "Įlinkdama fechtuotojo špaga sublykčiojusi pragręžė apvalų arbūzą", "ARBŪZĄ"},
    // The character set has few letters with their tone marks: the others are written as a letter and a
    // combining mark, and come back composed, as they were typed.
    {"cp1258.html", "CP1258", "windows-1258", Declared::MetaCharset, "Tôi ăn cơm và cá. Tiếng Việt", "VIỆT"},
    {"latin1.html", "ISO-8859-1", "iso-8859-1", Declared::HttpEquiv, "Æble, ørred og blåbær på Ærø", "BLÅBÆR"},
    {"latin2.html", "ISO-8859-2", "iso-8859-2", Declared::MetaCharset, "Zażółć gęślą jaźń", "GĘŚLĄ"},
    {"latin3.html", "ISO-8859-3", "iso-8859-3", Declared::MetaCharset, "Il-ħajja f'Malta: ċirasa, ġobon u żejt",
     "ĠOBON"},
    {"latin4.html", "ISO-8859-4", "iso-8859-4", Declared::MetaCharset,
     "Glāžšķūņa rūķīši dzērumā čiepj Baha koncertflīģeļu vākus", "RŪĶĪŠI"},
    {"cyrillic.html", "ISO-8859-5", "iso-8859-5", Declared::HttpEquiv,
     "Жълтата дюля беше щастлива, че пухът, който цъфна, замръзна като гьон", "ДЮЛЯ"},
    {"arabic.html", "ISO-8859-6", "iso-8859-6", Declared::MetaCharset, "نص حكيم له سر قاطع وذو شأن عظيم", "قاطع"},
    {"greek.html", "ISO-8859-7", "iso-8859-7", Declared::MetaCharset,
     "Ταχίστη αλώπηξ βαφής ψημένη γη, δρασκελίζει υπέρ νωθρού κυνός", "ΑΛΏΠΗΞ"},
    {"hebrew.html", "ISO-8859-8", "iso-8859-8", Declared::MetaCharset, "עטלף אבק נס דרך מזגן שהתפוצץ כי חם",
     "מזגן"},
    {"latin5.html", "ISO-8859-9", "iso-8859-9", Declared::HttpEquiv, "Pijamalı hasta, yağız şoföre çabucak güvendi",
     "ÇABUCAK"},
    {"latin6.html", "ISO-8859-10", "iso-8859-10", Declared::MetaCharset, "Vuol Ruoŧa geđggiid leat máŋga luosa",
     "MÁŊGA"},
    {"thai.html", "ISO-8859-11", "iso-8859-11", Declared::MetaCharset, "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า", "มนุษย์"},
    {"latin7.html", "ISO-8859-13", "iso-8859-13", Declared::MetaCharset,
     "Įlinkdama fechtuotojo špaga sublykčiojusi pragręžė apvalų arbūzą", "PRAGRĘŽĖ"},
    {"latin8.html", "ISO-8859-14", "iso-8859-14", Declared::MetaCharset,
     "Parciais fy jac codi baw hud llawn dŵr ger tŷ Mabon", "DŴR"},
    {"latin9.html", "ISO-8859-15", "iso-8859-15", Declared::HttpEquiv, "Ça coûte 15 € pour le cœur d'Œdipe",
     "ŒDIPE"},
    {"koi8r.html", "KOI8-R", "koi8-r", Declared::MetaCharset,
     "В чащах юга жил бы цитрус? Да, но фальшивый экземпляр!", "ЦИТРУС"},
    {"sjis.html", "SHIFT_JIS", "shift_jis", Declared::MetaCharset, "色は匂へど散りぬるを、日本語の文章です。",
     "文章"},
    {"eucjp.html", "EUC-JP", "euc-jp", Declared::HttpEquiv, "わが世たれぞ常ならむ、日本語のページ。", "ページ"},
    {"gb2312.html", "GB2312", "gb2312", Declared::MetaCharset, "我能吞下玻璃而不伤身体。", "身体"},
    {"gbk.html", "GBK", "gbk", Declared::MetaCharset, "我能吞下玻璃而不傷身體，繁體也行。", "繁體"},
    {"big5.html", "BIG5", "big5", Declared::HttpEquiv, "我能吞下玻璃而不傷身體。", "玻璃"},
    // A mark of the order of bytes says more than the page's own words.
    {"bomfirst.html", "UTF-8", "windows-1251", Declared::Bom, "Ο λόγος του σημαδιού", "ΛΌΓΟΣ"},
    // A set no converter knows, and one whose bytes are not ASCII where the markup is, are the Windows set.
    {"unknown.html", "CP1252", "x-no-such-set", Declared::MetaCharset, "Voilà déjà l’été", "ÉTÉ"},
    {"ebcdic.html", "CP1252", "ibm037", Declared::HttpEquiv, "Ça coûte 15 €", "COÛTE"},
    // Bytes that make no character become U+FFFD, where they stood; the rest of the page stays.
    {"badutf8.html", "UTF-8", "utf-8", Declared::MetaCharset, "caf\xEF\xBF\xBD au lait", "LAIT"},
    {"cutsjis.html", "SHIFT_JIS", "shift_jis", Declared::MetaCharset, "途中で切れた日本語", "途中", "\x82"},
    {"oddutf16.html", "UTF-16LE", "", Declared::Bom, "Половина знака", "ЗНАКА", "A"},
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The page of one entry, as its author's editor saved it.
std::string PageBytes(const Written& w)
{
    std::string head;
    if (w.declared == Declared::MetaCharset)
        head = std::string("<meta charset=\"") + w.label + "\">";
    else if (w.declared == Declared::HttpEquiv)
        head = std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + w.label + "\">";
    else if (*w.label)
        head = std::string("<meta charset=") + w.label + ">";
    // The page's end is left open when bytes follow it, so that they are the last of the text.
    const bool open = *w.tail;
    const std::string page = "<html><head>" + head + "<title>" + w.text + "</title></head><body><p>" + w.text +
                             (open ? "" : "</p></body></html>\n");
    std::string bytes = Encode(page, w.charset);
    // In a UTF-8 page an invalid byte stands where the reader gets U+FFFD.
    if (std::string_view(w.charset) == "UTF-8") {
        for (size_t at; (at = bytes.find(kReplacement)) != std::string::npos;)
            bytes.replace(at, kReplacement.size(), "\xFF");
    }
    if (w.declared == Declared::Bom)
        bytes = Encode("\uFEFF", w.charset) + bytes;
    return bytes + w.tail;
}

// The text as the reader gets it: an unfinished character at the end is one U+FFFD.
std::string ReadBack(const Written& w)
{
    return std::string(w.text) + std::string(*w.tail ? kReplacement : "") + "\n";
}

class PageEncodings : public ::testing::TestWithParam<Written> {
protected:
    void SetUp() override
    {
        base::FileStream out(document_.string(), base::FileMode::Create);
        package::PackageWriter writer(out);
        writer.Settings.HomePage = "utf8.html";
        for (const Written& w : kPages)
            writer.AddMember(w.member, PageBytes(w));
        writer.Finish();
    }
    test_support::ProgramResult Run(const std::vector<std::string>& words)
    {
        return test_support::RunProgram(VQX_BINARY_DIR "/tools/vqx/vqx", words, scratch_.Path());
    }

    test_support::ScratchFolder scratch_;
    test_support::CacheHome cacheHome_{scratch_ / "cache-home"};
    fs::path document_ = scratch_ / "doc.vqx";
};

TEST_P(PageEncodings, TextGivesThePageBackAsWritten)
{
    const Written& w = GetParam();
    const test_support::ProgramResult r = Run({"text", document_.string(), w.member});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, ReadBack(w));
}

// The word is found in its page, with the page's title in the line the search gives.
TEST_P(PageEncodings, SearchFindsAWordOfThePageWithoutCase)
{
    const Written& w = GetParam();
    const test_support::ProgramResult r = Run({"search", document_.string(), w.searched, "--no-cache"});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    // Snippets of every page found are cut between characters.
    EXPECT_EQ(base::ToWellFormedUtf8(r.out), r.out);
    const std::string member = std::string("\t") + w.member + "\t";
    const size_t line = r.out.find(member);
    ASSERT_NE(line, std::string::npos) << r.out;
    const std::string found = r.out.substr(line, r.out.find('\n', line) - line);
    EXPECT_EQ(found.find(member + w.text + "\t"), 0u) << found;
}

INSTANTIATE_TEST_SUITE_P(EachCharacterSet, PageEncodings, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Written>& info) {
                             std::string name = info.param.member;
                             return name.substr(0, name.find('.'));
                         });

// A page that declares nothing is read as the Windows character set it was always read as, whatever
// its bytes would be in another.
TEST(PageWithoutDeclaration, IsReadAsWindows1252)
{
    test_support::ScratchFolder scratch;
    const fs::path page = scratch.Write("page.html", "<p>\xC3\xA9t\xE9 \x93" "d\xE9j\xE0\x94</p>");
    const test_support::ProgramResult r =
        test_support::RunProgram(VQX_BINARY_DIR "/tools/vqx/vqx", {"text", page.string()}, scratch.Path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "\u00C3\u00A9t\u00E9 \u201Cd\u00E9j\u00E0\u201D\n");
}

}  // namespace
