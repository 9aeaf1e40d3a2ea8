/*
 * Shows one document in a host's window: it loads a page from a file or from memory, lays it out
 * for the window's width, scrolls and paints it, and turns mouse and keys into selection, link
 * jumps and history entries. A load clears the old document, parses the new one with handlers
 * bound to the view, lays it out and then sizes the scroll bars. The processing and layout flags
 * are shared state that makes loads, mouse input and painting return early while the document is
 * being rebuilt. The vertical bar counts in coarse units while the document keeps a pixel offset,
 * so code that scrolls must move both.
 */
#include "html/viewer/page_view.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/dos_name.h"
#include "base/finally.h"
#include "base/mul_div.h"
#include "base/short_text.h"
#include "base/unicode_chars.h"
#include "base/utf8.h"
#include "html/layout/form_control.h"
#include "html/layout/inline_objects.h"
#include "html/layout/text_section.h"
#include "html/parser/page_charset.h"
#include "html/viewer/document_names.h"
#include "html/viewer/printing.h"
#include "html/resources/engine_images.h"
#include "html/resources/selection_collectors.h"
#include "platform/host_path.h"
#include "platform/scheme_canvas.h"

namespace vqx::html {

namespace {

// The folder part of a name, up to and including its last separator; empty when it has none.
std::string FolderOf(const std::string& name)
{
    // The colon counts as a separator, so "C:page.htm" gives "C:" and "docs/page.htm" gives
    // "docs/".
    size_t end = name.find_last_of("/\\:");
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

}  // namespace

// Works on a copy, so the caller's services stay as they are, and a repaint callback the caller
// supplied is kept. The callback made here reads panel_ when it runs, so it follows the panel when
// the border changes; it holds this and must not be called after the view is gone.
DocumentServices PageView::WithRepaint(const DocumentServices& services)
{
    DocumentServices own = services;
    // Animated images repaint where they were drawn, in the panel's coordinates.
    if (!own.Repaint)
        own.Repaint = [this](const platform::Rect& r) { host_.Invalidate(r.Offset(panel_.left, panel_.top)); };
    return own;
}

// The document is built from services_, the view's copy, and not from the argument, because only
// the copy is sure to carry a repaint callback.
PageView::PageView(platform::ViewHost& host, const DocumentServices& services)
    : host_(host), services_(WithRepaint(services)), document_(std::make_unique<html::Document>(services_))
{
    document_->ControlEnterEvent = [this](FormControl* control) { ControlEnter(control); };
    // The panel's fill colour follows the page's, so the area that DrawBackground fills matches
    // the document.
    document_->OnBackgroundChange = [this](Document*) { panelColor_ = document_->Background; };
    // A page read from a file, with no request event to serve its images, finds them beside itself.
    // A name that is already a path of this host (a picture shown alone) stays as it is.
    document_->ExpandFileName = [this](const std::string& source) {
        return source.starts_with('/') ? source : ExpandLinkName(source);
    };
    // Timers are optional. Without one, HandleMessage ignores the auto-scroll message and a drag
    // out of the window does not scroll.
    if (services_.Timers) {
        autoScrollTimer_ = services_.Timers->CreateTimer();
        autoScrollTimer_->SetInterval(kAutoScrollInterval);
        autoScrollTimer_->OnTimer = [this] { AutoScrollStep(); };
    }
    ApplyFonts();
    UpdateScrollBars();
}

PageView::~PageView()
{
    // The timer's handler holds this, so it is stopped before the members are torn down.
    if (autoScrollTimer_)
        autoScrollTimer_->SetEnabled(false);
}

// ---------------------------------------------------------------- loading

void PageView::SetProcessing(bool processing)
{
    // Raises the event only on a real change. A Relayout inside a load finds the flag already up
    // and puts it back to the same value, so the listener hears one start and one end.
    if (processing == processing_)
        return;
    processing_ = processing;
    if (OnProcessing)
        OnProcessing(this, processing);
}

void PageView::ApplyFonts()
{
    document_->SetFonts(settings_.DefFontName, settings_.DefPreFontName, settings_.DefFontSize, settings_.DefFontColor, settings_.DefHotSpotColor, settings_.DefBackground);
}

// Resets what refers to the old document: anchor names point to its sections, and the caret, the
// selection anchor and the focus stop are places in it. The image cache is aged once per load, and
// the fonts are set again after the clear so that the parser starts from the current settings.
void PageView::PrepareLoad()
{
    document_->Clear();
    if (services_.Images)
        services_.Images->ImageCache.AgeAll();
    ApplyFonts();
    anchorNames_.Clear();
    caretIndex_ = 0;
    selAnchor_ = -1;
    ForgetFocusStop();
}

// Built anew for each parse, so a handler assigned between two loads takes effect with the next
// one.
ParseHandlers PageView::Handlers()
{
    ParseHandlers handlers;
    handlers.OnInclude = BindSender(this, OnInclude);
    handlers.OnSoundRequest = BindSender(this, OnSoundRequest);
    handlers.OnMeta = [this](const std::string& httpEq, const std::string& name, const std::string& content) {
        MetaHandler(httpEq, name, content);
    };
    handlers.LinkPathHook = LinkPathHook;
    return handlers;
}

// Traced with "5; URL=next.htm": the semicolon is at 1, the number before it is 5, "url=" is found
// at 3, and the address starts at 7, giving "next.htm". The delay may be written even when the
// result is false, so the caller must look at the result first.
bool ReadRefreshContent(const std::string& content, int& delay, std::string& url)
{
    // Without a ";" the whole content is the delay, which then cannot hold an address either.
    const size_t semicolon = content.find(';');
    if (semicolon == std::string::npos)
        return false;
    const std::string_view number = base::TrimSpaces(std::string_view(content).substr(0, semicolon));
    // At most five digits keep std::stoi within range, and the digit test refuses signs and
    // fractions such as "1.5", on which it would stop early or give a negative delay.
    if (number.empty() || number.size() > 5 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    delay = std::stoi(std::string(number));
    // The offset is found in a lowered copy but used on the original, which works because lowering
    // ASCII letters leaves each byte in its place. A delay of 0 is refused as well.
    const size_t at = base::AsciiLower(content).find("url=", semicolon);
    if (delay <= 0 || at == std::string::npos)
        return false;
    url = base::ShortText(base::TrimSpaces(std::string_view(content).substr(at + 4)));
    return !url.empty();
}

// Runs in the middle of a parse, so a refresh is only noted here and RaiseMetaRefresh reports it
// when the load is over. A later valid refresh tag replaces an earlier one.
void PageView::MetaHandler(const std::string& httpEq, const std::string& name, const std::string& content)
{
    if (OnMeta)
        OnMeta(this, httpEq, name, content);
    if (!OnMetaRefresh || !base::SameTextAscii(httpEq, "refresh"))
        return;
    int delay = 0;
    std::string url;
    if (ReadRefreshContent(content, delay, url)) {
        metaRefreshUrl_ = url;
        // Five digits can exceed the 16-bit field: 99999 is stored as 32767.
        metaRefreshDelay_ = static_cast<int16_t>(std::min(delay, 32767));
    }
}

// Called after the processing flag is down, since a handler that loads the next page at once would
// otherwise be turned away by that load's own check.
void PageView::RaiseMetaRefresh()
{
    if (metaRefreshDelay_ > 0 && OnMetaRefresh)
        OnMetaRefresh(this, metaRefreshDelay_, metaRefreshUrl_);
}

void PageView::AfterParse(const DocumentHead& head)
{
    pageTitle_ = head.DocTitle;
    // The page's own base wins; without one, the base given through SetBase applies again, not the
    // one the previous page declared.
    base_ = head.DocBase.empty() ? baseFromProperty_ : head.DocBase;
    baseTarget_ = head.DocBaseTarget;
    // Raised before the background is fetched, ahead of Layout raising it for itself. It has to
    // come down on an exception too, because PaintIn draws nothing while it is set.
    inLayout_ = true;
    try {
        document_->GetBackgroundBitmap();
        Layout();
    } catch (...) {
        inLayout_ = false;
        throw;
    }
    inLayout_ = false;
}

// Loads a file as a page, as plain text or as a single picture. A call made while another load
// runs, or with an empty name, does nothing. A missing file and parse errors leave as exceptions,
// after the cursor and the processing flag have been put back.
void PageView::LoadFile(const std::string& name, ShownKind kind)
{
    if (processing_ || name.empty())
        return;
    // Taken before anything is cleared: AddToHistory needs the name, title and scroll position of
    // the page being left, and the load overwrites them.
    const std::string oldFile = shownFile_;
    const std::string oldTitle = pageTitle_;
    const ShownKind oldKind = shownFileKind_;
    const int32_t oldPos = GetPosition();

    host_.SetCursor(platform::CursorShape::Wait);
    auto [file, dest] = SplitAnchor(name);
    metaRefreshDelay_ = 0;
    SetProcessing(true);
    {
        // Tied to the inner block, so the flag is down again before the events further on are
        // raised; a handler of those may then start another load.
        base::Finally busy([this] {
            host_.SetCursor(panelCursor_);
            SetProcessing(false);
        });
        // Checked before PrepareLoad, so a missing file leaves the shown page untouched. The form
        // with an error code reports failure as false instead of throwing a filesystem error.
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            throw InOutError("Can't locate file: " + file);
        PrepareLoad();
        DocumentHead head;
        switch (kind) {
        case ShownKind::Html:
            if (OnSoundRequest)
                OnSoundRequest(this, "", 0, true);
            head = ParseFile(*document_, anchorNames_, file, Handlers());
            break;
        case ShownKind::PlainText:
            head = ParseTextFile(*document_, anchorNames_, file);
            break;
        case ShownKind::Image: {
            // A picture is shown through a small page made up around it, so layout, scrolling and
            // painting need no case of their own. That page gets the include handler but no meta
            // or sound handler.
            const std::string page = PageOfEngineText("<IMG SRC=\"" + FullHostPath(file) + "\">");
            ParseHandlers handlers;
            handlers.OnInclude = BindSender(this, OnInclude);
            head = ParseBuffer(*document_, anchorNames_, page.data(), static_cast<int32_t>(page.size()), handlers);
            break;
        }
        }
        // Must be set before AfterParse: background and pictures are fetched there, and
        // ExpandLinkName resolves their relative names against this file's folder.
        shownFile_ = FullHostPath(file);
        shownFileKind_ = kind;
        AfterParse(head);
        // A named anchor decides the position; otherwise only a different file starts at the top
        // left. Loading the same file again does not send the reader back there.
        if (!dest.empty())
            JumpToAnchor(dest);
        else if (shownFile_ != oldFile) {
            ScrollTo(0);
            horizontal_.position = 0;
            host_.SetScrollBar(platform::Orientation::Horizontal, horizontal_);
        }
        InvalidatePanel();
    }
    RaiseMetaRefresh();
    if (OnPageChange)
        OnPageChange(this);
    if (shownFile_ != oldFile || shownFileKind_ != oldKind)
        AddToHistory(oldFile, oldTitle, oldPos, oldKind);
}

void PageView::LoadHtmlFile(const std::string& name) { LoadFile(name, ShownKind::Html); }
void PageView::LoadPlainTextFile(const std::string& name) { LoadFile(name, ShownKind::PlainText); }
void PageView::LoadPictureFile(const std::string& name) { LoadFile(name, ShownKind::Image); }

// The common path for strings, buffers and streams; the caller's function does the parsing with
// the handlers it is given. Nothing is added to the page history, as such a page has no file name
// to go back to.
void PageView::LoadFromMemory(const std::function<DocumentHead(const ParseHandlers&)>& parse)
{
    if (processing_)
        return;
    metaRefreshDelay_ = 0;
    SetProcessing(true);
    {
        base::Finally busy([this] { SetProcessing(false); });
        PrepareLoad();
        if (OnSoundRequest)
            OnSoundRequest(this, "", 0, true);
        // Without a file name, relative links are no longer resolved against the folder of the
        // page shown before.
        shownFile_.clear();
        // A parse error leaves what was built up to it; it is laid out and shown before the error
        // passes on, so the reader sees the part of the page that could be read.
        try {
            AfterParse(parse(Handlers()));
        } catch (...) {
            Layout();
            ScrollTo(0);
            throw;
        }
        // Memory pages have no name to compare, so each load starts at the top left.
        ScrollTo(0);
        horizontal_.position = 0;
        host_.SetScrollBar(platform::Orientation::Horizontal, horizontal_);
        InvalidatePanel();
    }
    RaiseMetaRefresh();
    if (OnPageChange)
        OnPageChange(this);
}

void PageView::LoadHtmlStrings(const base::StringList<>& strings)
{
    LoadFromMemory([&](const ParseHandlers& h) { return ParseStrings(*document_, anchorNames_, strings, h); });
}

void PageView::LoadHtmlBuffer(const char* buffer, int32_t length)
{
    LoadFromMemory([&](const ParseHandlers& h) { return ParseBuffer(*document_, anchorNames_, buffer, length, h); });
}

void PageView::LoadHtmlStream(base::Stream& stream)
{
    LoadFromMemory([&](const ParseHandlers& h) { return ParseStream(*document_, anchorNames_, stream, h); });
}

// Empties the view but does nothing during a load, whose parser is still filling the document.
void PageView::Clear()
{
    if (processing_)
        return;
    document_->Clear();
    ApplyFonts();
    anchorNames_.Clear();
    base_.clear();
    // The base given through SetBase is dropped too, so it must be set again for the next page.
    baseFromProperty_.clear();
    baseTarget_.clear();
    pageTitle_.clear();
    docHeight_ = 0;
    docWidth_ = 0;
    vertical_.position = 0;
    horizontal_.position = 0;
    document_->SetYOffset(0);
    UpdateScrollBars();
    // The bars are switched off after UpdateScrollBars because its sums can still grant one to an
    // empty page: the side margins count as width, so a very narrow window may ask for a
    // horizontal bar.
    vertical_.visible = false;
    vertical_.maximum = 0;
    horizontal_.visible = false;
    host_.SetScrollBar(platform::Orientation::Vertical, vertical_);
    host_.SetScrollBar(platform::Orientation::Horizontal, horizontal_);
    caretIndex_ = 0;
    selAnchor_ = -1;
    ForgetFocusStop();
    if (OnSoundRequest)
        OnSoundRequest(this, "", 0, true);
    if (OnPageChange)
        OnPageChange(this);
    host_.Invalidate(platform::Rect{0, 0, host_.ClientSize().width, host_.ClientSize().height});
}

// Kept twice because a load replaces base_; the second copy serves again for later pages that name
// no base of their own.
void PageView::SetBase(const std::string& base)
{
    base_ = base;
    baseFromProperty_ = base;
}

// Tries the cases from most to least complete: a name starting with a backslash becomes a host
// path, one with a drive letter is returned as it is, and the rest are relative. Those are put
// after the base if there is one, else looked up in the shown file's folder: "b.htm" linked from
// "/docs/a.htm" is sought in "/docs/".
std::string PageView::ExpandLinkName(const std::string& name) const
{
    std::string s = base::UrlToDosNameWithRoot(base::TrimControls(name), settings_.ServerRoot);
    if (s.starts_with('\\'))
        return platform::HostPathFromDosName(s).string();
    if ((s.size() > 1 && s[1] == ':') || base::SameTextAscii(base_, "DosPath"))
        return s;
    // The base and the name are joined with no separator added between them.
    if (!base_.empty())
        return FullHostPath(platform::HostPathFromDosName(base::UrlToDosName(base_) + s).string());
    std::string folder = FolderOf(shownFile_);
    return FullHostPath(platform::HostPathFromDosName(s, folder.empty() ? std::filesystem::path()
                                                                   : std::filesystem::path(folder))
                        .string());
}

// ---------------------------------------------------------------- layout and scroll bars

int PageView::Border() const { return borderStyle_ == ViewBorderStyle::htNone ? 0 : 1; }

// Lays the document out for the window's width. Room for the vertical bar is taken off whenever
// the style allows one, shown or not, so the bar's coming and going does not change the line
// breaks. Painting is off throughout, and an exception lifts that again before it passes on.
void PageView::Layout()
{
    docWidth_ = 0;
    inLayout_ = true;
    const bool vertical = scrollBars_ == ScrollStyle::Vertical || scrollBars_ == ScrollStyle::Both;
    const int border = borderStyle_ == ViewBorderStyle::htNone ? 1 : 3;
    int width = host_.ClientSize().width - border - (vertical ? host_.ScrollBarSize() : 0);
    // For a bordered view 800 wide with a 16-pixel bar and margins of 10: 800 - 3 - 16 = 781, less
    // 20 is 761. The lower bound keeps a tiny window from giving a zero or negative width, the
    // upper one keeps the value within 16 bits.
    int layoutWidth = std::clamp(width - 2 * marginWidth_, 1, 32000);
    int16_t maxWidth = 0;
    int32_t curs = 0;
    int32_t height = 0;
    try {
        height = document_->Layout(*services_.Screen, marginHeight_, static_cast<int16_t>(layoutWidth), maxWidth, curs);
    } catch (...) {
        inLayout_ = false;
        throw;
    }
    docWidth_ = maxWidth;
    docHeight_ = height + (vertical ? 2 * marginHeight_ : marginHeight_);
    // Needs the new width and height, so it comes after both are stored.
    UpdateScrollBars();
    inLayout_ = false;
}

// Lays out again and keeps the reader's place. The former processing state is restored rather than
// cleared, so that a call from within a longer operation does not end that operation's busy state.
void PageView::Relayout()
{
    bool wasProcessing = processing_;
    SetProcessing(true);
    base::Finally busy([this, wasProcessing] { SetProcessing(wasProcessing); });
    // Read before the layout, as a section and an offset within it: a pixel offset alone would
    // point at other text once the lines have been broken anew.
    int32_t position = GetPosition();
    Layout();
    SetPosition(position);
    InvalidatePanel();
}

// Decides which bars show, then derives the panel, which is what borders and bars leave free, and
// the range of each bar. Positions are clamped to the new ranges, so a page that shrank cannot
// stay scrolled past its end.
void PageView::UpdateScrollBars()
{
    docWidth_ = std::min<int16_t>(docWidth_, kMaxDocWidth);
    const int b = Border();
    const platform::Size client = host_.ClientSize();
    const int w = client.width, h = client.height, s = host_.ScrollBarSize();
    const int need = 2 * marginWidth_ + docWidth_;
    bool vShow = false, hShow = false;
    if (scrollBars_ == ScrollStyle::Vertical || scrollBars_ == ScrollStyle::Both) {
        const bool both = scrollBars_ == ScrollStyle::Both;
        // Each bar takes room from the other direction, so the two are decided together. With a
        // window 400 by 300, a bar of 16 and a needed width of 390, a document 500 high shows the
        // vertical bar; that leaves 384, less than 390, so the horizontal bar shows too.
        vShow = docHeight_ >= h - 2 || (both && w - s < need && docHeight_ >= h - 2 - s);
        hShow = both && (w < need || (vShow && w - s < need));
    } else if (scrollBars_ == ScrollStyle::Horizontal) {
        hShow = w < need;
    }
    const int avail = vShow ? w - s : w;
    const int panelWidth = std::max(avail - 2 * b, 0);
    const int panelHeight = std::max(h - 2 * b - (hShow ? s : 0), 0);
    panel_ = platform::Rect{b, b, b + panelWidth, b + panelHeight};

    horizontal_.visible = hShow;
    horizontal_.smallChange = 15;
    horizontal_.largeChange = std::max(avail - 20, 1);
    horizontal_.bounds = platform::Rect{b, h - s - b, avail, h - b};
    horizontal_.minimum = 0;
    horizontal_.maximum = std::max(std::max(need, panelWidth) - avail, 0);
    horizontal_.position = std::clamp(horizontal_.position, 0, horizontal_.maximum);

    vertical_.visible = vShow;
    vertical_.smallChange = 1;
    vertical_.bounds = platform::Rect{w - s - b, b, w - b, b + panelHeight};
    // A page step is a little less than the panel, so the reader keeps some text in sight: a panel
    // of 300 gives 300 / 16 - 1 = 17 units.
    vertical_.largeChange = std::max(panelHeight / kVerticalUnit - 1, 1);
    vertical_.minimum = 0;
    // The division rounds down and the 2 makes up for it: a document of 1000 in a panel of 300 has
    // 700 to scroll, 700 / 16 = 43, plus 2 is 45 units or 720 pixels, enough to reach the end.
    vertical_.maximum = std::max((docHeight_ - panelHeight) / kVerticalUnit + 2, 0);
    vertical_.position = std::clamp(vertical_.position, 0, vertical_.maximum);

    host_.SetScrollBar(platform::Orientation::Vertical, vertical_);
    host_.SetScrollBar(platform::Orientation::Horizontal, horizontal_);
}

void PageView::InvalidatePanel() { host_.Invalidate(panel_); }

// The document takes the exact offset while the bar takes whole units: y = 100 puts the bar at 6,
// which stands for 96, and the page at 100. GetPosition reads the document's value for that
// reason.
void PageView::ScrollTo(int32_t y)
{
    y = std::clamp<int32_t>(y, 0, vertical_.maximum * kVerticalUnit);
    vertical_.position = y / kVerticalUnit;
    document_->SetYOffset(y);
    host_.SetScrollBar(platform::Orientation::Vertical, vertical_);
    InvalidatePanel();
}

void PageView::SetVerticalPosition(int position)
{
    // Clamped before the multiplication, so a wild unit count cannot overflow it.
    ScrollTo(std::clamp(position, 0, vertical_.maximum) * kVerticalUnit);
}

// The host reports where its bar now stands, so unlike ScrollTo this does not send the position
// back to it.
void PageView::Scrolled(platform::Orientation which, int position)
{
    if (which == platform::Orientation::Vertical) {
        vertical_.position = std::clamp(position, 0, vertical_.maximum);
        document_->SetYOffset(vertical_.position * kVerticalUnit);
    } else {
        horizontal_.position = std::clamp(position, 0, horizontal_.maximum);
    }
    host_.SetFocus();
    InvalidatePanel();
}

void PageView::KeyDown(ViewKey key)
{
    if (key == ViewKey::Left || key == ViewKey::Right) {
        int step = key == ViewKey::Left ? -horizontal_.smallChange : horizontal_.smallChange;
        horizontal_.position = std::clamp(horizontal_.position + step, 0, horizontal_.maximum);
        host_.SetScrollBar(platform::Orientation::Horizontal, horizontal_);
        InvalidatePanel();
        return;
    }
    int position = vertical_.position;
    switch (key) {
    case ViewKey::PageUp: position -= vertical_.largeChange; break;
    case ViewKey::PageDown: position += vertical_.largeChange; break;
    case ViewKey::Up: position -= vertical_.smallChange; break;
    case ViewKey::Down: position += vertical_.smallChange; break;
    case ViewKey::Home: position = 0; break;
    // Goes beyond the last position on purpose: 1000 / 16 = 62 is cut to the bar's maximum by the
    // clamp after the switch.
    case ViewKey::End: position = docHeight_ / kVerticalUnit; break;
    default: break;
    }
    position = std::clamp(position, 0, vertical_.maximum);
    const int32_t oldY = document_->ScrollY;
    const int moved = position - vertical_.position;
    vertical_.position = position;
    document_->SetYOffset(position * kVerticalUnit);
    host_.SetScrollBar(platform::Orientation::Vertical, vertical_);
    // The real distance can differ from the bar's. After a ScrollTo(100) the bar is at 6; Down
    // moves it to 7, which is 112, so dy is 12 and not 16, and the panel is painted whole. A page
    // with form controls is also painted whole.
    const int32_t dy = document_->ScrollY - oldY;
    // One line down or up moves what is on screen and paints only the uncovered strip.
    if ((moved == 1 || moved == -1) && dy == moved * kVerticalUnit && document_->AllControls.empty())
        host_.ScrollContent(panel_, -dy);
    else if (dy != 0)
        InvalidatePanel();
}

// ---------------------------------------------------------------- the keyboard's focus

bool PageView::FocusNext(bool forward)
{
    // The stops are worked out anew on each call and focusStop_ is only an index into them; one
    // that no longer fits the page counts as no stop.
    const std::vector<FocusStop> stops = FocusOrder(*document_);
    int current = focusStop_ < static_cast<int>(stops.size()) ? focusStop_ : -1;
    // A control the reader clicked into is where Tab goes on from.
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i].Control && stops[i].Control->Focused())
            current = static_cast<int>(i);
    const int next = NextFocusStop(current, static_cast<int>(stops.size()), forward);
    ShowFocusStop(next < 0 ? nullptr : &stops[static_cast<size_t>(next)]);
    // Stored before the event is raised, so a handler that asks FocusedStop gets the new stop.
    focusStop_ = next;
    if (next >= 0 && stops[static_cast<size_t>(next)].Link.IsLink() && OnFocusStopChange)
        OnFocusStopChange(this);
    // There is no further stop in this direction. The ring has already been taken off, and false
    // tells the caller that the focus may go elsewhere.
    if (next < 0)
        return false;
    const FocusStop& stop = stops[static_cast<size_t>(next)];
    if (stop.Control) {
        // The control brings itself into view as it takes the focus.
        if (platform::Control* control = stop.Control->FocusControl())
            control->SetFocus();
        return true;
    }
    // A link has no window of its own, so the view takes the keyboard and only scrolls the link's
    // first character into sight.
    host_.SetFocus();
    int16_t x = 0;
    int32_t y = 0;
    if (document_->PointOfPosition(*services_.Screen, stop.From, x, y))
        BringIntoView(y);
    return true;
}

void PageView::FocusFromEdge(bool forward)
{
    // Drops the remembered stop, so the walk does not go on from where the reader last left the
    // page.
    focusStop_ = -1;
    if (!FocusNext(forward))
        InvalidatePanel();
}

// Returned by value because the list it comes from ends with the call. Empty when no stop is set
// or the index no longer fits the page.
std::optional<FocusStop> PageView::FocusedStop() const
{
    const std::vector<FocusStop> stops = FocusOrder(*document_);
    if (focusStop_ < 0 || focusStop_ >= static_cast<int>(stops.size()))
        return std::nullopt;
    return stops[static_cast<size_t>(focusStop_)];
}

bool PageView::FollowFocusedLink()
{
    const std::optional<FocusStop> stop = FocusedStop();
    if (!stop || !stop->Link.IsLink())
        return false;
    FollowUrl(stop->Link.Url, stop->Link.Target);
    return true;
}

// Only links get a ring; for a control or for null the range is set to 0..0, which means none. The
// panel is repainted if a ring was there before or is there now, so the old one is wiped as well.
void PageView::ShowFocusStop(const FocusStop* stop)
{
    const bool ringed = document_->FocusTo > document_->FocusFrom;
    const bool link = stop && stop->Link.IsLink();
    document_->FocusFrom = link ? stop->From : 0;
    document_->FocusTo = link ? stop->To : 0;
    document_->FocusArea = link ? stop->Area : -1;
    if (ringed || link)
        InvalidatePanel();
}

// Unlike ShowFocusStop this does not repaint; loading and clearing use it and paint afterwards
// themselves.
void PageView::ForgetFocusStop()
{
    focusStop_ = -1;
    document_->FocusFrom = 0;
    document_->FocusTo = 0;
    document_->FocusArea = -1;
}

void PageView::Wheel(int lines)
{
    if (lines == 0)
        return;
    SetVerticalPosition(vertical_.position + lines);
}

void PageView::Resized()
{
    const int width = host_.ClientSize().width;
    // Only a new width changes the line breaks; a new height just moves the bars. During a load
    // the width is not noted as handled, so the next call after the load still sees a difference
    // and lays out.
    if (width == oldWidth_ || processing_) {
        UpdateScrollBars();
    } else {
        int32_t position = GetPosition();
        bool wasProcessing = processing_;
        SetProcessing(true);
        {
            base::Finally busy([this, wasProcessing] { SetProcessing(wasProcessing); });
            Layout();
        }
        oldWidth_ = width;
        // A page that now fits in the panel is shown from its top instead of at the old place.
        if (docHeight_ < panel_.Height())
            SetPosition(0);
        else
            SetPosition(position);
    }
    host_.Invalidate(platform::Rect{0, 0, host_.ClientSize().width, host_.ClientSize().height});
}

void PageView::FocusChanged(bool focused)
{
    focused_ = focused;
    if (focused && OnEnter)
        OnEnter(this);
    // The focus frame lies on the edge of the client area, outside panel_, so repainting the panel
    // alone would leave the old frame standing.
    host_.Invalidate(platform::Rect{0, 0, host_.ClientSize().width, host_.ClientSize().height});
}

// ---------------------------------------------------------------- painting

void PageView::DrawFocusFrame(platform::Canvas& canvas)
{
    if (borderStyle_ == ViewBorderStyle::htNone)
        return;
    const bool shown = (focused_ && borderStyle_ == ViewBorderStyle::htFocused) ||
                       borderStyle_ == ViewBorderStyle::htSingle;
    // A bordered view without focus still draws the frame, in the page's colour, which wipes the
    // one drawn while it had the focus.
    platform::Color color = shown ? platform::Color::System(platform::SystemColor::ButtonText) : panelColor_;
    const platform::Size client = host_.ClientSize();
    canvas.SetPen(platform::Pen{document_->ToRgb(color)});
    // The clear brush makes the rectangle an outline; a filled one would cover the page.
    canvas.SetBrush(platform::Brush{platform::kWhite, platform::BrushStyle::Clear});
    canvas.Rectangle(platform::Rect{0, 0, client.width, client.height});
}

void PageView::DrawBackground(platform::Canvas& canvas, const platform::Rect& clip)
{
    canvas.SetBrush(platform::Brush{document_->ToRgb(panelColor_)});
    const platform::Bitmap* image = document_->ShowImages ? document_->GetBackgroundBitmap() : nullptr;
    // An image without content is turned away here, before its width and height are used as
    // divisors.
    if (!image || image->IsEmpty()) {
        canvas.FillRect(clip);
        return;
    }
    // The tiles are anchored to the document, so they move with the text when it scrolls.
    const int iw = image->Width(), ih = image->Height();
    const int hpos = horizontal_.position;
    const int32_t y0 = vertical_.position * kVerticalUnit;
    // Steps back to the edge of the tile that the panel's left side cuts through: scrolled by 130
    // with tiles 50 wide, 100 - 130 puts the first tile at -30.
    int firstX = (hpos / iw) * iw - hpos;
    int firstY = static_cast<int>((y0 / ih) * ih - y0);
    for (int y = firstY; y < clip.bottom; y += ih) {
        if (y + ih <= clip.top)
            continue;
        for (int x = firstX; x < clip.right; x += iw)
            if (x + iw > clip.left)
                canvas.DrawBackgroundTile(platform::Rect{x, y, x + iw, y + ih}, *image);
    }
}

void PageView::Paint(platform::Canvas& canvas, const platform::Rect& area)
{
    if (settings_.Colors == platform::ColorScheme::AsWritten) {
        PaintIn(canvas, area);
        return;
    }
    // The page's own drawing knows nothing of schemes: its colours are mapped on their way to the canvas.
    platform::SchemeCanvas shown(canvas, settings_.Colors, services_.Colors);
    PaintIn(shown, area);
}

void PageView::PaintIn(platform::Canvas& canvas, const platform::Rect& area)
{
    // During a layout the sections' places are half old and half new, so nothing is drawn; the
    // code that lays out invalidates the panel later.
    if (inLayout_)
        return;
    const platform::Point origin = canvas.Origin();
    DrawFocusFrame(canvas);
    // Where both bars show, the square between them is the view's own, and nothing else paints it.
    if (vertical_.visible && horizontal_.visible) {
        canvas.SetBrush(platform::Brush{document_->ToRgb(platform::Color::System(platform::SystemColor::ButtonFace))});
        canvas.FillRect(platform::Rect{vertical_.bounds.left, horizontal_.bounds.top, vertical_.bounds.right,
                                       horizontal_.bounds.bottom});
    }
    platform::Rect visible = area.Intersected(panel_);
    if (visible.IsEmpty())
        return;
    // The panel draws in its own coordinates: its top left is (0, 0).
    platform::Rect clip = visible.Offset(-panel_.left, -panel_.top);
    // Shifts the drawing so that the panel's corner becomes its zero point: a panel at (1, 1) on
    // an origin of (0, 0) needs (-1, -1). The clip is given in these shifted coordinates, so it is
    // set after the origin and lifted before the origin goes back.
    canvas.SetOrigin(platform::Point{origin.x - panel_.left, origin.y - panel_.top});
    canvas.SetClipRect(clip);
    DrawBackground(canvas, clip);
    // Only the sections in the band being painted draw themselves; the canvas clips the rest.
    document_->Draw(canvas,
                    platform::Rect{marginWidth_, std::max(1, clip.top), panel_.Width(), std::min(panel_.Height(), clip.bottom)},
                    kMaxDocWidth, static_cast<int16_t>(marginWidth_ - horizontal_.position), marginHeight_);
    canvas.SetClipRect(std::nullopt);
    canvas.SetOrigin(origin);
}

bool PageView::ControlsNeedPlacing() const
{
    return !inLayout_ && document_->ControlsMoved && !document_->AllControls.empty();
}

// The controls get their places as the document is drawn, so this paints the whole panel for that
// effect when they have moved.
void PageView::PlaceControls(platform::Canvas& canvas)
{
    if (ControlsNeedPlacing())
        Paint(canvas, panel_);
}

// ---------------------------------------------------------------- hot spots, links and clicks

void PageView::MouseMove(const MouseInput& input)
{
    const platform::Point p = ToPanel(input.at);
    lastMouse_ = p;
    if (processing_ || inLayout_)
        return;
    UrlTarget link;
    ImageInputControl* control = nullptr;
    std::string url, target;
    platform::CursorShape cursor = platform::CursorShape::Arrow;
    if (document_->LinkAt(*services_.Screen, static_cast<int16_t>(p.x), DocY(p.y), link, control)) {
        cursor = platform::CursorShape::Hand;
        // A picture that submits a form shows the hand but has no address, so it counts as no link
        // for the hover event.
        if (!control) {
            url = link.Url;
            target = link.Target;
        }
    } else {
        InlineImage* image = nullptr;
        int16_t ix = 0, iy = 0;
        if ((OnImageClick || OnImageOver) &&
            document_->ImageAt(static_cast<int16_t>(p.x), DocY(p.y), image, ix, iy)) {
            cursor = platform::CursorShape::Arrow;
            if (OnImageOver)
                OnImageOver(this, image, input.shift, ix, iy);
        } else {
            int16_t caretX = 0, caretHeight = 0;
            int32_t caretY = 0;
            Cell* cell = nullptr;
            bool inText = false;
            document_->PositionAt(*services_.Screen, static_cast<int16_t>(p.x), DocY(p.y), caretX, caretY,
                                  caretHeight, cell, inText);
            cursor = inText ? settings_.Cursor : platform::CursorShape::Arrow;
        }
    }
    if (cursor != panelCursor_) {
        panelCursor_ = cursor;
        host_.SetCursor(cursor);
    }
    // Raised when the address changes, which includes leaving a link, with an empty address. The
    // target is stored first, so the handler finds it up to date.
    if (url != hoverUrl_) {
        hoverUrl_ = url;
        hoverTarget_ = target;
        if (OnHotSpotCovered)
            OnHotSpotCovered(this, url);
    }
    if (input.shift.leftButton) {
        const int height = host_.ClientSize().height;
        // Dragging past the top or bottom starts scrolling. The flag lets this post one message
        // per stay outside, and the work begins when the host delivers it, not inside this move.
        if (!autoScrolling_ && selecting_ && (input.at.y <= 0 || input.at.y > height)) {
            autoScrolling_ = true;
            host_.PostMessage(kAutoScrollMessage);
        }
        if (!settings_.NoSelect)
            ExtendSelection(p);
    }
}

// Acts on hoverUrl_ and hoverTarget_, which the caller must have set. The click handler is asked
// first and can take the link over; otherwise the view itself follows anchors, page files and
// pictures, and leaves other kinds of file alone.
void PageView::FollowLink()
{
    if (OnHotSpotClick) {
        bool handled = false;
        OnHotSpotClick(this, hoverUrl_, handled);
        if (handled)
            return;
    }
    // Read before the jump, so that the history can tell where the reader came from.
    const int32_t oldPos = GetPosition();
    if (hoverUrl_.starts_with('#')) {
        if (JumpToAnchor(hoverUrl_))
            AddToHistory(shownFile_, pageTitle_, oldPos, shownFileKind_);
        return;
    }
    auto [rest, dest] = SplitAnchor(hoverUrl_);
    std::string name = ExpandLinkName(rest);
    const std::string ext = LowerExtension(name);
    if (ext == ".htm" || ext == ".html") {
        // A link into the page already shown only scrolls, which spares a load. Otherwise the
        // anchor is put back on the name, since LoadFile splits it off again.
        if (name != shownFile_)
            LoadHtmlFile(name + dest);
        else if (JumpToAnchor(dest))
            AddToHistory(shownFile_, pageTitle_, oldPos, shownFileKind_);
    } else if (ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".png") {
        LoadPictureFile(name);
    }
}

void PageView::MouseDown(const MouseInput& input)
{
    host_.SetFocus();
    // Set again if the release follows a link; DoubleClick then selects no word on the page that
    // the first click opened.
    linkClicked_ = false;
    if (input.button != MouseButton::Left)
        return;
    const platform::Point p = ToPanel(input.at);
    lastMouse_ = p;
    if (processing_)
        return;
    linkDown_ = true;
    selecting_ = true;
    int32_t position = PositionAt(p);
    // A negative position, where there is no character, stays as the anchor and makes
    // ExtendSelection do nothing until the next press.
    selAnchor_ = position;
    if (position < 0)
        return;
    // Tested before the range is overwritten: the panel needs repainting only if a selection was
    // showing and now disappears.
    if (document_->SelTo > document_->SelFrom)
        InvalidatePanel();
    document_->SelFrom = position;
    document_->SelTo = position;
    MoveCaret(position);
}

// The image click event is raised for whichever button was released. The right button then reports
// the picture and link under it and ends there; the left one finishes the selection or follows a
// link.
void PageView::MouseUp(const MouseInput& input)
{
    const platform::Point p = ToPanel(input.at);
    if (processing_)
        return;
    InlineImage* image = nullptr;
    int16_t ix = 0, iy = 0;
    const bool overImage = document_->ImageAt(static_cast<int16_t>(p.x), DocY(p.y), image, ix, iy);
    if (OnImageClick && overImage)
        OnImageClick(this, image, input.button, input.shift, ix, iy);
    if (input.button == MouseButton::Right) {
        if (OnRightClick) {
            RightClickParameters parameters;
            if (overImage) {
                parameters.Image = image;
                parameters.ImageX = ix;
                parameters.ImageY = iy;
            }
            UrlTarget link;
            ImageInputControl* control = nullptr;
            if (document_->LinkAt(*services_.Screen, static_cast<int16_t>(p.x), DocY(p.y), link, control)) {
                parameters.URL = link.Url.substr(0, 255);
                parameters.Target = link.Target.substr(0, 255);
            }
            OnRightClick(this, parameters);
        }
        return;
    }
    if (input.button != MouseButton::Left)
        return;
    // Has to come before selecting_ is cleared, as ExtendSelection does nothing without that flag.
    ExtendSelection(p);
    selecting_ = false;
    autoScrolling_ = false;
    if (autoScrollTimer_)
        autoScrollTimer_->SetEnabled(false);
    // An empty selection tells a click from a drag, so dragging across a link selects its text
    // instead of following it. The press must have begun in this view.
    if (linkDown_ && document_->SelTo <= document_->SelFrom)
        FollowLinkClick(p);
    linkDown_ = false;
}

void PageView::FollowUrl(const std::string& url, const std::string& target)
{
    hoverUrl_ = url;
    hoverTarget_ = target;
    linkClicked_ = true;
    FollowLink();
}

// Looks the link up again at the release point instead of relying on the last hover, which may be
// out of date if the page moved under the pointer.
void PageView::FollowLinkClick(platform::Point p)
{
    UrlTarget link;
    ImageInputControl* control = nullptr;
    if (!document_->LinkAt(*services_.Screen, static_cast<int16_t>(p.x), DocY(p.y), link, control))
        return;
    if (control) {
        control->ClickSubmit();
        return;
    }
    hoverUrl_ = link.Url;
    hoverTarget_ = link.Target;
    linkClicked_ = true;
    FollowLink();
}

void PageView::HandleMessage(int message)
{
    if (message == kFormSubmitMessage) {
        // Moved out before the handler runs, so the handler may replace the page or cause another
        // submit without touching the data it is reading.
        std::unique_ptr<PendingSubmit> submit = std::move(pendingSubmit_);
        if (submit && onFormSubmit_)
            onFormSubmit_(this, submit->Action, submit->Target, submit->EncType, submit->Method, *submit->Results);
    } else if (message == kAutoScrollMessage) {
        // The drag may have ended between posting and delivery, so the flag is checked again. The
        // timer then repeats the step, and a step that finds the pointer back inside stops it.
        if (autoScrolling_ && autoScrollTimer_) {
            AutoScrollStep();
            autoScrollTimer_->SetEnabled(true);
        }
    }
}

// Stores the form's data and posts a message instead of calling the handler, so the control that
// raised the submit has returned before the page can be replaced. There is room for one submit: a
// second before delivery takes the first one's place.
void PageView::SubmitHook(const std::string& action, const std::string& target, const std::string& encType,
                          const std::string& method, std::unique_ptr<base::StringList<>> results)
{
    if (!onFormSubmit_)
        return;
    auto submit = std::make_unique<PendingSubmit>();
    submit->Action = action;
    submit->Target = target;
    submit->EncType = encType;
    submit->Method = method;
    // HandleMessage dereferences the results, so a missing list becomes an empty one.
    submit->Results = results ? std::move(results) : std::make_unique<base::StringList<>>();
    pendingSubmit_ = std::move(submit);
    host_.PostMessage(kFormSubmitMessage);
}

// ---------------------------------------------------------------- history and positions

int32_t PageView::GetPosition() const
{
    // The exact offset, not the bar's 16-pixel units: a scroll to a section's top that is no multiple
    // of 16 must come back to that section after a relayout.
    const int32_t y = document_->ScrollY;
    int32_t top = 0;
    int index = 0;
    if (!document_->SectionAtY(y, top, index))
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(index) << 16) + (y - top);
}

