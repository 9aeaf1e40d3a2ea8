#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/owning_list.h"
#include "base/stream.h"
#include "base/string_list.h"
#include "html/viewer/page_view.h"
#include "platform/geometry.h"

namespace vqx::html {

class FramesView;
class FrameSet;
class SubFrameSet;

// The place of one frame's viewer in the window that shows the frames: the window makes it (a widget
// for the desktop, a fake in tests) and the frame owns it; destroying it removes the viewer.
class ViewSlot {
public:
    virtual ~ViewSlot() = default;
    virtual PageView& View() = 0;
    // In the frame viewer's client coordinates.
    virtual void SetBounds(const platform::Rect& bounds) = 0;
    virtual void SetVisible(bool visible) = 0;
};

class ViewSlotFactory {
public:
    virtual ~ViewSlotFactory() = default;
    virtual std::unique_ptr<ViewSlot> CreateSlot() = 0;
};

// How a document came back from the frame viewer's request events.
enum class RequestKind : uint8_t { None, Strings, Stream, Buffer, File };

struct RequestedDocument {
    RequestKind Kind = RequestKind::None;
    std::string Name;
    const base::StringList<>* Strings = nullptr;
    base::Stream* Stream = nullptr;
    const char* Buffer = nullptr;
    int32_t BuffSize = 0;
};

// A position in a frame's own history and the visit number that orders it among all frames.
struct FramePosition {
    int32_t Pos = 0;
    int16_t Visit = 0;
};

// The common base of frames and frame sets: each knows the set at the top of its tree.
class FrameBase {
public:
    explicit FrameBase(FrameSet* masterSet) : MasterSet(masterSet) {}
    FrameBase(const FrameBase&) = delete;
    FrameBase& operator=(const FrameBase&) = delete;
    virtual ~FrameBase() = default;

    virtual void LoadContent() = 0;
    virtual void ReloadContent(int32_t position) = 0;
    virtual void UnloadContent() = 0;
    virtual void LayOut(int x, int y, int width, int height) = 0;
    virtual void SetVisible(bool visible) = 0;

    FrameSet* MasterSet;
    platform::Rect Bounds;
};

// One frame: one viewer, with the document it shows and its own history.
class Frame : public FrameBase {
public:
    Frame(FrameSet* masterSet, SubFrameSet* owner);
    ~Frame() override;

    void LoadContent() override;
    // As LoadContent, with the document already obtained from the request events (none: ask them).
    void LoadContent(const RequestedDocument* known);
    void ReloadContent(int32_t position) override;
    void UnloadContent() override;
    void LayOut(int x, int y, int width, int height) override;
    void SetVisible(bool visible) override;

    // Loads Name (empty: the current Source) into this frame; Record enters it into the histories.
    void LoadIntoFrame(const std::string& name, const std::string& dest, bool record);
    // Shows entry index of the frame's own history.
    void GoToFrameHistory(int index);
    // Discards the entries newer than the one shown.
    void TrimFrameHistory();
    void ClearFrameHistory();

    PageView* Viewer() const { return slot_ ? &slot_->View() : nullptr; }
    SubFrameSet* Owner() const { return owner_; }

    std::string Source;
    std::string Destination;
    std::string FrameName;
    bool NoResize = false;
    bool NoScroll = false;
    int16_t MarginWidth = 10;
    int16_t MarginHeight = 5;
    int32_t SavedPosition = 0;
    bool Unloaded = false;
    base::StringList<> FrameHistory;
    base::OwningList<FramePosition> FramePositions;
    int FrameHistoryIndex = 0;

private:
    PageView& EnsureViewer();
    void LoadByKind(PageView& view, const RequestedDocument& document, const std::string& dest);
    void ShowErrorPage(const std::string& name);
    void RecordFrameHistory(const std::string& name, int32_t position);

    SubFrameSet* owner_;
    std::unique_ptr<ViewSlot> slot_;
    RequestedDocument loaded_;
};

// Frames laid out one beside or below the other.
class SubFrameSet : public FrameBase {
public:
    using FrameBase::FrameBase;

    void LoadContent() override;
    void ReloadContent(int32_t position) override;
    void UnloadContent() override;
    void LayOut(int x, int y, int width, int height) override;
    void SetVisible(bool visible) override;
    virtual void ClearFrames();

    Frame& AddFrame();

    base::OwningList<Frame> Frames;
    bool Rows = false;
    int BorderSize = 2;
    int BevelWidth = 0;
    std::string Base;
    std::string BaseTarget;
};

// The set at the top of a tree, owned by the frame viewer: the document it shows, its title, and the
// lists that its whole tree shares.
class FrameSet : public SubFrameSet {
public:
    explicit FrameSet(FramesView& owner);
    ~FrameSet() override;

    void ClearFrames() override;
    // Fills the set from a document name and its anchor part ("#..." or empty).
    void LoadFromURL(const std::string& name, const std::string& dest);
    void UnloadContent() override;
    // Asks the frame viewer's request events for a document; Kind None when none gave one.
    RequestedDocument RequestDocument(const std::string& name);
    // Re-reads the list of viewers after frames were loaded or unloaded.
    void RegisterViewers();
    void ResetSizeMemory() { rememberedSize_ = {}; }

    FramesView& Owner() const { return owner_; }

    std::string Title;
    std::string ShownDocument;
    base::StringList<Frame*> FrameNameList;
    std::vector<PageView*> Viewers;
    std::vector<Frame*> AllFrames;
    PageView* FocusedViewer = nullptr;
    int Nesting = 0;

private:
    FramesView& owner_;
    platform::Size rememberedSize_;
};

// Whether the name is one the viewer shows itself outside request mode: an image or a text file.
bool IsImageOrTextName(const std::string& name, bool& isText);

}  // namespace vqx::html
