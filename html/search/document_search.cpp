#include "html/search/document_search.h"

#include <algorithm>
#include <exception>
#include <optional>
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
        // Pages are read by several workers, each with a package of its own, and added to the index in
        // directory order, so that the index is the same however many workers there were.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t workers = std::min<size_t>({cores, 8, std::max<size_t>(1, pages.size() / 16)});
        std::vector<std::optional<PageText>> texts(pages.size());
        std::atomic<size_t> next{0};
        auto work = [&](package::Package& own) {
            for (size_t i = next++; i < pages.size() && !stop_; i = next++) {
                try {
                    texts[i] = TextOfMember(own, pages[i]);
                } catch (const std::exception&) {
                    // A damaged page is left out of the index; the other pages are still found.
                    ++skipped_;
                }
                done_.fetch_add(1, std::memory_order_relaxed);
            }
        };
        std::vector<std::unique_ptr<package::Package>> more;
        for (size_t w = 1; w < workers; ++w)
            more.push_back(open_());
        std::vector<std::thread> threads;
        for (auto& own : more)
            threads.emplace_back([&work, &own] { work(*own); });
        work(*package);
        for (std::thread& thread : threads)
            thread.join();
        if (stop_)
            return;
        for (std::optional<PageText>& text : texts)
            if (text)
                index_.Add(std::move(*text));
        index_.Finish();
    } catch (const std::exception& error) {
        std::lock_guard<std::mutex> lock(errorLock_);
        error_ = error.what();
        if (error_.empty())
            error_ = "the document could not be read";
    }
    ready_.store(true, std::memory_order_release);
}

}  // namespace vqx::search