// Undoes GetPosition: 196648 gives section 3 and 40 pixels. Negative values and sections the
// document does not have are ignored, so a position kept from a longer version of the page does no
// harm.
void PageView::SetPosition(int32_t position)
{
    if (position < 0)
        return;
    const int index = position >> 16;
    if (index < static_cast<int>(document_->Count()))
        ScrollTo(document_->HeightOfSections(index) + (position & 0xFFFF));
}

bool PageView::JumpToAnchor(const std::string& dest)
{
    if (dest.empty())
        return false;
    // The name is looked up in upper case, with or without its "#".
    std::string name = base::AsciiUpper(dest[0] == '#' ? dest.substr(1) : dest);
    size_t found = anchorNames_.IndexOf(name);
    if (found == AnchorNameList::npos)
        return false;
    const Section* section = anchorNames_.ObjectAt(found);
    // A name listed without a section stands for the top of the page.
    ScrollTo(section ? section->TopY : 0);
    horizontal_.position = 0;
    host_.SetScrollBar(platform::Orientation::Horizontal, horizontal_);
    return true;
}

// Keeps three parallel lists with the newest page first. With C, B, A listed and B shown (index
// 1), loading D refreshes B's entry with the place just left, drops C, which lay ahead of it, and
// puts D in front: D, B, A with index 0.
void PageView::AddToHistory(const std::string& oldFile, const std::string& oldTitle, int32_t oldPos,
                            ShownKind oldKind)
{
    if (settings_.HistoryMaxCount <= 0 || shownFile_.empty())
        return;
    // Nothing moved, so there is nothing to go back to.
    if (oldFile == shownFile_ && oldKind == shownFileKind_ && GetPosition() == oldPos)
        return;
    if (!pageHistory_.Empty() && !oldFile.empty()) {
        const size_t at = static_cast<size_t>(pageHistoryIndex_);
        pageHistory_[at] = oldFile;
        pageHistoryTitles_[at] = oldTitle;
        pageHistoryPositions_[at].Pos = oldPos;
        pageHistoryPositions_[at].FileKind = oldKind;
        // Deletes from the higher index down, so the indexes still to come stay right.
        for (int i = pageHistoryIndex_ - 1; i >= 0; --i) {
            pageHistory_.Delete(static_cast<size_t>(i));
            pageHistoryTitles_.Delete(static_cast<size_t>(i));
            pageHistoryPositions_.Delete(static_cast<size_t>(i));
        }
    }
    pageHistoryIndex_ = 0;
    pageHistory_.Insert(0, shownFile_);
    pageHistoryTitles_.Insert(0, pageTitle_);
    auto entry = std::make_unique<HistoryPosition>();
    entry->Pos = GetPosition();
    entry->FileKind = shownFileKind_;
    pageHistoryPositions_.Insert(0, std::move(entry));
    // Each call adds one entry, so taking one off the end is enough: with a limit of 2, a third
    // entry at index 2 goes.
    if (static_cast<int>(pageHistory_.Count()) > settings_.HistoryMaxCount) {
        const auto oldest = static_cast<size_t>(settings_.HistoryMaxCount);
        pageHistory_.Delete(oldest);
        pageHistoryTitles_.Delete(oldest);
        pageHistoryPositions_.Delete(oldest);
    }
    if (OnHistoryChange)
        OnHistoryChange(this);
}

