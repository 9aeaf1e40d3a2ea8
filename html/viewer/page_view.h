#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/exception.h"
#include "base/owning_list.h"
#include "base/stream.h"
#include "base/string_list.h"
#include "html/layout/document.h"
#include "html/parser/builder.h"
#include "html/viewer/focus_order.h"
#include "html/viewer/view_events.h"
#include "html/viewer/view_settings.h"
#include "platform/canvas.h"
#include "platform/printer.h"
#include "platform/timer.h"
#include "platform/view_host.h"

namespace vqx::html {

class PageView;
class InlineImage;

// A document or file that cannot be read ("Can't locate file: ...", "Can't load: ...").
class InOutError : public base::Exception {
public:
    using Exception::Exception;
};

// More text asked for than a buffer of the clipboard's size holds.
class BufferTooSmall : public base::Exception {
public:
    using Exception::Exception;
};

enum class ViewBorderStyle : uint8_t { htFocused, htNone, htSingle };
enum class ScrollStyle : uint8_t { None, Horizontal, Vertical, Both };
// How ShownFile was loaded.
enum class ShownKind : uint8_t { Html = 0, PlainText = 1, Image = 2 };

enum class MouseButton : uint8_t { Left, Right, Middle };

// Keys and buttons held during a mouse event.
struct ShiftState {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool leftButton = false;
};

// The reader's input as the window hands it over; points are in the view's client coordinates.
struct MouseInput {
    platform::Point at;
    MouseButton button = MouseButton::Left;
    ShiftState shift;
};

enum class ViewKey : uint8_t { PageUp, PageDown, Up, Down, Home, End, Left, Right };

// What a right click found under the mouse; made for each click and gone after the event.
struct RightClickParameters {
    std::string URL;
    std::string Target;
    InlineImage* Image = nullptr;
    int16_t ImageX = 0;
    int16_t ImageY = 0;
};

// One history entry's position data.
struct HistoryPosition {
    int32_t Pos = 0;
    ShownKind FileKind = ShownKind::Html;
};

using HotSpotEvent = std::function<void(PageView* Sender, const std::string& SRC)>;
using HotSpotClickEvent = std::function<void(PageView* Sender, const std::string& SRC, bool& Handled)>;
using ProcessingEvent = std::function<void(EventSender Sender, bool ProcessingOn)>;
using MetaRefreshType = std::function<void(PageView* Sender, int16_t Delay, const std::string& URL)>;
// A refresh META's content "N; url=ADDRESS", of a page or of a frame set: true with both parts when N
// is a number above 0 and an address follows; the address is cut as a short text.
[[nodiscard]] bool ReadRefreshContent(const std::string& content, int& delay, std::string& url);
using ImageClickEvent = std::function<void(PageView* Sender, InlineImage* Obj, MouseButton Button, ShiftState Shift,
                                           int X, int Y)>;
using ImageOverEvent = std::function<void(PageView* Sender, InlineImage* Obj, ShiftState Shift, int X, int Y)>;
using RightClickEvent = std::function<void(PageView* Sender, const RightClickParameters& Parameters)>;
using ViewFormSubmitEvent =
    std::function<void(PageView* Sender, const std::string& Action, const std::string& Target,
                       const std::string& EncType, const std::string& Method, const base::StringList<>& Results)>;
// A page's band above or below the printed document: the printer canvas with logical Y 0 at the band's
// top, the page number from 1, the band's size in screen pixels. StopPrinting ends the job after it.
using PagePrinted = std::function<void(PageView* Sender, platform::Canvas& Canvas, int NumPage, int W, int H,
                                       bool& StopPrinting)>;
using ViewNotifyEvent = std::function<void(PageView* Sender)>;

// One HTML document on screen: it loads a page from a file, a string list, a buffer or a stream, lays it
// out to its width, paints it, scrolls it, tracks the link under the mouse, follows links to local
// files, keeps a history of the files it showed, selects, finds, copies and prints.
//
// A host (a window, or nothing at all for the command-line tool) implements platform::ViewHost and
// forwards its window's events: Paint with a canvas on the area to draw, the mouse and key events,
// Scrolled when the reader moves a scroll bar, Resized, FocusChanged and HandleMessage for the messages
// the view posted to itself. Everything the view cannot decide is raised through its On... events.
class PageView {
public:
    // Messages the view posts to itself through its host.
    static constexpr int kFormSubmitMessage = 0x400 + 100;
    static constexpr int kAutoScrollMessage = 0x400 + 102;
    static constexpr int kVerticalUnit = 16;
    static constexpr int kMaxDocWidth = 8000;
    static constexpr int kAutoScrollInterval = 100;

