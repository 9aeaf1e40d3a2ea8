#include "html/search/document_search.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

namespace vqx::search {

namespace {

// The pages still to read, a stretch of them for each worker: a worker reads its own from the front,
// page after page, since a part's index keeps the places of pages that follow each other together;
// with none left it takes the back half of the longest stretch of another, so that nobody waits while
// pages are left. A stretch is its first page and its end packed in one number, so that its worker and
// a taker never both get a page.
class Shares {
public:
    Shares(size_t pages, size_t workers) : shares_(workers)
    {
        for (size_t w = 0; w < workers; ++w)
            shares_[w].store(Pack(pages * w / workers, pages * (w + 1) / workers));
    }

    // Gives worker w its next page; false when every page has been given out.
    bool Next(size_t w, size_t& page)
    {
        while (true) {
            uint64_t share = shares_[w].load();
            const auto [first, end] = Unpack(share);
            if (first < end) {
                if (shares_[w].compare_exchange_weak(share, Pack(first + 1, end))) {
                    page = first;
                    return true;
                }
            } else if (!Take(w)) {
                return false;
            }
        }
    }

private:
    static uint64_t Pack(uint64_t first, uint64_t end) { return first << 32 | end; }
    static std::pair<uint32_t, uint32_t> Unpack(uint64_t share)
    {
        return {static_cast<uint32_t>(share >> 32), static_cast<uint32_t>(share)};
    }

    // Worker w, whose stretch is empty (so that nobody else changes it), takes half of the longest.
    bool Take(size_t w)
    {
        while (true) {
            size_t from = w;
            uint64_t share = 0;
            uint32_t most = 0;
            for (size_t v = 0; v < shares_.size(); ++v) {
                const uint64_t other = shares_[v].load();
                const auto [first, end] = Unpack(other);
                if (v != w && first < end && end - first > most) {
                    from = v;
                    share = other;
                    most = end - first;
                }
            }
            if (most == 0)
                return false;
            const auto [first, end] = Unpack(share);
            const uint32_t middle = end - (most + 1) / 2;
            if (shares_[from].compare_exchange_strong(share, Pack(first, middle))) {
                shares_[w].store(Pack(middle, end));
                return true;
            }
        }
    }

    std::vector<std::atomic<uint64_t>> shares_;
};

}  // namespace

DocumentSearch::DocumentSearch(PackageOpener open, std::shared_ptr<IndexKeeper> keeper)
    : open_(std::move(open)), keeper_(std::move(keeper))
{
}

DocumentSearch::~DocumentSearch()
{
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void DocumentSearch::Start()
{
    if (started_)
        return;
    started_ = true;
    worker_ = std::thread([this] { Build(true); });
}

void DocumentSearch::Wait()
{
    if (worker_.joinable())
        worker_.join();
}

std::string DocumentSearch::Error() const
{
    std::lock_guard<std::mutex> lock(errorLock_);
    return error_;
}

std::vector<SearchResult> DocumentSearch::Search(std::string_view query, const SearchOptions& options)
{
    try {
        return index_.Search(query, options);
    } catch (const DamagedIndex&) {
        if (!fromKeeper_)
            throw;
    }
    keeper_->Forget();
    Wait();
    index_ = SearchIndex();
    ready_ = false;
    done_ = 0;
    skipped_ = 0;
    Build(false);
    if (!Error().empty())
        throw base::Exception(Error());
    return index_.Search(query, options);
}

void DocumentSearch::Build(bool askKeeper)
{
    fromKeeper_ = false;
    try {
        std::unique_ptr<package::Package> package = open_();
        if (keeper_ && askKeeper) {
            if (std::optional<SearchIndex> kept = keeper_->Find(*package)) {
                index_ = std::move(*kept);
                fromKeeper_ = true;
                total_ = done_ = static_cast<int>(index_.PageCount());
                ready_.store(true, std::memory_order_release);
                return;
            }
        }
        const std::vector<size_t> pages = PageMembers(*package);
        total_ = static_cast<int>(pages.size());
        // Pages are read and split into words by several workers, each with a package and a partial
        // index of its own; the merge puts the pages in directory order, so that the index is the same
        // however many workers there were.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t workers = std::min<size_t>({cores, kMaxWorkers, std::max<size_t>(1, pages.size() / 16)});
        std::vector<PartialIndex> parts(workers);
        // The index is written into the keeper's file as it is built: what is made of each page as it is read.
        ImageFile* const file = keeper_ ? keeper_->NewFile() : nullptr;
        std::optional<PageStore> store;
        if (file != nullptr) {
            store.emplace(*file);
            for (PartialIndex& part : parts)
                part.StoreIn(*store);
        }
        Shares shares(pages.size(), workers);
        auto work = [&](package::Package& own, size_t w) {
            PageReader reader;
            for (size_t i; !stop_ && shares.Next(w, i);) {
                try {
                    parts[w].Add(static_cast<uint32_t>(i), reader.Read(own, pages[i]));
                } catch (const std::exception&) {
                    // A damaged page is left out of the index; the other pages are still found.
                    ++skipped_;
                }
                done_.fetch_add(1, std::memory_order_relaxed);
            }
            parts[w].Seal();
        };
        std::vector<std::thread> threads;
        for (size_t w = 1; w < workers; ++w)
            threads.emplace_back([&, w] {
                try {
                    std::unique_ptr<package::Package> own = open_();
                    work(*own, w);
                } catch (const std::exception&) {
                    // The package was read once already; should another copy fail to open, the other
                    // workers read the pages this one would have read.
                }
            });
        work(*package, 0);
        for (std::thread& thread : threads)
            thread.join();
        if (stop_)
            return;
        // An index that lacks damaged pages is not kept: a later search would not say they were left out.
        const bool keep = keeper_ && skipped_ == 0;
        index_.Merge(parts, static_cast<unsigned>(workers), keep ? keeper_->Stamp() : IndexStamp{},
                     keep ? file : nullptr);
        if (!keepBuildState_)
            index_.KeepImageOnly();
        if (keep)
            keeper_->Keep(index_);
    } catch (const std::exception& error) {
        std::lock_guard<std::mutex> lock(errorLock_);
        error_ = error.what();
        if (error_.empty())
            error_ = "the document could not be read";
    }
    ready_.store(true, std::memory_order_release);
}

}  // namespace vqx::search