void PageView::ClearHistory()
{
    const bool had = !pageHistory_.Empty();
    pageHistory_.Clear();
    pageHistoryTitles_.Clear();
    pageHistoryPositions_.Clear();
    pageHistoryIndex_ = 0;
    if (had && OnHistoryChange)
        OnHistoryChange(this);
}

void PageView::SetHistoryMaxCount(int16_t count)
{
    if (count == settings_.HistoryMaxCount || count < 0)
        return;
    // A lower limit empties the history, because AddToHistory removes just one entry per call and
    // would not bring a longer list down.
    if (count < settings_.HistoryMaxCount)
        ClearHistory();
    settings_.HistoryMaxCount = count;
}

// Scrolls only if y is above the panel or less than 20 pixels from its bottom, and then puts it
// near the middle: y = 1000 in a panel of 300 gives (1000 - 150) / 16 = 53 units. Near the top the
// result is negative and SetVerticalPosition clamps it to 0.
void PageView::BringIntoView(int32_t y)
{
    const int32_t top = vertical_.position * kVerticalUnit;
    const int height = panel_.Height();
    if (y < top || y > top + height - 20)
        SetVerticalPosition((y - height / 2) / kVerticalUnit);
}

void PageView::ControlEnter(FormControl* control)
{
    if (control)
        BringIntoView(control->LineTop);
}

