#include "html/search/search_index.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/utf8.h"
#include "html/search/parallel_for.h"
#include "html/search/snippet.h"
#include "html/search/text_fold.h"

namespace vqx::search {

namespace {

// Folded words are read eight bytes at a time, as little-endian numbers whatever the host, so that a
// word's hash and its end are found in a step or two for most words.
inline uint64_t LoadChunk(const char* at)
{
    uint64_t chunk = 0;
    std::memcpy(&chunk, at, 8);
    if constexpr (std::endian::native == std::endian::big)
        chunk = __builtin_bswap64(chunk);
    return chunk;
}

// The first `length` (< 8) bytes of a chunk, the others 0.
inline uint64_t LowBytes(uint64_t chunk, size_t length) { return chunk & ((uint64_t{1} << (8 * length)) - 1); }

// A word's hash: each chunk folded in with a multiplication (turned, so that its high bits reach the
// low ones of the next step), mixed once at the end, so that both halves of the result spread (the
// low one picks the slot, the high one is kept in it).
constexpr uint64_t kHashStart = 0x9E3779B97F4A7C15ull;
inline uint64_t HashStep(uint64_t hash, uint64_t chunk) { return std::rotl((hash ^ chunk) * 0xFF51AFD7ED558CCDull, 29); }
inline uint64_t HashEnd(uint64_t hash)
{
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

// The hash of a word in a buffer that may be read 8 bytes past the word's end.
uint64_t HashOfPadded(const char* word, size_t length)
{
    uint64_t hash = kHashStart;
    for (; length >= 8; word += 8, length -= 8)
        hash = HashStep(hash, LoadChunk(word));
    return HashEnd(HashStep(hash, LowBytes(LoadChunk(word), length)));
}

uint64_t HashOf(std::string_view word)
{
    char padded[8] = {};
    const size_t whole = word.size() / 8 * 8;
    uint64_t hash = kHashStart;
    for (size_t at = 0; at < whole; at += 8)
        hash = HashStep(hash, LoadChunk(word.data() + at));
    std::memcpy(padded, word.data() + whole, word.size() - whole);
    return HashEnd(HashStep(hash, LoadChunk(padded)));
}

// How many bytes of a padded buffer, from at, are no 0: the length of the word that starts there.
size_t WordLength(const char* at)
{
    for (size_t length = 0;; length += 8) {
        const uint64_t chunk = LoadChunk(at + length);
        // A high bit for each zero byte; the lowest one is exact, what a borrow sets above it is not.
        const uint64_t zeros = (chunk - 0x0101010101010101ull) & ~chunk & 0x8080808080808080ull;
        if (zeros != 0)
            return length + static_cast<size_t>(std::countr_zero(zeros)) / 8;
    }
}

// Room for numbers that are written before they are read, made without being filled: the memory a
// worker never reaches is never touched, and what it reaches costs the system one fill, its own.
template <typename T>
class Scratch {
public:
    T* Data() { return data_.get(); }
    // Room for count, the first `kept` as they were.
    T* Room(size_t count, size_t kept = 0)
    {
        if (count > size_) {
            auto more = std::make_unique_for_overwrite<T[]>(std::max(count, size_ + size_ / 2));
            std::copy(data_.get(), data_.get() + kept, more.get());
            data_ = std::move(more);
            size_ = std::max(count, size_ + size_ / 2);
        }
        return data_.get();
    }

private:
    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
};

// Folded words, each once, with ids in the order they came; open addressing over slots that hold where
// their word's bytes are, and the bytes of all words in one run, so that the look-up of a word already
// known (nearly every word of a page) costs no allocation and touches little memory.
class Dictionary {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    size_t Count() const { return hashes_.size(); }
    std::string_view Word(uint32_t id) const { return {bytes_.data() + starts_[id], starts_[id + 1] - starts_[id]}; }
    uint64_t Hash(uint32_t id) const { return hashes_[id]; }

    // The id of the folded word; kNone when it is not held.
    uint32_t Find(std::string_view word, uint64_t hash) const
    {
        if (slots_.empty())
            return kNone;
        const uint32_t tag = static_cast<uint32_t>(hash >> 32);
        for (size_t at = SlotOf(hash);; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.id == kNone)
                return kNone;
            if (slot.tag == tag && slot.length == word.size() && Same(bytes_.data() + slot.start, word.data(), word.size()))
                return slot.id;
        }
    }

    // Both a word given to Find and the words held may be read 8 bytes past their end.
    static constexpr size_t kPadding = 8;

    // Adds a folded word that Find did not find.
    uint32_t Insert(std::string_view folded, uint64_t hash)
    {
        if ((Count() + 1) * 2 > slots_.size())
            Grow();
        const uint32_t id = static_cast<uint32_t>(Count());
        Place(Slot{static_cast<uint32_t>(hash >> 32), id, starts_.back(), static_cast<uint32_t>(folded.size())}, hash);
        bytes_.resize(bytes_.size() - kPadding);
        bytes_.append(folded);
        starts_.push_back(static_cast<uint32_t>(bytes_.size()));
        bytes_.append(kPadding, '\0');
        hashes_.push_back(hash);
        return id;
    }

private:
    struct Slot {
        uint32_t tag = 0;  // the hash's high half
        uint32_t id = kNone;
        uint32_t start = 0;
        uint32_t length = 0;
    };

    size_t SlotOf(uint64_t hash) const { return static_cast<size_t>(hash) & mask_; }

    // Most words are short: compared eight bytes at a time, the last piece cut to the length.
    static bool Same(const char* a, const char* b, size_t length)
    {
        for (;; a += 8, b += 8, length -= 8) {
            const uint64_t x = LoadChunk(a);
            const uint64_t y = LoadChunk(b);
            if (length < 8)
                return LowBytes(x ^ y, length) == 0;
            if (x != y)
                return false;
        }
    }

    void Place(const Slot& slot, uint64_t hash)
    {
        size_t at = SlotOf(hash);
        while (slots_[at].id != kNone)
            at = (at + 1) & mask_;
        slots_[at] = slot;
    }

    void Grow();

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    std::string bytes_ = std::string(kPadding, '\0');
    std::vector<uint32_t> starts_{0};  // where each word's bytes begin, and one past the last word's
    std::vector<uint64_t> hashes_;
};

void Dictionary::Grow()
{
    slots_.assign(std::max<size_t>(1024, slots_.size() * 2), Slot{});
    mask_ = slots_.size() - 1;
    for (uint32_t id = 0; id < Count(); ++id)
        Place(Slot{static_cast<uint32_t>(hashes_[id] >> 32), id, starts_[id], starts_[id + 1] - starts_[id]}, hashes_[id]);
}

bool StartsWith(std::string_view word, std::string_view prefix)
{
    return word.size() >= prefix.size() && word.compare(0, prefix.size(), prefix) == 0;
}

// Sorts ids by the texts they stand for, ids of equal texts by id: by the texts' first eight bytes
// taken as one number first, which settles nearly every comparison without reading the texts.
template <typename TextOf>
void SortByText(std::vector<uint32_t>& ids, TextOf&& textOf)
{
    struct Keyed {
        uint64_t key;
        uint32_t id;
    };
    std::vector<Keyed> keyed(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string& text = textOf(ids[i]);
        uint64_t key = 0;
        for (size_t k = 0; k < 8; ++k)
            key = key << 8 | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
        keyed[i] = {key, ids[i]};
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return a.key < b.key;
        const int order = textOf(a.id).compare(textOf(b.id));
        return order != 0 ? order < 0 : a.id < b.id;
    });
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = keyed[i].id;
}

// Sorts places of several words, each word's rising: by their digits from the lowest, a few bits at a
// time, in as many rounds as the largest needs; a query's lists are long and their numbers bounded.
void SortPlaces(std::vector<uint32_t>& places)
{
    if (places.size() < 256) {
        std::sort(places.begin(), places.end());
        return;
    }
    const uint32_t most = *std::max_element(places.begin(), places.end());
    const int bits = std::bit_width(most);
    const int rounds = (bits + 11) / 12;
    const int digit = rounds == 0 ? 0 : (bits + rounds - 1) / rounds;
    std::vector<uint32_t> other(places.size());
    std::vector<uint32_t> count(size_t{1} << digit);
    uint32_t* from = places.data();
    uint32_t* to = other.data();
    const uint32_t mask = (uint32_t{1} << digit) - 1;
    for (int round = 0; round < rounds; ++round) {
        const int shift = round * digit;
        std::fill(count.begin(), count.end(), 0);
        for (size_t i = 0; i < places.size(); ++i)
            ++count[(from[i] >> shift) & mask];
        uint32_t sum = 0;
        for (uint32_t& c : count)
            sum += std::exchange(c, sum);
        for (size_t i = 0; i < places.size(); ++i)
            to[count[(from[i] >> shift) & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != places.data())
        std::copy(from, from + places.size(), places.data());
}

// A word's places in a run are rising: each is kept as its distance from the one before (the first from
// the run's start), less one, seven bits a byte from the lowest, a byte's high bit saying that another
// follows. The words most pages use are close together and take a byte each.
inline uint32_t GapBytes(uint32_t gap)
{
    return 1u + (gap >= 1u << 7) + (gap >= 1u << 14) + (gap >= 1u << 21) + (gap >= 1u << 28);
}

inline uint8_t* PutGap(uint8_t* to, uint32_t gap)
{
    for (; gap >= 0x80; gap >>= 7)
        *to++ = static_cast<uint8_t>(gap | 0x80);
    *to++ = static_cast<uint8_t>(gap);
    return to;
}

// After a word's places in a run, room for what PutGapOver writes past the last one.
constexpr uint32_t kGapSlack = 3;

// PutGap without a branch for each byte, which a run's gaps, big and small, would mostly mistake:
// the gap goes out as four bytes at once, and those past its own are written over by the word's next
// gap, or fall into the slack after its places.
inline uint8_t* PutGapOver(uint8_t* to, uint32_t gap)
{
    if (gap >= 1u << 28)
        return PutGap(to, gap);
    const uint32_t bytes = GapBytes(gap);
    uint32_t word = (gap & 0x7Fu) | ((gap << 1) & 0x7F00u) | ((gap << 2) & 0x7F0000u) | ((gap << 3) & 0x7F000000u);
    word |= 0x808080u >> (8 * (4 - bytes));
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap32(word);
    std::memcpy(to, &word, sizeof word);
    return to + bytes;
}

}  // namespace

// ---- the part one worker builds

struct PartialIndex::Data {
    Dictionary words;
    // Its pages with the order each goes to; their words have ids of this part's dictionary.
    std::vector<std::pair<uint32_t, SearchIndex::IndexedPage>> pages;
    SearchIndex::Blocks blocks;
    std::vector<SearchIndex::Run> runs;
    // The run being read: the word ids of its pages, one page after the other.
    Scratch<uint32_t> runTokens;
    size_t runUsed = 0;
    bool runOpen = false;
    uint32_t lastOrder = 0;
    // The page being added: its text (or title) folded, its marks and its title's words until their
    // counts are known.
    Scratch<char> folded;
    Scratch<FoldShift> shifts;
    std::vector<uint32_t> marks;
    std::vector<uint32_t> title;
    // For laying out a run's places by word: for each word of the dictionary, all 0 between runs, the
    // count of its places in the run, the bytes of their gaps (then where the next goes) and the place
    // after its last one; and the words the run has.
    struct Tally {
        uint32_t count = 0;
        uint32_t bytes = 0;
        uint32_t next = 0;
    };
    std::vector<Tally> tallies;
    std::vector<uint32_t> present;
    // Where the pages' texts, marks and places go, and those of the pages and runs made last, one after
    // the other, until they go there together; where each starts in them until then.
    PageStore* store = nullptr;
    std::string stretch;
    std::vector<size_t> stretchPages;
    std::vector<size_t> stretchRuns;

    void CloseRun();
    bool Storing() const { return store != nullptr && !store->failed_.load(std::memory_order_relaxed); }
    // Room for count bytes at the stretch's end, on a boundary of `align`: where it starts in it.
    size_t StretchRoom(size_t count, size_t align);
    // Writes the stretch into the store; should that fail, what it held is kept in memory.
    void StoreStretch();
    // Calls each(start, id) for each word of the text, in order, with its id in the dictionary.
    template <typename F>
    void Split(std::string_view text, F&& each);
};

template <typename F>
void PartialIndex::Data::Split(std::string_view text, F&& each)
{
    // The text folded first, what parts words made 0: the scan then looks for runs of non-zero bytes,
    // and a word is compared with the dictionary's as plain bytes. Where the folded text and the text
    // part ways (a character whose folded form is longer or shorter, a Windows byte made UTF-8), the
    // shifts say where a word starts in the text.
    // Through plain pointers: a store of a char may alias anything, the strings' own fields included.
    char* const to = folded.Room(3 * text.size() + Dictionary::kPadding);
    const FoldShift* const shifted = shifts.Room(text.size() + 1);
    size_t shiftCount = 0;
    const size_t size = FoldWords(text, to, shifts.Data(), shiftCount);
    std::memset(to + size, 0, Dictionary::kPadding);
    size_t shift = 0;
    size_t i = 0;
    while (true) {
        while (i < size && to[i] == 0)
            ++i;
        if (i == size)
            break;
        const size_t start = i;
        const size_t length = WordLength(to + start);
        i += length;
        const uint64_t hash = HashOfPadded(to + start, length);
        const std::string_view word(to + start, length);
        uint32_t id = words.Find(word, hash);
        if (id == Dictionary::kNone)
            id = words.Insert(word, hash);
        while (shift < shiftCount && shifted[shift].folded <= start)
            ++shift;
        each(shift == 0 ? start : shifted[shift - 1].text + (start - shifted[shift - 1].folded), id);
    }
}

namespace {

// A run is sorted by word once it holds this many words: small enough that its words and places stay
// near the worker while it does, large enough that a word's places are in few pieces.
constexpr size_t kRunWords = size_t{1} << 18;

}  // namespace

void PartialIndex::Data::CloseRun()
{
    runOpen = false;
    if (runUsed == 0)
        return;  // pages without words have no places
    // Two passes over the run's words in their order: the first counts each word's places and the bytes
    // of their gaps, the second writes each gap where its word's go, so that the places are written
    // once, at their size, and nothing else the size of the run is made.
    tallies.resize(words.Count());
    present.clear();
    const uint32_t* const tokens = runTokens.Data();
    for (uint32_t t = 0; t < runUsed; ++t) {
        Tally& tally = tallies[tokens[t]];
        if (tally.count++ == 0)
            present.push_back(tokens[t]);
        tally.bytes += GapBytes(t - tally.next);
        tally.next = t + 1;
    }
    SearchIndex::Run& run = runs.back();
    run.wordCount = static_cast<uint32_t>(present.size());
    run.placeCount = static_cast<uint32_t>(runUsed);
    run.words = blocks.Room(3 * present.size());
    // Each word's bytes become where its places begin, and then where its next gap goes.
    uint32_t at = 0;
    for (size_t k = 0; k < present.size(); ++k) {
        Tally& tally = tallies[present[k]];
        run.words[3 * k] = present[k];
        run.words[3 * k + 1] = tally.count;
        run.words[3 * k + 2] = tally.bytes;
        tally.bytes = at;
        tally.next = 0;
        at += run.words[3 * k + 2] + kGapSlack;
    }
    run.placeBytes = at;
    uint8_t* places;
    if (Storing()) {
        run.placesAt = StretchRoom(at, 1);
        places = reinterpret_cast<uint8_t*>(stretch.data()) + run.placesAt;
        stretchRuns.push_back(runs.size() - 1);
    } else {
        places = reinterpret_cast<uint8_t*>(blocks.Room((at + 3) / 4));
        run.places = places;
        // The slack a long gap leaves unwritten goes into the image as zeros, not as what the memory held.
        for (size_t k = 0, end = 0; k < present.size(); ++k) {
            end += run.words[3 * k + 2];
            std::memset(places + end, 0, kGapSlack);
            end += kGapSlack;
        }
    }
    for (uint32_t t = 0; t < runUsed; ++t) {
        Tally& tally = tallies[tokens[t]];
        tally.bytes = static_cast<uint32_t>(PutGapOver(places + tally.bytes, t - tally.next) - places);
        tally.next = t + 1;
    }
    for (const uint32_t id : present)
        tallies[id] = Tally{};
    runUsed = 0;
}

// What is made of the pages goes to the store this many bytes at a time: few enough writes that the
// workers seldom wait for each other's, and little enough memory that it stays near each worker.
constexpr size_t kStretchBytes = size_t{1} << 18;

size_t PartialIndex::Data::StretchRoom(size_t count, size_t align)
{
    const size_t at = (stretch.size() + align - 1) / align * align;
    stretch.resize(at + count);
    return at;
}

void PartialIndex::Data::StoreStretch()
{
    if (stretchPages.empty() && stretchRuns.empty())
        return;
    const int64_t at = store->Write(stretch);
    const auto copy = [&](uint64_t from, size_t bytes) {
        uint32_t* room = blocks.Room((bytes + 3) / 4);
        std::memcpy(room, stretch.data() + from, bytes);
        return room;
    };
    for (size_t p : stretchPages) {
        SearchIndex::IndexedPage& page = pages[p].second;
        if (at >= 0) {
            page.textAt += static_cast<uint64_t>(at);
            page.marksAt += static_cast<uint64_t>(at);
        } else {
            page.text.Text.assign(stretch, page.textAt, page.textSize);
            page.marks = copy(page.marksAt, (page.tokenCount + SearchIndex::kMarkStep - 1) / SearchIndex::kMarkStep * 4);
            page.textAt = page.marksAt = SearchIndex::kNotLaidOut;
        }
    }
    for (size_t r : stretchRuns) {
        SearchIndex::Run& run = runs[r];
        if (at >= 0) {
            run.placesAt += static_cast<uint64_t>(at);
        } else {
            run.places = reinterpret_cast<const uint8_t*>(copy(run.placesAt, run.placeBytes));
            run.placesAt = SearchIndex::kNotLaidOut;
        }
    }
    stretch.clear();
    stretchPages.clear();
    stretchRuns.clear();
}

PartialIndex::PartialIndex() : data_(std::make_unique<Data>()) {}
PartialIndex::~PartialIndex() = default;
PartialIndex::PartialIndex(PartialIndex&&) noexcept = default;
PartialIndex& PartialIndex::operator=(PartialIndex&&) noexcept = default;

size_t PartialIndex::PageCount() const { return data_->pages.size(); }

void PartialIndex::StoreIn(PageStore& store) { data_->store = &store; }

void PartialIndex::Seal()
{
    if (data_->runOpen)
        data_->CloseRun();
    data_->StoreStretch();
}

void PartialIndex::Add(uint32_t order, PageText page)
{
    Data& data = *data_;
    // A run holds pages that follow each other in the index, so that its places are numbered on from
    // page to page.
    if (data.runOpen && uint64_t{order} != uint64_t{data.lastOrder} + 1)
        data.CloseRun();
    if (!data.runOpen) {
        data.runOpen = true;
        data.runs.push_back(SearchIndex::Run{});
        data.runs.back().firstPage = static_cast<uint32_t>(data.pages.size());
    }
    data.lastOrder = order;
    SearchIndex::IndexedPage indexed;
    indexed.text = std::move(page);
    const bool stored = data.Storing();
    // A text kept in memory is kept as long as the index: at its size.
    if (!stored)
        indexed.text.Text.shrink_to_fit();
    const std::string& text = indexed.text.Text;
    // Room for as many words as the text can hold (one in two bytes); what the runs never reach is
    // never touched.
    const size_t most = (text.size() + 1) / 2;
    uint32_t* const tokens = data.runTokens.Room(kRunWords + most, data.runUsed) + data.runUsed;
    data.marks.clear();
    uint32_t count = 0;
    data.Split(text, [&](size_t start, uint32_t id) {
        if (count % SearchIndex::kMarkStep == 0)
            data.marks.push_back(static_cast<uint32_t>(start));
        tokens[count++] = id;
    });
    data.runUsed += count;
    indexed.tokenCount = count;
    if (stored) {
        indexed.textAt = data.StretchRoom(text.size(), 1);
        indexed.textSize = static_cast<uint32_t>(text.size());
        text.copy(data.stretch.data() + indexed.textAt, text.size());
        indexed.marksAt = data.StretchRoom(data.marks.size() * sizeof(uint32_t), sizeof(uint32_t));
        std::memcpy(data.stretch.data() + indexed.marksAt, data.marks.data(), data.marks.size() * sizeof(uint32_t));
        data.stretchPages.push_back(data.pages.size());
    } else {
        uint32_t* const marks = data.blocks.Room(data.marks.size());
        std::copy(data.marks.begin(), data.marks.end(), marks);
        indexed.marks = marks;
    }
    // The title's words are in the dictionary too, so that a query compares their ids, not their bytes.
    data.title.clear();
    data.Split(indexed.text.Title, [&](size_t, uint32_t id) { data.title.push_back(id); });
    indexed.titleCount = static_cast<uint32_t>(data.title.size());
    indexed.titleWords = data.blocks.Room(data.title.size());
    std::copy(data.title.begin(), data.title.end(), indexed.titleWords);
    if (stored)
        std::string().swap(indexed.text.Text);
    data.pages.emplace_back(order, std::move(indexed));
    if (data.runUsed >= kRunWords)
        data.CloseRun();
    if (data.stretch.size() >= kStretchBytes)
        data.StoreStretch();
}

// ---- the index

uint32_t* SearchIndex::Blocks::Room(size_t count)
{
    // Big enough that blocks are few, small enough that the last one's unused end costs little; a
    // room of more than a quarter of that has a block of its own, so that it leaves no gap.
    constexpr size_t kBlock = size_t{1} << 16;
    if (count > kBlock / 4) {
        Block own;
        own.size = own.used = count;
        own.data = std::make_unique_for_overwrite<uint32_t[]>(count);
        uint32_t* room = own.data.get();
        blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(own));
        return room;
    }
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < count) {
        Block block;
        block.size = kBlock;
        block.data = std::make_unique_for_overwrite<uint32_t[]>(block.size);
        blocks_.push_back(std::move(block));
    }
    Block& last = blocks_.back();
    uint32_t* room = last.data.get() + last.used;
    last.used += count;
    return room;
}

