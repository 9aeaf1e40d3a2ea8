#include "html/search/search_index.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "html/search/text_fold.h"

namespace vqx::search {

struct SearchIndex::Builder {
    // Looked up with views into a page's folded text, so that only a new word makes a string.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> ids;
};

namespace {

bool StartsWith(const std::string& word, const std::string& prefix)
{
    return word.size() >= prefix.size() && word.compare(0, prefix.size(), prefix) == 0;
}

// One line of text: line ends, tabs and runs of blanks become one space.
std::string OneLine(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        const bool space = static_cast<unsigned char>(c) <= ' ' || c == '\xA0';
        if (space) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

}  // namespace

std::vector<std::pair<uint32_t, uint32_t>> WordsOf(std::string_view text)
{
    std::vector<std::pair<uint32_t, uint32_t>> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !IsWordChar(static_cast<unsigned char>(text[i])))
            ++i;
        const size_t start = i;
        while (i < text.size() && IsWordChar(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start)
            words.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(i - start));
    }
    return words;
}

void SearchIndex::Add(PageText page)
{
    if (!builder_) {
        builder_ = std::make_shared<Builder>();
        for (uint32_t id = 0; id < words_.size(); ++id)
            builder_->ids.emplace(words_[id].folded, id);
    }
    IndexedPage indexed;
    indexed.text = std::move(page);
    const uint32_t pageId = static_cast<uint32_t>(pages_.size());
    const std::string& text = indexed.text.Text;
    const auto found = WordsOf(text);
    indexed.tokens.reserve(found.size());
    const std::string foldedText = FoldCase(text);
    for (auto [start, length] : found) {
        const std::string_view folded = std::string_view(foldedText).substr(start, length);
        auto it = builder_->ids.find(folded);
        if (it == builder_->ids.end()) {
            it = builder_->ids.emplace(std::string(folded), static_cast<uint32_t>(words_.size())).first;
            words_.push_back(Word{std::string(folded), FoldAccents(folded), {}});
        }
        const uint32_t id = it->second;
        words_[id].places.push_back(Place{pageId, static_cast<uint32_t>(indexed.tokens.size())});
        indexed.tokens.push_back(Token{start, id});
    }
    for (auto [start, length] : WordsOf(indexed.text.Title))
        indexed.titleWords.push_back(FoldCase(std::string_view(indexed.text.Title).substr(start, length)));
    pages_.push_back(std::move(indexed));
}

void SearchIndex::Finish()
{
    builder_.reset();
    for (Word& word : words_)
        word.places.shrink_to_fit();
    byFolded_.resize(words_.size());
    for (uint32_t id = 0; id < words_.size(); ++id)
        byFolded_[id] = id;
    byBare_ = byFolded_;
    std::sort(byFolded_.begin(), byFolded_.end(),
              [this](uint32_t a, uint32_t b) { return words_[a].folded < words_[b].folded; });
    std::sort(byBare_.begin(), byBare_.end(),
              [this](uint32_t a, uint32_t b) { return words_[a].bare < words_[b].bare; });
}

size_t SearchIndex::MemoryUsed() const
{
    size_t bytes = pages_.capacity() * sizeof(IndexedPage) + words_.capacity() * sizeof(Word) +
                   (byFolded_.capacity() + byBare_.capacity()) * sizeof(uint32_t);
    for (const IndexedPage& page : pages_) {
        bytes += page.text.Text.capacity() + page.text.Title.capacity() + page.text.Member.capacity();
        bytes += page.tokens.capacity() * sizeof(Token);
        for (const std::string& word : page.titleWords)
            bytes += sizeof(std::string) + word.capacity();
    }
    for (const Word& word : words_)
        bytes += word.folded.capacity() + word.bare.capacity() + word.places.capacity() * sizeof(Place);
    return bytes;
}

