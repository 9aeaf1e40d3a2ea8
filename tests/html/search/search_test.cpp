#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <stdexcept>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/stream.h"
#include "base/utf8.h"
#include "html/layout/document.h"
#include "html/parser/builder.h"
#include "html/parser/parse_error.h"
#include "html/search/document_search.h"
#include "html/search/page_text.h"
#include "html/search/search_index.h"
#include "html/search/text_fold.h"
#include "package/package.h"
#include "platform/testing/fixed_metric_canvas.h"
#include "tests/package/package_fixture.h"

namespace vqx::search {
namespace {

// An index over pages given as HTML, each named PAGEn.HTM in the order given.
SearchIndex IndexOf(const std::vector<std::string>& pages)
{
    SearchIndex index;
    for (size_t i = 0; i < pages.size(); ++i) {
        PageText page = TextOfPage(pages[i]);
        page.Member = "PAGE" + std::to_string(i + 1) + ".HTM";
        index.Add(std::move(page));
    }
    index.Finish();
    return index;
}

SearchOptions Any()
{
    SearchOptions options;
    options.AnyWord = true;
    return options;
}

SearchOptions Accents()
{
    SearchOptions options;
    options.IgnoreAccents = true;
    return options;
}

SearchOptions Limit(size_t limit)
{
    SearchOptions options;
    options.Limit = limit;
    return options;
}

std::vector<std::string> MembersOf(const std::vector<SearchResult>& results)
{
    std::vector<std::string> members;
    for (const SearchResult& result : results)
        members.push_back(result.Member);
    return members;
}

// Two indexes made from the same pages in different ways give the same answers, field by field.
void ExpectSameResults(const std::vector<SearchResult>& found, const std::vector<SearchResult>& expected)
{
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(expected[i].Member);
        EXPECT_EQ(found[i].Member, expected[i].Member);
        EXPECT_EQ(found[i].Title, expected[i].Title);
        EXPECT_EQ(found[i].MatchCount, expected[i].MatchCount);
        EXPECT_EQ(found[i].TitleMatches, expected[i].TitleMatches);
        EXPECT_EQ(found[i].Snippet, expected[i].Snippet);
        EXPECT_EQ(found[i].FirstMatch, expected[i].FirstMatch);
        EXPECT_EQ(found[i].FirstMatchPos, expected[i].FirstMatchPos);
    }
}
TEST(PageText, IsWhatAReaderSeesWithTheTitle)
{
    PageText page = TextOfPage(
        "<HTML><HEAD><TITLE>The Guide</TITLE><STYLE>p {color: red}</STYLE></HEAD><BODY>"
        "<H1>Opening &amp; closing</H1><P>A <B>wo</B>rd split by markup."
        "<TABLE><TR><TD>cell one<TD>cell two</TABLE><PRE>  pre  text</PRE>"
        "<SCRIPT>var hidden = 1;</SCRIPT></BODY></HTML>");
    EXPECT_EQ(page.Title, "The Guide");
    EXPECT_NE(page.Text.find("Opening & closing"), std::string::npos) << page.Text;
    EXPECT_NE(page.Text.find("word split"), std::string::npos) << page.Text;
    EXPECT_NE(page.Text.find("cell one"), std::string::npos) << page.Text;
    EXPECT_NE(page.Text.find("cell two"), std::string::npos) << page.Text;
    EXPECT_NE(page.Text.find("pre  text"), std::string::npos) << page.Text;
    EXPECT_EQ(page.Text.find("hidden"), std::string::npos) << page.Text;
    EXPECT_EQ(page.Text.find("<B>"), std::string::npos) << page.Text;
}

// The page built as the viewer builds it, fonts and links and all, for the canvas.
std::unique_ptr<html::Document> Built(const std::string& html, platform::Canvas& canvas)
{
    auto document = std::make_unique<html::Document>(html::ScreenServices(canvas));
    html::AnchorNameList anchors;
    base::MemoryStream stream;
    stream.Write(html.data(), html.size());
    stream.Seek(0, base::SeekOrigin::Beginning);
    try {
        html::ParseStream(*document, anchors, stream);
    } catch (const html::ParseError&) {
        // A page cut short keeps what was built before the fault, as the viewer shows it.
    }
    return document;
}

// What Copy of Select All gives for the page laid out at width: every byte the sections hand over, the
// place-holders of pictures and controls read as spaces.
std::string CopiedText(const std::string& html, int16_t width)
{
    class Keeper final : public html::SelectionCounter {
    public:
        void Add(std::string_view piece) override
        {
            for (char c : piece)
                text += IsPlaceHolder(c) ? ' ' : c;
        }
        std::string text;
    };
    platform::testing::FixedMetricCanvas canvas;
    const std::unique_ptr<html::Document> built = Built(html, canvas);
    html::Document& document = *built;
    int16_t maxWidth = 0;
    int32_t curs = 0;
    document.Layout(canvas, 0, width, maxWidth, curs);
    if (document.Empty())
        return {};
    document.SelFrom = 0;
    document.SelTo = document.Last().FirstPos + document.Last().CharCount;
    Keeper keeper;
    document.TextCollector = &keeper;
    document.CopySelection();
    document.TextCollector = nullptr;
    return keeper.text;
}

// Runs of blanks and line ends as one space: where a line breaks is the layout's, not the text's.
std::string Collapsed(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The page's text is taken without a layout; it must hold exactly the words, in the order and with the
// breaks between them, that Copy gives from the page laid out, narrow or wide.
TEST(PageText, HasTheWordsOfCopyWithoutALayout)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> pages = {
        {"lists", "<UL><LI>one item<UL><LI>inner item</UL></UL><OL><LI>first<LI>second</OL>"
                  "<DL><DT>term<DD>definition of it</DL><DIR><LI>dir</DIR>"},
        {"aligned", "<CENTER>a centred line</CENTER><P ALIGN=RIGHT>right<P>left<BLOCKQUOTE>quoted</BLOCKQUOTE>"},
        {"tables", "<TABLE BORDER><CAPTION>top caption</CAPTION><TR><TD ROWSPAN=2>span<TD>b<TR><TD>c</TABLE>"
                   "<TABLE><CAPTION ALIGN=BOTTOM>under</CAPTION><TR><TD>cell<TD><TABLE><TR><TD>nested"
                   "</TABLE></TABLE><TABLE ALIGN=LEFT><TR><TD>floating</TABLE>text beside"},
        {"objects", "<P>before<IMG SRC=x.gif ALT=pic>after <IMG SRC=y.gif ALIGN=LEFT>wrapped text "
                    "<FORM><INPUT NAME=a VALUE=typed> and <SELECT><OPTION>choice</SELECT></FORM>"},
        {"breaks", "<H1>Head</H1>one<BR>two<HR>three<P>four<PRE>  pre   spaced\n\nlast</PRE>&nbsp;x&amp;y"},
        {"too wide", "before<TABLE><TR>" + [] {
             std::string cells;
             for (int i = 0; i < 31; ++i)
                 cells += "<TD>c" + std::to_string(i);
             return cells;
         }() + "</TABLE>after"},
    };
    std::string longParagraph = "<P>";
    for (int i = 0; i < 400; ++i)
        longParagraph += "word" + std::to_string(i) + (i % 7 ? " " : " <B>bold</B> ");
    pages.emplace_back("long paragraph", longParagraph);
    for (const char* folder : {"tests/data/html", "examples/tour"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(VQX_SOURCE_DIR) / folder))
            if (entry.path().extension() == ".html") {
                std::ifstream in(entry.path(), std::ios::binary);
                pages.emplace_back(entry.path().string(), std::string(std::istreambuf_iterator<char>(in), {}));
            }
    ASSERT_GE(pages.size(), 40u);
    for (const auto& [name, html] : pages) {
        SCOPED_TRACE(name);
        const std::string text = TextOfPage(html).Text;
        const std::string walked = Collapsed(text);
        for (int16_t width : {300, 8000})
            EXPECT_EQ(walked, Collapsed(CopiedText(html, width))) << "width " << width;
        // The page is built for its text alone, without font runs or links; built to be shown, it
        // has the very same text, white space and all.
        platform::testing::FixedMetricCanvas canvas;
        EXPECT_EQ(text, TextOfDocument(*Built(html, canvas)));
    }
}

// Each text folded without case and, on request, without accents: Windows bytes come out as the UTF-8
// of their letters, as today's pages are still held in them.
TEST(TextFold, FoldsCaseFullWidthFormsAndAccentsInEveryScript)
{
    const struct {
        const char* text;
        const char* folded;
        const char* bare;
    } cases[] = {
        // Windows bytes: the Latin-1 letters and S, OE, Z with caron, Y with diaeresis. Letters that are no
        // accented form (æ, ß, þ, œ) keep their shape; ð and ø lose their stroke.
        {"\xC9T\xC9 \x8A\x8C\x8E\x9F", "\xC3\xA9t\xC3\xA9 \xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF", "ete s\xC5\x93zy"},
        {"\xD1" "and\xFA \xC6r\xF8 \xDF\xDE\xD0", "\xC3\xB1" "and\xC3\xBA \xC3\xA6r\xC3\xB8 \xC3\x9F\xC3\xBE\xC3\xB0",
         "nandu \xC3\xA6ro \xC3\x9F\xC3\xBE" "d"},
        // The same letters written in UTF-8.
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", "ete"},
        // Greek: the final sigma is a sigma; the tonos is an accent.
        {"\xCE\x86\xCE\xA3\xCE\xA4\xCE\xA5 \xCF\x83\xCE\xBF\xCF\x86\xCF\x8C\xCF\x82",
         "\xCE\xAC\xCF\x83\xCF\x84\xCF\x85 \xCF\x83\xCE\xBF\xCF\x86\xCF\x8C\xCF\x83",
         "\xCE\xB1\xCF\x83\xCF\x84\xCF\x85 \xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x83"},
        // Cyrillic: Ё is е with a diaeresis.
        {"\xD0\x81\xD0\x96\xD0\x98\xD0\x9A", "\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA", "\xD0\xB5\xD0\xB6\xD0\xB8\xD0\xBA"},
        // Turkish: İ is i with its dot; the dotless ı is a letter of its own but for accents.
        {"\xC4\xB0stanbul I\xC5\x9EIK \xC4\xB1\xC5\x9F\xC4\xB1k", "istanbul i\xC5\x9Fik \xC4\xB1\xC5\x9F\xC4\xB1k",
         "istanbul isik isik"},
        // Full-width letters and digits are their ASCII; ideographs and kana have no case.
        {"\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\xA3\xEF\xBC\x91 \xE4\xB8\xAD\xE6\x96\x87", "abc1 \xE4\xB8\xAD\xE6\x96\x87",
         "abc1 \xE4\xB8\xAD \xE6\x96\x87"},
        // A voiced kana loses its marks with the accents; a Hangul syllable, which decomposes into its
        // letters without a mark among them, stays whole.
        {"\xE3\x81\x8C\xE3\x83\x91 \xED\x95\x9C", "\xE3\x81\x8C\xE3\x83\x91 \xED\x95\x9C", "\xE3\x81\x8B \xE3\x83\x8F \xED\x95\x9C"},
        // Accents written as combining marks go too; a word of marks alone keeps them.
        {"E\xCC\x81" "cole", "e\xCC\x81" "cole", "ecole"},
        {"\xCC\x81\xCC\x88", "\xCC\x81\xCC\x88", "\xCC\x81\xCC\x88"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string folded = FoldCase(c.text);
        EXPECT_EQ(folded, c.folded);
        // Accents are taken from folded words, one at a time, as the index and the query take them.
        std::string bare;
        for (auto [start, length] : WordsOf(folded)) {
            if (!bare.empty())
                bare += ' ';
            bare += FoldAccents(folded.substr(start, length));
        }
        EXPECT_EQ(bare, c.bare);
    }
}

// The words of each text, and the walks that find a word's ends from inside the text agree with them.
TEST(TextFold, SplitsWordsOfEveryScriptEachIdeographAndKanaAlone)
{
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"Un caf\xE9, \x93quoted\x94 \x85 na\xEFve \xB5m", {"Un", "caf\xE9", "quoted", "na\xEFve", "\xB5m"}},
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xCE\xBA\xCE\xB1\xCE\xB9", {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "\xCE\xBA\xCE\xB1\xCE\xB9"}},
        {"\xD0\xA0\xD1\x83\xD1\x81\xD1\x8C, \xD0\xB4\xD0\xB0.", {"\xD0\xA0\xD1\x83\xD1\x81\xD1\x8C", "\xD0\xB4\xD0\xB0"}},
        {"\xC4\xB0stanbul'da \xC4\xB1l\xC4\xB1k", {"\xC4\xB0stanbul", "da", "\xC4\xB1l\xC4\xB1k"}},
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEB\xAC\xB8\xEC\x84\x9C", {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "\xEB\xAC\xB8\xEC\x84\x9C"}},
        // No spaces: each ideograph and kana, the prolonged sound mark too, is a word.
        {"\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC\xE3\x81\xB8\xE3\x80\x82",
         {"\xE6\x9D\xB1", "\xE4\xBA\xAC", "\xE3\x82\xBF", "\xE3\x83\xAF", "\xE3\x83\xBC", "\xE3\x81\xB8"}},
        // Thai, written without spaces too: each letter, with the vowel and tone marks on it.
        {"ภาษาไทย ง่าย",
         {"ภ", "า", "ษ", "า", "ไ", "ท", "ย", "ง่", "า", "ย"}},
        // Latin and full-width letters between ideographs part from them.
        {"abc\xE7\x89\x88\xEF\xBC\xA1\xEF\xBC\xA2\xE3\x81\xAE" "9", {"abc", "\xE7\x89\x88", "\xEF\xBC\xA1\xEF\xBC\xA2", "\xE3\x81\xAE", "9"}},
        // A combining mark stays with the letter or kana before it; one after a space is a word.
        {"e\xCC\x81t\xC3\xA9 \xE3\x81\x8B\xE3\x82\x99\xE3\x81\x8D \xCC\x81x",
         {"e\xCC\x81t\xC3\xA9", "\xE3\x81\x8B\xE3\x82\x99", "\xE3\x81\x8D", "\xCC\x81x"}},
        // The no-break space, in either form, parts words; the byte A0 inside "à" does not.
        {"voil\xC3\xA0\xC2\xA0l\xC3\xA0\xA0y", {"voil\xC3\xA0", "l\xC3\xA0", "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string_view text = c.text;
        const auto words = WordsOf(text);
        std::vector<std::string> found;
        for (auto [start, length] : words)
            found.emplace_back(text.substr(start, length));
        EXPECT_EQ(found, c.words);
        for (size_t w = 0; w < words.size(); ++w) {
            const auto [start, length] = words[w];
            const size_t next = w + 1 < words.size() ? words[w + 1].first : text.size();
            EXPECT_EQ(WordEnd(text, start), start + length) << w;
            EXPECT_EQ(StartOfWordBefore(text, start + length), start) << w;
            EXPECT_EQ(NextWordStart(text, start), next) << w;
            // From the word's last character, too.
            EXPECT_EQ(WordEnd(text, base::CharStart(text, start + length - 1)), start + length) << w;
        }
    }
}

TEST(SearchIndex, AllWordsByDefaultAnyOnRequestPhrasesInOrder)
{
    SearchIndex index = IndexOf({
        "<P>The printer prints pages.",
        "<P>Pages of the document; a printer is not named here... printer.",
        "<P>Nothing of the sort.",
        "<P>pages printer",
    });
    EXPECT_EQ(MembersOf(index.Search("printer pages")),
              (std::vector<std::string>{"PAGE4.HTM", "PAGE1.HTM", "PAGE2.HTM"}));
    EXPECT_TRUE(index.Search("printer sort").empty());
    EXPECT_EQ(MembersOf(index.Search("printer sort", Any())).size(), 4u);
    // A query word matches the words it begins; phrase words must follow each other.
    EXPECT_EQ(MembersOf(index.Search("print")).size(), 3u);
    EXPECT_EQ(MembersOf(index.Search("\"printer prints\"")), (std::vector<std::string>{"PAGE1.HTM"}));
    EXPECT_EQ(MembersOf(index.Search("\"pages printer\"")), (std::vector<std::string>{"PAGE4.HTM"}));
    EXPECT_TRUE(index.Search("\"prints printer\"").empty());
    EXPECT_TRUE(index.Search("").empty());
    EXPECT_TRUE(index.Search("  \"\" ...").empty());
}

TEST(SearchIndex, IgnoresCaseAlwaysAndAccentsOnRequest)
{
    SearchIndex index = IndexOf({"<P>Un CAF\xC9 au lait.", "<P>Le cafe noir.", "<P>L&#146;\xE9t\xE9, &#147;quoted&#148;."});
    EXPECT_EQ(MembersOf(index.Search("caf\xE9")), (std::vector<std::string>{"PAGE1.HTM"}));
    EXPECT_EQ(MembersOf(index.Search("CAFE")), (std::vector<std::string>{"PAGE2.HTM"}));
    EXPECT_EQ(index.Search("cafe", Accents()).size(), 2u);
    EXPECT_EQ(index.Search("CAF\xC9", Accents()).size(), 2u);
    // Windows quotes are punctuation: the words between them are found.
    EXPECT_EQ(MembersOf(index.Search("quoted")), (std::vector<std::string>{"PAGE3.HTM"}));
    EXPECT_EQ(MembersOf(index.Search("ETE", Accents())), (std::vector<std::string>{"PAGE3.HTM"}));

    // Titles alike: a word only a title has, a phrase in a title, with and without accents.
    SearchIndex titles = IndexOf({"<TITLE>Cr\xC8me br\xFBl\xE9" "e</TITLE><P>dessert", "<TITLE>Creme</TITLE><P>dessert"});
    struct Case {
        const char* query;
        bool accents;
        std::vector<std::string> found;
    } cases[] = {
        {"cr\xE8me", false, {"PAGE1.HTM"}},
        {"creme", false, {"PAGE2.HTM"}},
        {"creme", true, {"PAGE1.HTM", "PAGE2.HTM"}},
        {"\"creme brul\"", true, {"PAGE1.HTM"}},
        {"\"cr\xE8me brul\"", false, {}},
        {"dessert brulee", true, {"PAGE1.HTM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto results = titles.Search(c.query, c.accents ? Accents() : SearchOptions{});
        EXPECT_EQ(MembersOf(results), c.found);
        for (const SearchResult& result : results)
            EXPECT_GT(result.TitleMatches, 0);
    }
}

// Pages given as UTF-8 engine text, as the parser hands out a page it reads as UTF-8: title, text.
SearchIndex IndexOfTexts(const std::vector<std::pair<std::string, std::string>>& pages)
{
    SearchIndex index;
    for (size_t i = 0; i < pages.size(); ++i)
        index.Add(PageText{"PAGE" + std::to_string(i + 1) + ".HTM", pages[i].first, pages[i].second});
    index.Finish();
    return index;
}

// Words are found in every script, case and full-width forms aside, with their places in the page's
// text although the folded words take other bytes than the text; ideographs and kana are found as the
// phrase of their characters.
TEST(SearchIndex, FindsWordsOfEveryScriptAndIdeographsSideBySide)
{
    SearchIndex index = IndexOfTexts({
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",  // Ελληνικά
         "\xCE\x97 \xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91 \xCF\x84\xCF\x89\xCE\xBD.\r\nneedle"},  // Η ΣΟΦΊΑ των.
        {"", "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xD0\xB8 \xD0\x81\xD0\x96\xD0\x98\xD0\x9A. needle"},  // Ёлка и ЁЖИК.
        {"", "\xC4\xB0STANBUL'da \xC4\xB1l\xC4\xB1k bir g\xC3\xBCn. needle"},  // İSTANBUL'da ılık bir gün.
        {"", "\xE6\x9D\xB1\xE4\xBA\xAC\xE5\xA4\xA7\xE5\xAD\xA6\xE3\x81\xAF\xE5\xA4\xA7\xE5\xAD\xA6\xE3\x81\xA7\xE3\x81\x99"
             "\xE3\x80\x82needle"},  // 東京大学は大学です。
        {"", "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC\xE3\x81\xB8\xE3\x80\x82"
             "\xE4\xBA\xAC\xE9\x83\xBD\xE3\x81\xAE\xE5\xA4\xA7\xE5\xAD\xA6"},  // 東京タワーへ。京都の大学
        {"", "\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3\xE3\x80\x80\xEF\xBD\x8E\xEF\xBD\x85\xEF\xBD\x85\xEF\xBD\x84"
             "\xEF\xBD\x8C\xEF\xBD\x85"},  // ＡＢＣ　ｎｅｅｄｌｅ
        {"", "Un caf\xE9 au lait, needle"},  // Windows bytes, as today's pages still are
        {"", "เป็นมนุษย์สุดประเสริฐ"},
        // Latin-1 letters in UTF-8, a capital cut by every sixteen bytes somewhere, the signs that part words.
        {"", "Le d\xC3\xA9j\xC3\xA0-vu d'un \xC3\x89T\xC3\x89 \xC3\x80 PARIS \xC3\x97 3 \xC3\xB7 2, stra\xC3\x9F" "e, "
             "\xC3\xBF, na\xC3\xAFve CR\xC3\x88ME BR\xC3\x9BL\xC3\x89" "E \xC3\x85NGSTR\xC3\x96M needle"},
    });
    const struct {
        const char* query;
        bool accents;
        std::vector<std::string> found;
        const char* firstMatch;  // of the first page found
    } cases[] = {
        {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", false, {"PAGE1.HTM"}, "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91"},
        {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1", false, {}, ""},
        {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1", true, {"PAGE1.HTM"}, "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91"},
        {"\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA", false, {"PAGE2.HTM"}, "\xD0\x81\xD0\x96\xD0\x98\xD0\x9A"},
        {"\xD0\x95\xD0\x96", true, {"PAGE2.HTM"}, "\xD0\x81\xD0\x96\xD0\x98\xD0\x9A"},
        {"istanbul", false, {"PAGE3.HTM"}, "\xC4\xB0STANBUL"},
        {"\xC4\xB1l\xC4\xB1k", false, {"PAGE3.HTM"}, "\xC4\xB1l\xC4\xB1k"},
        {"ilik", true, {"PAGE3.HTM"}, "\xC4\xB1l\xC4\xB1k"},
        // Two ideographs are found side by side, wherever they stand: more often first.
        {"\xE5\xA4\xA7\xE5\xAD\xA6", false, {"PAGE4.HTM", "PAGE5.HTM"}, "\xE5\xA4\xA7\xE5\xAD\xA6"},
        {"\xE4\xBA\xAC\xE5\xA4\xA7", false, {"PAGE4.HTM"}, "\xE4\xBA\xAC\xE5\xA4\xA7"},
        {"\xE5\xAD\xA6\xE4\xBA\xAC", false, {}, ""},
        {"\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC", false, {"PAGE5.HTM"},
         "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC"},
        // One ideograph alone; words parted by the ideographic space are found apart.
        {"\xE9\x83\xBD", false, {"PAGE5.HTM"}, "\xE9\x83\xBD"},
        {"\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC\xE3\x80\x80\xE4\xBA\xAC\xE9\x83\xBD", false, {"PAGE5.HTM"},
         "\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC needle", false, {"PAGE4.HTM"}, "\xE6\x9D\xB1\xE4\xBA\xAC"},
        // Full-width letters are their ASCII, in the page and in the query.
        {"abc", false, {"PAGE6.HTM"}, "\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3"},
        {"\xEF\xBC\xAE\xEF\xBC\xA5\xEF\xBC\xA5\xEF\xBC\xA4", false,
         {"PAGE1.HTM", "PAGE2.HTM", "PAGE3.HTM", "PAGE4.HTM", "PAGE6.HTM", "PAGE7.HTM", "PAGE9.HTM"}, "needle"},
        // A Thai word inside its sentence, which no space parts.
        {"มนุษย์", false, {"PAGE8.HTM"}, "มนุษย์"},
        // A word typed in UTF-8 finds it in a page still held in Windows bytes.
        {"caf\xC3\xA9", false, {"PAGE7.HTM"}, "caf\xE9"},
        {"\"cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\"", false, {"PAGE9.HTM"}, "CR\xC3\x88ME BR\xC3\x9BL\xC3\x89" "E"},
        {"\xC3\xA9t\xC3\xA9 \xC3\xA5ngstr\xC3\xB6m stra\xC3\x9F" "e \xC3\xBF", false, {"PAGE9.HTM"}, "\xC3\x89T\xC3\x89"},
        {"creme brulee angstrom", true, {"PAGE9.HTM"}, "CR\xC3\x88ME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        SearchOptions options;
        options.IgnoreAccents = c.accents;
        const auto results = index.Search(c.query, options);
        EXPECT_EQ(MembersOf(results), c.found);
        if (!results.empty()) {
            EXPECT_EQ(results[0].FirstMatch, c.firstMatch);
        }
    }
    // Every page's match lies where the page's text has it, after the letters that fold into other
    // bytes before it.
    for (const SearchResult& result : index.Search("needle")) {
        SCOPED_TRACE(result.Member);
        const std::string_view text = index.Page(std::stoul(result.Member.substr(4)) - 1).Text;
        ASSERT_GE(result.FirstMatchPos, 0);
        EXPECT_EQ(text.substr(static_cast<size_t>(result.FirstMatchPos), result.FirstMatch.size()), result.FirstMatch);
        EXPECT_EQ(FoldCase(result.FirstMatch), "needle");
    }
    const auto titled = index.Search("\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xB1", Accents());
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(titled[0].TitleMatches, 1);
}

// Snippets are cut between characters, count characters, and part lines at blanks as ever: the
// no-break space is one, in UTF-8 and as a Windows byte, and the byte A0 that ends "à" is none.
TEST(SearchIndex, SnippetsAreCutBetweenCharacters)
{
    std::string ideographs;
    for (int i = 0; i < 200; ++i)
        ideographs += i == 100 ? "\xE9\x87\x9D" : "\xE4\xB8\x80\xE5\xAD\x97";  // 針 among 一字
    SearchIndex index = IndexOfTexts({
        {"", ideographs},
        {"", "voil\xC3\xA0\xC2\xA0needle l\xC3\xA0"},
        {"", "a\xA0needle\xA0" "b"},
        {"\xCE\xA4\xCE\xAF\xCF\x84\xCE\xBB\xCE\xBF\xCF\x82", std::string(200, 'x') + "\xCE\xB1"},
    });
    const auto cut = index.Search("\xE9\x87\x9D");
    ASSERT_EQ(cut.size(), 1u);
    const std::string& snippet = cut[0].Snippet;
    EXPECT_EQ(base::ToWellFormedUtf8(snippet), snippet);
    EXPECT_EQ(snippet.substr(0, 3), "...");
    EXPECT_EQ(snippet.substr(snippet.size() - 3), "...");
    // 40 characters before the match and 80 after, each end out to the end of a word: here one more.
    EXPECT_EQ(base::CountChars(snippet), 3 + 41 + 1 + 81 + 3);
    EXPECT_NE(snippet.find("\xE9\x87\x9D"), std::string::npos);

    EXPECT_EQ(index.Search("needle")[0].Snippet, "voil\xC3\xA0 needle l\xC3\xA0");
    EXPECT_EQ(index.Search("needle")[1].Snippet, "a needle b");
    // A page found by its title alone shows its first 120 characters.
    const auto titled = index.Search("\xCF\x84\xCE\xAF\xCF\x84\xCE\xBB\xCE\xBF\xCF\x82");
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(titled[0].Snippet, std::string(120, 'x'));
}

TEST(SearchIndex, RanksTitlesFirstThenMoreAndCloserMatches)
{
    SearchIndex index = IndexOf({
        "<P>sound once.",
        "<P>sound sound sound.",
        "<TITLE>Sound</TITLE><P>Nothing else here.",
        "<P>background music sound, far from background; background and sound, sound and background.",
        "<P>background sound together.",
    });
    EXPECT_EQ(MembersOf(index.Search("sound")),
              (std::vector<std::string>{"PAGE3.HTM", "PAGE2.HTM", "PAGE4.HTM", "PAGE1.HTM", "PAGE5.HTM"}));
    const auto both = MembersOf(index.Search("background sound"));
    ASSERT_EQ(both.size(), 2u);
    // Page 4 has many more matches than page 5, whose two are side by side.
    EXPECT_EQ(both[0], "PAGE4.HTM");
    auto close = MembersOf(index.Search("background sound", Limit(1)));
    EXPECT_EQ(close.size(), 1u);

    SearchIndex near = IndexOf({"<P>alpha x x x x x x x x x x beta.", "<P>alpha beta."});
    EXPECT_EQ(MembersOf(near.Search("alpha beta")), (std::vector<std::string>{"PAGE2.HTM", "PAGE1.HTM"}));
}

TEST(SearchIndex, ResultsCarryCountSnippetAndTheFirstMatch)
{
    std::string longText = "<P>";
    for (int i = 0; i < 40; ++i)
        longText += "filler" + std::to_string(i) + " ";
    longText += "the Needle in\r\nthe haystack";
    for (int i = 0; i < 40; ++i)
        longText += " more" + std::to_string(i);
    SearchIndex index = IndexOf({longText});
    auto results = index.Search("needle");
    ASSERT_EQ(results.size(), 1u);
    const SearchResult& result = results[0];
    EXPECT_EQ(result.MatchCount, 1);
    EXPECT_EQ(result.FirstMatch, "Needle");
    EXPECT_EQ(index.Page(0).Text.substr(static_cast<size_t>(result.FirstMatchPos), 6), "Needle");
    EXPECT_NE(result.Snippet.find("the Needle in the haystack"), std::string::npos) << result.Snippet;
    EXPECT_EQ(result.Snippet.substr(0, 3), "...");
    EXPECT_EQ(result.Snippet.substr(result.Snippet.size() - 3), "...");
    EXPECT_LT(result.Snippet.size(), 160u);
    EXPECT_EQ(result.Snippet.find('\n'), std::string::npos);

    auto phrase = index.Search("\"needle in the hay\"");
    ASSERT_EQ(phrase.size(), 1u);
    EXPECT_EQ(phrase[0].FirstMatch, "Needle in the haystack");
}

// Pairs of words of one length that differ in their last byte only, at the end of a first, second and
// third stretch of eight bytes.
const std::vector<std::string> kAlike = {"abcdefgh", "abcdefgi", "abcdefghjq", "abcdefghjr", "abcdefghijklmnopqr",
                                         "abcdefghijklmnopqs", "b", "y"};

// Pages split among workers, each adding its pages in an order of its own, and merged, answer every
// query as the pages added one by one do; so do pages added after a merge.
TEST(SearchIndex, MergedPartsAnswerAsOnePass)
{
    std::vector<PageText> pages;
    for (int n = 0; n < 40; ++n) {
        std::string html = "<TITLE>Part ";
        html += std::to_string(n % 7);
        html += "</TITLE><P>";
        // Words that differ only past their eighth or sixteenth byte, or only in length, and enough
        // distinct words to make the dictionaries grow.
        for (const std::string& word : kAlike)
            if ((n + word.size()) % 3 == 0) {
                html += word;
                html += ' ';
            }
        for (int k = 0; k < 60; ++k) {
            html += 'w';
            html += std::to_string((n * 37 + k * 11) % 900);
            html += k % 9 == 0 ? ". " : " ";
        }
        html += n % 5 == 0 ? "the common phrase" : "common the phrase";
        PageText page = TextOfPage(html);
        page.Member = "P";
        page.Member += std::to_string(100 + n);
        page.Member += ".HTM";
        pages.push_back(std::move(page));
    }
    SearchIndex single;
    for (const PageText& page : pages)
        single.Add(page);
    single.Finish();

    std::vector<PartialIndex> parts(3);
    for (size_t n = pages.size(); n-- > 0;)
        parts[n % 3].Add(static_cast<uint32_t>(n), pages[n]);
    SearchIndex merged;
    merged.Merge(parts, 3);
    EXPECT_TRUE(parts.empty());

    std::vector<PartialIndex> firstHalf(2);
    for (size_t n = 0; n < 20; ++n)
        firstHalf[n % 2].Add(static_cast<uint32_t>(n), pages[n]);
    SearchIndex twice;
    twice.Merge(firstHalf, 2);
    for (size_t n = 20; n < pages.size(); ++n)
        twice.Add(pages[n]);
    twice.Finish();

    ASSERT_EQ(merged.PageCount(), pages.size());
    for (size_t n = 0; n < pages.size(); ++n) {
        EXPECT_EQ(merged.Page(n).Member, pages[n].Member);
        EXPECT_EQ(twice.Page(n).Member, pages[n].Member);
    }
    for (const char* query : {"abcdefgh", "abcdefgi", "abcdefghj", "abcdefghijklmnopqs", "b", "w1", "w899", "w450 w451",
                              "\"the common\"", "part", "part 3", "nothing"}) {
        SCOPED_TRACE(query);
        const auto expected = single.Search(query, Any());
        ExpectSameResults(merged.Search(query, Any()), expected);
        ExpectSameResults(twice.Search(query, Any()), expected);
    }
    // A phrase never runs on from the last word of one page to the first of the next.
    EXPECT_EQ(single.Search("\"the phrase\"").size(), 32u);
    for (const SearchIndex* index : {&single, &merged, &twice}) {
        EXPECT_TRUE(index->Search("\"phrase abcdefgh\"").empty());
        EXPECT_TRUE(index->Search("\"phrase w\"").empty());
    }
    // Words alike in their first bytes stay apart: each is found once on each page that has it.
    for (const std::string& word : kAlike) {
        if (word == "abcdefgh")
            continue;  // the beginning of others
        SCOPED_TRACE(word);
        size_t expected = 0;
        for (size_t n = 0; n < pages.size(); ++n)
            expected += (n + word.size()) % 3 == 0;
        const auto results = merged.Search(word);
        EXPECT_EQ(results.size(), expected);
        for (const SearchResult& result : results)
            EXPECT_EQ(result.MatchCount, 1);
    }
}

// A worker's pages added one after the other are laid out in runs of many pages, and a long document
// needs several: a run that starts after another must number its places on from the last one's.
TEST(SearchIndex, PagesAddedInLongRunsAnswerAsPagesAddedApart)
{
    std::vector<PageText> pages;
    for (int n = 0; n < 40; ++n) {
        std::string text;
        for (int k = 0; k < 8000; ++k) {
            text += 'v';
            text += std::to_string((n * 131 + k * 7) % 5000);
            text += ' ';
        }
        text += n % 4 == 0 ? "needle in the hay\r\n" : "hay in the needle\r\n";
        PageText page;
        page.Member = "LONG" + std::to_string(n) + ".HTM";
        page.Text = std::move(text);
        pages.push_back(std::move(page));
    }
    SearchIndex runs;
    for (const PageText& page : pages)
        runs.Add(page);
    runs.Finish();
    // Given from the last to the first, no two pages make a run.
    std::vector<PartialIndex> apart(1);
    for (size_t n = pages.size(); n-- > 0;)
        apart[0].Add(static_cast<uint32_t>(n), pages[n]);
    SearchIndex single;
    single.Merge(apart, 1);
    for (const char* query : {"v17", "v4999 v3", "\"needle in\"", "\"the hay\"", "\"v4 v11\"", "hay needle"}) {
        SCOPED_TRACE(query);
        const auto expected = single.Search(query);
        ASSERT_FALSE(expected.empty());
        ExpectSameResults(runs.Search(query), expected);
    }
    // Checked against a plain reading too: a word beginning many others has places of many words.
    for (const SearchResult& result : runs.Search("v17")) {
        const std::string& text = pages[std::stoul(result.Member.substr(4))].Text;
        int count = 0;
        int32_t first = -1;
        for (auto [start, length] : WordsOf(text))
            if (text.compare(start, 3, "v17") == 0) {
                count += 1;
                if (first < 0)
                    first = static_cast<int32_t>(start);
            }
        EXPECT_EQ(result.MatchCount, count);
        EXPECT_EQ(result.FirstMatchPos, first);
    }
    const auto needles = runs.Search("\"needle in the hay\"");
    ASSERT_EQ(needles.size(), 10u);
    for (const SearchResult& result : needles)
        EXPECT_EQ(result.FirstMatch, "needle in the hay");
}

// Parts with many words have them joined on several threads, each thread a share of the words; a
// later merge joins its words to those held.
TEST(SearchIndex, WordsJoinedOnSeveralThreadsAnswerAsOnePass)
{
    std::vector<PageText> pages;
    for (int n = 0; n < 60; ++n) {
        PageText page;
        // Appended piece by piece: g++ 12 at -O3 misreads a chain of + as an overlapping copy.
        page.Member = "W";
        page.Member += std::to_string(n);
        page.Member += ".HTM";
        page.Title = "title";
        page.Title += std::to_string(n % 4);
        page.Title += " x";
        page.Title += std::to_string(n);
        for (int k = 0; k < 300; ++k) {
            page.Text += 'x';
            page.Text += std::to_string(n * 300 + k);
            page.Text += " w";
            page.Text += std::to_string(k);
            page.Text += ' ';
        }
        pages.push_back(std::move(page));
    }
    SearchIndex single;
    for (const PageText& page : pages)
        single.Add(page);
    single.Finish();
    SearchIndex joined;
    for (size_t half = 0; half < 2; ++half) {
        std::vector<PartialIndex> parts(3);
        for (size_t n = 30 * half; n < 30 * half + 30; ++n)
            parts[n % 3].Add(static_cast<uint32_t>(n - 30 * half), pages[n]);
        joined.Merge(parts, 3);
    }
    ASSERT_EQ(joined.PageCount(), pages.size());
    for (const char* query : {"x123", "x17999", "x4", "w299 x5", "\"w3 x\"", "\"w17 x9018\"", "title2", "x1 w1"}) {
        SCOPED_TRACE(query);
        const auto expected = single.Search(query);
        ASSERT_FALSE(expected.empty());
        ExpectSameResults(joined.Search(query), expected);
    }
    EXPECT_EQ(MembersOf(joined.Search("x17999")), (std::vector<std::string>{"W59.HTM"}));
}

class DocumentSearchTest : public package::testing::PackageTest {};

// Opens the package at path for each worker, counting the workers.
DocumentSearch::PackageOpener CountingOpener(const std::string& path, std::atomic<int>& opened)
{
    return [path, &opened] {
        ++opened;
        auto package = std::make_unique<package::Package>();
        package->Open(path, false, {});
        return package;
    };
}

TEST_F(DocumentSearchTest, BuildsOnAWorkerFromPagesOnlyAndSkipsDamagedOnes)
{
    const std::string path = Make("doc.vqx", [](package::PackageWriter& writer) {
        writer.AddMember("INDEX.HTML", "<TITLE>Home</TITLE><P>Welcome to the tour.");
        writer.AddMember("GUIDE\\KEYS.HTM", "<P>The keys of the tour: F3 finds again.");
        writer.AddMember("NOTES.TXT", "tour notes are no page");
        writer.AddMember("PICTURE.GIF", "GIF89a tour");
        const std::string broken = "<P>tour of a damaged page";
        package::MemberOptions damaged;
        damaged.flipStoredByte = true;
        writer.AddMember("BROKEN.HTM", reinterpret_cast<const uint8_t*>(broken.data()), broken.size(), 0, damaged);
    });
    DocumentSearch search([path] {
        auto package = std::make_unique<package::Package>();
        package->Open(path, false, {});
        return package;
    });
    EXPECT_FALSE(search.Ready());
    search.Start();
    search.Start();
    search.Wait();
    ASSERT_TRUE(search.Ready());
    EXPECT_EQ(search.Error(), "");
    EXPECT_EQ(search.PagesTotal(), 3);
    EXPECT_EQ(search.PagesDone(), 3);
    EXPECT_EQ(search.PagesSkipped(), 1);
    auto results = search.Index().Search("tour");
    EXPECT_EQ(MembersOf(results), (std::vector<std::string>{"GUIDE\\KEYS.HTM", "INDEX.HTML"}));
    EXPECT_EQ(results[1].Title, "Home");
}

TEST_F(DocumentSearchTest, PagesReadByManyWorkersKeepTheDirectoryOrder)
{
    const std::string path = Make("many.vqx", [](package::PackageWriter& writer) {
        for (int n = 0; n < 200; ++n) {
            std::string html = "<P>page ";
            html += std::to_string(n);
            html += n % 10 == 0 ? " tenth" : " other";
            writer.AddMember("PAGE" + std::to_string(1000 - n) + ".HTM", html);
        }
    });
    std::atomic<int> opened{0};
    DocumentSearch search(CountingOpener(path, opened));
    search.Start();
    search.Wait();
    ASSERT_EQ(search.Error(), "");
    const SearchIndex& index = search.Index();
    ASSERT_EQ(index.PageCount(), 200u);
    for (size_t n = 0; n < 200; ++n)
        EXPECT_EQ(index.Page(n).Member, "PAGE" + std::to_string(1000 - n) + ".HTM");
    EXPECT_EQ(index.Search("tenth").size(), 20u);
    EXPECT_EQ(index.Search("page").size(), 200u);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(opened.load(), 1);
    }
}

// A process held to fewer processors than the machine has starts no more workers than it may run at once.
TEST_F(DocumentSearchTest, WorkersAreNoMoreThanTheProcessorsTheProcessMayUse)
{
    const std::string path = Make("many.vqx", [](package::PackageWriter& writer) {
        for (int n = 0; n < 400; ++n)
            writer.AddMember("PAGE" + std::to_string(n) + ".HTM", "<P>page number" + std::to_string(n));
    });
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 3)
        GTEST_SKIP() << "needs a machine of three processors at least";
    // Held to two of them: the build's thread, started from here, is held as this one is.
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    std::atomic<int> opened{0};
    DocumentSearch search(CountingOpener(path, opened));
    search.Start();
    search.Wait();
    sched_setaffinity(0, sizeof all, &all);
    ASSERT_EQ(search.Error(), "");
    EXPECT_EQ(search.Index().Search("number399").size(), 1u);
    EXPECT_EQ(opened.load(), 2);
}

TEST_F(DocumentSearchTest, PagesOfWorkersThatCannotOpenThePackageAreReadByTheOthers)
{
    const std::string path = Make("many.vqx", [](package::PackageWriter& writer) {
        for (int n = 0; n < 300; ++n)
            writer.AddMember("PAGE" + std::to_string(n) + ".HTM", "<P>page number" + std::to_string(n));
    });
    // Only the first two opens work.
    std::atomic<int> opened{0};
    DocumentSearch search([path, &opened] {
        if (++opened > 2)
            throw base::Exception("no more");
        auto package = std::make_unique<package::Package>();
        package->Open(path, false, {});
        return package;
    });
    search.Start();
    search.Wait();
    ASSERT_EQ(search.Error(), "");
    ASSERT_EQ(search.Index().PageCount(), 300u);
    EXPECT_EQ(search.PagesDone(), 300);
    for (int n = 0; n < 300; n += 37)
        EXPECT_EQ(MembersOf(search.Index().Search("number" + std::to_string(n))),
                  (std::vector<std::string>{"PAGE" + std::to_string(n) + ".HTM"}));
}

TEST_F(DocumentSearchTest, ReportsADocumentThatCannotBeOpened)
{
    Write("bad.vqx", std::string(100, 'x'));
    const std::string path = PathOf("bad.vqx");
    DocumentSearch search([path] {
        auto package = std::make_unique<package::Package>();
        package->Open(path, false, {});
        return package;
    });
    search.Start();
    search.Wait();
    EXPECT_TRUE(search.Ready());
    EXPECT_NE(search.Error(), "");
    EXPECT_EQ(search.Index().PageCount(), 0u);
}

// ---- the index's image

// An image as a file holds it: bytes on an 8-byte boundary, copied out of the index that wrote them.
struct ImageCopy {
    explicit ImageCopy(std::span<const std::byte> image) : words((image.size() + 7) / 8), size(image.size())
    {
        std::memcpy(words.data(), image.data(), image.size());
    }
    std::span<std::byte> Bytes() { return {reinterpret_cast<std::byte*>(words.data()), size}; }
    std::vector<uint64_t> words;
    size_t size;
};

// Pages with titles, accents, phrases and words enough for several blocks of text.
SearchIndex ImageSource()
{
    std::vector<std::string> pages = {
        "<TITLE>Alpha title</TITLE><P>alpha beta gamma. The delta epsilon phrase.",
        "<TITLE>Caf\xE9 menu</TITLE><P>Un caf\xE9 noir, beta and alphabet soup.",
        "<P>delta then epsilon; gamma alone.",
    };
    std::string longPage = "<TITLE>Long</TITLE><P>";
    // In steps: g++ 12 at -O3 misreads "w" + ... as an overlapping copy.
    for (int k = 0; k < 30000; ++k) {
        longPage += 'w';
        longPage += std::to_string(k % 4000);
        longPage += k % 500 == 0 ? " alpha " : k % 200 == 0 ? "<P>" : " ";
    }
    pages.push_back(longPage);
    return IndexOf(pages);
}

const std::vector<std::pair<std::string, SearchOptions>>& ImageQueries()
{
    static const std::vector<std::pair<std::string, SearchOptions>> queries = {
        {"alpha", {}}, {"beta gamma", {}}, {"\"delta epsilon\"", {}}, {"cafe", Accents()},
        {"title menu", Any()}, {"w3999", {}}, {"w12 alpha", Limit(1)}, {"nothing", {}}};
    return queries;
}

TEST(IndexImage, ReadBackAnswersAsTheIndexThatWroteIt)
{
    const SearchIndex built = ImageSource();
    ImageCopy copy(built.Image());
    ASSERT_GT(copy.size, size_t{3} << 16) << "the long page's text should span several blocks";
    for (ImageCheck check : {ImageCheck::Whole, ImageCheck::AsUsed}) {
        const SearchIndex read = SearchIndex::Open(copy.Bytes(), nullptr, check);
        ASSERT_EQ(read.PageCount(), built.PageCount());
        for (size_t p = 0; p < built.PageCount(); ++p) {
            EXPECT_EQ(read.Page(p).Member, built.Page(p).Member);
            EXPECT_EQ(read.Page(p).Title, built.Page(p).Title);
            EXPECT_EQ(read.Page(p).Text, built.Page(p).Text);
        }
        for (const auto& [query, options] : ImageQueries()) {
            SCOPED_TRACE(query);
            ExpectSameResults(read.Search(query, options), built.Search(query, options));
        }
    }
    // The stamp goes with the image; an index read back takes no more pages.
    IndexStamp stamp{};
    stamp[0] = 7;
    stamp[31] = 9;
    SearchIndex stamped;
    std::vector<PartialIndex> parts(1);
    parts[0].Add(0, TextOfPage("<P>stamped"));
    stamped.Merge(parts, 1, stamp);
    ImageCopy stampedCopy(stamped.Image());
    SearchIndex read = SearchIndex::Open(stampedCopy.Bytes(), nullptr, ImageCheck::Whole);
    EXPECT_EQ(read.Stamp(), stamp);
    read.Add(TextOfPage("<P>more"));
    EXPECT_THROW(read.Finish(), std::logic_error);
}

// A file held in memory, as the cache's file is mapped: what is written is seen where Map put it. It
// takes a number of writes and then fails, as a disk that fills up does.
class MemoryFile final : public ImageFile {
public:
    explicit MemoryFile(int writes) : words_(std::make_shared<std::vector<uint64_t>>(size_t{1} << 20)), writes_(writes) {}

    bool Write(uint64_t size, std::span<const ImageSegment> segments) override
    {
        ++made_;
        if (writes_-- <= 0)
            return false;
        if (size > 0)
            size_ = size;
        for (const ImageSegment& segment : segments) {
            if (segment.at + segment.size > Room())
                return false;
            std::memcpy(Bytes() + segment.at, segment.data, segment.size);
            size_ = std::max<uint64_t>(size_, segment.at + segment.size);
        }
        return true;
    }
    bool Read(uint64_t at, std::span<std::byte> to) override
    {
        std::fill(to.begin(), to.end(), std::byte{0});
        if (at < size_)
            std::memcpy(to.data(), Bytes() + at, std::min<uint64_t>(to.size(), size_ - at));
        return true;
    }
    std::pair<std::span<const std::byte>, std::shared_ptr<const void>> Map() override
    {
        return {std::span<const std::byte>(Bytes(), size_), words_};
    }
    bool Holds(std::span<const std::byte> image) const { return image.data() == Bytes(); }
    int Writes() const { return made_; }

private:
    std::byte* Bytes() const { return reinterpret_cast<std::byte*>(words_->data()); }
    uint64_t Room() const { return words_->size() * sizeof(uint64_t); }

    std::shared_ptr<std::vector<uint64_t>> words_;
    uint64_t size_ = 0;
    int writes_;
    int made_ = 0;
};

// What workers put into the image's file as they read the pages (texts, where words start, places), many
// pages at a time and the parts' stretches in the order they came, answers as what is kept in memory,
// wherever the file fails: a stretch the file does not take stays in memory, and an image that cannot
// be made in the file is made in memory from what was stored, read back.
TEST(IndexImage, PagesStoredInTheFileAnswerAsPagesKeptInMemory)
{
    std::vector<PageText> pages;
    for (int n = 0; n < 90; ++n) {
        PageText page;
        // In steps: g++ 12 at -O3 misreads a chain of + as an overlapping copy.
        page.Member = "P";
        page.Member += std::to_string(n);
        page.Member += ".HTM";
        page.Title = n % 7 == 0 ? "Seventh" : "Page";
        for (int k = 0; k < 1500; ++k) {
            page.Text += 'w';
            page.Text += std::to_string((n * 31 + k * 11) % 3000);
            page.Text += k % 300 == n % 300 ? " needle " : " ";
        }
        pages.push_back(std::move(page));
    }
    auto partsOf = [&](PageStore* store) {
        // Three workers, each its pages one after the other but the last third read first by another.
        std::vector<PartialIndex> parts(3);
        for (PartialIndex& part : parts)
            if (store != nullptr)
                part.StoreIn(*store);
        for (size_t n = 0; n < pages.size(); ++n)
            parts[n < 30 ? 0 : n < 60 ? 1 : n % 2 + 1].Add(static_cast<uint32_t>(n), pages[n]);
        return parts;
    };
    std::vector<PartialIndex> inMemory = partsOf(nullptr);
    SearchIndex expected;
    expected.Merge(inMemory, 2);
    const std::vector<std::string> queries = {"needle", "w17 needle", "\"w44 w55\"", "seventh w2", "w2999"};
    // The stretches go in several writes: each part's first when it is full, its last when it is sealed.
    MemoryFile probe(1000);
    PageStore probeStore(probe);
    for (PartialIndex& part : partsOf(&probeStore))
        part.Seal();
    const int stretches = probe.Writes();
    ASSERT_GE(stretches, 4);

    const struct {
        const char* what;
        int writes;       // that the file takes
        bool intoFile;    // whether the image is to be written into the store's file
        bool inTheFile;   // whether the image then lies in it
    } cases[] = {
        {"every write taken", 1000, true, true},
        {"the first stretch taken, then none", 1, true, false},
        {"the stretches taken, not the image", stretches, true, false},
        {"the image made in memory", 1000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile file(c.writes);
        PageStore store(file);
        std::vector<PartialIndex> parts = partsOf(&store);
        SearchIndex index;
        index.Merge(parts, 2, {}, c.intoFile ? &file : nullptr);
        EXPECT_EQ(file.Holds(index.Image()), c.inTheFile);
        ASSERT_EQ(index.PageCount(), pages.size());
        for (size_t n = 0; n < pages.size(); ++n)
            ASSERT_EQ(index.Page(n).Text, pages[n].Text) << n;
        for (const std::string& query : queries) {
            SCOPED_TRACE(query);
            ExpectSameResults(index.Search(query), expected.Search(query));
        }
        ImageCopy copy(index.Image());
        const SearchIndex read = SearchIndex::Open(copy.Bytes(), nullptr, ImageCheck::Whole);
        ExpectSameResults(read.Search("needle"), expected.Search("needle"));
    }
}

// A changed byte anywhere is found before it is believed: opened whole, the image is refused; checked as
// it is read, a query finds the damage or reads nothing of it and answers as before.
TEST(IndexImage, DamageAnywhereIsFoundBeforeItIsBelieved)
{
    const SearchIndex built = ImageSource();
    std::vector<std::vector<SearchResult>> expected;
    for (const auto& [query, options] : ImageQueries())
        expected.push_back(built.Search(query, options));
    const ImageCopy good(built.Image());
    int found = 0;
    for (size_t at = 0; at < good.size; at += at < 8192 ? 13 : 1021) {
        SCOPED_TRACE(at);
        ImageCopy damaged = good;
        damaged.Bytes()[at] ^= std::byte{0x10};
        EXPECT_THROW(SearchIndex::Open(damaged.Bytes(), nullptr, ImageCheck::Whole), DamagedIndex);
        try {
            const SearchIndex read = SearchIndex::Open(damaged.Bytes(), nullptr, ImageCheck::AsUsed);
            for (size_t q = 0; q < expected.size(); ++q)
                ExpectSameResults(read.Search(ImageQueries()[q].first, ImageQueries()[q].second), expected[q]);
            for (size_t p = 0; p < read.PageCount(); ++p)
                EXPECT_EQ(read.Page(p).Text, built.Page(p).Text);
        } catch (const DamagedIndex&) {
            ++found;
            continue;
        }
        ADD_FAILURE() << "damage went unnoticed";
    }
    EXPECT_GT(found, 100);
    // The texts come first, the long page's last of them, and the other tables after: a query that shows
    // that page finds damage in the second block, which holds nothing but its text; a query that shows
    // another page reads nothing of it.
    const std::vector<SearchResult> soup = built.Search("soup");
    ASSERT_EQ(soup.size(), 1u);
    ASSERT_GT(built.Page(3).Text.size(), 150000u);
    for (size_t at = 4096 + 65536; at < 4096 + 2 * 65536; at += 4093) {
        SCOPED_TRACE(at);
        ImageCopy damaged = good;
        damaged.Bytes()[at] ^= std::byte{0x01};
        const SearchIndex read = SearchIndex::Open(damaged.Bytes(), nullptr, ImageCheck::AsUsed);
        ExpectSameResults(read.Search("soup"), soup);
        EXPECT_THROW(read.Search("w12", Limit(1)), DamagedIndex);
    }
}

TEST(IndexImage, ImagesCutShortGrownOrForeignAreRefused)
{
    const SearchIndex built = ImageSource();
    const ImageCopy good(built.Image());
    for (size_t size : {size_t{0}, size_t{8}, size_t{100}, size_t{4096}, good.size / 2, good.size - 1}) {
        SCOPED_TRACE(size);
        ImageCopy cut = good;
        EXPECT_THROW(SearchIndex::Open(cut.Bytes().first(size), nullptr, ImageCheck::AsUsed), DamagedIndex);
    }
    ImageCopy grown = good;
    grown.words.push_back(0);
    grown.size += 8;
    EXPECT_THROW(SearchIndex::Open(grown.Bytes(), nullptr, ImageCheck::AsUsed), DamagedIndex);
    // Another kind of file, version, byte order or reading of the pages: each resealed, so that only the
    // header's fields tell.
    for (size_t at : {size_t{0}, size_t{8}, size_t{12}, size_t{24}}) {
        ImageCopy other = good;
        other.Bytes()[at] ^= std::byte{0x02};
        SearchIndex::Reseal(other.Bytes());
        EXPECT_THROW(SearchIndex::Open(other.Bytes(), nullptr, ImageCheck::AsUsed), DamagedIndex) << at;
    }
    std::vector<uint64_t> noise(4096);
    std::mt19937_64 random(3);
    for (uint64_t& word : noise)
        word = random();
    EXPECT_THROW(SearchIndex::Open(std::as_bytes(std::span(noise)), nullptr, ImageCheck::AsUsed), DamagedIndex);
}

// Tables changed with their checksums made to fit: what a query would follow leads nowhere outside the
// image (the sanitizers watch), and a table that says what cannot be is refused.
TEST(IndexImage, TablesThatLieAreRefusedOrLeadNowhere)
{
    const SearchIndex built = ImageSource();
    const ImageCopy good(built.Image());
    int refused = 0;
    for (size_t at = 4096; at < good.size; at += at < 12288 ? 3 : 997)
        for (std::byte value : {std::byte{0xFF}, std::byte{0x80}}) {
            ImageCopy changed = good;
            changed.Bytes()[at] = value;
            SearchIndex::Reseal(changed.Bytes());
            try {
                const SearchIndex read = SearchIndex::Open(changed.Bytes(), nullptr, ImageCheck::Whole);
                for (const auto& [query, options] : ImageQueries())
                    read.Search(query, options);
            } catch (const DamagedIndex&) {
                ++refused;
            }
        }
    EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace vqx::search