void SearchIndex::Blocks::TakeFrom(Blocks& other)
{
    for (Block& block : other.blocks_)
        blocks_.push_back(std::move(block));
    other.blocks_.clear();
}

size_t SearchIndex::Blocks::Held() const
{
    size_t held = blocks_.capacity() * sizeof(Block);
    for (const Block& block : blocks_)
        held += block.size * sizeof(uint32_t);
    return held;
}

SearchIndex::SearchIndex() = default;
SearchIndex::~SearchIndex() = default;
SearchIndex::SearchIndex(SearchIndex&&) noexcept = default;
SearchIndex& SearchIndex::operator=(SearchIndex&&) noexcept = default;

void SearchIndex::Add(PageText page)
{
    if (!pending_)
        pending_ = std::make_unique<PartialIndex>();
    pending_->Add(static_cast<uint32_t>(pending_->PageCount()), std::move(page));
}

void SearchIndex::Finish()
{
    std::vector<PartialIndex> parts;
    if (pending_)
        parts.push_back(std::move(*pending_));
    pending_.reset();
    Merge(parts, 1);
}

std::vector<std::vector<uint32_t>> SearchIndex::JoinWords(const std::vector<PartialIndex>& parts, unsigned threads)
{
    // One dictionary for all: the words held already keep their ids, each part's words are looked up
    // once, however often its pages use them. The words are shared out among the threads by their
    // hash, each thread joining its share of every part's dictionary into a dictionary of its own;
    // the new words then take their ids share after share.
    const size_t oldWords = words_.size();
    size_t partWords = 0;
    for (const PartialIndex& part : parts)
        partWords += part.data_->words.Count();
    const size_t shares = std::max<size_t>(1, std::min<size_t>(threads, partWords / 2048));
    auto shareOf = [shares](uint64_t hash) { return static_cast<size_t>(((hash >> 32) * shares) >> 32); };
    std::vector<uint64_t> oldHashes(oldWords);
    for (size_t w = 0; w < oldWords; ++w)
        oldHashes[w] = HashOf(words_[w].folded);
    std::vector<std::vector<uint32_t>> idOf(parts.size());
    for (size_t p = 0; p < parts.size(); ++p)
        idOf[p].resize(parts[p].data_->words.Count());
    std::vector<Dictionary> joined(shares);
    // For each word of a share, the index's id: known for the words held, given later to the others.
    std::vector<std::vector<uint32_t>> idsOfShare(shares);
    ParallelFor(threads, shares, [&](size_t share) {
        Dictionary& all = joined[share];
        std::vector<uint32_t>& ids = idsOfShare[share];
        for (uint32_t w = 0; w < oldWords; ++w)
            if (shareOf(oldHashes[w]) == share) {
                all.Insert(words_[w].folded, oldHashes[w]);
                ids.push_back(w);
            }
        for (size_t p = 0; p < parts.size(); ++p) {
            const Dictionary& own = parts[p].data_->words;
            for (uint32_t id = 0; id < own.Count(); ++id) {
                if (shareOf(own.Hash(id)) != share)
                    continue;
                uint32_t local = all.Find(own.Word(id), own.Hash(id));
                if (local == Dictionary::kNone)
                    local = all.Insert(own.Word(id), own.Hash(id));
                idOf[p][id] = local;
            }
        }
    });
    std::vector<size_t> firstNew(shares + 1, oldWords);
    for (size_t share = 0; share < shares; ++share)
        firstNew[share + 1] = firstNew[share] + joined[share].Count() - idsOfShare[share].size();
    words_.resize(firstNew[shares]);
    ParallelFor(threads, shares, [&](size_t share) {
        const Dictionary& all = joined[share];
        std::vector<uint32_t>& ids = idsOfShare[share];
        const size_t held = ids.size();
        for (size_t local = held; local < all.Count(); ++local) {
            const uint32_t id = static_cast<uint32_t>(firstNew[share] + local - held);
            ids.push_back(id);
            words_[id].folded = all.Word(static_cast<uint32_t>(local));
            words_[id].bare = FoldAccents(words_[id].folded);
        }
        for (size_t p = 0; p < parts.size(); ++p) {
            const Dictionary& own = parts[p].data_->words;
            for (uint32_t id = 0; id < own.Count(); ++id)
                if (shareOf(own.Hash(id)) == share)
                    idOf[p][id] = ids[idOf[p][id]];
        }
    });
    return idOf;
}

