// The search of a whole document, on a document made here: 5,000 pages of about 10 KB of HTML each.
//   bench_search make DIR [SCRIPT]
//                              writes DIR/pages/PAGEnnnn.HTM and DIR/doc.vqx (the same pages packed), its
//                              words in ASCII (ascii, the default), in Windows bytes with accented letters
//                              (accented) or in ideographs and kana in UTF-8 (ideographs)
//   bench_search query PKG     builds the index of PKG once, then times later queries; then the same
//                              through the user's cache, opened as the window opens it
//   bench_search texts PKG DIR writes the text of each page as the index holds it, in UTF-8, to
//                              DIR/NAME.txt (its title on the first line), for peers that index text
// Whole queries are timed against grep, ripgrep and SQLite by bench/compare_search.sh, process against
// process.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/utf8.h"
#include "cache/search_cache.h"
#include "html/search/document_search.h"
#include "package/package.h"
#include "package/package_writer.h"

namespace fs = std::filesystem;
using namespace vqx;

namespace {

// The names have four digits, PAGE0000 to PAGE4999, and links draw their targets from the same
// range.
constexpr int kPages = 5000;

// The letters the made-up words are written in: ASCII; Windows bytes with accented letters, as a
// French or German page of the era holds them; or ideographs and kana in UTF-8.
enum class Script { Ascii, Accented, Ideographs };

// Words of made-up text: a few common ones often, many rare ones seldom, as in a manual.
std::vector<std::string> Vocabulary(Script script)
{
    std::vector<std::string> words = {"the", "of", "and", "a", "to", "in", "is", "page", "document", "viewer",
                                      "window", "print", "text", "link", "image", "table", "menu", "key"};
    std::mt19937 random(7);
    const std::vector<std::vector<const char*>> syllables = {
        {"ka", "lo", "mi", "ra", "ten", "vo", "su", "pre", "dan", "el", "tor", "qui"},
        {"ka", "l\xF6", "mi", "r\xE9", "ten", "v\xE0", "su", "pr\xE8", "d\xE4n", "el", "\xE7or", "qui"},
        {"\xE6\x96\x87", "\xE6\x9B\xB8", "\xE7\x94\xBB", "\xE9\x9D\xA2", "\xE3\x81\xAE", "\xE3\x82\x92",
         "\xE8\xA1\xA8", "\xE7\xA4\xBA", "\xE3\x83\x9A", "\xE3\x83\xBC", "\xE3\x82\xB8", "\xE5\x8D\xB0"},
    };
    const std::vector<const char*>& own = syllables[static_cast<size_t>(script)];
    for (int i = 0; i < 6000; ++i) {
        std::string word;
        const int count = 2 + static_cast<int>(random() % 3);
        for (int s = 0; s < count; ++s)
            word += own[random() % own.size()];
        words.push_back(word);
    }
    return words;
}

// The generator is passed by reference and runs on from page to page, so a page depends on those
// made before it, not just on n.
std::string MakePage(int n, const std::vector<std::string>& words, std::mt19937& random)
{
    auto word = [&] {
        // Zipf-like: small indexes far more often.
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        // Cubing u crowds the draws towards the front: u = 0.5 gives 0.125 * 6017, so index 752 of
        // 6,018 words. The first 18 words take about 14% of the draws. Scaling by size() - 1 keeps
        // the index in range even if u were 1.
        return words[static_cast<size_t>(std::pow(u, 3.0) * static_cast<double>(words.size() - 1))];
    };
    std::string page = "<HTML><HEAD><TITLE>Chapter " + std::to_string(n) + " " + word() + " " + word() +
                       "</TITLE></HEAD><BODY>\n<H1>" + word() + " " + word() + "</H1>\n";
    // The length is tested between blocks only, so a page runs past 10,000 bytes by up to one
    // block and the closing tags.
    while (page.size() < 10000) {
        // Of the ten kinds, 0 is a table, 1 a list and the other eight a paragraph, so running
        // text dominates.
        const int kind = static_cast<int>(random() % 10);
        if (kind == 0) {
            page += "<TABLE BORDER=1><TR><TH>" + word() + "<TH>" + word() + "</TR>";
            for (int r = 0; r < 3; ++r)
                page += "<TR><TD>" + word() + " " + word() + "<TD>" + word() + "</TR>";
            page += "</TABLE>\n";
        } else if (kind == 1) {
            page += "<UL>";
            for (int i = 0; i < 4; ++i)
                page += "<LI>" + word() + " " + word() + " " + word();
            page += "</UL>\n";
        } else {
            page += "<P>";
            for (int i = 0; i < 60; ++i) {
                // Of the 60 words, those at 5, 22, 39 and 56 are bold and those at 9, 32 and 55
                // are links. A full stop follows 10, 21, 43 and 54; 32 would have one too, but the
                // link branch takes it first.
                if (i % 17 == 5)
                    page += "<B>" + word() + "</B> ";
                else if (i % 23 == 9)
                    page += "<A HREF=\"PAGE" + std::to_string(random() % kPages) + ".HTM\">" + word() + "</A> ";
                else
                    page += word() + (i % 11 == 10 ? ". " : " ");
            }
            page += "</P>\n";
        }
    }
    return page + "</BODY></HTML>\n";
}

int Make(const fs::path& dir, Script script)
{
    const std::vector<std::string> words = Vocabulary(script);
    std::mt19937 random(11);
    fs::create_directories(dir / "pages");
    base::FileStream out((dir / "doc.vqx").string(), base::FileMode::Create);
    package::PackageWriter writer(out);
    writer.Settings.HomePage = "PAGE0000.HTM";
    size_t bytes = 0;
    for (int n = 0; n < kPages; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "PAGE%04d.HTM", n);
        const std::string page = MakePage(n, words, random);
        std::ofstream(dir / "pages" / name, std::ios::binary) << page;
        writer.AddMember(name, page);
        bytes += page.size();
    }
    writer.Finish();
    std::printf("made %d pages, %.1f MB of HTML, in %s\n", kPages, static_cast<double>(bytes) / 1e6, dir.c_str());
    return 0;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

search::DocumentSearch::PackageOpener OpenerOf(const std::string& path)
{
    return [path] {
        auto pkg = std::make_unique<package::Package>();
        pkg->Open(path, false, {});
        return pkg;
    };
}

// Each query 25 times, every result and the first 500 as the window's panel lists them.
void TimeQueries(const search::SearchIndex& index)
{
    const std::vector<std::string> queries = {"viewer", "kalo", "print window", "\"the document\"", "tenvo sura",
                                              "quidan", "zzzz"};
    for (size_t limit : {size_t{0}, size_t{500}}) {
        search::SearchOptions options;
        options.Limit = limit;
        for (const std::string& query : queries) {
            std::vector<double> times;
            size_t found = 0;
            for (int run = 0; run < 25; ++run) {
                const auto t0 = std::chrono::steady_clock::now();
                found = index.Search(query, options).size();
                times.push_back(Seconds(std::chrono::steady_clock::now() - t0));
            }
            std::sort(times.begin(), times.end());
            std::printf("query %-18s limit %3zu: %5zu pages  median %.2f ms  max %.2f ms\n", query.c_str(), limit,
                        found, times[times.size() / 2] * 1e3, times.back() * 1e3);
        }
    }
}

int Texts(const std::string& path, const fs::path& dir)
{
    search::DocumentSearch documentSearch(OpenerOf(path));
    documentSearch.Start();
    documentSearch.Wait();
    if (!documentSearch.Error().empty()) {
        std::fprintf(stderr, "bench_search: %s\n", documentSearch.Error().c_str());
        return 1;
    }
    fs::create_directories(dir);
    const search::SearchIndex& index = documentSearch.Index();
    for (size_t i = 0; i < index.PageCount(); ++i) {
        const search::PageView page = index.Page(i);
        std::ofstream(dir / (std::string(page.Member) + ".txt"), std::ios::binary)
            << base::ToWellFormedUtf8(page.Title) << '\n' << base::ToWellFormedUtf8(page.Text);
    }
    std::printf("wrote the text of %zu pages to %s\n", index.PageCount(), dir.c_str());
    return 0;
}

int Query(const std::string& path)
{
    search::DocumentSearch documentSearch(OpenerOf(path));
    const auto start = std::chrono::steady_clock::now();
    documentSearch.Start();
    documentSearch.Wait();
    const double build = Seconds(std::chrono::steady_clock::now() - start);
    if (!documentSearch.Error().empty()) {
        std::fprintf(stderr, "bench_search: %s\n", documentSearch.Error().c_str());
        return 1;
    }
    const search::SearchIndex& index = documentSearch.Index();
    size_t text = 0;
    for (size_t i = 0; i < index.PageCount(); ++i)
        text += index.Page(i).Text.size();
    std::printf("index: %zu pages, %.1f MB of text, built in %.3f s, holds %.1f MB (%.2f bytes per byte of text)\n",
                index.PageCount(), static_cast<double>(text) / 1e6, build,
                static_cast<double>(index.MemoryUsed()) / 1e6,
                static_cast<double>(index.MemoryUsed()) / static_cast<double>(text));
    TimeQueries(index);

    // The same index kept in the cache and read back as the window reads it: mapped, checked whole.
    const fs::path folder = cache::CacheFolder();
    auto keeper = std::make_shared<cache::SearchCache>(folder, path, search::ImageCheck::Whole);
    search::DocumentSearch written(OpenerOf(path), keeper);
    written.Start();
    written.Wait();
    const auto t0 = std::chrono::steady_clock::now();
    search::DocumentSearch kept(OpenerOf(path), keeper);
    kept.Start();
    kept.Wait();
    const double open = Seconds(std::chrono::steady_clock::now() - t0);
    if (!kept.FromKeeper()) {
        std::fprintf(stderr, "bench_search: the index was not kept in %s\n", folder.c_str());
        return 1;
    }
    std::printf("kept index: %s, opened and checked whole in %.1f ms\n", keeper->FileOf().c_str(), open * 1e3);
    TimeQueries(kept.Index());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((argc == 3 || argc == 4) && mode == "make") {
        const std::string script = argc == 4 ? argv[3] : "ascii";
        if (script == "ascii" || script == "accented" || script == "ideographs")
            return Make(argv[2], script == "ascii"      ? Script::Ascii
                                 : script == "accented" ? Script::Accented
                                                        : Script::Ideographs);
    }
    if (argc == 3 && mode == "query")
        return Query(argv[2]);
    if (argc == 4 && mode == "texts")
        return Texts(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_search make DIR [ascii|accented|ideographs] | bench_search query PKG | "
                         "bench_search texts PKG DIR\n");
    return 2;
}