// ---------------------------------------------------------------- selection, find and clipboard

int32_t PageView::PositionAt(platform::Point p, int32_t* caretYOut)
{
    int16_t caretX = 0, caretHeight = 0;
    int32_t caretY = 0;
    Cell* cell = nullptr;
    bool inText = false;
    int32_t position = document_->PositionAt(*services_.Screen, static_cast<int16_t>(p.x), DocY(p.y), caretX, caretY,
                                             caretHeight, cell, inText);
    if (caretYOut)
        *caretYOut = caretY;
    return position;
}

void PageView::ExtendSelection(platform::Point p)
{
    if (!selecting_ || selAnchor_ < 0)
        return;
    // During a drag the pointer may be outside the window; clamping picks the line at the edge it
    // left by.
    p.y = std::clamp(p.y, 0, host_.ClientSize().height);
    int32_t position = PositionAt(p);
    // The range runs from the anchor in either direction: anchor 50 and pointer at 20 select
    // 20..50. An unchanged caret means the same range, so no repaint. With selection off the caret
    // still follows.
    if (position != caretIndex_ && position >= 0 && !settings_.NoSelect) {
        document_->SelFrom = std::min(selAnchor_, position);
        document_->SelTo = std::max(selAnchor_, position);
        InvalidatePanel();
    }
    if (position >= 0)
        MoveCaret(position);
}

