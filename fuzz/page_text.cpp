// Reads pages of a package the way the document search does (the page built, its text walked), splits
// them into words over several partial indexes and an index grown in two steps, runs a query drawn from
// the input and checks every result against a plain word-by-word reading of the same texts.
//
// The input: one byte of options, the query up to the first line end, then pages parted by form feeds.
// A query that starts with '#' takes its words from the first page's text instead, at the place and
// length that its next two bytes give, so that queries find something without being guessed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html/search/page_text.h"
#include "html/search/search_index.h"
#include "html/search/text_fold.h"

using namespace vqx;

namespace {

constexpr size_t kMaxPages = 12;

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "page_text: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The words of a text folded as the query's words are.
std::vector<std::string> FoldedWords(std::string_view text, bool accents)
{
    std::vector<std::string> words;
    for (auto [start, length] : search::WordsOf(text)) {
        std::string word = search::FoldCase(text.substr(start, length));
        words.push_back(accents ? search::FoldAccents(word) : word);
    }
    return words;
}

// A query's terms: quoted phrases, and the pieces between blanks and quotes, each as its words. The
// ideographic space is a blank and the full-width quotation mark a quote.
std::vector<std::vector<std::string>> Terms(std::string_view typed, bool accents)
{
    std::string plain;
    for (size_t i = 0; i < typed.size(); ++i) {
        const std::string_view rest = typed.substr(i);
        if (rest.starts_with("\xE3\x80\x80") || rest.starts_with("\xEF\xBC\x82")) {
            plain += rest[0] == '\xE3' ? ' ' : '"';
            i += 2;
        } else {
            plain += typed[i];
        }
    }
    const std::string_view query = plain;
    std::vector<std::vector<std::string>> terms;
    auto add = [&](std::string_view piece) {
        std::vector<std::string> words = FoldedWords(piece, accents);
        if (!words.empty())
            terms.push_back(std::move(words));
    };
    size_t i = 0;
    while (i < query.size()) {
        if (query[i] == '"') {
            const size_t end = std::min(query.find('"', i + 1), query.size());
            add(query.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (query[i] == ' ' || query[i] == '\t') {
            ++i;
        } else {
            size_t end = i;
            while (end < query.size() && query[end] != ' ' && query[end] != '\t' && query[end] != '"')
                ++end;
            add(query.substr(i, end - i));
            i = end;
        }
    }
    return terms;
}

// Where a term matches among words: every word but the last of a phrase whole, the last (or the only
// one) as the start of a longer word.
std::vector<size_t> Matches(const std::vector<std::string>& words, const std::vector<std::string>& term)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + term.size() <= words.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < term.size() && match; ++k)
            match = k + 1 == term.size() ? words[i + k].starts_with(term[k]) : words[i + k] == term[k];
        if (match)
            at.push_back(i);
    }
    return at;
}

struct Expected {
    int termsMatched = 0;
    int titleTerms = 0;
    int count = 0;
    int64_t firstPos = -1;  // where the earliest match in the text starts
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t lineEnd = std::min(rest.find('\n'), rest.size());
    std::string query(rest.substr(0, lineEnd));
    rest.remove_prefix(std::min(lineEnd + 1, rest.size()));

    std::vector<search::PageText> pages;
    while (pages.size() < kMaxPages) {
        const size_t end = std::min(rest.find('\f'), rest.size());
        search::PageText page = search::TextOfPage(rest.substr(0, end));
        page.Member = "page" + std::to_string(pages.size()) + ".htm";
        pages.push_back(std::move(page));
        if (end == rest.size())
            break;
        rest.remove_prefix(end + 1);
    }
    if (query.size() >= 3 && query[0] == '#') {
        const std::string& text = pages[0].Text;
        const size_t from = text.empty() ? 0 : static_cast<unsigned char>(query[1]) * 7 % text.size();
        query = text.substr(from, static_cast<unsigned char>(query[2]) % 24) + query.substr(3);
    }