    // services.Screen measures every font and must outlive the view; its timers, clipboard and notifier
    // may be absent (no animation, no automatic scrolling, no copying).
    PageView(platform::ViewHost& host, const DocumentServices& services);
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;
    virtual ~PageView();

    // --- loading
    void LoadHtmlFile(const std::string& name);
    void LoadPlainTextFile(const std::string& name);
    void LoadPictureFile(const std::string& name);
    void LoadHtmlStrings(const base::StringList<>& strings);
    void LoadHtmlBuffer(const char* buffer, int32_t length);
    void LoadHtmlStream(base::Stream& stream);
    virtual void Clear();
    virtual std::string ExpandLinkName(const std::string& name) const;
    virtual void FollowLink();
    // Follows url into target as a click on a link to it would.
    void FollowUrl(const std::string& url, const std::string& target);

    // --- input from the host
    void Paint(platform::Canvas& canvas, const platform::Rect& area);
    // Moves the page's form controls to where the next paint will draw them, when a scroll or a layout
    // has left them standing elsewhere. A window system must not have child windows moved while it
    // paints their parent (what it composed for them goes stale), so the host calls this before it
    // paints, with a canvas that measures text as the screen does and keeps nothing drawn.
    void PlaceControls(platform::Canvas& canvas);
    bool ControlsNeedPlacing() const;
    void MouseDown(const MouseInput& input);
    void MouseMove(const MouseInput& input);
    void MouseUp(const MouseInput& input);
    void DoubleClick(const MouseInput& input);
    void KeyDown(ViewKey key);
    // Tab and Shift+Tab: the focus moves to the next (or previous) link or form control of the page in
    // reading order, a link ringed and scrolled into view. False when it leaves the page, which then
    // shows no ring, for the window to take the focus on.
    bool FocusNext(bool forward);
    // The focus enters the page from outside: on its first stop, or its last one going backwards.
    void FocusFromEdge(bool forward);
    std::optional<FocusStop> FocusedStop() const;
    // Enter: the focused link is followed as a click on it would be. False when the focus is on no link.
    bool FollowFocusedLink();
    // Turns of the wheel in lines of 16 pixels, positive towards the end of the document.
    void Wheel(int lines);
    void Scrolled(platform::Orientation which, int position);
    void Resized();
    void FocusChanged(bool focused);
    void HandleMessage(int message);

    // --- history and positions
    int32_t GetPosition() const;
    void SetPosition(int32_t position);
    bool JumpToAnchor(const std::string& dest);
    void AddToHistory(const std::string& oldFile, const std::string& oldTitle, int32_t oldPos, ShownKind oldKind);
    void ClearHistory();
    int16_t HistoryMaxCount() const { return settings_.HistoryMaxCount; }
    void SetHistoryMaxCount(int16_t count);
    const base::StringList<>& PageHistory() const { return pageHistory_; }
    const base::StringList<>& PageHistoryTitles() const { return pageHistoryTitles_; }
    const base::OwningList<HistoryPosition>& PageHistoryPositions() const { return pageHistoryPositions_; }
    int PageHistoryIndex() const { return pageHistoryIndex_; }

    // --- selection, find and clipboard
    void SelectAll();
    int32_t SelLength();
    void SetSelLength(int32_t length);
    int32_t SelStart() const { return document_->SelFrom; }
    // The selected text as the clipboard would get it.
    std::string SelText();
    // The characters from..to as Copy would give them, the selection left as it is.
    std::string TextBetween(int32_t from, int32_t to);
    int32_t CharacterCount() const;
    void CopyToClipboard();
    bool Find(const std::string& text, bool matchCase);
    int32_t CaretIndex() const { return caretIndex_; }
    void SetCaretIndex(int32_t index);

    // --- printing: pages FromPage to ToPage (from 1) on a printer the caller chose and set up.
    void Print(platform::Printer& printer, int fromPage, int toPage);
    int PrintPageNo() const { return printPageNo_; }