// One step of scrolling while a drag is held outside the panel. Timer steps bring no mouse event,
// so the last known pointer place is used; once that is inside again, or the drag is over, the
// timer is stopped.
void PageView::AutoScrollStep()
{
    const int height = panel_.Height();
    const platform::Point p = lastMouse_;
    if (!autoScrolling_ || (p.y > 0 && p.y <= height)) {
        autoScrolling_ = false;
        if (autoScrollTimer_)
            autoScrollTimer_->SetEnabled(false);
        return;
    }
    // Further out scrolls faster. In a panel of 300, y = -20 moves 8 units up and y = -5 one unit
    // up, while 310 moves one down and 320 moves 8 down.
    int step = p.y < -15 ? -8 : p.y <= 0 ? -1 : p.y > height + 15 ? 8 : 1;
    int position = std::clamp(vertical_.position + step, 0, vertical_.maximum);
    vertical_.position = position;
    document_->SetYOffset(position * kVerticalUnit);
    host_.SetScrollBar(platform::Orientation::Vertical, vertical_);
    // Comes after the new offset is set, so the selection reaches the text now at the edge and not
    // the text that was there before.
    ExtendSelection(p);
    InvalidatePanel();
}

// A character owned by another section does not count, which stops a word at the end of its
// section.
bool PageView::IsWordChar(int32_t pos, const Section* section)
{
    char32_t c = 0;
    Section* owner = nullptr;
    if (pos < 0 || !document_->CharAt(pos, c, owner) || owner != section)
        return false;
    return base::IsWordChar(c);
}

