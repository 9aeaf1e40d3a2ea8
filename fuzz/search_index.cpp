// Reads any bytes as a query and pages, indexes the pages the way the workers and their merge do, and
// asks the query: the first line is the query, the rest pages of HTML apart at each form feed. The
// length of the input picks the options. Every first match must start at the start of a word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "html/search/page_text.h"
#include "html/search/search_index.h"
#include "html/search/text_fold.h"

using namespace vqx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string query(input.substr(0, lineEnd));
    input.remove_prefix(std::min(input.size(), lineEnd + 1));

    std::vector<search::PartialIndex> parts(3);
    uint32_t order = 0;
    while (true) {
        const size_t end = std::min(input.find('\f'), input.size());
        search::PageText page = search::TextOfPage(input.substr(0, end));
        page.Member = "P" + std::to_string(order);
        parts[order % 3].Add(order, std::move(page));
        ++order;
        if (end == input.size())
            break;
        input.remove_prefix(end + 1);
    }
    search::SearchIndex index;
    index.Merge(parts, 2);

    search::SearchOptions options;
    options.AnyWord = size & 1;
    options.IgnoreAccents = size & 2;
    options.Limit = (size >> 2) & 7;
    for (const search::SearchResult& result : index.Search(query, options)) {
        const size_t page = std::strtoul(result.Member.c_str() + 1, nullptr, 10);
        const std::string& text = index.Page(page).Text;
        if (result.FirstMatchPos < 0)
            continue;
        const size_t at = static_cast<size_t>(result.FirstMatchPos);
        auto isWord = [&](size_t k) { return search::IsWordChar(static_cast<unsigned char>(text[k])); };
        if (result.FirstMatch.empty() || at >= text.size() || !isWord(at) || (at > 0 && isWord(at - 1)))
            std::abort();
    }
    return 0;
}