    // --- state
    const std::string& PageTitle() const { return pageTitle_; }
    const std::string& ShownFile() const { return shownFile_; }
    ShownKind ShownFileKind() const { return shownFileKind_; }
    const std::string& Base() const { return base_; }
    void SetBase(const std::string& base);
    const std::string& BaseTarget() const { return baseTarget_; }
    const std::string& HoverUrl() const { return hoverUrl_; }
    const std::string& HoverTarget() const { return hoverTarget_; }
    const AnchorNameList& AnchorNames() const { return anchorNames_; }
    html::Document& Doc() { return *document_; }
    bool Processing() const { return processing_; }
    int VerticalPosition() const { return vertical_.position; }
    void SetVerticalPosition(int position);
    int HorizontalPosition() const { return horizontal_.position; }
    int32_t DocHeight() const { return docHeight_; }
    int16_t DocWidth() const { return docWidth_; }
    // PaintPanel's place and size in the client area.
    platform::Rect PanelRect() const { return panel_; }
    const platform::ScrollBarState& VerticalBar() const { return vertical_; }
    const platform::ScrollBarState& HorizontalBar() const { return horizontal_; }
    platform::CursorShape PanelCursor() const { return panelCursor_; }
    platform::ViewHost& Host() const { return host_; }

    // --- published properties
    // The settings a frames view hands on; each one that differs from the view's is set through its
    // own setter below.
    const ViewSettings& Settings() const { return settings_; }
    void SetSettings(const ViewSettings& settings);
    bool ViewImages() const { return document_->ShowImages; }
    void SetViewImages(bool show);
    platform::Color DefBackground() const { return settings_.DefBackground; }
    void SetDefBackground(platform::Color color);
    ViewBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(ViewBorderStyle style);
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
    int16_t ImageCacheCount() const { return settings_.ImageCacheCount; }
    void SetImageCacheCount(int16_t count);
    bool NoSelect() const { return settings_.NoSelect; }
    void SetNoSelect(bool noSelect);
    ScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(ScrollStyle style);
    int16_t MarginHeight() const { return marginHeight_; }
    void SetMarginHeight(int16_t margin);
    int16_t MarginWidth() const { return marginWidth_; }
    void SetMarginWidth(int16_t margin);
    const std::string& ServerRoot() const { return settings_.ServerRoot; }
    void SetServerRoot(const std::string& root);
    platform::CursorShape Cursor() const { return settings_.Cursor; }
    void SetCursor(platform::CursorShape cursor) { settings_.Cursor = cursor; }
    platform::ColorScheme Colors() const { return settings_.Colors; }
    void SetColors(platform::ColorScheme scheme);
    int16_t Zoom() const { return settings_.Zoom; }
    void SetZoom(int16_t percent);
    double PrintMarginLeft() const { return settings_.Margins.Left; }
    double PrintMarginRight() const { return settings_.Margins.Right; }
    double PrintMarginTop() const { return settings_.Margins.Top; }
    double PrintMarginBottom() const { return settings_.Margins.Bottom; }
    void SetPrintMargins(double left, double right, double top, double bottom)
    {
        settings_.Margins = {left, right, top, bottom};
    }

    // --- events
    HotSpotEvent OnHotSpotCovered;
    HotSpotClickEvent OnHotSpotClick;
    // The document's requests and notices, raised with this view as their sender.
    void SetOnBitmapRequest(const GetBitmapEvent& handler);
    void SetOnImageRequest(const GetImageEvent& handler);
    void SetOnScript(const ScriptEvent& handler);
    void SetOnFormSubmit(ViewFormSubmitEvent handler);
    void SetOnObjectClick(const ObjectClickEvent& handler);
    ViewNotifyEvent OnHistoryChange;
    ProcessingEvent OnProcessing;
    PagePrinted OnPrintHeader;
    PagePrinted OnPrintFooter;
    IncludeType OnInclude;
    SoundType OnSoundRequest;
    MetaType OnMeta;
    MetaRefreshType OnMetaRefresh;
    ImageClickEvent OnImageClick;
    ImageOverEvent OnImageOver;
    RightClickEvent OnRightClick;
    // Applied to the quoted link and image names of every page parsed.
    LinkPathHookType LinkPathHook;
    // The view received the input focus.
    ViewNotifyEvent OnEnter;
    // For a screen reader: a page was loaded or cleared; the keyboard's focus went to another stop;
    // the caret moved.
    ViewNotifyEvent OnPageChange;
    ViewNotifyEvent OnFocusStopChange;
    ViewNotifyEvent OnCaretChange;

private:
    enum class LoadKind { Strings, Buffer, Stream };

