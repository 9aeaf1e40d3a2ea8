#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/string_list.h"
#include "html/viewer/frame_set.h"
#include "html/viewer/page_view.h"
#include "platform/canvas.h"
#include "platform/printer.h"
#include "platform/view_host.h"

namespace vqx::html {

class FramesView;

using HotSpotTargetEvent = std::function<void(PageView* Sender, const std::string& Target, const std::string& URL)>;
using HotSpotTargetClickEvent =
    std::function<void(FramesView* Sender, const std::string& Target, const std::string& URL, bool& Handled)>;
using WindowRequestEvent = std::function<void(FramesView* Sender, const std::string& Target, const std::string& URL)>;
using FramesNotifyEvent = std::function<void(FramesView* Sender)>;
// The control's own mouse handlers, raised where a frame has no document to take the mouse; the point is
// in the control's client coordinates.
using FramesMouseEvent = std::function<void(FramesView* Sender, const MouseInput& Input)>;
// The request events: a handler that has the document hands it back through the last argument and
// keeps it alive until the next request.
using StreamRequestEvent = std::function<void(FramesView* Sender, const std::string& SRC, base::Stream*& Stream)>;
using StringsRequestEvent =
    std::function<void(FramesView* Sender, const std::string& SRC, const base::StringList<>*& Strings)>;
using BufferRequestEvent =
    std::function<void(FramesView* Sender, const std::string& SRC, const char*& Buffer, int32_t& BuffSize)>;
using FileRequestEvent = std::function<void(FramesView* Sender, const std::string& SRC, std::string& NewName)>;

// The control a window shows documents in: one frame set whose frames each hold a PageView, so that
// documents with and without frames are shown alike. It loads documents by name (through the request
// events when any is assigned, else from files), keeps a history of whole frame sets, routes link clicks
// to their target frame, hands its settings and handlers on to every frame's viewer and reports when it
// is busy.
//
// A host implements platform::ViewHost for the control's own area and ViewSlotFactory for the frames'
// viewers, calls Resized when its size changes and Paint for the borders between frames; each viewer's
// slot forwards its own window's events to its PageView.
class FramesView {
public:
    // services are handed to every viewer; services.Screen must outlive the control.
    FramesView(platform::ViewHost& host, ViewSlotFactory& slots, const DocumentServices& services);
    FramesView(const FramesView&) = delete;
    FramesView& operator=(const FramesView&) = delete;
    virtual ~FramesView();

    // --- documents
    void LoadPage(const std::string& url);
    void RequestPage(const std::string& url);
    void RefreshPage();
    void ClearViewer();
    virtual std::string ExpandDocName(const std::string& name);
    bool RequestMode() const { return OnStreamRequest || OnStringsRequest || OnBufferRequest || OnFileRequest; }

    // --- history
    void HistoryBack();
    void HistoryForward();
    void GoToHistory(int index);
    void DropHistory();
    bool BackButtonEnabled() const;
    bool FwdButtonEnabled() const;
    int HistoryPos() const { return historyPos_; }
    int HistoryCount() const { return static_cast<int>(history_.size()); }
    const std::string& HistoryFile(int index) const { return history_[static_cast<size_t>(index)].File; }
    const std::string& HistoryTitle(int index) const { return history_[static_cast<size_t>(index)].Title; }
    int32_t HistoryPosition(int index) const { return history_[static_cast<size_t>(index)].Position; }
    int16_t HistoryMaxCount() const { return settings_.HistoryMaxCount; }
    void SetHistoryMaxCount(int16_t count);
    // Where each frame of the set shown stands, in the order of the set's frames; none for a page on
    // its own or a set with a set nested in one of its frames.
    std::vector<FrameState> FrameStates() const;
    // Shows each frame at what FrameStates gave, as Back to the set would, when the states fit the set
    // shown (as many, each of the same name); otherwise leaves the set as it is. A document that cannot
    // be loaded leaves its frame as it is.
    bool RestoreFrameStates(const std::vector<FrameState>& states);