void SearchIndex::Merge(std::vector<PartialIndex>& parts, unsigned threads, const IndexStamp& stamp,
                        ImageFile* file)
{
    threads = std::max(1u, threads);
    if (image_ != nullptr && pages_.size() != view_.pages.size())
        throw std::logic_error("an index opened from its image, or kept as its image alone, takes no more pages");
    std::vector<size_t> open;
    for (size_t p = 0; p < parts.size(); ++p) {
        const PartialIndex::Data& part = *parts[p].data_;
        if (part.runOpen || !part.stretchPages.empty() || !part.stretchRuns.empty())
            open.push_back(p);
        if (part.store != nullptr && (!pages_.empty() || (store_ != nullptr && part.store != store_)))
            throw std::logic_error("stored parts are merged into an index without pages, from one store");
        if (part.store != nullptr)
            store_ = part.store;
    }
    ParallelFor(threads, open.size(), [&](size_t k) { parts[open[k]].Seal(); });
    const std::vector<std::vector<uint32_t>> idOf = JoinWords(parts, threads);

    // The new pages in their order, numbered on from the words of the pages held.
    struct Source {
        uint32_t order;
        uint32_t part;
        uint32_t index;  // among its part's pages
    };
    std::vector<Source> sources;
    std::vector<std::vector<uint32_t>> pageOf(parts.size());  // each part's pages' places in pages_
    for (uint32_t p = 0; p < parts.size(); ++p) {
        const auto& own = parts[p].data_->pages;
        pageOf[p].resize(own.size());
        for (uint32_t k = 0; k < own.size(); ++k)
            sources.push_back({own[k].first, p, k});
    }
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.order < b.order; });
    const size_t oldPages = pages_.size();
    pages_.resize(oldPages + sources.size());
    for (size_t k = 0; k < sources.size(); ++k) {
        IndexedPage& page = pages_[oldPages + k];
        page = std::move(parts[sources[k].part].data_->pages[sources[k].index].second);
        page.firstToken = static_cast<uint32_t>(tokenCount_);
        tokenCount_ += page.tokenCount;
        for (uint32_t w = 0; w < page.titleCount; ++w)
            page.titleWords[w] = idOf[sources[k].part][page.titleWords[w]];
        pageOf[sources[k].part][sources[k].index] = static_cast<uint32_t>(oldPages + k);
    }
    // The new runs where their pages went, their words given the index's ids where the workers wrote
    // them; all of them come after the runs held.
    struct NewRun {
        Run run;
        uint32_t part;
    };
    std::vector<NewRun> newRuns;
    for (uint32_t p = 0; p < parts.size(); ++p)
        for (Run run : parts[p].data_->runs) {
            if (run.wordCount == 0)
                continue;
            run.firstPage = pageOf[p][run.firstPage];
            run.base = pages_[run.firstPage].firstToken;
            newRuns.push_back({run, p});
        }
    std::sort(newRuns.begin(), newRuns.end(), [](const NewRun& a, const NewRun& b) { return a.run.base < b.run.base; });
    ParallelFor(threads, newRuns.size(), [&](size_t k) {
        const Run& run = newRuns[k].run;
        const std::vector<uint32_t>& ids = idOf[newRuns[k].part];
        for (uint32_t w = 0; w < run.wordCount; ++w)
            run.words[3 * w] = ids[run.words[3 * w]];
    }, 16);
    for (const NewRun& added : newRuns)
        runs_.push_back(added.run);
    for (PartialIndex& part : parts)
        blocks_.TakeFrom(part.data_->blocks);
    parts.clear();

    LayOutPageData();
    CollectPieces(threads);
    byFolded_.resize(words_.size());
    for (uint32_t id = 0; id < words_.size(); ++id)
        byFolded_[id] = id;
    byBare_ = byFolded_;
    ParallelFor(std::min(threads, 4u), 4, [this](size_t which) {
        if (which == 0) {
            SortByText(byFolded_, [this](uint32_t id) -> const std::string& { return words_[id].folded; });
        } else if (which == 1) {
            SortByText(byBare_, [this](uint32_t id) -> const std::string& { return words_[id].bare; });
        } else if (which == 2) {
            CollectTitlePlaces();
        } else {
            std::vector<uint32_t> order(pages_.size());
            for (uint32_t p = 0; p < order.size(); ++p)
                order[p] = p;
            SortByText(order, [this](uint32_t p) -> const std::string& { return pages_[p].text.Member; });
            byMember_.resize(order.size());
            for (uint32_t k = 0; k < order.size(); ++k)
                byMember_[order[k]] = k;
        }
    });
    Freeze(threads, stamp, file);
}