    DocumentServices WithRepaint(const DocumentServices& services);
    void LoadFile(const std::string& name, ShownKind kind);
    void LoadFromMemory(const std::function<DocumentHead(const ParseHandlers&)>& parse);
    void PrepareLoad();
    void AfterParse(const DocumentHead& head);
    ParseHandlers Handlers();
    void MetaHandler(const std::string& httpEq, const std::string& name, const std::string& content);
    void RaiseMetaRefresh();
    void SetProcessing(bool processing);
    void Layout();
    void Relayout();
    void UpdateScrollBars();
    int Border() const;
    void ScrollTo(int32_t y);
    void InvalidatePanel();
    void PaintIn(platform::Canvas& canvas, const platform::Rect& area);
    void DrawFocusFrame(platform::Canvas& canvas);
    void DrawBackground(platform::Canvas& canvas, const platform::Rect& clip);
    bool JumpAndRecord(const std::string& dest);
    void ControlEnter(FormControl* control);
    void SubmitHook(const std::string& action, const std::string& target, const std::string& encType,
                    const std::string& method, std::unique_ptr<base::StringList<>> results);
    void ApplyFonts();
    // A default face: stored here and in the document, the fonts applied again and the page relaid.
    void SetFace(std::string& stored, std::string& documentFace, const std::string& name);
    // Document Y of a panel point.
    int32_t DocY(int y) const { return y + document_->ScrollY - marginHeight_; }
    int32_t PositionAt(platform::Point panelPoint, int32_t* caretY = nullptr);
    platform::Point ToPanel(platform::Point client) const { return {client.x - panel_.left, client.y - panel_.top}; }
    void ExtendSelection(platform::Point panelPoint);
    void AutoScrollStep();
    void FollowLinkClick(platform::Point panelPoint);
    bool IsWordChar(int32_t pos, const Section* section);
    void BringIntoView(int32_t y);
    void ShowFocusStop(const FocusStop* stop);
    void MoveCaret(int32_t index);
    void ForgetFocusStop();

    platform::ViewHost& host_;
    DocumentServices services_;
    std::unique_ptr<html::Document> document_;
    AnchorNameList anchorNames_;
    base::StringList<> pageHistory_;
    base::StringList<> pageHistoryTitles_;
    base::OwningList<HistoryPosition> pageHistoryPositions_;
    int pageHistoryIndex_ = 0;

    std::string pageTitle_;
    std::string hoverUrl_;
    std::string hoverTarget_;
    std::string base_;
    std::string baseFromProperty_;
    std::string baseTarget_;
    std::string shownFile_;
    ShownKind shownFileKind_ = ShownKind::Html;
    bool inLayout_ = false;
    bool processing_ = false;
    int oldWidth_ = -1;
    int16_t docWidth_ = 0;
    int32_t docHeight_ = 0;
    int32_t caretIndex_ = 0;
    int32_t selAnchor_ = -1;
    bool linkDown_ = false;
    bool selecting_ = false;
    bool autoScrolling_ = false;
    bool linkClicked_ = false;
    bool focused_ = false;
    // Index in the page's focus order of the stop the keyboard is on; -1 none.
    int focusStop_ = -1;
    int16_t metaRefreshDelay_ = 0;
    std::string metaRefreshUrl_;
    platform::Point lastMouse_;
    std::unique_ptr<platform::Timer> autoScrollTimer_;
    int printPageNo_ = 0;

    struct PendingSubmit {
        std::string Action, Target, EncType, Method;
        std::unique_ptr<base::StringList<>> Results;
    };
    std::unique_ptr<PendingSubmit> pendingSubmit_;
    ViewFormSubmitEvent onFormSubmit_;

    platform::Rect panel_{1, 1, 149, 149};
    platform::Color panelColor_;
    platform::ScrollBarState vertical_;
    platform::ScrollBarState horizontal_;
    platform::CursorShape panelCursor_ = platform::CursorShape::IBeam;

    ViewSettings settings_;
    ViewBorderStyle borderStyle_ = ViewBorderStyle::htFocused;
    ScrollStyle scrollBars_ = ScrollStyle::Both;
    int16_t marginHeight_ = 5;
    int16_t marginWidth_ = 10;
};

}  // namespace vqx::html
