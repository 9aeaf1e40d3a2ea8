#include "html/search/document_search.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

namespace vqx::search {

DocumentSearch::DocumentSearch(PackageOpener open) : open_(std::move(open)) {}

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
    worker_ = std::thread([this] { Build(); });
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

void DocumentSearch::Build()
{
    try {
        std::unique_ptr<package::Package> package = open_();
        const std::vector<size_t> pages = PageMembers(*package);
        total_ = static_cast<int>(pages.size());
        // Pages are read and split into words by several workers, each with a package and a partial
        // index of its own; the merge puts the pages in directory order, so that the index is the same
        // however many workers there were.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t workers = std::min<size_t>({cores, kMaxWorkers, std::max<size_t>(1, pages.size() / 16)});
        std::vector<PartialIndex> parts(workers);
        std::atomic<size_t> next{0};
        auto work = [&](package::Package& own, PartialIndex& part) {
            PageReader reader;
            for (size_t i = next++; i < pages.size() && !stop_; i = next++) {
                try {
                    part.Add(static_cast<uint32_t>(i), reader.Read(own, pages[i]));
                } catch (const std::exception&) {
                    // A damaged page is left out of the index; the other pages are still found.
                    ++skipped_;
                }
                done_.fetch_add(1, std::memory_order_relaxed);
            }
        };
        std::vector<std::thread> threads;
        for (size_t w = 1; w < workers; ++w)
            threads.emplace_back([&, w] {
                try {
                    std::unique_ptr<package::Package> own = open_();
                    work(*own, parts[w]);
                } catch (const std::exception&) {
                    // The package was read once already; should another copy fail to open, the other
                    // workers read the pages this one would have read.
                }
            });
        work(*package, parts[0]);
        for (std::thread& thread : threads)
            thread.join();
        if (stop_)
            return;
        index_.Merge(parts, static_cast<unsigned>(workers));
    } catch (const std::exception& error) {
        std::lock_guard<std::mutex> lock(errorLock_);
        error_ = error.what();
        if (error_.empty())
            error_ = "the document could not be read";
    }
    ready_.store(true, std::memory_order_release);
}

}  // namespace vqx::search