void PageView::DoubleClick(const MouseInput& input)
{
    if (settings_.NoSelect || processing_ || linkClicked_)
        return;
    int32_t lineY = 0;
    const int32_t position = PositionAt(ToPanel(input.at), &lineY);
    if (position < 0)
        return;
    MoveCaret(position);
    int16_t x = 0;
    int32_t y = 0;
    // PointOfPosition counts the top margin and PositionAt's line does not, so it is taken off
    // before the two are compared. If they name different lines, nothing is selected.
    if (!document_->PointOfPosition(*services_.Screen, caretIndex_, x, y) || y - marginHeight_ != lineY)
        return;
    char32_t c = 0;
    Section* section = nullptr;
    if (!document_->CharAt(caretIndex_, c, section) || !base::IsWordChar(c))
        return;
    // Positions step by whole characters, as the section's text knows them; a word never leaves its
    // section.
    const auto* text = dynamic_cast<const TextSection*>(section);
    if (!text)
        return;
    // In "the cat sat" with the caret on the "a" at 5, the end runs to 7, just past the "t", and
    // the start goes back to 4, where the blank before "c" stops it.
    int32_t end = text->AfterChars(caretIndex_, 1);
    while (IsWordChar(end, section))
        end = text->AfterChars(end, 1);
    int32_t start = caretIndex_;
    while (start > text->FirstPos && IsWordChar(text->PreviousCharPos(start), section))
        start = text->PreviousCharPos(start);
    document_->SelFrom = start;
    document_->SelTo = end;
    // Ends the drag begun by the press, so a small movement afterwards does not replace the
    // selected word.
    selecting_ = false;
    InvalidatePanel();
}

