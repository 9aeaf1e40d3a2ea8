#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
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
//
// A keeper, when given, is asked for an index kept from an earlier run before any page is read, and is
// given the index that had to be built. The engine keeps nothing on disk itself:
// where and how an index is kept is the program's.
namespace vqx::search {

class IndexKeeper {
public:
    virtual ~IndexKeeper() = default;
    // The index kept for the document that package has open; none when nothing sound is kept for it.
    virtual std::optional<SearchIndex> Find(const package::Package& package) = 0;
    // What the document is known by, once Find has been asked.
    virtual IndexStamp Stamp() const = 0;
    // A file for the image of the index about to be built; null when this document's index is not to
    // be kept. The file is the keeper's until Keep.
    virtual ImageFile* NewFile() = 0;
    // Keeps the index just built, stamped with Stamp(), when this document's index is to be kept; its
    // image lies in the file NewFile gave, or in memory where writing it there failed.
    virtual void Keep(const SearchIndex& index) = 0;
    // The index that Find gave turned out damaged: it is not to be given again.
    virtual void Forget() = 0;
};

class DocumentSearch {
public:
    // Pages are read by at most this many threads at once.
    static constexpr size_t kMaxWorkers = 12;

    using PackageOpener = std::function<std::unique_ptr<package::Package>()>;

    explicit DocumentSearch(PackageOpener open, std::shared_ptr<IndexKeeper> keeper = nullptr);
    // Stops a build that is still running at the next page.
    ~DocumentSearch();
    DocumentSearch(const DocumentSearch&) = delete;
    DocumentSearch& operator=(const DocumentSearch&) = delete;

    // Leaves what building the index took in memory until the search is destroyed, instead of freeing
    // it once the index is made: for a process that ends after one query, where freeing it piece by
    // piece would cost more than the query. Called before Start.
    void KeepBuildState() { keepBuildState_ = true; }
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
    // Whether the index is one the keeper kept, not one built now.
    bool FromKeeper() const { return fromKeeper_; }
    // The index's answer, once Ready(). A kept index found damaged on the way is forgotten and the
    // index built again, here and now, before it answers.
    std::vector<SearchResult> Search(std::string_view query, const SearchOptions& options = {});

private:
    void Build(bool askKeeper);

    PackageOpener open_;
    std::shared_ptr<IndexKeeper> keeper_;
    bool fromKeeper_ = false;
    bool keepBuildState_ = false;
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