std::vector<SearchIndex::Term> SearchIndex::ParseQuery(std::string_view query, bool accents) const
{
    std::vector<Term> terms;
    auto addTerm = [&](std::string_view piece) {
        Term term;
        for (auto [start, length] : WordsOf(piece)) {
            std::string folded = FoldCase(piece.substr(start, length));
            term.words.push_back(accents ? FoldAccents(folded) : folded);
        }
        if (!term.words.empty())
            terms.push_back(std::move(term));
    };
    size_t i = 0;
    while (i < query.size()) {
        if (query[i] == '"') {
            size_t end = query.find('"', i + 1);
            if (end == std::string_view::npos)
                end = query.size();
            addTerm(query.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < query.size() && query[end] != ' ' && query[end] != '\t' && query[end] != '"')
            ++end;
        addTerm(query.substr(i, end - i));
        i = end == i ? i + 1 : end;
    }
    return terms;
}

std::vector<uint32_t> SearchIndex::MatchingWords(const std::string& word, bool accents, bool exact) const
{
    const std::vector<uint32_t>& sorted = accents ? byBare_ : byFolded_;
    auto key = [this, accents](uint32_t id) -> const std::string& {
        return accents ? words_[id].bare : words_[id].folded;
    };
    auto first = std::lower_bound(sorted.begin(), sorted.end(), word,
                                  [&](uint32_t id, const std::string& w) { return key(id) < w; });
    std::vector<uint32_t> ids;
    for (auto it = first; it != sorted.end() && StartsWith(key(*it), word); ++it) {
        if (exact && key(*it).size() != word.size())
            continue;
        ids.push_back(*it);
    }
    return ids;
}

std::vector<SearchIndex::Place> SearchIndex::PlacesOf(const Term& term, bool accents) const
{
    const bool phrase = term.words.size() > 1;
    std::vector<Place> places;
    const std::vector<uint32_t> ids = MatchingWords(term.words[0], accents, phrase);
    for (uint32_t id : ids)
        places.insert(places.end(), words_[id].places.begin(), words_[id].places.end());
    // Each word's places are in page and token order already; only several words need merging.
    if (ids.size() > 1)
        std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
            return a.page != b.page ? a.page < b.page : a.token < b.token;
        });
    if (!phrase)
        return places;
    auto followsOn = [&](const Place& place) {
        const std::vector<Token>& tokens = pages_[place.page].tokens;
        for (size_t k = 1; k < term.words.size(); ++k) {
            const size_t at = place.token + k;
            if (at >= tokens.size())
                return false;
            const Word& word = words_[tokens[at].word];
            const std::string& have = accents ? word.bare : word.folded;
            const bool last = k + 1 == term.words.size();
            if (last ? !StartsWith(have, term.words[k]) : have != term.words[k])
                return false;
        }
        return true;
    };
    std::erase_if(places, [&](const Place& place) { return !followsOn(place); });
    return places;
}

int SearchIndex::TitleCount(const IndexedPage& page, const Term& term, bool accents) const
{
    int count = 0;
    const auto& words = page.titleWords;
    for (size_t i = 0; i + term.words.size() <= words.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < term.words.size() && match; ++k) {
            const std::string have = accents ? FoldAccents(words[i + k]) : words[i + k];
            const bool prefixAllowed = k + 1 == term.words.size();
            match = prefixAllowed ? StartsWith(have, term.words[k]) : have == term.words[k];
        }
        count += match;
    }
    return count;
}

std::string SearchIndex::SnippetAt(const IndexedPage& page, uint32_t token, size_t length) const
{
    const std::string& text = page.text.Text;
    const size_t kBefore = 40;
    const size_t kAfter = 80;
    const size_t start = page.tokens[token].start;
    // Whole words at both ends.
    size_t from = start > kBefore ? start - kBefore : 0;
    while (from > 0 && IsWordChar(static_cast<unsigned char>(text[from - 1])))
        --from;
    size_t to = std::min(text.size(), start + length + kAfter);
    while (to < text.size() && IsWordChar(static_cast<unsigned char>(text[to])))
        ++to;
    std::string snippet = OneLine(std::string_view(text).substr(from, to - from));
    if (from > 0)
        snippet = "..." + snippet;
    if (to < text.size())
        snippet += "...";
    return snippet;
}

