#include "html/search/document_search.h"

#include <exception>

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
        for (size_t index : pages) {
            if (stop_)
                return;
            try {
                index_.Add(TextOfMember(*package, index));
            } catch (const std::exception&) {
                // A damaged page is left out of the index; the other pages are still found.
                ++skipped_;
            }
            done_.fetch_add(1, std::memory_order_relaxed);
        }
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
