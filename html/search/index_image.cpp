// The index's image: how a built index is written into one block of bytes, and how such a block, which
// may come from a file anybody could have written, is checked and read where it lies.
#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <tuple>

#include "html/search/page_text.h"
#include "html/search/parallel_for.h"
#include "html/search/search_index.h"

namespace vqx::search {

namespace {

constexpr char kMagic[8] = {'V', 'Q', 'X', 'I', 'N', 'D', 'E', 'X'};
// Raised whenever the tables or their meaning change: an image of another version is built again.
constexpr uint32_t kVersion = 5;
// Written as a number, read back as one: an image of a machine of the other byte order reads otherwise.
constexpr uint32_t kByteOrder = 0x01020304;
// Blocks are checked one at a time, the first time a query reads them.
constexpr uint32_t kBlockShift = 16;
constexpr size_t kBlock = size_t{1} << kBlockShift;
constexpr size_t kAlign = 64;

enum Table : size_t {
    kPages,
    kWords,
    kStrings,
    kTitleWords,
    kByFolded,
    kByBare,
    kByMember,
    kPieceStart,
    kTitlePlaces,
    kTitleStart,
    // Those above are checked, number by number, when the image is opened; those below are large and
    // checked block by block as queries read them.
    kPieces,
    kPlaces,
    kMarks,
    kTexts,
    kTables
};
constexpr size_t kFirstLarge = kPieces;

struct Extent {
    uint64_t at;
    uint64_t size;
};

struct Header {
    char magic[8];
    uint32_t version;
    uint32_t byteOrder;
    uint64_t imageSize;
    uint64_t reading;  // kPageTextReading of the program that read the pages
    IndexStamp stamp;
    uint64_t tokenCount;
    uint32_t blockShift;
    uint32_t blockCount;
    uint64_t blocksAt;       // the first block's start; zeros lie between the header and it
    uint64_t sumsAt;         // the blocks' checksums, after the last block
    uint64_t sumsChecksum;   // of the blocks' checksums
    Extent tables[kTables];
    uint64_t headerChecksum;  // of the bytes above
};

// The header's room: the first table starts after it, where it is known before any table's size is.
constexpr uint64_t kHeaderRoom = 4096;
// The pages' texts go first, so that they can be written while the other tables are still being made;
// the marks and the places lie among them, as the workers wrote them: the three are one table, seen
// three ways.
constexpr size_t kPlacement[] = {kTexts, kPages, kWords, kStrings, kTitleWords, kByFolded, kByBare, kByMember,
                                 kPieceStart, kTitlePlaces, kTitleStart, kPieces};
static_assert(std::size(kPlacement) == kTables - 2);

constexpr uint64_t AlignUp(uint64_t at, uint64_t align) { return (at + align - 1) / align * align; }

inline uint64_t Load64(const std::byte* at)
{
    uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
}

// Four lanes side by side, each word folded in by steps that lose nothing of it (an exclusive or, a
// multiplication by an odd number, a turn), so that any one changed word changes the sum; fast enough
// that checking a block costs little beside reading it.
uint64_t Checksum(const std::byte* data, size_t size)
{
    constexpr uint64_t kOdd = 0x9FB21C651E98DF25ull;
    uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
    auto step = [](uint64_t value, uint64_t word) { return std::rotl((value ^ word) * kOdd, 23); };
    size_t at = 0;
    for (; at + 32 <= size; at += 32)
        for (int k = 0; k < 4; ++k)
            lane[k] = step(lane[k], Load64(data + at + 8 * k));
    std::byte tail[32] = {};
    std::memcpy(tail, data + at, size - at);
    for (int k = 0; k < 4; ++k)
        lane[k] = step(lane[k], Load64(tail + 8 * k));
    uint64_t sum = size;
    for (int k = 0; k < 4; ++k) {
        sum = step(sum, lane[k]);
        sum ^= sum >> 29;
    }
    return sum;
}

Header ReadHeader(std::span<const std::byte> image)
{
    Header header;
    if (image.size() < sizeof(Header))
        throw DamagedIndex("the index is cut short");
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
        throw DamagedIndex("this is no search index");
    if (header.version != kVersion || header.byteOrder != kByteOrder)
        throw DamagedIndex("the index is of another version or machine");
    if (header.headerChecksum != Checksum(image.data(), offsetof(Header, headerChecksum)))
        throw DamagedIndex("the index's header is damaged");
    // Sound, but its texts are what another program made of the pages: its answers would be that
    // program's, not this one's.
    if (header.reading != kPageTextReading)
        throw DamagedIndex("the index was made from pages read another way");
    return header;
}

}  // namespace

SearchIndex SearchIndex::Open(std::span<const std::byte> image, std::shared_ptr<const void> owner, ImageCheck check)
{
    SearchIndex index;
    index.ReadImage(image, false);
    index.imageOwner_ = std::move(owner);
    if (check == ImageCheck::Whole) {
        index.Touch(image.data() + index.blocksAt_, index.blocksEnd_ - index.blocksAt_);
        index.checkedAll_ = true;
    }
    return index;
}

void SearchIndex::Reseal(std::span<std::byte> image)
{
    Header header;
    if (image.size() < sizeof header)
        return;
    std::memcpy(&header, image.data(), sizeof header);
    const uint64_t blocks = header.blocksAt <= header.sumsAt ? (header.sumsAt - header.blocksAt + kBlock - 1) / kBlock : 0;
    if (header.imageSize != image.size() || header.sumsAt > image.size() || header.blockCount != blocks ||
        header.sumsAt + blocks * sizeof(uint64_t) != image.size())
        return;
    for (uint64_t block = 0; block < blocks; ++block) {
        const uint64_t start = header.blocksAt + (block << kBlockShift);
        const uint64_t sum = Checksum(image.data() + start, std::min<uint64_t>(kBlock, header.sumsAt - start));
        std::memcpy(image.data() + header.sumsAt + block * sizeof sum, &sum, sizeof sum);
    }
    header.sumsChecksum = Checksum(image.data() + header.sumsAt, blocks * sizeof(uint64_t));
    std::memcpy(image.data(), &header, sizeof header);
    header.headerChecksum = Checksum(image.data(), offsetof(Header, headerChecksum));
    std::memcpy(image.data() + offsetof(Header, headerChecksum), &header.headerChecksum, sizeof header.headerChecksum);
}

IndexStamp SearchIndex::Stamp() const
{
    IndexStamp stamp{};
    if (image_ != nullptr)
        std::memcpy(stamp.data(), image_ + offsetof(Header, stamp), stamp.size());
    return stamp;
}

void SearchIndex::KeepImageOnly()
{
    pages_ = {};
    words_ = {};
    blocks_ = {};
    runs_ = {};
    tokenCount_ = 0;
    pending_.reset();
}

PageView SearchIndex::Page(size_t index) const
{
    const PageRecord& page = view_.pages[index];
    return {StringAt(page.memberAt, page.memberSize), StringAt(page.titleAt, page.titleSize), TextOf(page)};
}

std::string_view SearchIndex::TextOf(const PageRecord& page) const
{
    const std::string_view text = view_.texts.substr(page.textAt, page.textSize);
    Touch(text.data(), text.size());
    return text;
}

std::span<const uint32_t> SearchIndex::MarksOf(const PageRecord& page) const
{
    const std::span<const uint32_t> marks = view_.marks.subspan(page.marksAt, (page.tokenCount + kMarkStep - 1) / kMarkStep);
    Touch(marks.data(), marks.size_bytes());
    return marks;
}

std::string_view SearchIndex::FoldedOf(uint32_t word) const
{
    return StringAt(view_.words[word].foldedAt, view_.words[word].foldedSize);
}

std::string_view SearchIndex::BareOf(uint32_t word) const
{
    return StringAt(view_.words[word].bareAt, view_.words[word].bareSize);
}

std::span<const SearchIndex::PieceRecord> SearchIndex::PiecesOfWord(uint32_t word) const
{
    const std::span<const PieceRecord> pieces =
        view_.pieces.subspan(view_.pieceStart[word], view_.pieceStart[word + 1] - view_.pieceStart[word]);
    Touch(pieces.data(), pieces.size_bytes());
    return pieces;
}

void SearchIndex::Touch(const void* at, size_t size) const
{
    if (checkedAll_ || size == 0)
        return;
    const size_t offset = static_cast<size_t>(static_cast<const std::byte*>(at) - image_) - blocksAt_;
    for (size_t block = offset >> kBlockShift; block <= (offset + size - 1) >> kBlockShift; ++block) {
        if (checked_[block].load(std::memory_order_relaxed) != 0)
            continue;
        const size_t start = blocksAt_ + (block << kBlockShift);
        if (Checksum(image_ + start, std::min(kBlock, blocksEnd_ - start)) != blockSums_[block])
            throw DamagedIndex("the index is damaged");
        checked_[block].store(1, std::memory_order_relaxed);
    }
}

int64_t PageStore::Write(std::string_view stretch)
{
    if (failed_.load(std::memory_order_relaxed))
        return -1;
    // Pages without text or words: nothing to write, and nothing of theirs is read.
    if (stretch.empty())
        return 0;
    // Each stretch starts on a boundary the marks in it keep.
    const uint64_t at = size_.fetch_add(AlignUp(stretch.size(), 8));
    // The pages' data is the first table: it starts at the header room's end, whatever the others hold.
    const ImageSegment segment{kHeaderRoom + at, stretch.data(), stretch.size()};
    if (file_.Write(0, std::span(&segment, 1)))
        return static_cast<int64_t>(at);
    failed_ = true;
    return -1;
}

void SearchIndex::LayOutPageData()
{
    stored_ = store_ != nullptr ? store_->size_.load() : 0;
    held_.clear();
    uint64_t end = stored_;
    auto hold = [&](uint64_t at, const void* data, size_t size) {
        if (size > 0)
            held_.push_back({at, data, size});
        end = at + size;
    };
    // Pages frozen before keep their text only in the image that is being replaced.
    const size_t frozen = view_.pages.size();
    for (size_t p = 0; p < pages_.size(); ++p) {
        IndexedPage& page = pages_[p];
        if (page.textAt == kNotLaidOut) {
            const std::string_view text = p < frozen ? TextOf(view_.pages[p]) : std::string_view(page.text.Text);
            page.textAt = end;
            page.textSize = static_cast<uint32_t>(text.size());
            hold(end, text.data(), text.size());
        }
        if (page.marksAt == kNotLaidOut) {
            page.marksAt = AlignUp(end, sizeof(uint32_t));
            hold(page.marksAt, page.marks, (page.tokenCount + kMarkStep - 1) / kMarkStep * sizeof(uint32_t));
        }
    }
    for (Run& run : runs_)
        if (run.placesAt == kNotLaidOut) {
            run.placesAt = end;
            hold(end, run.places, run.placeBytes);
        }
    pageDataSize_ = AlignUp(end, 8);
    // Pieces and pages know where their places and marks are in 32 bits.
    if (pageDataSize_ > UINT32_MAX)
        throw std::length_error("the index is too large for its image");
}

void SearchIndex::Freeze(unsigned threads, const IndexStamp& stamp, ImageFile* file)
{
    // Where each table goes, and where each page's and word's pieces go in them.
    const size_t pageCount = pages_.size();
    const size_t wordCount = words_.size();
    std::vector<PageRecord> records(pageCount);
    std::vector<WordRecord> words(wordCount);
    uint64_t size[kTables] = {};
    size[kPages] = pageCount * sizeof(PageRecord);
    size[kWords] = wordCount * sizeof(WordRecord);
    uint64_t strings = 0;
    uint64_t titleWords = 0;
    for (size_t p = 0; p < pageCount; ++p) {
        const IndexedPage& page = pages_[p];
        PageRecord& record = records[p];
        record.textAt = page.textAt;
        record.textSize = page.textSize;
        record.memberAt = static_cast<uint32_t>(strings);
        record.memberSize = static_cast<uint32_t>(page.text.Member.size());
        strings += record.memberSize;
        record.titleAt = static_cast<uint32_t>(strings);
        record.titleSize = static_cast<uint32_t>(page.text.Title.size());
        strings += record.titleSize;
        record.firstToken = page.firstToken;
        record.tokenCount = page.tokenCount;
        record.titleCount = page.titleCount;
        record.marksAt = static_cast<uint32_t>(page.marksAt / sizeof(uint32_t));
        record.titleWordsAt = static_cast<uint32_t>(titleWords);
        titleWords += page.titleCount;
    }
    for (size_t w = 0; w < wordCount; ++w) {
        words[w].foldedAt = static_cast<uint32_t>(strings);
        words[w].foldedSize = static_cast<uint32_t>(words_[w].folded.size());
        strings += words[w].foldedSize;
        // Most words have no accent: their two forms are one.
        words[w].bareSize = static_cast<uint32_t>(words_[w].bare.size());
        words[w].bareAt = words_[w].bare == words_[w].folded ? words[w].foldedAt : static_cast<uint32_t>(strings);
        strings += words[w].bareAt == words[w].foldedAt ? 0 : words[w].bareSize;
    }
    if (strings > UINT32_MAX || titleWords > UINT32_MAX)
        throw std::length_error("the index is too large for its image");
    size[kStrings] = strings;
    size[kTitleWords] = titleWords * sizeof(uint32_t);
    size[kByFolded] = size[kByBare] = wordCount * sizeof(uint32_t);
    size[kByMember] = pageCount * sizeof(uint32_t);
    size[kPieceStart] = size[kTitleStart] = (wordCount + 1) * sizeof(uint32_t);
    size[kTitlePlaces] = titlePlaces_.size() * sizeof(Place);
    size[kPieces] = uint64_t{pieceStart_.empty() ? 0 : pieceStart_.back()} * sizeof(PieceRecord);
    size[kTexts] = pageDataSize_;

    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kVersion;
    header.byteOrder = kByteOrder;
    header.reading = kPageTextReading;
    header.stamp = stamp;
    header.tokenCount = tokenCount_;
    header.blockShift = kBlockShift;
    header.blocksAt = kHeaderRoom;
    uint64_t end = header.blocksAt;
    for (size_t t : kPlacement) {
        end = AlignUp(end, kAlign);
        header.tables[t] = {end, size[t]};
        end += size[t];
    }
    header.tables[kPlaces] = header.tables[kMarks] = header.tables[kTexts];
    header.sumsAt = AlignUp(end, kAlign);
    header.blockCount = static_cast<uint32_t>((header.sumsAt - header.blocksAt + kBlock - 1) / kBlock);
    const uint64_t at = header.sumsAt + header.blockCount * sizeof(uint64_t);
    header.imageSize = at;

    // The tables as pieces of memory, each where it goes in the image, in order and with the gaps
    // between them as zeros: written into the image's memory, or one after the other into a file.
    std::string stringTable(size[kStrings], '\0');
    std::vector<uint32_t> titleWordTable(titleWords);
    for (size_t p = 0; p < pageCount; ++p) {
        const IndexedPage& page = pages_[p];
        page.text.Member.copy(stringTable.data() + records[p].memberAt, records[p].memberSize);
        page.text.Title.copy(stringTable.data() + records[p].titleAt, records[p].titleSize);
        std::copy(page.titleWords, page.titleWords + page.titleCount, titleWordTable.begin() + records[p].titleWordsAt);
    }
    for (size_t w = 0; w < wordCount; ++w) {
        words_[w].folded.copy(stringTable.data() + words[w].foldedAt, words[w].foldedSize);
        if (words[w].bareAt != words[w].foldedAt)
            words_[w].bare.copy(stringTable.data() + words[w].bareAt, words[w].bareSize);
    }
    static constexpr std::byte kZeros[kAlign] = {};
    std::vector<ImageSegment> segments;
    auto next = [&] { return segments.empty() ? header.blocksAt : segments.back().at + segments.back().size; };
    auto add = [&](const void* data, size_t bytes) {
        if (bytes > 0)
            segments.push_back({next(), data, bytes});
    };
    for (size_t t : kPlacement) {
        add(kZeros, header.tables[t].at - next());
        auto all = [&](const auto& table) { add(table.data(), table.size() * sizeof(table[0])); };
        switch (t) {
        case kPages: all(records); break;
        case kWords: all(words); break;
        case kStrings: all(stringTable); break;
        case kTitleWords: all(titleWordTable); break;
        case kByFolded: all(byFolded_); break;
        case kByBare: all(byBare_); break;
        case kByMember: all(byMember_); break;
        case kPieceStart: all(pieceStart_); break;
        case kTitlePlaces: all(titlePlaces_); break;
        case kTitleStart: all(titleStart_); break;
        case kPieces: add(pieces_.get(), size[kPieces]); break;
        case kTexts:
            // What is in the store is in the store's file: read back only if it is needed elsewhere.
            add(nullptr, stored_);
            for (const ImageSegment& held : held_) {
                add(kZeros, header.tables[kTexts].at + held.at - next());
                add(held.data, held.size);
            }
            add(kZeros, header.tables[kTexts].at + pageDataSize_ - next());
            break;
        }
    }

    add(kZeros, header.sumsAt - next());

    // The header and the blocks' checksums, once the blocks are where they are read from.
    std::vector<uint64_t> front(header.blocksAt / sizeof(uint64_t), 0);
    std::vector<uint64_t> sums(header.blockCount);
    auto seal = [&](const std::byte* image) {
        ParallelFor(threads, header.blockCount, [&](size_t block) {
            const size_t start = header.blocksAt + (block << kBlockShift);
            sums[block] = Checksum(image + start, std::min<size_t>(kBlock, header.sumsAt - start));
        }, 64);
        auto* bytes = reinterpret_cast<std::byte*>(front.data());
        header.sumsChecksum = Checksum(reinterpret_cast<const std::byte*>(sums.data()), sums.size() * sizeof(uint64_t));
        std::memcpy(bytes, &header, sizeof header);
        header.headerChecksum = Checksum(bytes, offsetof(Header, headerChecksum));
        std::memcpy(bytes + offsetof(Header, headerChecksum), &header.headerChecksum, sizeof header.headerChecksum);
    };

    std::span<const std::byte> image;
    std::shared_ptr<const void> owner;
    // What is in the store begins the first table: in the store's file it is where it belongs already;
    // anywhere else it is read back from it.
    const bool inPlace = stored_ > 0 && file == &store_->file_;
    std::unique_ptr<std::byte[]> readBack;
    auto readStored = [&] {
        if (stored_ == 0 || readBack)
            return;
        readBack = std::make_unique_for_overwrite<std::byte[]>(stored_);
        if (!store_->file_.Read(kHeaderRoom, std::span(readBack.get(), stored_)))
            throw std::runtime_error("the index's pages could not be read back");
        segments.front().data = readBack.get();
    };
    if (file != nullptr && !inPlace)
        readStored();
    if (file != nullptr && file->Write(at, std::span(segments).subspan(inPlace ? 1 : 0))) {
        // Read back where it was written, as a later search reads it.
        std::tie(image, owner) = file->Map();
        if (image.size() == at)
            seal(image.data());
        const ImageSegment ends[] = {{0, front.data(), header.blocksAt},
                                     {header.sumsAt, sums.data(), sums.size() * sizeof(uint64_t)}};
        if (image.size() != at || !file->Write(at, ends))
            image = {};
    }
    if (image.empty()) {
        readStored();
        auto own = std::shared_ptr<uint64_t[]>(new uint64_t[(at + 7) / 8]);
        std::byte* const bytes = reinterpret_cast<std::byte*>(own.get());
        // Stretches of about a megabyte each, side by side.
        std::vector<size_t> firsts{0};
        for (size_t k = 0, bytesSince = 0; k < segments.size(); ++k) {
            bytesSince += segments[k].size;
            if (bytesSince >= (size_t{1} << 20)) {
                firsts.push_back(k + 1);
                bytesSince = 0;
            }
        }
        firsts.push_back(segments.size());
        ParallelFor(threads, firsts.size() - 1, [&](size_t task) {
            for (size_t k = firsts[task]; k < firsts[task + 1]; ++k)
                std::memcpy(bytes + segments[k].at, segments[k].data, segments[k].size);
        });
        seal(bytes);
        std::memcpy(bytes, front.data(), header.blocksAt);
        if (!sums.empty())
            std::memcpy(bytes + header.sumsAt, sums.data(), sums.size() * sizeof(uint64_t));
        image = std::span<const std::byte>(bytes, at);
        owner = std::move(own);
    }

    // The texts now live in the image; what the merge works from stays for a later merge.
    for (IndexedPage& page : pages_)
        std::string().swap(page.text.Text);
    store_ = nullptr;
    held_ = {};
    pieces_.reset();
    pieceStart_ = {};
    byFolded_ = {};
    byBare_ = {};
    byMember_ = {};
    titlePlaces_ = {};
    titleStart_ = {};
    ReadImage(image, true);
    imageOwner_ = std::move(owner);
    // What a later merge lays out again is read where the image holds it.
    for (size_t p = 0; p < pageCount; ++p) {
        pages_[p].marks = view_.marks.data() + view_.pages[p].marksAt;
        pages_[p].textAt = pages_[p].marksAt = kNotLaidOut;
    }
    for (Run& run : runs_) {
        run.places = view_.places.data() + run.placesAt;
        run.placesAt = kNotLaidOut;
    }
}

void SearchIndex::ReadImage(std::span<const std::byte> image, bool trusted)
{
    const Header header = ReadHeader(image);
    if (header.imageSize != image.size())
        throw DamagedIndex("the index is cut short");
    if (reinterpret_cast<uintptr_t>(image.data()) % 8 != 0)
        throw std::invalid_argument("an index image must lie on an 8-byte boundary");
    if (header.blockShift != kBlockShift || header.blocksAt < sizeof(Header) || header.blocksAt % kAlign != 0 ||
        header.blocksAt > header.sumsAt || header.sumsAt % 8 != 0 || header.sumsAt > image.size())
        throw DamagedIndex("the index's layout is damaged");
    const uint64_t blocks = (header.sumsAt - header.blocksAt + kBlock - 1) / kBlock;
    if (header.blockCount != blocks || header.sumsAt + blocks * sizeof(uint64_t) != image.size())
        throw DamagedIndex("the index's layout is damaged");
    if (header.sumsChecksum != Checksum(image.data() + header.sumsAt, blocks * sizeof(uint64_t)))
        throw DamagedIndex("the index's checksums are damaged");
    // Nothing but zeros between the header and the first block, which no checksum covers.
    for (size_t k = sizeof(Header); k < header.blocksAt; ++k)
        if (image[k] != std::byte{0})
            throw DamagedIndex("the index's header is damaged");
    for (const Extent& extent : header.tables)
        if (extent.at < header.blocksAt || extent.at % kAlign != 0 || extent.at > header.sumsAt ||
            extent.size > header.sumsAt - extent.at)
            throw DamagedIndex("the index's layout is damaged");

    View view;
    auto span = [&]<typename T>(size_t t, std::span<const T>& to) {
        if (header.tables[t].size % sizeof(T) != 0)
            throw DamagedIndex("the index's layout is damaged");
        to = {reinterpret_cast<const T*>(image.data() + header.tables[t].at), header.tables[t].size / sizeof(T)};
    };
    auto text = [&](size_t t, std::string_view& to) {
        to = {reinterpret_cast<const char*>(image.data() + header.tables[t].at), header.tables[t].size};
    };
    span(kPages, view.pages);
    span(kWords, view.words);
    text(kStrings, view.strings);
    span(kTitleWords, view.titleWords);
    span(kByFolded, view.byFolded);
    span(kByBare, view.byBare);
    span(kByMember, view.byMember);
    span(kPieceStart, view.pieceStart);
    span(kTitlePlaces, view.titlePlaces);
    span(kTitleStart, view.titleStart);
    span(kPieces, view.pieces);
    span(kPlaces, view.places);
    span(kMarks, view.marks);
    text(kTexts, view.texts);

    image_ = image.data();
    imageSize_ = image.size();
    blockSums_ = {reinterpret_cast<const uint64_t*>(image.data() + header.sumsAt), blocks};
    blocksAt_ = header.blocksAt;
    blocksEnd_ = header.sumsAt;
    checked_ = std::make_unique<std::atomic<uint8_t>[]>(blocks);
    checkedAll_ = trusted;
    view_ = view;
    if (trusted)
        return;

    // Every number that a query follows to another table is held to that table here, or where a query
    // reads it (a piece's places, a mark): a damaged image that passed its checksums still leads nowhere
    // outside itself.
    view_ = {};
    for (size_t t = 0; t < kFirstLarge; ++t)
        Touch(image.data() + header.tables[t].at, header.tables[t].size);
    const size_t wordCount = view.words.size();
    const size_t pageCount = view.pages.size();
    auto within = [](uint64_t at, uint64_t count, uint64_t size) { return at <= size && count <= size - at; };
    bool good = view.byFolded.size() == wordCount && view.byBare.size() == wordCount &&
                view.byMember.size() == pageCount && view.pieceStart.size() == wordCount + 1 &&
                view.titleStart.size() == wordCount + 1 && view.pieceStart[0] == 0 && view.titleStart[0] == 0 &&
                view.pieceStart.back() == view.pieces.size() && view.titleStart.back() == view.titlePlaces.size();
    uint64_t tokens = 0;
    for (size_t p = 0; good && p < pageCount; ++p) {
        const PageRecord& page = view.pages[p];
        good = within(page.textAt, page.textSize, view.texts.size()) &&
               within(page.memberAt, page.memberSize, view.strings.size()) &&
               within(page.titleAt, page.titleSize, view.strings.size()) && page.firstToken == tokens &&
               within(page.marksAt, (uint64_t{page.tokenCount} + kMarkStep - 1) / kMarkStep, view.marks.size()) &&
               within(page.titleWordsAt, page.titleCount, view.titleWords.size());
        tokens += page.tokenCount;
        good = good && tokens <= UINT32_MAX;
    }
    for (size_t w = 0; good && w < wordCount; ++w) {
        const WordRecord& word = view.words[w];
        good = within(word.foldedAt, word.foldedSize, view.strings.size()) &&
               within(word.bareAt, word.bareSize, view.strings.size()) && view.byFolded[w] < wordCount &&
               view.byBare[w] < wordCount && view.pieceStart[w] <= view.pieceStart[w + 1] &&
               view.titleStart[w] <= view.titleStart[w + 1];
    }
    for (size_t k = 0; good && k < view.titleWords.size(); ++k)
        good = view.titleWords[k] < wordCount;
    for (size_t k = 0; good && k < view.titlePlaces.size(); ++k)
        good = view.titlePlaces[k].page < pageCount &&
               view.titlePlaces[k].token < view.pages[view.titlePlaces[k].page].titleCount;
    if (!good || tokens != header.tokenCount)
        throw DamagedIndex("the index's tables are damaged");
    view_ = view;
}

}  // namespace vqx::search
