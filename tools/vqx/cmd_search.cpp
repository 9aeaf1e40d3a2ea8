// vqx search PKG WORDS...: the pages of a document that hold the words, best first, as grep would say
// it: exit 0 when a page matched, 1 when none did.
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/utf8.h"
#include "cache/search_cache.h"
#include "html/search/document_search.h"
#include "package/package.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/package_input.h"

namespace vqx::tool {

int RunSearch(const CommandArgs& words)
{
    Args args(words, {"--key", "--password", "--limit"}, {"--any", "--accents", "--no-cache"});
    if (args.Positional().size() < 2)
        throw UsageError("give a package and at least one word to search for");
    search::SearchOptions options;
    options.AnyWord = args.Has("--any");
    options.IgnoreAccents = args.Has("--accents");
    options.Limit = static_cast<size_t>(args.Number("--limit", 0, 0, 1000000));

    // The workers' heaps are made with room to spare. Grown a little at a time, each step changes the
    // process's memory map, and while it does the other workers wait to touch their new memory: some
    // five thousand such steps for a document of five thousand pages, against a few dozen.
    mallopt(M_TOP_PAD, 16 << 20);

    auto pkg = std::make_unique<package::Package>();
    pkg->PackageKey = KeyOption(args);
    const std::string path = args.Positional()[0];
    OpenPackageFile(*pkg, path);
    RequirePassword(args, pkg->Settings);

    // The words as typed, in UTF-8: the search reads a page's words, whatever bytes the page is held
    // in, as the characters they stand for.
    std::string query;
    // Appended in two steps: g++ 12 at -O3 misreads the insertion that " " + ... makes as an overlapping
    // copy.
    for (size_t i = 1; i < args.Positional().size(); ++i) {
        if (i > 1)
            query += ' ';
        query += args.Positional()[i];
    }

    // The package already open (and its password given) is the first the index reads; the other
    // workers open the same file with the same key.
    const int32_t key = pkg->PackageKey;
    auto first = std::make_shared<std::unique_ptr<package::Package>>(std::move(pkg));
    // The index kept from an earlier search of the document is used when it is still the document's;
    // one query reads little of it, so that its parts are checked as they are read.
    std::shared_ptr<cache::SearchCache> keeper;
    if (!args.Has("--no-cache"))
        keeper = std::make_shared<cache::SearchCache>(cache::CacheFolder(), path, search::ImageCheck::AsUsed);
    // The search is held to the end of the process, where the system takes its memory back whole:
    // freeing the index's many pieces one by one would cost the command more than its query.
    static search::DocumentSearch* kept = nullptr;
    kept = new search::DocumentSearch([first, path, key] {
        if (*first)
            return std::move(*first);
        auto more = std::make_unique<package::Package>();
        more->PackageKey = key;
        more->Open(path, package::DetectPackageForm(path).Embedded, {});
        return more;
    }, keeper);
    search::DocumentSearch& documentSearch = *kept;
    documentSearch.KeepBuildState();
    documentSearch.Start();
    documentSearch.Wait();
    if (!documentSearch.Error().empty()) {
        std::fprintf(stderr, "vqx search: %s: %s\n", path.c_str(), documentSearch.Error().c_str());
        return 1;
    }
    if (documentSearch.PagesSkipped() > 0)
        std::fprintf(stderr, "vqx search: %d page(s) of %s could not be read and were left out\n",
                     documentSearch.PagesSkipped(), path.c_str());

    const auto results = documentSearch.Search(query, options);
    int rank = 0;
    for (const search::SearchResult& result : results) {
        std::printf("%d\t%s\t%s\t%d\t%s\n", ++rank, Printable(result.Member).c_str(),
                    base::ToWellFormedUtf8(result.Title).c_str(), result.MatchCount,
                    base::ToWellFormedUtf8(result.Snippet).c_str());
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vqx search: cannot write to the standard output\n");
        return 1;
    }
    return results.empty() ? 1 : 0;
}

}  // namespace vqx::tool
