#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/exception.h"
#include "html/search/page_text.h"

// A word index over the text of every page of a document, and the queries a reader asks of it.
//
// Words are runs of letters, marks and digits of every script, each ideograph and kana a word of its own,
// compared without case and full-width forms (text_fold.h). A query is words, which must all be on a
// page (or any of them), and quoted phrases, whose words must follow each other; a query word matches
// every page word it begins ("print" finds "printer"), a phrase word only itself, except the phrase's
// last word, which may begin a longer one. Words typed without a space between them are a phrase, so
// that a query of ideographs finds them side by side.
//
// Memory: the text of each page once (for snippets), one to three bytes for each word of a page in its
// word's list of places (one for the words most pages use) and 4 for every 8th word (where it starts in
// the text), 28 bytes for each distinct word of each run of pages a worker read one after the other, 12
// for each word of a title, and each distinct word once with its accent-free form: about 1.4 bytes for
// each byte of text a reader sees, which is less than the pages' HTML. While it is built, each worker
// holds the words of the run it is reading once more, and their places while it sorts them (at most a
// quarter of a million words, 13 bytes each).
//
// Queries are answered from the index's image: one block of bytes that a program may keep in a file and
// open again where it lies, mapped, without reading it into memory first. A built index writes its image
// once it is merged; an image read back is checked before any of it is believed.
namespace vqx::search {

// What the program that keeps an image knows its document by; the index only carries it.
using IndexStamp = std::array<uint8_t, 32>;

// An image that is damaged, cut short, of another format or written on a machine of another byte order.
class DamagedIndex : public base::Exception {
public:
    using Exception::Exception;
};

// How an image that is read back is checked: all of it at once, or each part when a query first reads it
// (which a query of a few words on a large index does not: it reads the pages it shows). With AsUsed,
// Search raises DamagedIndex where it comes upon damage.
enum class ImageCheck { Whole, AsUsed };

// A piece of an image: where it goes, and its bytes.
struct ImageSegment {
    uint64_t at;
    const void* data;
    size_t size;
};

// A file that an image can be written into piece by piece, from where the index holds its parts, so that
// the image need not be made in memory first and copied.
class ImageFile {
public:
    virtual ~ImageFile() = default;
    // Writes each piece at its place in a file of size bytes (0: the file's size as it is); false when
    // that could not be done (the image is then made in memory). Called with size 0 by several threads
    // at once, on pieces apart.
    virtual bool Write(uint64_t size, std::span<const ImageSegment> segments) = 0;
    // Reads back what was written; what lies past the file's end reads as zeros. False when it cannot.
    virtual bool Read(uint64_t at, std::span<std::byte> to) = 0;
    // What was written, readable where it lies, and what keeps it so; empty when it cannot be read.
    virtual std::pair<std::span<const std::byte>, std::shared_ptr<const void>> Map() = 0;
};

// Where the workers of one build put what they make of the pages they read that the merge leaves as it
// is (the pages' texts, where their words start, the places of their words): into the file the image
// will be written into, many pages at a time, as they go, so that it waits neither in memory nor for
// the merge. The stretches lie one after the other in the order they came.
class PageStore {
public:
    explicit PageStore(ImageFile& file) : file_(file) {}
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

private:
    friend class PartialIndex;
    friend class SearchIndex;
    // Writes a stretch: where it lies in the store (on an 8-byte boundary), or -1 when the file failed,
    // this time or before.
    int64_t Write(std::string_view stretch);

