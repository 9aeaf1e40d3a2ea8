#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "html/viewer/frame_set.h"

class QSettings;

namespace vqx::package {
class Package;
}

// What the program keeps of its reader between runs: the documents opened last, and for each document
// where the reader left it. It lives in one file of the user's state folder; a document's password, or
// anything typed into it, never goes there.
namespace vqx::app {

// Where the reader left a document.
struct ReaderPlace {
    std::string Page;       // the name the pane's document was requested by (an engine text)
    int32_t Position = -1;  // the view's position (a section and an offset into it); -1 none
    int FontStep = 3;       // 1 to 5
    int Zoom = 100;         // per cent
    // For a frame set, each frame in the set's order; empty: the set as its author made it.
    std::vector<html::FrameState> Frames;

    friend bool operator==(const ReaderPlace&, const ReaderPlace&) = default;
};

// What makes an opened document the same one as before: where it lies, how long it is and what its
// directory says. A document rewritten in place is another document, whose old place would mean
// nothing in it.
struct DocumentIdentity {
    std::string Path;  // absolute
    uint64_t Size = 0;
    std::string Directory;  // a digest of the directory as the package read it

    friend bool operator==(const DocumentIdentity&, const DocumentIdentity&) = default;
};

DocumentIdentity IdentityOf(const std::string& path, const package::Package& package);

struct RecentDocument {
    std::string Path;
    bool Embedded = false;  // an executable that carries its document

    friend bool operator==(const RecentDocument&, const RecentDocument&) = default;
};

class ReaderState {
public:
    static constexpr int kRecentCount = 10;
    // Places of documents opened longest ago go beyond this many.
    static constexpr int kPlacesKept = 200;

    // The state kept in file; a file that is missing, unreadable or damaged starts an empty state, which
    // replaces it at the first change.
    explicit ReaderState(std::filesystem::path file);
    ~ReaderState();
    ReaderState(const ReaderState&) = delete;
    ReaderState& operator=(const ReaderState&) = delete;

    // $XDG_STATE_HOME/vqxview/state.ini, else ~/.local/state/vqxview/state.ini; empty when neither
    // variable names an absolute folder.
    static std::filesystem::path DefaultFile();

    // The place kept for the document, if the document is still the one it was kept for.
    std::optional<ReaderPlace> PlaceOf(const DocumentIdentity& document) const;
    void Remember(const DocumentIdentity& document, const ReaderPlace& place);

    // Newest first, at most kRecentCount.
    std::vector<RecentDocument> Recent() const;
    void AddRecent(const RecentDocument& document);
    void ClearRecent();

    // Writes what changed to the file.
    void Sync();

private:
    void WriteRecent(const std::vector<RecentDocument>& documents);
    void TrimPlaces();

    std::filesystem::path file_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace vqx::app
