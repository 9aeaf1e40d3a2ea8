#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/owning_list.h"
#include "base/stream.h"
#include "base/string_list.h"
#include "html/parser/frame_document.h"
#include "html/viewer/page_view.h"
#include "platform/timer.h"
#include "platform/geometry.h"

namespace vqx::html {

class FramesView;
class Frame;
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
    // The line that follows the mouse while the reader drags a border, drawn over the frames; none:
    // the drag is over.
    virtual void ShowFocusLine(const platform::Rect* line) { (void)line; }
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

// Where one frame of a set stands: its name, the document it shows and the position in it; kept by the
// program between runs, so that a set is shown again as the reader left it.
struct FrameState {
    std::string Name;
    std::string Document;  // empty: the frame shows nothing of its own
    int32_t Position = 0;

    friend bool operator==(const FrameState&, const FrameState&) = default;
};

// The sizes of a ROWS or COLS list, at most kMaxSizes: 1..5000 pixels, -1..-99 a weight ("*", "N*"),
// -101..-1000 a percentage P as -(100 + P).
inline constexpr int kMaxSizes = 20;
std::vector<int16_t> ReadSizeList(const std::string& text);
// The pixel extents of the entries in an area of the given length; what the divisions leave over stays
// unused at the end.
std::vector<int> DivideLength(const std::vector<int16_t>& encoded, int length);

// A refresh that the document of a frame or a set asked for: once its delay has passed, it loads the
// file it names. Only files of this host that exist refresh, and only with the frame viewer's option.
class PendingRefresh {
public:
    // Replaces the refresh pending; load gets the file's name when the time comes.
    void Start(FramesView& frames, int delay, const std::string& fileName, std::function<void(const std::string&)> load);
    void Stop();

private:
    std::unique_ptr<platform::Timer> timer_;
};

// Counts the loads of frames in progress in one tree, so that a frame showing its own document
// stops a few levels down.
inline constexpr int kMaxFrameNesting = 4;

// The common base of frames and frame sets: each knows the set at the top of its tree and the frame or
// set that holds it.
class FrameBase {
public:
    FrameBase(FrameSet* masterSet, FrameBase* parent) : MasterSet(masterSet), Parent(parent) {}
    FrameBase(const FrameBase&) = delete;
    FrameBase& operator=(const FrameBase&) = delete;
    virtual ~FrameBase() = default;

    virtual void LoadContent() = 0;
    virtual void ReloadContent(int32_t position) = 0;
    virtual void UnloadContent() = 0;
    virtual void LayOut(int x, int y, int width, int height) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Marks the borders on both sides of every frame that may not be resized in the set that holds it.
    virtual void FindFixedBorders(bool& lower, bool& upper) = 0;
    // Adds the frames and viewers of this part of the tree to the master set's lists.
    virtual void RegisterViewers() = 0;
    virtual Frame* AsFrame() { return nullptr; }
    virtual SubFrameSet* AsSet() { return nullptr; }

    FrameSet* MasterSet;
    FrameBase* Parent;
    // In the frame viewer's client coordinates.
    platform::Rect Bounds;
};

// One frame: one viewer, or a nested set when its document is itself a frame document.
class Frame : public FrameBase {
public:
    Frame(FrameSet* masterSet, FrameBase* parent);
    ~Frame() override;

    // NAME, SRC, NORESIZE, SCROLLING, MARGINWIDTH and MARGINHEIGHT of its FRAME tag.
    void InitFromAttributes(const std::vector<Attribute>& attributes);
    void LoadContent() override;
    // As LoadContent, with the document already obtained from the request events (none: ask them).
    void LoadContent(const RequestedDocument* known);
    void ReloadContent(int32_t position) override;
    void UnloadContent() override;
    void LayOut(int x, int y, int width, int height) override;
    void SetVisible(bool visible) override;
    void FindFixedBorders(bool& lower, bool& upper) override;
    void RegisterViewers() override;
    Frame* AsFrame() override { return this; }

    // Loads Name (empty: the current Source) into this frame; Record enters it into the histories.
    void LoadIntoFrame(const std::string& name, const std::string& dest, bool record);
    // Shows entry index of the frame's own history.
    void GoToFrameHistory(int index);
    // Shows a page at a position as the frame's only entry, as if its author had named it there.
    void ShowAsLeft(const std::string& name, int32_t position);
    // Discards the entries newer than the one shown.
    void TrimFrameHistory();
    void ClearFrameHistory();
    // A refresh the frame's document asked for; started only for a file that exists.
    void SetRefresh(int delay, const std::string& url);

    PageView* Viewer() const { return slot_ ? &slot_->View() : nullptr; }
    SubFrameSet* NestedSet() const { return nested_.get(); }

