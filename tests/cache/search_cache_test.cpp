/*
 * Checks that a search index kept on disk is used again when it still fits its document, and is
 * built anew otherwise. The tests write small packages, search them through a cache folder inside
 * the fixture's directory, and compare two things: the pages found and whether the index came from
 * the cache. Between searches they change the document, damage or forge the kept file, let two
 * processes write at once, or set a bound on the folder's size. A first search therefore usually
 * fills the cache, and a later one shows what became of it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cache/search_cache.h"
#include "html/search/document_search.h"
#include "html/search/page_text.h"
#include "package/package.h"
#include "tests/package/package_fixture.h"
#include "tests/support/scoped_environment.h"

namespace vqx::cache {
namespace {

namespace fs = std::filesystem;

class SearchCacheTest : public package::testing::PackageTest {
public:
    fs::path Folder() const { return dir_ / "vqx"; }

    // A document of pages given as member name and text, stored as they are, so that texts of the same
    // length make documents of the same size.
    std::string Document(const std::string& name, const std::vector<std::pair<std::string, std::string>>& pages,
                         const std::string& password = "")
    {
        return Make(name, [&](package::PackageWriter& writer) {
            writer.Settings.Password = password;
            package::MemberOptions stored;
            stored.method = compress::CompressionMethod::coNone;
            for (const auto& [member, text] : pages) {
                const std::string page = "<TITLE>" + member + "</TITLE><P>" + text;
                writer.AddMember(member, reinterpret_cast<const uint8_t*>(page.data()), page.size(), 0, stored);
            }
        });
    }

    struct Answer {
        bool kept = false;                 // the index came from the cache
        std::vector<std::string> members;  // of the pages that match, best first
    };

    // Makes a new SearchCache and DocumentSearch for each call, so nothing but the files in
    // Folder() carries over from one search to the next. That is what lets a second call with the
    // same path show whether the index was kept.
    Answer Search(const std::string& path, const std::string& query, uint64_t limit = SearchCache::kDefaultLimit,
                  search::ImageCheck check = search::ImageCheck::AsUsed)
    {
        auto keeper = std::make_shared<SearchCache>(Folder(), path, check, limit);
        search::DocumentSearch documentSearch(
            [path] {
                auto package = std::make_unique<package::Package>();
                package->Open(path, false, {});
                return package;
            },
            keeper);
        documentSearch.Start();
        documentSearch.Wait();
        EXPECT_EQ(documentSearch.Error(), "");
        Answer answer;
        for (const search::SearchResult& result : documentSearch.Search(query))
            answer.members.push_back(result.Member);
        // Asked after the query, not before: with ImageCheck::AsUsed, damage in a page's text can
        // come to light while the query shows that page, and the index is then built again.
        answer.kept = documentSearch.FromKeeper();
        return answer;
    }

    // The names in the cache's folder.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        // With an error code, a missing folder gives an empty list instead of an exception; tests
        // that expect nothing to be kept rely on this.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Folder(), error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // For tests with a single index in the folder. Any other number is reported as a failure, and
    // with no file at all the path returned is empty.
    fs::path KeptFile() const
    {
        const std::vector<std::string> files = Files();
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : Folder() / files[0];
    }
};

using Members = std::vector<std::string>;

// A numbered word and what follows it, appended in steps: g++ 12 at -O3 misreads "w" + ... as an
// overlapping copy.
std::string& AppendWord(std::string& text, const char* word, int number, const char* after)
{
    text += word;
    text += std::to_string(number);
    text += after;
    return text;
}

// A page's worth of numbered words in paragraphs of 50, so that an index of it is large enough to matter.
std::string NumberedWords(int count)
{
    std::string text;
    for (int k = 0; k < count; ++k)
        AppendWord(text, "w", k, k % 50 == 0 ? "<P>" : " ");
    return text;
}

TEST_F(SearchCacheTest, AChangedDocumentIsNeverAnsweredFromTheOldIndex)
{
    struct Change {
        const char* what;
        std::function<void(SearchCacheTest&, const std::string& path)> make;
        Members answer;  // to "alpha" afterwards
    };
    // Each change but the first keeps the file's size; the last two keep its time too.
    const std::vector<Change> changes = {
        {"other text", [](SearchCacheTest& t, const std::string&) { t.Document("doc.vqx", {{"ONE.HTM", "beta only"}}); }, {}},
        {"same size, another word",
         [](SearchCacheTest& t, const std::string&) { t.Document("doc.vqx", {{"ONE.HTM", "alpha gamma"}, {"TWO.HTM", "delta"}}); },
         {"ONE.HTM"}},
        {"a page renamed, the time put back",
         [](SearchCacheTest& t, const std::string& path) {
             // The times are read before the document is written over and put back to the
             // nanosecond afterwards. TWO and SIX are equally long, so neither the size nor the
             // modification time gives the change away.
             struct stat before {};
             stat(path.c_str(), &before);
             t.Document("doc.vqx", {{"ONE.HTM", "alpha gamma"}, {"SIX.HTM", "alpha"}});
             const timespec times[2] = {before.st_atim, before.st_mtim};
             utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         {"ONE.HTM", "SIX.HTM"}},
        {"another file put in its place with the same size, time and directory",
         [](SearchCacheTest& t, const std::string& path) {
             struct stat before {};
             stat(path.c_str(), &before);
             // Built beside the document and given its times before the rename, so that the path
             // leads to a different file with the old size and modification time. "alpha" has
             // moved from both pages to TWO.HTM alone.
             const std::string other = t.Document("other.vqx", {{"ONE.HTM", "omega gamma"}, {"TWO.HTM", "alpha"}});
             const timespec times[2] = {before.st_atim, before.st_mtim};
             utimensat(AT_FDCWD, other.c_str(), times, 0);
             fs::rename(other, path);
         },
         {"TWO.HTM"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        fs::remove_all(Folder());
        const std::string path = Document("doc.vqx", {{"ONE.HTM", "alpha gamma"}, {"TWO.HTM", "alpha"}});
        const Answer first = Search(path, "alpha");
        EXPECT_FALSE(first.kept);
        EXPECT_EQ(first.members, (Members{"ONE.HTM", "TWO.HTM"}));
        const Answer again = Search(path, "alpha");
        EXPECT_TRUE(again.kept);
        EXPECT_EQ(again.members, first.members);
        const uintmax_t size = fs::file_size(path);
        change.make(*this, path);
        // An empty answer marks the first change, the one that alters the size. In the others each
        // text keeps its length: "alpha" and "delta" have 5 characters, "alpha gamma" and "omega
        // gamma" 11.
        if (!change.answer.empty()) {
            EXPECT_EQ(fs::file_size(path), size);
        }
        const Answer changed = Search(path, "alpha");
        EXPECT_FALSE(changed.kept);
        EXPECT_EQ(changed.members, change.answer);
        EXPECT_TRUE(Search(path, "alpha").kept);
        // The new index has taken the place of the outdated one instead of lying beside it.
        EXPECT_EQ(Files().size(), 1u);
    }
    // The user's alone: the folder and the files in it.
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(stat(Folder().c_str(), &folder), 0);
    ASSERT_EQ(stat(KeptFile().c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
}

TEST_F(SearchCacheTest, ADamagedOrTruncatedFileIsBuiltAgain)
{
    // The page texts come first in the file: damage in the last page's is found by the query that shows
    // it.
    std::string longText;
    // 20000 words, of which 3000 differ, make this page's text long, while the first page holds
    // one word. A point a tenth of the way into the file thus falls in the last page's text.
    for (int k = 0; k < 20000; ++k)
        AppendWord(longText, "word", k % 3000, k % 100 == 0 ? "<P>" : " ");
    const std::string path = Document("doc.vqx", {{"ONE.HTM", "alpha"}, {"LAST.HTM", "alpha " + longText + " omega"}});
    struct Damage {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    // Takes the place as a fraction of the file's size, since the size is not known beforehand:
    // 0.1 of 200000 bytes is byte 20000. Flipping one bit is sure to change the byte and leaves
    // the size as it was.
    auto flipAt = [](double where) {
        return [where](const fs::path& file) {
            std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
            const auto at = static_cast<std::streamoff>(static_cast<double>(fs::file_size(file)) * where);
            bytes.seekg(at);
            const char c = static_cast<char>(bytes.get() ^ 0x04);
            // A file stream has one position for reading and writing, and get moved it on by one.
            // Without this seek the changed byte would land on its neighbour.
            bytes.seekp(at);
            bytes.put(c);
        };
    };
    const std::vector<Damage> damages = {
        {"cut to half", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"cut to nothing", [](const fs::path& file) { fs::resize_file(file, 0); }},
        {"a byte of its header", flipAt(0.0001)},
        {"a byte of the last page's text", flipAt(0.1)},
        {"a byte of its checksums", flipAt(0.9999)},
        {"another kind of file", [](const fs::path& file) { std::ofstream(file, std::ios::trunc) << std::string(70000, 'x'); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        fs::remove_all(Folder());
        EXPECT_FALSE(Search(path, "omega").kept);
        damage.make(KeptFile());
        const Answer answer = Search(path, "omega");
        EXPECT_FALSE(answer.kept);
        EXPECT_EQ(answer.members, (Members{"LAST.HTM"}));
        // The rebuilt file is read with the Whole check, not the default one, so a good answer to
        // this one query is not all that vouches for it.
        const Answer again = Search(path, "omega", SearchCache::kDefaultLimit, search::ImageCheck::Whole);
        EXPECT_TRUE(again.kept);
        EXPECT_EQ(again.members, answer.members);
    }
}

TEST_F(SearchCacheTest, AnIndexKeptByAnotherReadingOfPagesIsBuiltAgain)
{
    const std::string path = Document("doc.vqx", {{"ONE.HTM", "fresh words"}});
    // What a program that read pages otherwise made of this very document: its stamp, other text.
    std::vector<std::byte> image;
    fs::path file;
    {
        SearchCache keeper(Folder(), path, search::ImageCheck::AsUsed);
        package::Package package;
        package.Open(path, false, {});
        // Find sees the package before Stamp and FileOf are asked. The forged index then bears
        // this document's own stamp and goes under the name the cache looks for, which leaves the
        // reading as the one thing to tell it apart.
        keeper.Find(package);
        search::SearchIndex old;
        std::vector<search::PartialIndex> parts(1);
        parts[0].Add(0, {"ONE.HTM", "ONE.HTM", "stale words\r\n"});
        old.Merge(parts, 1, keeper.Stamp());
        // Copied out because the index that owns the image ends with this block.
        image.assign(old.Image().begin(), old.Image().end());
        file = keeper.FileOf();
    }
    // The reading's place in the image's header: after the magic, version, byte order and size.
    constexpr size_t kReadingAt = 24;
    uint64_t reading = 0;
    std::memcpy(&reading, image.data() + kReadingAt, sizeof reading);
    // Guards the offset above: if the header's layout changes, the test stops here instead of
    // overwriting some other field and passing or failing for the wrong reason.
    ASSERT_EQ(reading, search::kPageTextReading);
    // Kept by this reading, the file is believed (which is what makes the other case show anything);
    // by another, it is built again and answers with the text as read now.
    for (const uint64_t keptBy : {search::kPageTextReading, search::kPageTextReading - 1}) {
        SCOPED_TRACE(keptBy);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        std::memcpy(image.data() + kReadingAt, &keptBy, sizeof keptBy);
        // The image was just altered, so it has to be sealed again. Otherwise the file could be
        // refused as damaged, and the second turn would show nothing about the reading.
        search::SearchIndex::Reseal(image);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the search opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                    static_cast<std::streamsize>(image.size()));
        const bool same = keptBy == search::kPageTextReading;
        // The document itself never contains "stale". Finding it proves that the answer came from
        // the forged file; finding nothing proves that the pages were read again.
        const Answer stale = Search(path, "stale");
        EXPECT_EQ(stale.kept, same);
        EXPECT_EQ(stale.members, same ? Members{"ONE.HTM"} : Members{});
        if (!same) {
            const Answer fresh = Search(path, "fresh");
            EXPECT_TRUE(fresh.kept);
            EXPECT_EQ(fresh.members, Members{"ONE.HTM"});
        }
    }
}

TEST_F(SearchCacheTest, TwoProcessesWritingAtOnceLeaveOneGoodFile)
{
    const std::string text = NumberedWords(5000);
    std::vector<std::pair<std::string, std::string>> pages;
    // Each page has a word of its own, "page0" to "page39", so that a query for one must give
    // exactly one member.
    for (int p = 0; p < 40; ++p) {
        std::string page = text;
        std::string member;
        pages.emplace_back(AppendWord(member, "P", p, ".HTM"), AppendWord(page, " page", p, ""));
    }
    const std::string path = Document("doc.vqx", pages);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(Folder());
        std::vector<pid_t> writers;
        // Nothing makes the two children write at the same moment; the large document and the
        // three rounds make an overlap likelier.
        for (int w = 0; w < 2; ++w) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const Answer answer = Search(path, "page7");
                // The child must leave here by _exit: returning would run the rest of the test and
                // the fixture's clean-up in a second process. Its exit code is all the parent
                // learns, and whether the index was kept is left out because either child may find
                // the other's finished file.
                _exit(answer.members == Members{"P7.HTM"} ? 0 : 1);
            }
            writers.push_back(pid);
        }
        for (pid_t pid : writers) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            // The exit code means something only after a normal exit; a child ended by a signal
            // has to fail as well.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // One file, nothing half-written beside it, and whole.
        EXPECT_EQ(Files().size(), 1u);
        const Answer answer = Search(path, "page39", SearchCache::kDefaultLimit, search::ImageCheck::Whole);
        EXPECT_TRUE(answer.kept);
        EXPECT_EQ(answer.members, Members{"P39.HTM"});
    }
}

TEST_F(SearchCacheTest, TheIndexesUsedLongestAgoGoPastTheBound)
{
    const std::string text = NumberedWords(3000);
    const std::string a = Document("a.vqx", {{"A.HTM", text + " alpha"}});
    const std::string b = Document("b.vqx", {{"B.HTM", text + " alpha"}});
    const std::string c = Document("c.vqx", {{"C.HTM", text + " alpha"}});
    Search(a, "alpha");
    const uint64_t one = fs::file_size(KeptFile());
    // Room for two of these like-sized indexes but not three: if one takes 1000 bytes, the bound
    // is 2500, two take 2000 and three 3000.
    const uint64_t limit = one * 5 / 2;
    Search(b, "alpha", limit);
    // A is used again after B: B is now the one used longest ago.
    EXPECT_TRUE(Search(a, "alpha", limit).kept);
    Search(c, "alpha", limit);
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_TRUE(Search(a, "alpha", limit).kept);
    EXPECT_TRUE(Search(c, "alpha", limit).kept);
    // Has to come after the checks of A and C. This search builds B's index again and keeps it,
    // which pushes out one of the other two, so the folder still holds two files below.
    EXPECT_FALSE(Search(b, "alpha", limit).kept);
    uint64_t total = 0;
    for (const std::string& name : Files())
        total += fs::file_size(Folder() / name);
    EXPECT_LE(total, limit);
    EXPECT_EQ(Files().size(), 2u);
    // An index larger than the bound is not kept at all, and the others stay.
    std::string bigText;
    for (int k = 0; k < 30; ++k)
        bigText += text;
    const std::string big = Document("big.vqx", {{"BIG.HTM", bigText + " alpha"}});
    EXPECT_FALSE(Search(big, "alpha", limit).kept);
    // The second search shows that the first one left nothing to use; a first search alone would
    // report false in any case.
    EXPECT_FALSE(Search(big, "alpha", limit).kept);
    EXPECT_EQ(Files().size(), 2u);
}

TEST_F(SearchCacheTest, ADocumentWithAPasswordIsNotKept)
{
    const std::string path = Document("doc.vqx", {{"ONE.HTM", "alpha"}}, "secret");
    EXPECT_EQ(Search(path, "alpha").members, Members{"ONE.HTM"});
    // A second search of the same document, which would find the index if the first had kept it.
    EXPECT_FALSE(Search(path, "alpha").kept);
    EXPECT_TRUE(Files().empty());
}

TEST(CacheFolder, IsXdgCacheHomeElseTheHomesCache)
{
    // The cases run from an absolute XDG_CACHE_HOME, which wins over HOME, to neither variable
    // having a value, where the folder is an empty path and not some default.
    struct Case {
        const char* xdg;
        const char* home;
        fs::path folder;
    };
    // A relative XDG_CACHE_HOME is to be ignored, as the XDG rules say.
    for (const Case& c : {Case{"/x/cache", "/home/u", "/x/cache/vqx"}, Case{"relative", "/home/u", "/home/u/.cache/vqx"},
                          Case{nullptr, "/home/u", "/home/u/.cache/vqx"}, Case{nullptr, nullptr, ""}}) {
        // Both objects live to the end of the turn, so the two values are in force together when
        // CacheFolder reads them.
        const test_support::ScopedEnvironment xdg("XDG_CACHE_HOME", c.xdg);
        const test_support::ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(CacheFolder(), c.folder) << (c.xdg ? c.xdg : "(none)");
    }
}

}  // namespace
}  // namespace vqx::cache