    ImageFile& file_;
    std::atomic<uint64_t> size_{0};  // the room given to stretches
    std::atomic<bool> failed_{false};
};

// A page as the index holds it.
struct PageView {
    std::string_view Member;
    std::string_view Title;
    std::string_view Text;
};

struct SearchOptions {
    bool AnyWord = false;         // a page needs one of the terms, not all of them
    bool IgnoreAccents = false;   // "é" matches "e" and "E"
    size_t Limit = 0;             // at most this many results; 0 for all
};

struct SearchResult {
    std::string Member;
    std::string Title;
    int MatchCount = 0;       // places on the page (title and text) where a term matches
    int TitleMatches = 0;     // terms that match in the title
    std::string Snippet;      // the text around the first match, on one line
    std::string FirstMatch;   // the words of the page text at the first match, as the page writes them
    int32_t FirstMatchPos = -1;  // where they start in the page's text; -1 when only the title matched
};

// The pages that one worker has split into words, numbered with the worker's own word ids: workers
// never wait for each other, and the merge into the index only has to join their dictionaries.
class PartialIndex {
public:
    PartialIndex();
    ~PartialIndex();
    PartialIndex(PartialIndex&&) noexcept;
    PartialIndex& operator=(PartialIndex&&) noexcept;

    // Puts what is made of the pages added from now on into the store (what it cannot take is kept in
    // memory), until the part is merged into an index that holds no pages yet; all parts merged
    // together that store their pages use one store.
    void StoreIn(PageStore& store);
    // Adds a page; order says where it goes among the pages of all the parts merged together (each
    // order once, given in any order). Pages given in rising order one after the other (order, order
    // + 1, ...) cost less memory and make later queries quicker.
    void Add(uint32_t order, PageText page);
    // Lays out the places of the pages added last and stores them, which the merge would otherwise do: a worker with no more pages calls it while the others still read theirs. Pages may
    // still be added after.
    void Seal();
    size_t PageCount() const;

private:
    friend class SearchIndex;
    struct Data;
    std::unique_ptr<Data> data_;
};

class SearchIndex {
public:
    SearchIndex();
    ~SearchIndex();
    SearchIndex(SearchIndex&&) noexcept;
    SearchIndex& operator=(SearchIndex&&) noexcept;

    // Adds a page; pages keep the order they are added in.
    void Add(PageText page);
    // Makes the index ready for queries; pages added later need another call.
    void Finish();
    // Adds the pages of the parts, after the pages already held and in the order they were given, and
    // makes the index ready for queries, on up to `threads` threads. Uses the parts up. Its image is
    // stamped with `stamp`, and written into `file` when one is given (into memory when that fails):
    // the file of the parts' store, when they have one, or what they stored is read back from it.
    void Merge(std::vector<PartialIndex>& parts, unsigned threads, const IndexStamp& stamp = {},
               ImageFile* file = nullptr);
    // Lets go of what a later Add or Merge would need: the index answers from its image alone.
    void KeepImageOnly();

    // The index of an image written by Merge, where it lies: `owner` keeps the bytes alive. Raises
    // DamagedIndex when the image is not one (or, with ImageCheck::Whole, not wholly one).
    static SearchIndex Open(std::span<const std::byte> image, std::shared_ptr<const void> owner,
                            ImageCheck check);
    std::span<const std::byte> Image() const { return {image_, imageSize_}; }
    // Writes the checksums of an image again after its tables were changed on purpose, as tests and the
    // fuzzer change them, so that what is left to find the change is the check of the tables themselves.
    // An image whose header does not describe it is left as it is.
    static void Reseal(std::span<std::byte> image);
    IndexStamp Stamp() const;

    // The pages that match, best first: pages with more terms in their title, then (for AnyWord) with
    // more of the terms, then with more matches, and closer ones, then by member name.
    std::vector<SearchResult> Search(std::string_view query, const SearchOptions& options = {}) const;

