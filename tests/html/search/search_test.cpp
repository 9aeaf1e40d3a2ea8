#include <gtest/gtest.h>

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

TEST(TextFold, FoldsWindowsLettersWithoutCaseAndOptionallyAccents)
{
    EXPECT_EQ(FoldCase("\xC9T\xC9 \xC9t\xE9 \x8A\x8C\x8E\x9F"), "\xE9t\xE9 \xE9t\xE9 \x9A\x9C\x9E\xFF");
    EXPECT_EQ(FoldAccents("\xC9T\xC9 \xD1" "and\xFA \xC6r\xF8 \x8A"), "ete nandu \xE6ro s");
    // Curly quotes, dashes and the euro sign are no letters; the ordinal and micro signs are.
    for (int c : {0x91, 0x92, 0x93, 0x94, 0x96, 0x97, 0x80, 0xD7, 0xF7, 0x20, 0x2D})
        EXPECT_FALSE(IsWordChar(static_cast<unsigned char>(c))) << int(c);
    for (int c : {0x61, 0x5A, 0x37, 0xE9, 0xC9, 0x9A, 0xB5, 0xFF})
        EXPECT_TRUE(IsWordChar(static_cast<unsigned char>(c))) << int(c);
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
    DocumentSearch search([path, &opened] {
        ++opened;
        auto package = std::make_unique<package::Package>();
        package->Open(path, false, {});
        return package;
    });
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
