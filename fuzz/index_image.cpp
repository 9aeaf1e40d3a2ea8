// Reads a search index's image as the cache hands it over: bytes that anybody could have written. Opened
// whole or checked as used, an image either is refused with DamagedIndex or answers queries without
// reading outside itself; an image the index wrote and nobody changed answers as the index that wrote it.
//
// The input: one byte of options, then either the image itself (bit 0 clear) or (bit 0 set) pages parted
// by form feeds up to a line "--", whose index's image is then changed at the places and to the values
// that the rest gives, three bytes a change (the place in two, modulo the image's size). With bit 1 set
// the checksums are written again after the changes, so that what must find them is the check of the
// tables themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "html/search/page_text.h"
#include "html/search/search_index.h"

using namespace vqx;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "index_image: %s: %s\n", what, detail.c_str());
    std::abort();
}

const char* const kQueries[] = {"a", "the", "page text", "\"a b\"", "zz", "e"};

void Exercise(const search::SearchIndex& index)
{
    for (size_t p = 0; p < index.PageCount(); ++p) {
        const search::PageView page = index.Page(p);
        (void)page;
    }
    for (const char* query : kQueries)
        for (bool any : {false, true}) {
            search::SearchOptions options;
            options.AnyWord = any;
            options.IgnoreAccents = any;
            options.Limit = any ? 3 : 0;
            index.Search(query, options);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<uint64_t> words;
    size_t imageSize = 0;
    search::SearchIndex built;
    bool changed = true;
    if ((options & 1) == 0) {
        words.resize(rest.size() / 8 + 1);
        std::memcpy(words.data(), rest.data(), rest.size());
        imageSize = rest.size();
    } else {
        const size_t split = std::min(rest.find("\n--\n"), rest.size());
        std::string_view pages = rest.substr(0, split);
        for (size_t n = 0; n < 8 && !pages.empty(); ++n) {
            const size_t end = std::min(pages.find('\f'), pages.size());
            search::PageText page = search::TextOfPage(pages.substr(0, end));
            // Printed, not appended: g++ 12 at -O3 misreads a short string's growth as an overlapping copy.
            char name[24];
            std::snprintf(name, sizeof name, "P%zu", n);
            page.Member = name;
            built.Add(std::move(page));
            pages.remove_prefix(std::min(pages.size(), end + 1));
        }
        built.Finish();
        const std::span<const std::byte> image = built.Image();
        imageSize = image.size();
        words.resize(imageSize / 8 + 1);
        std::memcpy(words.data(), image.data(), imageSize);
        const std::string_view edits = rest.substr(std::min(rest.size(), split + 4));
        changed = edits.size() >= 3;
        auto* bytes = reinterpret_cast<uint8_t*>(words.data());
        for (size_t k = 0; k + 3 <= edits.size() && imageSize > 0; k += 3) {
            const size_t at = (static_cast<uint8_t>(edits[k]) | static_cast<uint8_t>(edits[k + 1]) << 8) % imageSize;
            bytes[at] = static_cast<uint8_t>(edits[k + 2]);
        }
    }
    const std::span<std::byte> image(reinterpret_cast<std::byte*>(words.data()), imageSize);
    if (options & 2)
        search::SearchIndex::Reseal(image);
    for (search::ImageCheck check : {search::ImageCheck::Whole, search::ImageCheck::AsUsed}) {
        try {
            const search::SearchIndex read = search::SearchIndex::Open(image, nullptr, check);
            Exercise(read);
            if (!changed && (options & 1) != 0)
                for (const char* query : kQueries) {
                    const auto a = read.Search(query);
                    const auto b = built.Search(query);
                    if (a.size() != b.size())
                        Fail("an unchanged image answers otherwise", query);
                    for (size_t r = 0; r < a.size(); ++r)
                        if (a[r].Member != b[r].Member || a[r].Snippet != b[r].Snippet ||
                            a[r].MatchCount != b[r].MatchCount || a[r].FirstMatchPos != b[r].FirstMatchPos)
                            Fail("an unchanged image answers otherwise", query);
                }
        } catch (const search::DamagedIndex&) {
            if (!changed && (options & 1) != 0)
                Fail("an unchanged image is refused", std::to_string(imageSize));
        }
    }
    return 0;
}