    size_t PageCount() const { return view_.pages.size(); }
    PageView Page(size_t index) const;
    // Bytes held, as counted by the index's own containers, its image included.
    size_t MemoryUsed() const;

private:
    // A word of a page's text is known by its number among the words of all pages, page after page.
    struct Place {
        uint32_t page;
        uint32_t token;  // the word's number within its page
    };
    struct Word {
        std::string folded;     // without case (FoldCase)
        std::string bare;       // without case and accents (FoldAccents)
    };
    // The pages' texts, their marks and the runs' places lie together in the image, those in the store
    // first as they lie there: each is known by where it lies among them, or is not laid out yet.
    static constexpr uint64_t kNotLaidOut = UINT64_MAX;
    struct IndexedPage {
        PageText text;  // its Text empty while the text is in the store
        uint64_t textAt = kNotLaidOut;
        uint64_t marksAt = kNotLaidOut;  // on a 4-byte boundary
        uint32_t textSize = 0;
        uint32_t firstToken = 0;  // the number of its first word among the words of all pages
        uint32_t tokenCount = 0;
        uint32_t titleCount = 0;
        // The start of its words 0, 8, 16 ... in the text, in blocks_ or the image; null while they
        // are in the store.
        const uint32_t* marks = nullptr;
        uint32_t* titleWords = nullptr;  // the word id of each word of its title, in blocks_
    };
    // Numbers in blocks that never move, so that what a worker wrote stays where it is and the merge
    // only rewrites it in place.
    class Blocks {
    public:
        uint32_t* Room(size_t count);
        void TakeFrom(Blocks& other);
        size_t Held() const;

    private:
        struct Block {
            std::unique_ptr<uint32_t[]> data;
            size_t size = 0;
            size_t used = 0;
        };
        std::vector<Block> blocks_;
    };
    // Pages that one worker read one after the other, consecutive in the index: the places of their
    // words, each word's together and in order, numbered from the run's first word. A worker sorts its
    // run's words while they are in its cache, so that the merge never moves a place.
    struct Run {
        uint32_t firstPage = 0;      // among its part's pages, then among the index's
        uint32_t base = 0;           // the number of its first word among the words of all pages
        uint32_t wordCount = 0;      // distinct words
        uint32_t placeCount = 0;     // the words of its pages
        uint32_t placeBytes = 0;     // the size of places, a little room after each word's included
        // Each distinct word's id, count of places and the bytes they take, in blocks_.
        uint32_t* words = nullptr;
        // The places of words[0], then of words[1], ..., each word's as the gaps between them (see
        // PutGap), in blocks_ or the image; null while they are in the store.
        const uint8_t* places = nullptr;
        uint64_t placesAt = kNotLaidOut;
    };
    struct Term {
        std::vector<std::string> words;  // folded as the options say
    };

    // The image: a header, a checksum for each block of what follows, then the tables below, each
    // where the header says. Offsets are counted from the start of each table.
    struct PageRecord {
        uint64_t textAt;
        uint32_t textSize;
        uint32_t memberAt;   // in the strings
        uint32_t memberSize;
        uint32_t titleAt;    // in the strings
        uint32_t titleSize;
        uint32_t firstToken;
        uint32_t tokenCount;
        uint32_t titleCount;
        uint32_t marksAt;       // in the marks, (tokenCount + 7) / 8 of them
        uint32_t titleWordsAt;  // in the title words, titleCount of them
    };
    struct WordRecord {
        uint32_t foldedAt;  // in the strings
        uint32_t foldedSize;
        uint32_t bareAt;
        uint32_t bareSize;
    };
    struct PieceRecord {
        uint32_t placesAt;  // in the places, in bytes
        uint32_t count;
        uint32_t base;
        uint32_t size;      // in bytes
    };
    // What queries read: the tables of the image.
    struct View {
        std::span<const PageRecord> pages;
        std::span<const WordRecord> words;
        std::string_view strings;
        std::span<const uint32_t> titleWords;
        std::span<const uint32_t> byFolded;
        std::span<const uint32_t> byBare;
        std::span<const uint32_t> byMember;
        std::span<const uint32_t> pieceStart;
        std::span<const Place> titlePlaces;
        std::span<const uint32_t> titleStart;
        std::span<const PieceRecord> pieces;
        std::span<const uint8_t> places;
        std::span<const uint32_t> marks;
        std::string_view texts;
    };
    std::string_view TextOf(const PageRecord& page) const;
    std::span<const uint32_t> MarksOf(const PageRecord& page) const;
    std::string_view FoldedOf(uint32_t word) const;
    std::string_view BareOf(uint32_t word) const;
    std::string_view StringAt(uint32_t at, uint32_t size) const { return view_.strings.substr(at, size); }
    // Where a word's places are in the image: a piece for each run that has it, in page order.
    std::span<const PieceRecord> PiecesOfWord(uint32_t word) const;
    // Checks the blocks of the image that the bytes lie in, those not checked yet; raises DamagedIndex.
    void Touch(const void* at, size_t size) const;
    // Writes the image of what was built, into the file or into memory, and reads it.
    void Freeze(unsigned threads, const IndexStamp& stamp, ImageFile* file);
    // Gives the texts, marks and places held in memory their places after those in the store.
    void LayOutPageData();
    // Takes the tables from an image written by Freeze or read from outside; raises DamagedIndex.
    void ReadImage(std::span<const std::byte> image, bool trusted);
    // Every this many words of a page, the place in the text where the word starts is kept; the places
    // of the others are found by reading on from there.
    static constexpr uint32_t kMarkStep = 8;