    search::SearchOptions options;
    options.AnyWord = flags & 1;
    options.IgnoreAccents = flags & 2;
    options.Limit = std::array<size_t, 4>{0, 1, 2, 5}[(flags >> 2) & 3];
    const size_t partCount = 1 + (flags >> 4) % 3;
    const unsigned threads = flags & 0x80 ? 2 : 1;

    // The first pages one by one, the others through the workers' parts, given out of order; the merge
    // puts them back in their order after the pages held.
    search::SearchIndex index;
    const size_t direct = flags & 0x40 ? std::min<size_t>(2, pages.size()) : 0;
    for (size_t p = 0; p < direct; ++p)
        index.Add(pages[p]);
    if (direct > 0)
        index.Finish();
    std::vector<search::PartialIndex> parts(partCount);
    for (size_t p = pages.size(); p-- > direct;)
        parts[p % partCount].Add(static_cast<uint32_t>(p - direct), pages[p]);
    index.Merge(parts, threads);

    if (index.PageCount() != pages.size())
        Fail("page count", std::to_string(index.PageCount()));
    for (size_t p = 0; p < pages.size(); ++p)
        if (index.Page(p).Member != pages[p].Member || index.Page(p).Text != pages[p].Text)
            Fail("page out of place", pages[p].Member);

    const bool accents = options.IgnoreAccents;
    const auto terms = Terms(query, accents);
    std::map<std::string, Expected> expected;
    for (const search::PageText& page : pages) {
        const std::vector<std::string> words = FoldedWords(page.Text, accents);
        const std::vector<std::string> titleWords = FoldedWords(page.Title, accents);
        const auto starts = search::WordsOf(page.Text);
        Expected e;
        for (const auto& term : terms) {
            const size_t inTitle = Matches(titleWords, term).size();
            const std::vector<size_t> inBody = Matches(words, term);
            e.titleTerms += inTitle > 0;
            e.termsMatched += inTitle > 0 || !inBody.empty();
            e.count += static_cast<int>(inTitle + inBody.size());
            if (!inBody.empty() && (e.firstPos < 0 || starts[inBody[0]].first < e.firstPos))
                e.firstPos = starts[inBody[0]].first;
        }
        const bool found = options.AnyWord ? e.termsMatched > 0 : e.termsMatched == static_cast<int>(terms.size());
        if (!terms.empty() && found)
            expected[page.Member] = e;
    }

    const std::vector<search::SearchResult> results = index.Search(query, options);
    const size_t want = options.Limit > 0 ? std::min(options.Limit, expected.size()) : expected.size();
    if (results.size() != want)
        Fail("result count", std::to_string(results.size()) + " for " + std::to_string(want));
    std::optional<Expected> previous;
    for (const search::SearchResult& result : results) {
        const auto it = expected.find(result.Member);
        if (it == expected.end())
            Fail("a page that does not match", result.Member);
        const Expected& e = it->second;
        if (result.MatchCount != e.count || result.TitleMatches != e.titleTerms)
            Fail("match count", result.Member + ": " + std::to_string(result.MatchCount) + " for " +
                                    std::to_string(e.count));
        if (result.FirstMatchPos != e.firstPos)
            Fail("first match", result.Member + ": " + std::to_string(result.FirstMatchPos) + " for " +
                                    std::to_string(e.firstPos));
        if (e.firstPos >= 0) {
            const std::string& text = pages[std::stoul(result.Member.substr(4))].Text;
            if (text.compare(static_cast<size_t>(e.firstPos), result.FirstMatch.size(), result.FirstMatch) != 0)
                Fail("first match's words", result.Member);
        }
        if (previous && (previous->titleTerms < e.titleTerms ||
                         (previous->titleTerms == e.titleTerms && previous->termsMatched < e.termsMatched)))
            Fail("ranking", result.Member);
        previous = e;
        expected.erase(it);
    }
    return 0;
}