void SearchIndex::CollectPieces(unsigned threads)
{
    // Stretches of runs count their words side by side; the counts give every word its room and each
    // stretch where it writes in it; the stretches then fill their rooms side by side, so that each
    // word's pieces are in run order, which is page order.
    const size_t wordCount = words_.size();
    const size_t stretches = std::max<size_t>(1, std::min<size_t>(threads, runs_.size() / 4));
    auto firstRun = [&](size_t s) { return runs_.size() * s / stretches; };
    std::vector<std::vector<uint32_t>> at(stretches);
    ParallelFor(threads, stretches, [&](size_t s) {
        at[s].assign(wordCount, 0);
        for (size_t r = firstRun(s); r < firstRun(s + 1); ++r)
            for (uint32_t w = 0; w < runs_[r].wordCount; ++w)
                ++at[s][runs_[r].words[3 * w]];
    });
    pieceStart_.assign(wordCount + 1, 0);
    uint32_t total = 0;
    for (size_t w = 0; w < wordCount; ++w) {
        pieceStart_[w] = total;
        for (size_t s = 0; s < stretches; ++s)
            total += std::exchange(at[s][w], total);
    }
    pieceStart_[wordCount] = total;
    pieces_ = std::make_unique_for_overwrite<PieceRecord[]>(total);
    ParallelFor(threads, stretches, [&](size_t s) {
        for (size_t r = firstRun(s); r < firstRun(s + 1); ++r) {
            const Run& run = runs_[r];
            // Laid out within 32 bits.
            auto places = static_cast<uint32_t>(run.placesAt);
            for (uint32_t w = 0; w < run.wordCount; ++w) {
                const uint32_t bytes = run.words[3 * w + 2];
                pieces_[at[s][run.words[3 * w]]++] = PieceRecord{places, run.words[3 * w + 1], run.base, bytes};
                places += bytes + kGapSlack;
            }
        }
    });
}