    std::string Source;
    std::string Destination;
    std::string FrameName;
    bool NoResize = false;
    bool NoScroll = false;
    int16_t MarginWidth = 10;
    int16_t MarginHeight = 5;
    int32_t SavedPosition = 0;
    bool Unloaded = false;
    // Each entry with the nested set that showed it, kept as the reader left it; none for a page.
    base::StringList<std::shared_ptr<SubFrameSet>> FrameHistory;
    base::OwningList<FramePosition> FramePositions;
    int FrameHistoryIndex = 0;
    // Frames without a document of their own hand the mouse to the frame viewer.
    bool Empty() const { return !slot_ && !nested_; }

private:
    PageView& EnsureViewer();
    void DropViewer();
    // Unloads and hides the nested set; it stays alive while an entry of the history keeps it.
    void PutAwayNestedSet();
    void ForgetHistoryEntry(size_t index);
    void SaveHistoryPosition();
    void SaveHistoryPosition(int32_t position);
    RequestedDocument Obtain(const std::string& name, bool& frameDocument);
    void LoadByKind(PageView& view, const RequestedDocument& document, const std::string& dest);
    void BuildNestedSet(const RequestedDocument& document);
    void ShowErrorPage(const std::string& name);
    void RecordFrameHistory(const std::string& name, int32_t position);
    void StopRefresh();

    std::unique_ptr<ViewSlot> slot_;
    std::shared_ptr<SubFrameSet> nested_;
    RequestedDocument loaded_;
    PendingRefresh refresh_;
};

// Frames laid out one beside or below the other, sized by the set's ROWS or COLS.
class SubFrameSet : public FrameBase {
public:
    using FrameBase::FrameBase;
    ~SubFrameSet() override;

    void LoadContent() override;
    void ReloadContent(int32_t position) override;
    void UnloadContent() override;
    void LayOut(int x, int y, int width, int height) override;
    void SetVisible(bool visible) override;
    void FindFixedBorders(bool& lower, bool& upper) override;
    void RegisterViewers() override;
    SubFrameSet* AsSet() override { return this; }
    virtual void ClearFrames();
    // Where LayOut puts the children in an area, without moving them: the frames on paper.
    std::vector<platform::Rect> ChildAreas(const platform::Rect& area) const;

    // ROWS or COLS, and for the top set BORDER or FRAMEBORDER, of its FRAMESET tag.
    void InitFromAttributes(const std::vector<Attribute>& attributes);
    Frame& AddFrame(const std::vector<Attribute>& attributes = {});
    SubFrameSet& AddSubSet();
    // Evens out the numbers of size entries and frames once the FRAMESET has been read.
    void AfterParse(const std::string& base, const std::string& baseTarget);
    // Builds the children of a FRAMESET that was read.
    void Build(const FrameNode& node);
    // The frame set whose border is near the point (within kBorderGrip) and the border's index, or
    // none; a point near the set's own outer edge is looked up in the set that holds it.
    SubFrameSet* BorderAt(platform::Point at, int& border);
    // Moves border i (between child i and i + 1) to position, every entry becoming a pixel size.
    void MoveBorder(int border, int position);
    // The range a border may be dragged in: one pixel inside its neighbours.
    std::pair<int, int> BorderRange(int border) const;
    // Starts the refresh that the META tags of the set's document ask for, when its file exists (the
    // last such META wins); the set asks for it again each time it is reloaded.
    void StartRefresh(const std::vector<MetaTag>& metas);
    void StopRefresh();

    static constexpr int kBorderGrip = 4;

    base::OwningList<FrameBase> Children;
    bool Rows = false;
    std::vector<int16_t> SizeSpec;
    std::vector<int> Size;
    std::vector<int> Pos;  // Pos[0] the start; Pos[i] the end of child i
    std::vector<bool> FixedBorder;  // FixedBorder[i]: border i may not move (the start and the end count)
    int BorderSize = 2;
    int BevelWidth = 0;
    std::string Base;
    std::string BaseTarget;

protected:
    void RestartRefresh();

    PendingRefresh refresh_;
    // The refresh the set's document asked for, its file found once, where the document was read.
    int refreshDelay_ = 0;
    std::string refreshFile_;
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
    // Re-reads the lists of frames and viewers after frames were loaded or unloaded.
    void RegisterViewers() override;
    void ResetSizeMemory() { rememberedSize_ = {}; }
    // Reads a frame document from what the request events or the file gave.
    FrameDocument ReadFrameDocument(const RequestedDocument& document);
    bool HoldsFrameDocument(const RequestedDocument& document);
    // The name of a FRAME's SRC as the frame asks for it.
    std::string FrameSourceName(const std::string& src) const;

    FramesView& Owner() const { return owner_; }

    std::string Title;
    std::string ShownDocument;
    base::StringList<Frame*> FrameNameList;
    std::vector<PageView*> Viewers;
    std::vector<Frame*> AllFrames;
    PageView* FocusedViewer = nullptr;
    int Nesting = 0;
    // The BASE of the frame document being built, for the names of its frames.
    std::string DocumentBase;
    // The document the frames being built came from.
    std::string BuildingDocument;

private:
    FramesView& owner_;
    platform::Size rememberedSize_;
};

// Whether the name is one the viewer shows itself outside request mode: an image or a text file.
[[nodiscard]] bool IsImageOrTextName(const std::string& name, bool& isText);

}  // namespace vqx::html