    // --- the reader's view
    PageView* ActiveView() const;
    std::string CurrentTitle() const;
    const std::string& CurrentDocument() const;
    void SelectAllText();
    void CopySelection();
    bool SearchText(const std::string& text, bool matchCase);
    void PrintPages(platform::Printer& printer, int fromPage, int toPage);
    // Prints the whole frame set as it is laid out on the page between the print margins: each frame's
    // document is cut into pages of its frame's height, page N showing the Nth of every frame, until the
    // longest has ended. The header and footer events are raised with no sender, as no single viewer
    // printed the page. Returns the number of the last page processed (0: nothing to print).
    int PrintFrameSet(platform::Printer& printer, int fromPage, int toPage);
    int32_t SelLength() const;
    void SetSelLength(int32_t length);
    FrameSet& CurrentFrameSet() const { return *current_; }
    bool Busy() const { return processing_ || !busyViewers_.empty(); }

    // --- input from the host
    void Resized();
    void Paint(platform::Canvas& canvas, const platform::Rect& area);
    void SetFocus();
    // The mouse over the borders between frames and over frames without a document (the frames' viewers
    // take it everywhere else): the reader drags a border that is not fixed to resize the frames beside
    // it; an empty frame hands the mouse to OnMouseDown, OnMouseMove and OnMouseUp.
    void MouseDown(const MouseInput& input);
    void MouseMove(const MouseInput& input);
    void MouseUp(const MouseInput& input);
    bool Dragging() const { return dragSet_ != nullptr; }

    // --- settings passed on to every viewer
    const ViewSettings& Settings() const { return settings_; }
    bool ViewImages() const { return settings_.ViewImages; }
    void SetViewImages(bool show);
    int16_t ImageCacheCount() const { return settings_.ImageCacheCount; }
    void SetImageCacheCount(int16_t count);
    bool NoSelect() const { return settings_.NoSelect; }
    void SetNoSelect(bool noSelect);
    platform::Color DefBackground() const { return settings_.DefBackground; }
    void SetDefBackground(platform::Color color);
    const std::string& DefFontName() const { return settings_.DefFontName; }
    void SetDefFontName(const std::string& name);
    const std::string& DefPreFontName() const { return settings_.DefPreFontName; }
    void SetDefPreFontName(const std::string& name);
    int16_t DefFontSize() const { return settings_.DefFontSize; }
    void SetDefFontSize(int16_t size);
    platform::Color DefFontColor() const { return settings_.DefFontColor; }
    void SetDefFontColor(platform::Color color);
    platform::Color DefHotSpotColor() const { return settings_.DefHotSpotColor; }
    void SetDefHotSpotColor(platform::Color color);
    platform::CursorShape Cursor() const { return settings_.Cursor; }
    void SetCursor(platform::CursorShape cursor);
    const std::string& ServerRoot() const { return settings_.ServerRoot; }
    void SetServerRoot(const std::string& root);
    void SetPrintMargins(double left, double right, double top, double bottom);
    platform::ColorScheme Colors() const { return settings_.Colors; }
    // The colours of every frame's page and of the borders between them.
    void SetColors(platform::ColorScheme scheme);
    int16_t Zoom() const { return settings_.Zoom; }
    // Lays the frames out again for the host's size at that zoom, and every viewer's page with them.
    void SetZoom(int16_t percent);
    double PrintMarginLeft() const { return settings_.Margins.Left; }
    double PrintMarginRight() const { return settings_.Margins.Right; }
    double PrintMarginTop() const { return settings_.Margins.Top; }
    double PrintMarginBottom() const { return settings_.Margins.Bottom; }
    // Only its first member, meta refresh allowed, is consulted.
    uint8_t FrameOptions = 0;