void PageView::SelectAll()
{
    if (document_->Empty() || settings_.NoSelect)
        return;
    const Section& last = document_->Last();
    document_->SelFrom = 0;
    document_->SelTo = last.FirstPos + last.CharCount;
    InvalidatePanel();
}

int32_t PageView::SelLength() { return document_->SelectionLength(); }

// Only 0 has an effect: it collapses the selection to its start. Other lengths are ignored.
void PageView::SetSelLength(int32_t length)
{
    if (length != 0)
        return;
    document_->SelTo = document_->SelFrom;
    InvalidatePanel();
}

std::string PageView::SelText()
{
    const int32_t length = document_->SelectionLength();
    if (length <= 0)
        return {};
    // One byte more than the selection, for the terminating null. The count from Finish includes
    // that null, hence used - 1 for the string's length.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    SelectionBuffer collector(buffer);
    // The collector is a local object, so the document's pointer to it has to be cleared on both
    // ways out, normal and by exception.
    document_->TextCollector = &collector;
    try {
        document_->CopySelection();
    } catch (...) {
        document_->TextCollector = nullptr;
        throw;
    }
    document_->TextCollector = nullptr;
    const int32_t used = collector.Finish();
    return std::string(buffer.data(), used > 0 ? static_cast<size_t>(used - 1) : 0);
}

// Borrows the selection to reuse SelText and puts it back afterwards, even on an exception.
// Nothing is repainted, since the reader's selection ends as it was. Bounds outside the document
// are cut to it, and an empty range gives an empty string.
std::string PageView::TextBetween(int32_t from, int32_t to)
{
    const int32_t selFrom = document_->SelFrom, selTo = document_->SelTo;
    document_->SelFrom = std::max(from, int32_t{0});
    document_->SelTo = std::min(to, CharacterCount());
    base::Finally restore([&] {
        document_->SelFrom = selFrom;
        document_->SelTo = selTo;
    });
    return SelText();
}

int32_t PageView::CharacterCount() const { return document_->CharCount; }

// Raises the event only when the index changes, so callers can pass the same place again freely.
void PageView::MoveCaret(int32_t index)
{
    if (index == caretIndex_)
        return;
    caretIndex_ = index;
    if (OnCaretChange)
        OnCaretChange(this);
}

void PageView::CopyToClipboard() { document_->CopyToClipboard(); }

void PageView::SetCaretIndex(int32_t index)
{
    if (index >= 0)
        MoveCaret(index);
}

bool PageView::Find(const std::string& text, bool matchCase)
{
    if (text.empty())
        return false;
    // The search compares up to the first null, as the text it was given ends there.
    const std::string pattern = text.substr(0, text.find('\0'));
    if (pattern.empty())
        return false;
    // The search starts at the caret, and a match leaves the caret at its end, so calling Find
    // again with the same text goes on to the next match. A failed search changes neither caret
    // nor selection.
    const int32_t found = document_->FindText(caretIndex_, pattern, matchCase);
    if (found < 0)
        return false;
    // The match has as many characters as the pattern, though not always as many bytes: a letter in
    // the other case, or a character that stands in the page as its stray byte, may take others.
    char32_t c = 0;
    Section* section = nullptr;
    const auto* matched = document_->CharAt(found, c, section) ? dynamic_cast<const TextSection*>(section) : nullptr;
    document_->SelFrom = found;
    document_->SelTo = matched ? matched->AfterChars(found, base::CountChars(pattern))
                            : found + static_cast<int32_t>(pattern.size());
    MoveCaret(document_->SelTo);
    int16_t x = 0;
    int32_t y = 0;
    if (document_->PointOfPosition(*services_.Screen, found, x, y))
        BringIntoView(y);
    InvalidatePanel();
    return true;
}

// ---------------------------------------------------------------- properties

void PageView::SetSettings(const ViewSettings& settings)
{
    // Only what changes is set: a font size or colour set again would lay out and paint for nothing.
    if (settings.DefBackground != settings_.DefBackground)
        SetDefBackground(settings.DefBackground);
    // SetFace makes the comparison for the two font names itself, so they need no test here.
    SetDefFontName(settings.DefFontName);
    SetDefPreFontName(settings.DefPreFontName);
    if (settings.DefFontSize != settings_.DefFontSize)
        SetDefFontSize(settings.DefFontSize);
    if (settings.DefFontColor != settings_.DefFontColor)
        SetDefFontColor(settings.DefFontColor);
    if (settings.DefHotSpotColor != settings_.DefHotSpotColor)
        SetDefHotSpotColor(settings.DefHotSpotColor);
    SetViewImages(settings.ViewImages);
    SetImageCacheCount(settings.ImageCacheCount);
    SetNoSelect(settings.NoSelect);
    SetCursor(settings.Cursor);
    SetServerRoot(settings.ServerRoot);
    SetHistoryMaxCount(settings.HistoryMaxCount);
    // Margins matter only when Print runs, so they are stored without layout or repaint.
    settings_.Margins = settings.Margins;
    SetColors(settings.Colors);
    SetZoom(settings.Zoom);
}

void PageView::SetZoom(int16_t percent)
{
    if (percent == settings_.Zoom)
        return;
    settings_.Zoom = percent;
    // The host measures the view by the zoom: to the view it is a window of another size.
    Resized();
}

void PageView::SetColors(platform::ColorScheme scheme)
{
    if (scheme == settings_.Colors)
        return;
    settings_.Colors = scheme;
    // Schemes are applied while painting, so no layout is needed; the frame's colour changes too,
    // hence the whole client area.
    const platform::Size client = host_.ClientSize();
    host_.Invalidate(platform::Rect{0, 0, client.width, client.height});
}

