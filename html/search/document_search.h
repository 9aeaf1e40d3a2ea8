#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "html/search/search_index.h"
#include "package/package.h"

// The search of one open document: its index is built the first time it is asked for, on a worker
// thread of its own, while the window goes on; later searches use it as it is.
//
// The workers read the pages through packages of their own, each opened by the caller's function, so
// that they never share an expander or a stream with the window or with each other. The function is
// called first on the build thread, then once on each further worker's thread, those calls at the same
// time. The caller opens it with the key and after the
// password check that showing the document needed: a document is searched only once it may be read.
namespace vqx::search {

class DocumentSearch {
public:
    // Pages are read by at most this many threads at once.
    static constexpr size_t kMaxWorkers = 12;

    using PackageOpener = std::function<std::unique_ptr<package::Package>()>;

    explicit DocumentSearch(PackageOpener open);
    // Stops a build that is still running at the next page.
    ~DocumentSearch();
    DocumentSearch(const DocumentSearch&) = delete;
    DocumentSearch& operator=(const DocumentSearch&) = delete;

    // Starts building the index; nothing happens when it is built or being built.
    void Start();
    // Waits for the build to end.
    void Wait();

    bool Started() const { return started_; }
    bool Ready() const { return ready_.load(std::memory_order_acquire); }
    // Pages read so far and pages in all; the second is 0 until the directory has been read.
    int PagesDone() const { return done_.load(std::memory_order_relaxed); }
    int PagesTotal() const { return total_.load(std::memory_order_relaxed); }
    // Why the build failed (the package could not be opened); empty while it goes or when it worked.
    // Pages that cannot be read are skipped and counted.
    std::string Error() const;
    int PagesSkipped() const { return skipped_.load(std::memory_order_relaxed); }

    // The index, once Ready().
    const SearchIndex& Index() const { return index_; }

private:
    void Build();

    PackageOpener open_;
    SearchIndex index_;
    std::thread worker_;
    bool started_ = false;
    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> done_{0};
    std::atomic<int> total_{0};
    std::atomic<int> skipped_{0};
    mutable std::mutex errorLock_;
    std::string error_;
};

}  // namespace vqx::search