void SearchIndex::CollectTitlePlaces()
{
    titleStart_.assign(words_.size() + 1, 0);
    for (const IndexedPage& page : pages_)
        for (uint32_t k = 0; k < page.titleCount; ++k)
            ++titleStart_[page.titleWords[k] + 1];
    for (size_t w = 0; w < words_.size(); ++w)
        titleStart_[w + 1] += titleStart_[w];
    titlePlaces_.resize(titleStart_.back());
    std::vector<uint32_t> at(titleStart_.begin(), titleStart_.end() - 1);
    for (uint32_t p = 0; p < pages_.size(); ++p)
        for (uint32_t k = 0; k < pages_[p].titleCount; ++k)
            titlePlaces_[at[pages_[p].titleWords[k]]++] = Place{p, k};
}

size_t SearchIndex::TokenStart(const PageRecord& page, uint32_t token) const
{
    const std::string_view text = TextOf(page);
    // An image read back may hold any number here; one past the text is as far as a word can start.
    size_t at = std::min<size_t>(MarksOf(page)[token / kMarkStep], text.size());
    return NextWordStart(text, at, token % kMarkStep);
}

size_t SearchIndex::MemoryUsed() const
{
    size_t bytes = imageSize_ + pages_.capacity() * sizeof(IndexedPage) + words_.capacity() * sizeof(Word) +
                   (byFolded_.capacity() + byBare_.capacity() + byMember_.capacity() + titleStart_.capacity()) *
                       sizeof(uint32_t) +
                   titlePlaces_.capacity() * sizeof(Place);
    for (const IndexedPage& page : pages_)
        bytes += page.text.Text.capacity() + page.text.Title.capacity() + page.text.Member.capacity();
    for (const Word& word : words_)
        bytes += word.folded.capacity() + word.bare.capacity();
    return bytes + blocks_.Held() + runs_.capacity() * sizeof(Run) +
           (pieces_ && !pieceStart_.empty() ? pieceStart_.back() : 0) * sizeof(PieceRecord) +
           pieceStart_.capacity() * sizeof(uint32_t);
}