void PageView::SetViewImages(bool show)
{
    settings_.ViewImages = show;
    // The setting is stored even when the document already agrees with it; only a real change
    // costs a new layout.
    if (show == document_->ShowImages)
        return;
    document_->ShowImages = show;
    if (!document_->Empty()) {
        host_.SetCursor(platform::CursorShape::Wait);
        base::Finally cursor([this] { host_.SetCursor(panelCursor_); });
        // Laying out again fetches the pictures that were left out while images were off.
        Relayout();
    }
    InvalidatePanel();
}

void PageView::SetDefBackground(platform::Color color)
{
    settings_.DefBackground = color;
    document_->SetBackground(color);
    InvalidatePanel();
}

void PageView::SetBorderStyle(ViewBorderStyle style)
{
    if (style == borderStyle_)
        return;
    borderStyle_ = style;
    // The border changes the panel's place and size, which are worked out there.
    UpdateScrollBars();
    host_.Invalidate(platform::Rect{0, 0, host_.ClientSize().width, host_.ClientSize().height});
}

// Shared by both fonts: the setting and the document's own copy are changed together, and names
// are cut to 31 characters. Another face has other letter widths, so a page that is not empty is
// laid out again.
void PageView::SetFace(std::string& stored, std::string& documentFace, const std::string& name)
{
    if (base::SameTextAscii(name, documentFace))
        return;
    stored = name.substr(0, 31);
    documentFace = stored;
    document_->ApplyDefaultFonts();
    if (!document_->Empty())
        Relayout();
    InvalidatePanel();
}

void PageView::SetDefFontName(const std::string& name) { SetFace(settings_.DefFontName, document_->FontName, name); }

void PageView::SetDefPreFontName(const std::string& name) { SetFace(settings_.DefPreFontName, document_->PreFontName, name); }

void PageView::SetDefFontSize(int16_t size)
{
    // Sizes under 6 are raised to 6.
    settings_.DefFontSize = std::max<int16_t>(size, 6);
    document_->FontSize = settings_.DefFontSize;
    document_->ApplyDefaultFonts();
    if (!document_->Empty())
        Relayout();
    InvalidatePanel();
}

void PageView::SetDefFontColor(platform::Color color)
{
    settings_.DefFontColor = color;
    document_->FontColor = color;
    document_->ApplyDefaultFonts();
    // A colour alters no widths, so a repaint is enough where a face or size needs a layout.
    InvalidatePanel();
}

void PageView::SetDefHotSpotColor(platform::Color color)
{
    settings_.DefHotSpotColor = color;
    document_->HotSpotColor = color;
    document_->ApplyDefaultFonts();
    InvalidatePanel();
}

void PageView::SetImageCacheCount(int16_t count)
{
    count = std::clamp<int16_t>(count, 0, 20);
    // The cache belongs to the services, which several viewers may share, so a new count affects
    // them as well; an unchanged one is not passed on.
    if (count != settings_.ImageCacheCount && services_.Images)
        services_.Images->ImageCache.SetMaxAge(count);
    settings_.ImageCacheCount = count;
}

void PageView::SetNoSelect(bool noSelect)
{
    if (noSelect == settings_.NoSelect)
        return;
    settings_.NoSelect = noSelect;
    if (noSelect) {
        // Equal ends mean an empty selection, so whatever was marked disappears with the repaint.
        document_->SelFrom = -1;
        document_->SelTo = -1;
        InvalidatePanel();
    }
}

void PageView::SetScrollBars(ScrollStyle style)
{
    if (style == scrollBars_)
        return;
    scrollBars_ = style;
    // Layout reserves the vertical bar's width by style, so another style can change the line
    // breaks.
    Relayout();
}

void PageView::SetMarginHeight(int16_t margin)
{
    // Margins outside 0 to 50 are ignored. A call during a load is dropped, not kept for later.
    if (margin == marginHeight_ || margin < 0 || margin > 50 || processing_)
        return;
    marginHeight_ = margin;
    if (!document_->Empty())
        Relayout();
}

void PageView::SetMarginWidth(int16_t margin)
{
    if (margin == marginWidth_ || margin < 0 || margin > 50 || processing_)
        return;
    marginWidth_ = margin;
    if (!document_->Empty())
        Relayout();
}

void PageView::SetServerRoot(const std::string& root)
{
    settings_.ServerRoot = base::TrimSpaces(root);
    // Takes off one trailing backslash, so "C:\web\" is kept as "C:\web".
    if (settings_.ServerRoot.ends_with('\\'))
        settings_.ServerRoot.pop_back();
}

void PageView::SetOnBitmapRequest(const GetBitmapEvent& handler) { document_->OnBitmapRequest = BindSender(this, handler); }
void PageView::SetOnImageRequest(const GetImageEvent& handler) { document_->OnImageRequest = BindSender(this, handler); }
void PageView::SetOnScript(const ScriptEvent& handler) { document_->OnScript = BindSender(this, handler); }
void PageView::SetOnObjectClick(const ObjectClickEvent& handler) { document_->OnObjectClick = BindSender(this, handler); }

// The document is given SubmitHook and not the handler itself, so submits take the way through the
// posted message. Without a handler the document's event is empty too.
void PageView::SetOnFormSubmit(ViewFormSubmitEvent handler)
{
    onFormSubmit_ = std::move(handler);
    if (onFormSubmit_)
        document_->OnFormSubmit = [this](const std::string& action, const std::string& target,
                                         const std::string& encType, const std::string& method,
                                         std::unique_ptr<base::StringList<>> results) {
            SubmitHook(action, target, encType, method, std::move(results));
        };
    else
        document_->OnFormSubmit = nullptr;
}

// ---------------------------------------------------------------- printing

void PageView::Print(platform::Printer& printer, int fromPage, int toPage)
{
    // Stays 0 when a load is running or the document is empty, so an earlier job's number does not
    // linger.
    printPageNo_ = 0;
    if (processing_ || document_->Empty())
        return;
    const PrintMargins margins = settings_.Margins;
    printPageNo_ = RunPrintJob(
        printer, pageTitle_, services_.Screen->Device().pixelsPerInchY, margins, fromPage, toPage,
        [this](platform::Canvas& canvas, const PrintArea& area) -> PagePrinter {
            // The job works on its own copy, made for the printer's canvas, so the layout on
            // screen is left alone. The page function shares ownership of it and keeps it alive,
            // but holds canvas and area by reference, so those must outlast that function.
            auto copy = std::make_shared<PrintedDocument>(*document_, canvas, area.Page);
            return [this, copy, &canvas, &area](int page, bool shown) {
                const platform::Rect& r = area.Page;
                // Pages outside the wanted range still run through the copy, so the next page
                // begins where it would in a full print. They are placed out of sight: with left
                // 100 and width 600, at 100 + 1800 = 1900.
                if (!shown) {
                    copy->SkipPage(canvas, PageClip{{}, area.DeviceClip}, r.left + 3 * r.Width());
                    return copy->Done();
                }
                // Set before the header and footer events, so their handlers can already ask for
                // the number.
                printPageNo_ = page;
                copy->PrintPage(canvas, PageClip{{}, area.DeviceClip});
                // Kept so that whatever the header and footer handlers do to font, pen and brush
                // does not carry over to the next page.
                const platform::FontDescription font = canvas.Font();
                const platform::Pen pen = canvas.GetPen();
                const platform::Brush brush = canvas.GetBrush();
                // What a line drawn above the page's top left there goes white with the band.
                canvas.SetBrush(platform::Brush{platform::kWhite});
                canvas.SetPen(platform::Pen{platform::kWhite, 1, platform::PenStyle::Clear});
                canvas.FillRect(platform::Rect{r.left, 0, r.right, r.top - 1});
                canvas.SetPen(pen);
                bool stop = false;
                PrintBands(canvas, area, this, OnPrintHeader, OnPrintFooter, page, stop);
                canvas.SetFont(font);
                canvas.SetPen(pen);
                canvas.SetBrush(brush);
                // A handler can end the job early through stop; otherwise it ends when the copy
                // has no text left.
                return stop || copy->Done();
            };
        });
}

}  // namespace vqx::html
