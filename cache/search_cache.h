#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "html/search/document_search.h"
#include "platform/user_folders.h"

// The user's cache of search indexes: one file for each document searched, in $XDG_CACHE_HOME/vqx (else
// ~/.cache/vqx), named after the document's path and stamped with what the document is (its size, its
// time, its key and its directory), so that a document changed since never answers from the index of
// what it was. A file is written under a name of its own and renamed into place whole, so that a reader
// sees an old index or a new one, never half of one, and two writers at once leave one good file. It is
// read where it lies, mapped, and checked by the index before anything in it is believed; one that is
// damaged is removed and built again. The files together stay under a bound: the ones used longest ago
// go first.
//
// A document with a password is not kept: its text would lie on the disk for anybody to read without it.
namespace vqx::cache {

using platform::CacheFolder;

class SearchCache : public search::IndexKeeper {
public:
    static constexpr uint64_t kDefaultLimit = uint64_t{1} << 30;

    // The cache of the document at documentPath, in folder; check says how a kept index is checked.
    SearchCache(std::filesystem::path folder, std::string documentPath, search::ImageCheck check,
                uint64_t limit = kDefaultLimit);
    ~SearchCache() override;

    std::optional<search::SearchIndex> Find(const package::Package& package) override;
    search::IndexStamp Stamp() const override { return stamp_; }
    search::ImageFile* NewFile() override;
    void Keep(const search::SearchIndex& index) override;
    void Forget() override;

    // The file the document's index is kept in.
    std::filesystem::path FileOf() const { return file_; }

private:
    // Removes the files used longest ago until those left are under the bound, and files being written
    // by a process that ended before renaming them.
    void Trim() const;

    std::filesystem::path folder_;
    std::string documentPath_;
    search::ImageCheck check_;
    uint64_t limit_;
    std::filesystem::path file_;
    search::IndexStamp stamp_{};
    bool keepable_ = false;
    // The file being written under a name of its own, until Keep renames it.
    class Writing;
    std::unique_ptr<Writing> writing_;
};

}  // namespace vqx::cache