    // Adds the parts' words to the index's; for each part, the index's id of each of its words.
    std::vector<std::vector<uint32_t>> JoinWords(const std::vector<PartialIndex>& parts, unsigned threads);
    // The pieces of every word, each word's together, from the runs, as the image holds them.
    void CollectPieces(unsigned threads);
    // Where every word is in the titles, each word's places together, by page.
    void CollectTitlePlaces();
    // Where a word of the page starts in its text.
    size_t TokenStart(const PageRecord& page, uint32_t token) const;

    // The words that each word of a term matches, as ids and as a flag for each word of the index.
    struct Matches {
        std::vector<std::vector<uint32_t>> ids;
        std::vector<std::vector<uint8_t>> matches;
    };

    std::vector<Term> ParseQuery(std::string_view typed, bool accents) const;
    // The word ids that a folded query word matches: those it begins, or (exact) equals.
    std::vector<uint32_t> MatchingWords(const std::string& word, bool accents, bool exact) const;
    // The places of the words, rising.
    std::vector<uint32_t> PlacesOfWords(const std::vector<uint32_t>& ids) const;
    // Every place a term matches, by page and token order.
    std::vector<Place> PlacesOf(const Matches& term) const;
    // How often the term is in each page's title.
    std::vector<int> TitleCounts(const Matches& term) const;

    friend class PartialIndex;

    std::vector<IndexedPage> pages_;
    std::vector<Word> words_;
    Blocks blocks_;
    size_t tokenCount_ = 0;  // the words of all pages
    std::vector<Run> runs_;  // in page order
    std::unique_ptr<PieceRecord[]> pieces_;
    std::vector<uint32_t> pieceStart_;  // one for each word and one past the last
    // Word ids sorted by their folded form, and by their accent-free form, for prefix look-ups.
    std::vector<uint32_t> byFolded_;
    std::vector<uint32_t> byBare_;
    // Each page's place among the pages in the order of their member names.
    std::vector<uint32_t> byMember_;
    // The places of every word in the titles: the page and the word's number in the title.
    std::vector<Place> titlePlaces_;
    std::vector<uint32_t> titleStart_;  // one for each word and one past the last
    // The pages added one by one, until Finish.
    std::unique_ptr<PartialIndex> pending_;

    // The image that queries read, and what keeps it.
    std::shared_ptr<const void> imageOwner_;
    const std::byte* image_ = nullptr;
    size_t imageSize_ = 0;
    View view_;
    // For each block of the image, whether it has been checked; the blocks' checksums.
    std::unique_ptr<std::atomic<uint8_t>[]> checked_;
    std::span<const uint64_t> blockSums_;
    size_t blocksAt_ = 0;   // where the first block starts
    size_t blocksEnd_ = 0;  // and where the last one ends
    bool checkedAll_ = true;
    // Where what was made of the pages merged last is, until they are frozen: in the store, and the
    // rest in memory, laid out after it.
    PageStore* store_ = nullptr;
    uint64_t stored_ = 0;
    std::vector<ImageSegment> held_;
    uint64_t pageDataSize_ = 0;
};

}  // namespace vqx::search