    // --- events of the control
    HotSpotTargetEvent OnHotSpotTargetCovered;
    HotSpotTargetClickEvent OnHotSpotTargetClick;
    WindowRequestEvent OnBlankWindowRequest;
    FramesNotifyEvent OnHistoryChange;
    ProcessingEvent OnProcessing;
    StreamRequestEvent OnStreamRequest;
    StringsRequestEvent OnStringsRequest;
    BufferRequestEvent OnBufferRequest;
    FileRequestEvent OnFileRequest;
    FramesMouseEvent OnMouseDown;
    FramesMouseEvent OnMouseMove;
    FramesMouseEvent OnMouseUp;

    // --- viewer events passed on: set them before the first load
    ViewFormSubmitEvent OnFormSubmit;
    GetBitmapEvent OnBitmapRequest;
    GetImageEvent OnImageRequest;
    MetaType OnMeta;
    ScriptEvent OnScript;
    PagePrinted OnPrintHeader;
    PagePrinted OnPrintFooter;
    IncludeType OnInclude;
    SoundType OnSoundRequest;
    ImageClickEvent OnImageClick;
    ImageOverEvent OnImageOver;
    ObjectClickEvent OnObjectClick;
    RightClickEvent OnRightClick;
    LinkPathHookType LinkPathHook;

    // Used by the frames: a new viewer takes every setting and handler of the control.
    void SetUpViewer(PageView& view, Frame& frame);
    ViewSlotFactory& Slots() const { return slots_; }
    const DocumentServices& Services() const { return services_; }
    platform::ViewHost& Host() const { return host_; }
    // A frame's own load recorded in the frame-set history with the set unchanged; the page left
    // is remembered at leftAt, or where its entry last stood.
    void RecordFrameLoad();
    void RecordFrameLoad(int32_t leftAt);
    void NotifyHistoryChange();
    // The next visit number of the frames' own histories.
    int16_t NextVisit() { return ++visit_; }
    // Keeps frames or sets that are taken off the screen alive until the event that dropped them has
    // returned: a link click in a viewer may replace the very set that holds the viewer.
    void Retire(std::unique_ptr<FrameBase> part);
    void Retire(std::unique_ptr<ViewSlot> slot);
    void Retire(std::shared_ptr<SubFrameSet> set);
    // The host delivers the messages the control posted to itself.
    void HandleMessage(int message);
    static constexpr int kReleaseMessage = 0x400 + 110;

private:
    struct HistoryEntry {
        std::string File;
        std::shared_ptr<FrameSet> Set;
        std::string Title;
        int32_t Position = 0;
    };

    // Hands the settings to every viewer, which takes the ones that changed.
    void PassOnSettings();
    void PaintBorders(platform::Canvas& canvas, const platform::Rect& area);
    void SetBusy(bool busy);
    void ReportBusy();
    void ViewerBusy(PageView* view, bool busy);
    void LinkClicked(PageView* view, Frame* frame, const std::string& url, const std::string& target, bool& handled);
    void RecordHistory(std::shared_ptr<FrameSet> oldSet, int32_t oldPosition, bool newSet);
    int32_t SinglePosition(const FrameSet& set) const;
    void StopSound();
    template <typename F>
    void ForEachViewer(F f) const
    {
        for (PageView* view : current_->Viewers)
            f(*view);
    }

    platform::ViewHost& host_;
    ViewSlotFactory& slots_;
    DocumentServices services_;
    std::shared_ptr<FrameSet> current_;
    std::vector<HistoryEntry> history_;
    int historyPos_ = 0;
    std::string linkUrl_;
    std::string linkTarget_;
    int busyDepth_ = 0;
    bool processing_ = false;
    bool reportedBusy_ = false;
    void ForgetBusy(FrameBase& part);
    platform::Rect FocusLine(int position) const;
    void PassToOwnHandler(const FramesMouseEvent& handler, const MouseInput& input);

    std::vector<std::shared_ptr<void>> retired_;
    SubFrameSet* dragSet_ = nullptr;
    int dragBorder_ = 0;
    int dragPosition_ = 0;
    std::vector<PageView*> busyViewers_;
    int16_t visit_ = 0;

    ViewSettings settings_;
};

}  // namespace vqx::html