std::vector<SearchIndex::Term> SearchIndex::ParseQuery(std::string_view typed, bool accents) const
{
    // A query typed on a Chinese or Japanese keyboard parts its words with the ideographic space and
    // quotes with the full-width quotation mark.
    std::string asTyped(typed);
    for (const auto& [wide, ascii] : {std::pair<std::string_view, char>{"\xE3\x80\x80", ' '}, {"\xEF\xBC\x82", '"'}})
        for (size_t at = 0; (at = asTyped.find(wide, at)) != std::string::npos;)
            asTyped.replace(at, wide.size(), 1, ascii);
    const std::string_view query = asTyped;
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
    const std::span<const uint32_t> sorted = accents ? view_.byBare : view_.byFolded;
    auto key = [this, accents](uint32_t id) { return accents ? BareOf(id) : FoldedOf(id); };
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

std::vector<uint32_t> SearchIndex::PlacesOfWords(const std::vector<uint32_t>& ids) const
{
    size_t total = 0;
    for (uint32_t id : ids)
        for (const PieceRecord& piece : PiecesOfWord(id)) {
            // Each place takes a byte at least.
            if (uint64_t{piece.placesAt} + piece.size > view_.places.size() || piece.count > piece.size)
                throw DamagedIndex("a word's places lie outside the index");
            total += piece.count;
        }
    std::vector<uint32_t> found(total);
    uint32_t* to = found.data();
    for (uint32_t id : ids)
        for (const PieceRecord& piece : PiecesOfWord(id)) {
            const uint8_t* at = view_.places.data() + piece.placesAt;
            const uint8_t* const end = at + piece.size;
            Touch(at, piece.size);
            // An image read back may hold anything here: no gap is read past the piece's end, and a
            // place that is no word's leads nowhere (PlacesOf drops it).
            uint32_t next = 0;
            for (uint32_t k = 0; k < piece.count; ++k) {
                uint32_t gap = 0;
                for (int shift = 0;; shift += 7) {
                    if (at == end)
                        throw DamagedIndex("a word's places are damaged");
                    const uint8_t byte = *at++;
                    gap |= static_cast<uint32_t>(byte & 0x7F) << (shift & 31);
                    if (byte < 0x80)
                        break;
                }
                next += gap;
                *to++ = piece.base + next++;
            }
        }
    // Each word's places are in order already; only several words need merging.
    if (ids.size() > 1)
        SortPlaces(found);
    return found;
}

std::vector<SearchIndex::Place> SearchIndex::PlacesOf(const Matches& term) const
{
    const size_t length = term.ids.size();
    std::vector<uint32_t> found = PlacesOfWords(term.ids[0]);
    // A phrase's first word is kept where each later word stands as many places on.
    for (size_t k = 1; k < length && !found.empty(); ++k) {
        const std::vector<uint32_t> next = PlacesOfWords(term.ids[k]);
        size_t kept = 0;
        size_t j = 0;
        for (const uint32_t at : found) {
            const uint64_t want = uint64_t{at} + k;
            while (j < next.size() && next[j] < want)
                ++j;
            if (j == next.size())
                break;
            if (next[j] == want)
                found[kept++] = at;
        }
        found.resize(kept);
    }
    // Places are numbers among the words of all pages, rising; the pages' first numbers rise with them.
    std::vector<Place> places;
    places.reserve(found.size());
    uint32_t page = 0;
    const std::span<const PageRecord> pages = view_.pages;
    if (pages.empty())
        return places;
    for (uint32_t at : found) {
        while (page + 1 < pages.size() && pages[page + 1].firstToken <= at)
            ++page;
        const PageRecord& indexed = pages[page];
        // A phrase never runs on into the next page.
        if (at - indexed.firstToken + (length - 1) >= indexed.tokenCount)
            continue;
        places.push_back(Place{page, at - indexed.firstToken});
    }
    return places;
}

std::vector<int> SearchIndex::TitleCounts(const Matches& term) const
{
    std::vector<int> counts(view_.pages.size(), 0);
    const size_t length = term.ids.size();
    for (uint32_t id : term.ids[0])
        for (uint32_t k = view_.titleStart[id]; k < view_.titleStart[id + 1]; ++k) {
            const auto [page, at] = view_.titlePlaces[k];
            const PageRecord& indexed = view_.pages[page];
            bool match = at + length <= indexed.titleCount;
            for (size_t n = 1; n < length && match; ++n)
                match = term.matches[n][view_.titleWords[indexed.titleWordsAt + at + n]] != 0;
            counts[page] += match;
        }
    return counts;
}

std::vector<SearchResult> SearchIndex::Search(std::string_view query, const SearchOptions& options) const
{
    const bool accents = options.IgnoreAccents;
    const std::vector<Term> terms = ParseQuery(query, accents);
    if (terms.empty())
        return {};
    // What each word of each term matches, found once: every word of a phrase but the last whole, the
    // last (or the only one) as the beginning of a word.
    std::vector<Matches> matches(terms.size());
    std::vector<std::vector<Place>> placesOfTerm;
    std::vector<std::vector<int>> titleCounts;  // of each term, on each page
    for (size_t t = 0; t < terms.size(); ++t) {
        const std::vector<std::string>& words = terms[t].words;
        for (size_t k = 0; k < words.size(); ++k) {
            matches[t].ids.push_back(MatchingWords(words[k], accents, k + 1 < words.size()));
            std::vector<uint8_t>& is = matches[t].matches.emplace_back(view_.words.size(), 0);
            for (uint32_t id : matches[t].ids.back())
                is[id] = 1;
        }
        placesOfTerm.push_back(PlacesOf(matches[t]));
        titleCounts.push_back(TitleCounts(matches[t]));
    }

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
    for (uint32_t pageId = 0; pageId < view_.pages.size(); ++pageId) {
        Candidate c{pageId, 0, 0, 0, 0, UINT32_MAX, 0};
        size_t inText = 0;
        for (size_t t = 0; t < terms.size(); ++t) {
            const std::vector<Place>& places = placesOfTerm[t];
            const size_t from = cursor[t];
            while (cursor[t] < places.size() && places[cursor[t]].page == pageId)
                ++cursor[t];
            span[t] = {from, cursor[t]};
            const int inBody = static_cast<int>(cursor[t] - from);
            const int inTitle = titleCounts[t][pageId];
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

    // Pages alike in all else go by member name: by their place among the names, which is one for each
    // page, so that the order is whole and the same however the candidates are sorted.
    auto better = [this](const Candidate& a, const Candidate& b) {
        if (a.titleTerms != b.titleTerms)
            return a.titleTerms > b.titleTerms;
        if (a.termsMatched != b.termsMatched)
            return a.termsMatched > b.termsMatched;
        if (a.score != b.score)
            return a.score > b.score;
        return view_.byMember[a.page] < view_.byMember[b.page];
    };
    const size_t kept = options.Limit > 0 ? std::min(options.Limit, candidates.size()) : candidates.size();
    if (kept == candidates.size())
        std::sort(candidates.begin(), candidates.end(), better);
    else
        std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept),
                          candidates.end(), better);

    // The results' pages lie far apart: a page a few results ahead is asked for early, then its mark,
    // then its text at the mark, so that each is near by the time its snippet is made.
    auto ahead = [&](size_t r, int step) {
        if (r >= kept || candidates[r].first == UINT32_MAX)
            return;
        // A prefetch of any address is harmless: the marks of an image read back need no check here.
        const PageRecord& page = view_.pages[candidates[r].page];
        const uint32_t* mark = view_.marks.data() + page.marksAt + candidates[r].first / kMarkStep;
        if (step == 0)
            __builtin_prefetch(&page);
        else if (step == 1)
            __builtin_prefetch(mark);
        else
            __builtin_prefetch(view_.texts.data() + page.textAt + std::min(*mark, page.textSize));
    };
    std::vector<SearchResult> results(kept);
    for (size_t r = 0; r < kept; ++r) {
        ahead(r + 12, 0);
        ahead(r + 8, 1);
        ahead(r + 4, 2);
        const Candidate& c = candidates[r];
        const PageRecord& page = view_.pages[c.page];
        const std::string_view text = TextOf(page);
        SearchResult& result = results[r];
        result.Member = StringAt(page.memberAt, page.memberSize);
        result.Title = StringAt(page.titleAt, page.titleSize);
        result.MatchCount = c.count;
        result.TitleMatches = c.titleTerms;
        if (c.first != UINT32_MAX) {
            const size_t start = TokenStart(page, c.first);
            const size_t words = terms[c.firstTerm].words.size();
            const uint32_t last = std::min<uint32_t>(c.first + static_cast<uint32_t>(words) - 1, page.tokenCount - 1);
            size_t end = last == c.first ? start : TokenStart(page, last);
            end = WordEnd(text, end);
            result.FirstMatchPos = static_cast<int32_t>(start);
            result.FirstMatch = text.substr(start, end - start);
            AppendSnippet(result.Snippet, text, start, end - start);
        } else {
            AppendOneLine(result.Snippet, base::FirstChars(text, 120));
        }
    }
    return results;
}

}  // namespace vqx::search