std::vector<SearchResult> SearchIndex::Search(std::string_view query, const SearchOptions& options) const
{
    const bool accents = options.IgnoreAccents;
    const std::vector<Term> terms = ParseQuery(query, accents);
    if (terms.empty())
        return {};
    std::vector<std::vector<Place>> placesOfTerm;
    for (const Term& term : terms)
        placesOfTerm.push_back(PlacesOf(term, accents));

    // Every page is looked at, for its title; a page's places come from each term's list in turn.
    // Candidates stay small until the ranking is done: snippets are made for the results kept only.
    struct Candidate {
        uint32_t page;
        int termsMatched;
        int titleTerms;
        int count;
        double score;
        uint32_t first;     // token of the first match in the text, or UINT32_MAX
        uint32_t firstTerm;
    };
    std::vector<Candidate> candidates;
    std::vector<size_t> cursor(terms.size(), 0);
    std::vector<std::pair<size_t, size_t>> span(terms.size());  // this page's places of each term
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    std::vector<int> seen(terms.size());
    for (uint32_t pageId = 0; pageId < pages_.size(); ++pageId) {
        const IndexedPage& page = pages_[pageId];
        Candidate c{pageId, 0, 0, 0, 0, UINT32_MAX, 0};
        size_t inText = 0;
        for (size_t t = 0; t < terms.size(); ++t) {
            const std::vector<Place>& places = placesOfTerm[t];
            const size_t from = cursor[t];
            while (cursor[t] < places.size() && places[cursor[t]].page == pageId)
                ++cursor[t];
            span[t] = {from, cursor[t]};
            const int inBody = static_cast<int>(cursor[t] - from);
            const int inTitle = page.titleWords.empty() ? 0 : TitleCount(page, terms[t], accents);
            c.titleTerms += inTitle > 0;
            c.count += inTitle + inBody;
            c.termsMatched += inTitle > 0 || inBody > 0;
            if (inBody > 0) {
                ++inText;
                if (places[from].token < c.first) {
                    c.first = places[from].token;
                    c.firstTerm = static_cast<uint32_t>(t);
                }
            }
        }
        if (c.termsMatched == 0 || (!options.AnyWord && c.termsMatched < static_cast<int>(terms.size())))
            continue;

        // The smallest stretch of words that holds one place of every term found in the text: the
        // closer the terms, the better the page answers the query.
        double closeness = 0;
        if (inText > 1) {
            merged.clear();
            for (size_t t = 0; t < terms.size(); ++t)
                for (size_t k = span[t].first; k < span[t].second; ++k)
                    merged.emplace_back(placesOfTerm[t][k].token, static_cast<uint32_t>(t));
            std::sort(merged.begin(), merged.end());
            std::fill(seen.begin(), seen.end(), 0);
            size_t covered = 0;
            uint32_t best = UINT32_MAX;
            for (size_t lo = 0, hi = 0; hi < merged.size(); ++hi) {
                covered += seen[merged[hi].second]++ == 0;
                while (covered == inText) {
                    best = std::min(best, merged[hi].first - merged[lo].first + 1);
                    covered -= --seen[merged[lo].second] == 0;
                    ++lo;
                }
            }
            closeness = 4.0 * static_cast<double>(inText) / static_cast<double>(best);
        }
        c.score = c.count + closeness;
        candidates.push_back(c);
    }

    auto better = [this](const Candidate& a, const Candidate& b) {
        if (a.titleTerms != b.titleTerms)
            return a.titleTerms > b.titleTerms;
        if (a.termsMatched != b.termsMatched)
            return a.termsMatched > b.termsMatched;
        if (a.score != b.score)
            return a.score > b.score;
        return pages_[a.page].text.Member < pages_[b.page].text.Member;
    };
    const size_t kept = options.Limit > 0 ? std::min(options.Limit, candidates.size()) : candidates.size();
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept), candidates.end(),
                      better);

    std::vector<SearchResult> results;
    results.reserve(kept);
    for (size_t r = 0; r < kept; ++r) {
        const Candidate& c = candidates[r];
        const IndexedPage& page = pages_[c.page];
        SearchResult result;
        result.Member = page.text.Member;
        result.Title = page.text.Title;
        result.MatchCount = c.count;
        result.TitleMatches = c.titleTerms;
        if (c.first != UINT32_MAX) {
            const Token& token = page.tokens[c.first];
            const size_t words = terms[c.firstTerm].words.size();
            const Token& lastToken = page.tokens[std::min<size_t>(c.first + words - 1, page.tokens.size() - 1)];
            const size_t end = lastToken.start + words_[lastToken.word].folded.size();
            result.FirstMatchPos = static_cast<int32_t>(token.start);
            result.FirstMatch = page.text.Text.substr(token.start, end - token.start);
            result.Snippet = SnippetAt(page, c.first, end - token.start);
        } else {
            result.Snippet = OneLine(std::string_view(page.text.Text).substr(0, 120));
        }
        results.push_back(std::move(result));
    }
    return results;
}

}  // namespace vqx::search
