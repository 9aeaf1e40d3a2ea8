/*
 * Shows a document split into frames: it reads the size lists, builds a tree of sets and frames,
 * lays it out, loads a document into each frame and keeps a history for each. A frame whose
 * document itself holds frames builds a nested set, so the same steps run again one level down.
 * All levels share the top set, which holds the base for naming files, the nesting count and the
 * lists of viewers and names that are registered again when the tree changes. Content taken off
 * the screen is handed to the frame viewer to be retired, because one of its own events may still
 * be running.
 */
#include "html/viewer/frame_set.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/dos_name.h"
#include "base/mul_div.h"
#include "base/short_text.h"
#include "html/parser/page_charset.h"
#include "html/viewer/document_names.h"
#include "html/viewer/frames_view.h"
#include "platform/host_path.h"

namespace vqx::html {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// When an attribute is given twice the first one counts. The pointer reaches into the vector and
// holds only while that is left unchanged.
const Attribute* FindAttribute(const std::vector<Attribute>& attributes, Symbol symbol)
{
    for (const Attribute& a : attributes)
        if (a.Symbol == symbol)
            return &a;
    return nullptr;
}

// The clamp works on the 32-bit value before it is narrowed, so a margin of 70000 becomes 1000 and
// does not wrap.
int16_t ClampedInt16(int32_t value, int32_t low, int32_t high)
{
    return static_cast<int16_t>(std::clamp(value, low, high));
}

// Only documents that are files of this host refresh: a name the request events serve never does.
bool RefreshAllowed(FramesView& frames, const std::string& fileName)
{
    if (!(frames.FrameOptions & 1) || frames.RequestMode() || fileName.empty())
        return false;
    // The overload with an error code does not throw for a name the system cannot look up; such a
    // name counts as no file.
    std::error_code error;
    return std::filesystem::is_regular_file(fileName, error);
}

}  // namespace

// Cancels the refresh that is waiting even when the new one is then turned down. The delay is in
// seconds, so 5 becomes an interval of 5000, and a delay of zero or less starts nothing.
void PendingRefresh::Start(FramesView& frames, int delay, const std::string& fileName,
                           std::function<void(const std::string&)> load)
{
    Stop();
    platform::TimerFactory* timers = frames.Services().Timers;
    if (delay <= 0 || !timers || !RefreshAllowed(frames, fileName))
        return;
    timer_ = timers->CreateTimer();
    timer_->SetInterval(delay * 1000);
    platform::Timer* raw = timer_.get();
    timer_->OnTimer = [raw, fileName, load = std::move(load)] {
        // The load may stop this very refresh, which destroys the timer and this handler with it.
        const std::string target = fileName;
        const auto act = load;
        // Must come before the load, since raw may be gone after it. It also makes the refresh
        // fire once instead of repeating.
        raw->SetEnabled(false);
        act(target);
    };
    timer_->SetEnabled(true);
}

void PendingRefresh::Stop() { timer_.reset(); }

// Judges by the extension alone, without opening the file. isText is written on every call, also
// when the answer is false.
bool IsImageOrTextName(const std::string& name, bool& isText)
{
    const std::string ext = LowerExtension(name);
    isText = ext == ".txt";
    return isText || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".png";
}

// Packs each entry of a ROWS or COLS list into one number that DivideLength unpacks: pixels are
// positive, shares run from -1 to -99, and percentages are -100 less the percentage. The text
// "120,30%,2*,*" gives 120, -130, -2, -1. An empty text gives a single -1, an empty entry between
// commas also gives -1, and a comma at the very end adds nothing.
std::vector<int16_t> ReadSizeList(const std::string& text)
{
    std::vector<int16_t> sizes;
    const size_t n = text.size();
    size_t i = 0;
    do {
        while (i < n && !IsDigit(text[i]) && text[i] != '*' && text[i] != ',')
            ++i;
        if (i < n && IsDigit(text[i])) {
            int64_t number = 0;
            // Every digit is consumed, but the number stops at 1000000, so a long run of digits
            // cannot overflow.
            for (int digits = 0; i < n && IsDigit(text[i]); ++i)
                if (digits++ < 20)
                    number = std::min<int64_t>(number * 10 + (text[i] - '0'), 1000000);
            // Zero is raised to one. Without this "0%" would be packed as -100, which DivideLength
            // would read as a share and not as a percentage.
            number = std::max<int64_t>(number, 1);
            // Whatever stands between the number and its unit is skipped: "50 %" is a percentage,
            // and "12.5%" is read as 12 percent and packed as -112.
            while (i < n && text[i] != '*' && text[i] != '%' && text[i] != ',')
                ++i;
            if (i < n && text[i] == '*')
                sizes.push_back(static_cast<int16_t>(-std::min<int64_t>(number, 99)));
            else if (i < n && text[i] == '%')
                sizes.push_back(static_cast<int16_t>(-std::min<int64_t>(number + 100, 1000)));
            else
                sizes.push_back(static_cast<int16_t>(std::min<int64_t>(number, 5000)));
        } else {
            sizes.push_back(-1);
        }
        while (i < n && text[i] != ',')
            ++i;
        if (i < n)
            ++i;
    } while (i < n && sizes.size() < static_cast<size_t>(kMaxSizes));
    return sizes;
}

// Gives each entry its pixels along one axis: fixed sizes first, then percentages, then what is
// left in shares. For 120, -130, -2, -1 and a length of 600, fixed is 120 and spare 480; 30
// percent of 600 is 180, the remaining 300 make 100 for each of 3 shares, and the result is 120,
// 180, 200, 100.
std::vector<int> DivideLength(const std::vector<int16_t>& encoded, int length)
{
    int fixed = 0, percent = 0, weights = 0;
    for (int16_t entry : encoded) {
        if (entry > 0)
            fixed += entry;
        else if (entry <= -101)
            percent += -entry - 100;
        else
            weights += -entry;
    }
    std::vector<int> sizes(encoded.size(), 0);
    // Without spare room only pixel entries get anything: 300 and 100 in a length of 200 come out
    // as 150 and 50.
    const int spare = length - fixed;
    if (spare > 0) {
        // Percentages are taken of the whole length but can't exceed the spare room. Two entries
        // of 80% in 500 ask for 800, are held to 500 and get 80 * 500 / 160 = 250 each.
        const int percentPixels = std::min(base::MulDiv(length, percent, 100), spare);
        // The division rounds down, so the sizes may add up to less than the length: three equal
        // shares of 100 get 33 each.
        const int unit = weights > 0 ? (spare - percentPixels) / weights : 0;
        for (size_t i = 0; i < encoded.size(); ++i) {
            const int entry = encoded[i];
            // An entry of -101 or below has added at least 1 to percent, so the division by
            // percent further down never divides by zero.
            if (entry > 0)
                sizes[i] = entry;
            else if (entry <= -101)
                sizes[i] = (-entry - 100) * percentPixels / percent;
            else
                sizes[i] = unit * -entry;
        }
    } else if (fixed > 0) {
        // Too little room: the pixel sizes shrink in proportion and the rest get nothing.
        for (size_t i = 0; i < encoded.size(); ++i)
            if (encoded[i] > 0)
                sizes[i] = encoded[i] * std::max(length, 0) / fixed;
    }
    return sizes;
}

// ---------------------------------------------------------------- Frame

Frame::Frame(FrameSet* masterSet, FrameBase* parent) : FrameBase(masterSet, parent) {}

// Defined here, where the types of the members are complete.
Frame::~Frame() = default;

// Called while the set is being built. The source is resolved at once through FrameSourceName, so
// the top set's DocumentBase and BuildingDocument must already be those of the document the FRAME
// tag stands in.
void Frame::InitFromAttributes(const std::vector<Attribute>& attributes)
{
    if (const Attribute* name = FindAttribute(attributes, symName)) {
        FrameName = base::AsciiUpper(name->Text);
        // The first frame to take a name keeps it. RegisterViewers later rebuilds this list from
        // the frames on screen.
        if (!FrameName.empty() && MasterSet->FrameNameList.IndexOfText(FrameName) == base::StringList<Frame*>::npos)
            MasterSet->FrameNameList.Add(FrameName, this);
    }
    if (const Attribute* src = FindAttribute(attributes, symSrc)) {
        // For "page.htm#top" the name goes to Source and "#top" to Destination. A source that is
        // only an anchor leaves Source empty, and LoadContent then loads nothing.
        auto [name, dest] = SplitAnchor(std::string(base::TrimSpaces(src->Text)));
        Destination = dest;
        if (!name.empty())
            Source = MasterSet->FrameSourceName(name);
    }
    NoResize = FindAttribute(attributes, symNoresize) != nullptr;
    if (const Attribute* scrolling = FindAttribute(attributes, symScrolling))
        NoScroll = base::SameTextAscii(base::TrimSpaces(scrolling->Text), "NO");
    if (const Attribute* width = FindAttribute(attributes, symMarginwidth))
        MarginWidth = ClampedInt16(width->Value, 0, 1000);
    if (const Attribute* height = FindAttribute(attributes, symMarginheight))
        MarginHeight = ClampedInt16(height->Value, 0, 1000);
}

namespace {

platform::Rect InsideBevel(const platform::Rect& bounds, int bevel)
{
    platform::Rect inner{bounds.left + bevel, bounds.top + bevel, bounds.right - bevel, bounds.bottom - bevel};
    // An area narrower than two bevels would come out with its right edge left of its left one, so
    // it collapses to an empty rectangle at the corner.
    if (inner.IsEmpty())
        inner = platform::Rect{bounds.left, bounds.top, bounds.left, bounds.top};
    return inner;
}

}  // namespace

// Makes the viewer the first time it is needed and returns the same one until DropViewer. The new
// viewer is placed by Bounds, so LayOut has to run before a load.
PageView& Frame::EnsureViewer()
{
    if (!slot_) {
        FramesView& frames = MasterSet->Owner();
        slot_ = frames.Slots().CreateSlot();
        frames.SetUpViewer(slot_->View(), *this);
        slot_->SetBounds(InsideBevel(Bounds, std::max(MasterSet->BorderSize, 0)));
        slot_->SetVisible(true);
    }
    return slot_->View();
}

void Frame::DropViewer()
{
    if (!slot_)
        return;
    slot_->SetVisible(false);
    // The viewer may be the one whose link click is being handled: it goes once the event is over.
    MasterSet->Owner().Retire(std::move(slot_));
}

void Frame::PutAwayNestedSet()
{
    if (!nested_)
        return;
    // Unloading stores each viewer's position and stops the refresh timers. ReloadContent(-1)
    // relies on those positions when the set is brought back.
    nested_->UnloadContent();
    nested_->SetVisible(false);
    // The move leaves nested_ null, so the frame no longer has a set whichever way this method
    // ends. If a history entry holds the set too, only this local share is dropped.
    std::shared_ptr<SubFrameSet> set = std::move(nested_);
    // An entry of the frame's history keeps the set as the reader left it; one that none keeps goes
    // once the event is over, as its viewers may be handling it.
    for (const auto& entry : FrameHistory)
        if (entry.object == set)
            return;
    MasterSet->Owner().Retire(std::move(set));
}

// FrameHistory and FramePositions run in parallel, so an entry is deleted from both at the same
// index.
void Frame::ForgetHistoryEntry(size_t index)
{
    // The set is taken out before its entry is deleted, so that deleting the entry does not
    // destroy it on the spot.
    std::shared_ptr<SubFrameSet> set = std::move(FrameHistory.ObjectAt(index));
    FrameHistory.Delete(index);
    FramePositions.Delete(index);
    // The set on screen is still held by nested_ and must not be retired with its entry.
    if (set && set != nested_)
        MasterSet->Owner().Retire(std::move(set));
}

// Finds out what a name stands for and whether it holds frames, without showing anything. Pictures
// and plain text are known by name and raise no request event, unless the viewer works by request.
// It can throw when the document cannot be read.
RequestedDocument Frame::Obtain(const std::string& name, bool& frameDocument)
{
    FramesView& frames = MasterSet->Owner();
    RequestedDocument document;
    bool isText = false;
    frameDocument = false;
    if (!frames.RequestMode() && IsImageOrTextName(name, isText)) {
        document.Name = name;
        return document;
    }
    document = MasterSet->RequestDocument(name);
    frameDocument = MasterSet->HoldsFrameDocument(document);
    return document;
}

// Puts a document into an existing viewer. The caller has settled that it holds no frames, and for
// the kinds None and File has put a usable name into document.Name.
void Frame::LoadByKind(PageView& view, const RequestedDocument& document, const std::string& dest)
{
    bool isText = false;
    switch (document.Kind) {
    case RequestKind::None:
    case RequestKind::File:
        if (!MasterSet->Owner().RequestMode() && IsImageOrTextName(document.Name, isText)) {
            if (isText)
                view.LoadPlainTextFile(document.Name);
            else
                view.LoadPictureFile(document.Name);
        } else {
            // The anchor goes along with the file name, so this case returns instead of breaking
            // to the jump at the end.
            view.LoadHtmlFile(document.Name + dest);
        }
        return;
    case RequestKind::Stream:
        // A stream handed back holds one whole document, wherever its position was left.
        document.Stream->Seek(0, base::SeekOrigin::Beginning);
        view.LoadHtmlStream(*document.Stream);
        break;
    case RequestKind::Strings:
        view.LoadHtmlStrings(*document.Strings);
        break;
    case RequestKind::Buffer:
        view.LoadHtmlBuffer(document.Buffer, document.BuffSize);
        break;
    }
    view.JumpToAnchor(dest);
}

// Replaces whatever the frame shows with a set built from a frame document. An exception can leave
// the new set half built in nested_; LoadContent deals with that through ShowErrorPage.
void Frame::BuildNestedSet(const RequestedDocument& document)
{
    DropViewer();
    PutAwayNestedSet();
    nested_ = std::make_shared<SubFrameSet>(MasterSet, this);
    // Copied because a set that is not the top one does not read border attributes itself.
    nested_->BorderSize = MasterSet->BorderSize;
    FrameDocument doc = MasterSet->ReadFrameDocument(document);
    // The frames of the nested document are named from its own place and BASE.
    std::string savedBase = std::exchange(MasterSet->DocumentBase, doc.Base);
    // FrameSourceName reads both fields, so they are exchanged for the time of the build and put
    // back on either way out. The top set still needs its own values afterwards: LoadFromURL
    // resolves its refresh after the frames have loaded.
    std::string savedDocument = std::exchange(MasterSet->BuildingDocument, document.Name);
    try {
        for (const FrameNode& top : doc.TopSets) {
            nested_->InitFromAttributes(top.Attributes);
            nested_->Build(top);
        }
        // The refresh's file is found from the nested document's place, as its frames' files are.
        nested_->StartRefresh(doc.Metas);
    } catch (...) {
        MasterSet->DocumentBase = savedBase;
        MasterSet->BuildingDocument = savedDocument;
        throw;
    }
    MasterSet->DocumentBase = savedBase;
    MasterSet->BuildingDocument = savedDocument;
    // Layout comes before loading because a new viewer takes its place from its frame's Bounds.
    nested_->LayOut(Bounds.left, Bounds.top, Bounds.Width(), Bounds.Height());
    nested_->LoadContent();
    // The two flags are of use to an enclosing set only. The call is made for the FixedBorder
    // entries it fills, which BorderAt reads.
    bool lower = false, upper = false;
    nested_->FindFixedBorders(lower, upper);
}

void Frame::ShowErrorPage(const std::string& name)
{
    // The failure may have struck halfway through a nested set, which would otherwise stay beside
    // the viewer made next.
    PutAwayNestedSet();
    PageView& view = EnsureViewer();
    // The image name makes the engine draw its built-in error picture.
    const std::string page = PageOfEngineText("<p><img src=\"qw%&.bmp\" alt=\"Error\"> Can't load " + name);
    try {
        view.LoadHtmlBuffer(page.data(), static_cast<int32_t>(page.size()));
    } catch (const base::Exception&) {
        // The error page is all there is to show; a failure to show it leaves the frame empty.
    }
    loaded_ = RequestedDocument{};
}

// The newest entry is at index 0. With entries C, B, A and the reader gone back to A at index 2,
// recording D drops C and B and leaves D, A.
void Frame::RecordFrameHistory(const std::string& name, int32_t position)
{
    TrimFrameHistory();
    FrameHistoryIndex = 0;
    FrameHistory.Insert(0, name, nested_);
    auto entry = std::make_unique<FramePosition>();
    entry->Pos = position;
    entry->Visit = MasterSet->Owner().NextVisit();
    FramePositions.Insert(0, std::move(entry));
    MasterSet->RegisterViewers();
    MasterSet->Owner().NotifyHistoryChange();
}

void Frame::TrimFrameHistory()
{
    // Goes downwards so that a deletion does not shift the entries still to be deleted.
    for (int i = FrameHistoryIndex - 1; i >= 0; --i)
        ForgetHistoryEntry(static_cast<size_t>(i));
    FrameHistoryIndex = 0;
}

void Frame::ClearFrameHistory()
{
    while (!FrameHistory.Empty())
        ForgetHistoryEntry(FrameHistory.Count() - 1);
    FrameHistoryIndex = 0;
}

void Frame::LoadContent() { LoadContent(nullptr); }

// The first load of a frame, which starts its history afresh. A document passed as known is used
// as it is, without another request.
void Frame::LoadContent(const RequestedDocument* known)
{
    // The nesting limit ends the chain when a document shows itself in one of its own frames: the
    // innermost frame stays blank. A frame without a source stays blank as well.
    if (Source.empty() || MasterSet->Nesting >= kMaxFrameNesting)
        return;
    FramesView& frames = MasterSet->Owner();
    ++MasterSet->Nesting;
    // Failures end here in an error page, so one frame that cannot load does not keep its siblings
    // from loading, and the nesting count is lowered again.
    try {
        bool frameDocument = false;
        RequestedDocument document;
        if (known) {
            document = *known;
            frameDocument = MasterSet->HoldsFrameDocument(document);
        } else {
            document = Obtain(Source, frameDocument);
        }
        if (document.Kind == RequestKind::None)
            document.Name = frames.ExpandDocName(Source);
        // Cleared before the build, so that PutAwayNestedSet finds no entry holding the old set
        // and retires it. The one entry added below then stands at index 0, where
        // FrameHistoryIndex points.
        ClearFrameHistory();
        if (frameDocument) {
            BuildNestedSet(document);
            loaded_ = document;
            FrameHistory.Add(Source, nested_);
            auto entry = std::make_unique<FramePosition>();
            entry->Visit = frames.NextVisit();
            FramePositions.Add(std::move(entry));
        } else {
            PageView& view = EnsureViewer();
            LoadByKind(view, document, Destination);
            loaded_ = document;
            FrameHistory.Add(Source);
            auto entry = std::make_unique<FramePosition>();
            entry->Pos = view.GetPosition();
            entry->Visit = frames.NextVisit();
            FramePositions.Add(std::move(entry));
        }
    } catch (const std::exception&) {
        ShowErrorPage(Source);
    }
    --MasterSet->Nesting;
    Unloaded = false;
}

// Loads the current source again without touching the history. A negative position means the one
// saved by UnloadContent. A nested set gets -1 so that its frames return to their own places.
void Frame::ReloadContent(int32_t position)
{
    if (nested_) {
        nested_->ReloadContent(-1);
    } else if (PageView* view = Viewer()) {
        try {
            bool frameDocument = false;
            RequestedDocument document = Obtain(Source, frameDocument);
            if (document.Kind == RequestKind::None)
                document.Name = MasterSet->Owner().ExpandDocName(Source);
            LoadByKind(*view, document, {});
            loaded_ = document;
        } catch (const std::exception&) {
            ShowErrorPage(Source);
        }
        // The view is still valid after an error, because ShowErrorPage finds the existing slot
        // and uses the same viewer.
        view->SetPosition(position >= 0 ? position : SavedPosition);
    } else {
        LoadContent();
    }
    Unloaded = false;
}

// Empties the frame but keeps its viewer, source and history, so ReloadContent can restore it.
// Unloaded also tells a refresh handler to do nothing.
void Frame::UnloadContent()
{
    StopRefresh();
    if (nested_) {
        nested_->UnloadContent();
    } else if (PageView* view = Viewer()) {
        // The position is read before Clear takes the page away.
        SavedPosition = view->GetPosition();
        view->Clear();
    }
    Unloaded = true;
}

// A nested set gets the full rectangle, since its own frames draw in their viewers by the border
// width; only a viewer held directly is inset here.
void Frame::LayOut(int x, int y, int width, int height)
{
    Bounds = platform::Rect{x, y, x + width, y + height};
    if (slot_)
        slot_->SetBounds(InsideBevel(Bounds, std::max(MasterSet->BorderSize, 0)));
    if (nested_)
        nested_->LayOut(x, y, width, height);
}

void Frame::SetVisible(bool visible)
{
    if (slot_)
        slot_->SetVisible(visible);
    if (nested_)
        nested_->SetVisible(visible);
}

void Frame::FindFixedBorders(bool& lower, bool& upper)
{
    // What the nested document reports is dropped: its NORESIZE frames fix borders within it, not
    // those around this frame.
    if (nested_) {
        bool innerLower = false, innerUpper = false;
        nested_->FindFixedBorders(innerLower, innerUpper);
    }
    if (NoResize)
        lower = upper = true;
}

// Appends to the lists of the top set, which FrameSet::RegisterViewers has emptied first. A set
// held only by the history is not visited.
void Frame::RegisterViewers()
{
    MasterSet->AllFrames.push_back(this);
    if (PageView* view = Viewer())
        MasterSet->Viewers.push_back(view);
    if (nested_)
        nested_->RegisterViewers();
}

void Frame::StopRefresh() { refresh_.Stop(); }

void Frame::SetRefresh(int delay, const std::string& url)
{
    StopRefresh();
    PageView* view = Viewer();
    if (!view)
        return;
    // The address is resolved now, against the page that asked for the refresh, and not when the
    // timer fires.
    refresh_.Start(MasterSet->Owner(), delay, view->ExpandLinkName(url), [this](const std::string& target) {
        if (Unloaded)
            return;
        // With a single viewer the refresh replaces the whole page through the frame viewer; with
        // several only this frame changes, as a step in its own history.
        if (MasterSet->Viewers.size() == 1)
            MasterSet->Owner().LoadPage(target);
        else
            LoadIntoFrame(target, {}, true);
    });
}

// Shows another document, or another place in the same one, in this frame. There are three routes:
// a jump inside the page, a new page in the same viewer, and a change between page and nested set.
// An empty name means the current source, and with record off the history is left alone. When a
// load throws, Source gets its old value back and the exception goes on to the caller.
void Frame::LoadIntoFrame(const std::string& name, const std::string& dest, bool record)
{
    const std::string wanted = name.empty() ? Source : name;
    // The same name counts as the same document only while something is shown; otherwise it has to
    // be loaded.
    const bool same = base::SameTextAscii(wanted, Source) && (Viewer() || nested_);
    const std::string oldSource = Source;
    Source = wanted;
    try {
        if (same) {
            // A jump inside the page is a step of its own: Back returns to the place before it.
            PageView* view = Viewer();
            if (!view)
                return;
            // The position is compared before and after the jump. An anchor that is missing, or
            // that leaves the view where it was, adds no history entry.
            const int32_t before = view->GetPosition();
            if (!view->JumpToAnchor(dest) || !record || view->GetPosition() == before)
                return;
            if (MasterSet->Viewers.size() > 1) {
                // The view has already moved, so the earlier position is passed in; the form
                // without an argument would store the new one.
                SaveHistoryPosition(before);
                RecordFrameHistory(wanted, view->GetPosition());
            } else {
                MasterSet->Owner().RecordFrameLoad(before);
            }
            return;
        }
        // Otherwise the timer of the page being left could fire into the new one.
        StopRefresh();
        // The page being left is remembered where the reader left it, before the new one replaces it.
        if (record)
            SaveHistoryPosition();
        FramesView& frames = MasterSet->Owner();
        RequestedDocument document;
        bool frameDocument = false;
        try {
            document = Obtain(wanted, frameDocument);
        } catch (const std::exception&) {
            throw InOutError("Can't load: " + wanted);
        }
        if (document.Kind == RequestKind::None)
            document.Name = wanted;
        // A page follows a page, so the viewer is reused.
        if (!frameDocument && Viewer() && !nested_) {
            PageView& view = *Viewer();
            try {
                LoadByKind(view, document, dest);
            } catch (const InOutError&) {
                throw InOutError("Can't load: " + wanted);
            }
            loaded_ = document;
            if (record) {
                // With several viewers the step belongs to this frame. With one, the frame is the
                // whole page: the top set takes over its name, title and base, and the frame
                // viewer records the step.
                if (MasterSet->Viewers.size() > 1) {
                    RecordFrameHistory(wanted, view.GetPosition());
                } else {
                    MasterSet->ShownDocument = wanted;
                    MasterSet->Title = view.PageTitle();
                    MasterSet->Base = view.Base();
                    MasterSet->BaseTarget = view.BaseTarget();
                    frames.RecordFrameLoad();
                }
            }
            return;
        }
        // The content changes kind: a page becomes a nested set or the other way round.
        ++MasterSet->Nesting;
        // The count is raised around the build, so that the LoadContent of the inner frames sees
        // how deep it is, and is lowered on both ways out.
        try {
            if (frameDocument) {
                BuildNestedSet(document);
            } else {
                PutAwayNestedSet();
                LoadByKind(EnsureViewer(), document, dest);
            }
        } catch (...) {
            --MasterSet->Nesting;
            throw;
        }
        --MasterSet->Nesting;
        loaded_ = document;
        // The viewers and names on screen have changed even when nothing is recorded, so the lists
        // are rebuilt here too.
        MasterSet->RegisterViewers();
        if (record)
            RecordFrameHistory(wanted, Viewer() ? Viewer()->GetPosition() : 0);
        frames.Resized();
    } catch (...) {
        Source = oldSource;
        throw;
    }
}

// Does nothing for a nested set, whose frames save their own positions when it is unloaded.
void Frame::SaveHistoryPosition()
{
    if (PageView* view = Viewer())
        SaveHistoryPosition(view->GetPosition());
}

void Frame::SaveHistoryPosition(int32_t position)
{
    // The list is empty until a first load has added an entry.
    if (FrameHistoryIndex < static_cast<int>(FramePositions.Count()))
        FramePositions[static_cast<size_t>(FrameHistoryIndex)].Pos = position;
}

// Brings a frame back to a page and position and makes that the only entry of its history. A frame
// that shows a nested set is left as it is.
void Frame::ShowAsLeft(const std::string& name, int32_t position)
{
    if (nested_)
        return;
    if (!Viewer() || !base::SameTextAscii(name, Source))
        LoadIntoFrame(name, {}, false);
    // Fetched again because the load may have replaced the viewer by a nested set. There is then
    // no view, and the new entry holds the set with position 0.
    PageView* view = Viewer();
    if (view)
        view->SetPosition(position);
    ClearFrameHistory();
    FrameHistory.Add(Source, nested_);
    auto entry = std::make_unique<FramePosition>();
    entry->Pos = view ? view->GetPosition() : 0;
    entry->Visit = MasterSet->Owner().NextVisit();
    FramePositions.Add(std::move(entry));
}

// Moves to another entry without adding or deleting any. Index 0 is the newest, so a higher index
// goes further back; the current index and those out of range do nothing.
void Frame::GoToFrameHistory(int index)
{
    if (index == FrameHistoryIndex || index < 0 || index >= static_cast<int>(FrameHistory.Count()))
        return;
    StopRefresh();
    // Has to come before FrameHistoryIndex changes, since it writes the position into the entry
    // being left.
    SaveHistoryPosition();
    const std::string name = FrameHistory[static_cast<size_t>(index)];
    if (std::shared_ptr<SubFrameSet> set = FrameHistory.ObjectAt(static_cast<size_t>(index))) {
        // The set comes back as it was left: its frames' documents, positions and own histories.
        if (set != nested_) {
            DropViewer();
            PutAwayNestedSet();
            nested_ = std::move(set);
            // The frame may have changed size while the set was away, so it is laid out before its
            // documents are loaded again.
            nested_->LayOut(Bounds.left, Bounds.top, Bounds.Width(), Bounds.Height());
            nested_->ReloadContent(-1);
            nested_->SetVisible(true);
            MasterSet->Owner().Host().Invalidate(Bounds);
        }
    } else {
        if (nested_ || !Viewer() || !base::SameTextAscii(name, Source)) {
            // Must precede the load. With no set and no viewer left, LoadIntoFrame cannot take an
            // equal name for the page already shown. The set itself lives on in its history entry.
            PutAwayNestedSet();
            LoadIntoFrame(name, {}, false);
        }
        if (PageView* shown = Viewer())
            shown->SetPosition(FramePositions[static_cast<size_t>(index)].Pos);
    }
    // The branch that brings back a set does not go through LoadIntoFrame, so Source is set here
    // for both.
    Source = name;
    // Changed only after the load, so that one that throws leaves the index on the old entry.
    FrameHistoryIndex = index;
    MasterSet->RegisterViewers();
    MasterSet->Owner().NotifyHistoryChange();
}

// ---------------------------------------------------------------- SubFrameSet

SubFrameSet::~SubFrameSet() = default;

void SubFrameSet::InitFromAttributes(const std::vector<Attribute>& attributes)
{
    if (const Attribute* rows = FindAttribute(attributes, symRows)) {
        Rows = true;
        SizeSpec = ReadSizeList(rows->Text);
    }
    // COLS counts only when ROWS gave no more than one size. Rows of "50%,50%" win over any
    // columns, while rows of "*" with columns of "30%,70%" make two columns.
    if (const Attribute* cols = FindAttribute(attributes, symCols); cols && SizeSpec.size() <= 1) {
        Rows = false;
        SizeSpec = ReadSizeList(cols->Text);
    }
    // The border is read for the top set alone; the sets below take its width when they are
    // created.
    if (this != MasterSet)
        return;
    const Attribute* border = FindAttribute(attributes, symBorder);
    if (!border)
        border = FindAttribute(attributes, symFrameborder);
    if (border) {
        BorderSize = std::clamp(border->Value, 0, 100);
        BevelWidth = std::max(0, 2 - BorderSize);
    } else {
        BorderSize = 2;
    }
}

// The set owns the frame; the reference stays good while the frame is among Children. Without
// attributes the frame has no source and stays blank.
Frame& SubFrameSet::AddFrame(const std::vector<Attribute>& attributes)
{
    auto frame = std::make_unique<Frame>(MasterSet, this);
    frame->InitFromAttributes(attributes);
    Frame& added = *frame;
    Children.Add(std::move(frame));
    return added;
}

SubFrameSet& SubFrameSet::AddSubSet()
{
    auto set = std::make_unique<SubFrameSet>(MasterSet, this);
    set->BorderSize = MasterSet->BorderSize;
    SubFrameSet& added = *set;
    Children.Add(std::move(set));
    return added;
}

// Makes sizes and children equal in number, so that size i belongs to child i. Three frames under
// "30%,70%" get a third size of one share, which comes to 0 pixels as the percentages take
// everything; one frame under the same list is joined by a blank one.
void SubFrameSet::AfterParse(const std::string& base, const std::string& baseTarget)
{
    SizeSpec.resize(std::min<size_t>(SizeSpec.size(), kMaxSizes));
    while (SizeSpec.size() < Children.Count())
        SizeSpec.push_back(-1);
    while (Children.Count() < SizeSpec.size())
        AddFrame();
    Base = base;
    BaseTarget = baseTarget;
}

// Works through the tags depth first, so an inner set is complete before the next child of this
// one is added. Nothing is loaded yet.
void SubFrameSet::Build(const FrameNode& node)
{
    for (const FrameNode& child : node.Children) {
        // A set has room for as many frames as it has sizes; further FRAME tags are not read.
        if (Children.Count() >= static_cast<size_t>(kMaxSizes))
            break;
        if (child.IsSet) {
            SubFrameSet& set = AddSubSet();
            set.InitFromAttributes(child.Attributes);
            set.Build(child);
        } else {
            AddFrame(child.Attributes);
        }
    }
    AfterParse(node.Base, node.BaseTarget);
}

void SubFrameSet::LoadContent()
{
    for (auto& child : Children)
        child->LoadContent();
}

void SubFrameSet::ReloadContent(int32_t position)
{
    // One position stands for the set only when it has a single frame; otherwise each frame goes back
    // to where it was left.
    for (auto& child : Children)
        child->ReloadContent(Children.Count() == 1 ? position : -1);
    // A set shown again, from the history or by a reload, waits out its document's refresh anew.
    RestartRefresh();
}

void SubFrameSet::UnloadContent()
{
    StopRefresh();
    for (auto& child : Children)
        child->UnloadContent();
}

std::vector<platform::Rect> SubFrameSet::ChildAreas(const platform::Rect& area) const
{
    // The inset is taken off both sides of the set, and the remainder is kept from going below
    // zero when the area is tiny.
    const int inset = BevelWidth;
    const int x = area.left + inset, y = area.top + inset;
    const int width = std::max(area.Width() - 2 * inset, 0);
    const int height = std::max(area.Height() - 2 * inset, 0);
    const size_t count = Children.Count();
    std::vector<int16_t> encoded = SizeSpec;
    // A set of a document without frames has one frame and no sizes: it takes all of the set.
    encoded.resize(count, -1);
    const std::vector<int> sizes = DivideLength(encoded, Rows ? height : width);
    std::vector<platform::Rect> areas;
    areas.reserve(count);
    // The children lie edge to edge. Sizes of 120, 180, 200 and 100 from 0 start at 0, 120, 300
    // and 500.
    int start = Rows ? y : x;
    for (size_t i = 0; i < count; ++i) {
        if (Rows)
            areas.push_back(platform::Rect{x, start, x + width, start + sizes[i]});
        else
            areas.push_back(platform::Rect{start, y, start + sizes[i], y + height});
        start += sizes[i];
    }
    return areas;
}

// Records the edges for dragging while it places the children: Pos has one entry more than there
// are children, and child i lies between Pos[i] and Pos[i + 1]. The sizes above give 0, 120, 300,
// 500, 600.
void SubFrameSet::LayOut(int x, int y, int width, int height)
{
    Bounds = platform::Rect{x, y, x + width, y + height};
    const std::vector<platform::Rect> areas = ChildAreas(Bounds);
    const size_t count = areas.size();
    Size.assign(count, 0);
    Pos.assign(count + 1, Rows ? y + BevelWidth : x + BevelWidth);
    for (size_t i = 0; i < count; ++i) {
        const platform::Rect& a = areas[i];
        Children[i].LayOut(a.left, a.top, a.Width(), a.Height());
        Size[i] = Rows ? a.Height() : a.Width();
        Pos[i + 1] = Rows ? a.bottom : a.right;
    }
    // Resized and not assigned, so the flags found by FindFixedBorders survive another layout.
    FixedBorder.resize(count + 1, false);
}

void SubFrameSet::SetVisible(bool visible)
{
    for (auto& child : Children)
        child->SetVisible(visible);
}

// Marks the borders that must not be dragged. Border i lies before child i and border i + 1 after
// it, so with NORESIZE on the middle one of three frames borders 1 and 2 are fixed. The caller's
// flags are only raised, never lowered.
void SubFrameSet::FindFixedBorders(bool& lower, bool& upper)
{
    const size_t count = Children.Count();
    FixedBorder.assign(count + 1, false);
    bool anyFixed = false;
    for (size_t i = 0; i < count; ++i) {
        bool before = false, after = false;
        Children[i].FindFixedBorders(before, after);
        if (before)
            FixedBorder[i] = true;
        if (after)
            FixedBorder[i + 1] = true;
        anyFixed = anyFixed || before || after;
    }
    // Seen from a set laid out across this one, every child of it touches both of its edges.
    const SubFrameSet* outer = Parent ? Parent->AsSet() : nullptr;
    // A set running the same way as its parent touches the parent's borders with its first and
    // last child only, so just those two edges are passed on.
    if (outer && outer->Rows == Rows) {
        lower = lower || FixedBorder.front();
        upper = upper || FixedBorder.back();
    } else if (anyFixed) {
        lower = upper = true;
    }
}

void SubFrameSet::RegisterViewers()
{
    for (auto& child : Children)
        child->RegisterViewers();
}

// Returns the set to its state before parsing, apart from the border widths. The refresh file is
// cleared too, or RestartRefresh would have something to start.
void SubFrameSet::ClearFrames()
{
    StopRefresh();
    refreshDelay_ = 0;
    refreshFile_.clear();
    FramesView& frames = MasterSet->Owner();
    while (!Children.Empty()) {
        std::unique_ptr<FrameBase> child = Children.Extract(Children.Count() - 1);
        // Hidden at once, because a retired child may live on until the running event is over.
        child->SetVisible(false);
        frames.Retire(std::move(child));
    }
    Rows = false;
    SizeSpec.clear();
    Size.clear();
    Pos.clear();
    FixedBorder.clear();
    Base.clear();
    BaseTarget.clear();
}

// Finds the border that a point can take hold of, and the set it belongs to. The index is written
// only when a set is returned.
SubFrameSet* SubFrameSet::BorderAt(platform::Point at, int& border)
{
    // The innermost set under the point decides first.
    for (auto& child : Children) {
        if (!child->Bounds.Contains(at))
            continue;
        SubFrameSet* inner = child->AsSet();
        if (Frame* frame = child->AsFrame())
            inner = frame->NestedSet();
        if (inner)
            if (SubFrameSet* found = inner->BorderAt(at, border); found)
                return found;
        break;
    }
    const int along = Rows ? at.y : at.x;
    int best = -1, bestDistance = 0;
    // Only the edges between children are tried; the first and last entries of Pos are the outer
    // edges of the set.
    for (int i = 1; i + 1 < static_cast<int>(Pos.size()); ++i) {
        const int distance = std::abs(along - Pos[static_cast<size_t>(i)]);
        // The second condition settles ties between borders that coincide because a child has no
        // size. With both at 120, a point at 122 takes the later one and a point at 118 the
        // earlier.
        if (best < 0 || distance < bestDistance || (distance == bestDistance && along > Pos[static_cast<size_t>(i)])) {
            best = i;
            bestDistance = distance;
        }
    }
    // Only the nearest border is considered: when that one is fixed the answer is none, even if
    // another is within reach.
    if (best > 0 && bestDistance <= kBorderGrip &&
        !(static_cast<size_t>(best) < FixedBorder.size() && FixedBorder[static_cast<size_t>(best)])) {
        border = best;
        return this;
    }
    return nullptr;
}

// Leaves at least one pixel to the children on both sides: with edges at 0, 120 and 300, border 1
// may go from 1 to 299. The border must be an inner one.
std::pair<int, int> SubFrameSet::BorderRange(int border) const
{
    const size_t b = static_cast<size_t>(border);
    return {Pos[b - 1] + 1, Pos[b + 1] - 1};
}

void SubFrameSet::MoveBorder(int border, int position)
{
    if (border <= 0 || border + 1 >= static_cast<int>(Pos.size()))
        return;
    auto [low, high] = BorderRange(border);
    // Where the neighbouring edges are too close, high falls below low, which std::clamp does not
    // allow; the limit is then low itself.
    Pos[static_cast<size_t>(border)] = std::clamp(position, low, std::max(low, high));
    // All sizes become pixels, not just the two beside the border. Moving border 1 of 0, 120, 300,
    // 500, 600 to 150 makes them 150, 150, 200, 100, and shares and percentages are gone.
    for (size_t i = 0; i + 1 < Pos.size(); ++i)
        SizeSpec[i] = static_cast<int16_t>(std::clamp(Pos[i + 1] - Pos[i], 1, 5000));
    LayOut(Bounds.left, Bounds.top, Bounds.Width(), Bounds.Height());
}

void SubFrameSet::StopRefresh() { refresh_.Stop(); }

void SubFrameSet::StartRefresh(const std::vector<MetaTag>& metas)
{
    for (const MetaTag& meta : metas) {
        int delay = 0;
        std::string url;
        if (!base::SameTextAscii(meta.HttpEq, "refresh") || !ReadRefreshContent(meta.Content, delay, url))
            continue;
        // A later refresh replaces an earlier one, as each would once its META was read.
        refreshDelay_ = delay;
        // The name is resolved once, while the top set's base is still that of this document, and
        // kept for later restarts.
        refreshFile_ = MasterSet->FrameSourceName(url);
        RestartRefresh();
    }
}

void SubFrameSet::RestartRefresh()
{
    if (refreshFile_.empty())
        return;
    refresh_.Start(MasterSet->Owner(), refreshDelay_, refreshFile_, [this](const std::string& target) {
        // A nested set is refreshed by the frame that holds it; the top set by the frame viewer.
        Frame* frame = nullptr;
        for (FrameBase* up = Parent; up && !frame; up = up->Parent)
            frame = up->AsFrame();
        // When the holding frame is unloaded the tick is dropped; only a set with no frame above
        // it reloads the whole page.
        if (frame && !frame->Unloaded)
            frame->LoadIntoFrame(target, {}, true);
        else if (!frame)
            MasterSet->Owner().LoadPage(target);
    });
}

// ---------------------------------------------------------------- FrameSet

FrameSet::FrameSet(FramesView& owner) : SubFrameSet(this, nullptr), owner_(owner) {}

FrameSet::~FrameSet() = default;

// The lists hold plain pointers to frames and viewers that are being retired, so they are emptied
// together with the tree.
void FrameSet::ClearFrames()
{
    SubFrameSet::ClearFrames();
    FrameNameList.Clear();
    Viewers.clear();
    AllFrames.clear();
    Title.clear();
    ShownDocument.clear();
    rememberedSize_ = {};
    FocusedViewer = nullptr;
}

// Rebuilds the lists from nothing by walking the tree, so it has to run after each change of what
// is on screen.
void FrameSet::RegisterViewers()
{
    Viewers.clear();
    AllFrames.clear();
    SubFrameSet::RegisterViewers();
    // Links find only the frames on screen, not those of a nested set put away in a frame's history.
    // A name taken twice belongs to the frame read first: the frames of a document are read before the
    // documents of its frames.
    std::vector<std::pair<int, Frame*>> byDepth;
    // Depth counts the frames above, not the sets. If a document inside the first frame names a
    // frame MENU and the second outer frame has that name too, the outer one, at depth 0, gets it.
    for (Frame* frame : AllFrames) {
        int depth = 0;
        for (FrameBase* up = frame->Parent; up; up = up->Parent)
            depth += up->AsFrame() ? 1 : 0;
        byDepth.emplace_back(depth, frame);
    }
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    FrameNameList.Clear();
    for (const auto& [depth, frame] : byDepth)
        if (!frame->FrameName.empty() && FrameNameList.IndexOfText(frame->FrameName) == base::StringList<Frame*>::npos)
            FrameNameList.Add(frame->FrameName, frame);
    // Only addresses are compared, so a viewer that has already gone is not touched.
    if (FocusedViewer && std::find(Viewers.begin(), Viewers.end(), FocusedViewer) == Viewers.end())
        FocusedViewer = nullptr;
}

// Asks the first handler that is set, in the order strings, stream, buffer, file. One that gives
// nothing is not followed by the next: the kind stays None and the caller falls back on the name.
RequestedDocument FrameSet::RequestDocument(const std::string& name)
{
    RequestedDocument document;
    document.Name = name;
    FramesView& frames = owner_;
    if (frames.OnStringsRequest) {
        const base::StringList<>* strings = nullptr;
        frames.OnStringsRequest(&frames, name, strings);
        if (strings) {
            document.Kind = RequestKind::Strings;
            document.Strings = strings;
        }
    } else if (frames.OnStreamRequest) {
        base::Stream* stream = nullptr;
        frames.OnStreamRequest(&frames, name, stream);
        if (stream) {
            document.Kind = RequestKind::Stream;
            document.Stream = stream;
        }
    } else if (frames.OnBufferRequest) {
        const char* buffer = nullptr;
        int32_t size = 0;
        frames.OnBufferRequest(&frames, name, buffer, size);
        // A buffer without bytes counts as no answer.
        if (buffer && size > 0) {
            document.Kind = RequestKind::Buffer;
            document.Buffer = buffer;
            document.BuffSize = size;
        }
    } else if (frames.OnFileRequest) {
        std::string newName;
        frames.OnFileRequest(&frames, name, newName);
        if (!newName.empty()) {
            document.Kind = RequestKind::File;
            document.Name = newName;
        }
    }
    return document;
}

namespace {

// None and File are both read by name, so the name has to be final before this is called.
DocumentSource SourceOf(const RequestedDocument& document)
{
    switch (document.Kind) {
    case RequestKind::Strings: return DocumentSource::Lines(*document.Strings);
    case RequestKind::Stream: return DocumentSource::FromStream(*document.Stream);
    case RequestKind::Buffer: return DocumentSource::Memory(document.Buffer, document.BuffSize);
    default: return DocumentSource::File(document.Name);
    }
}

}  // namespace

// Reads the document only to see whether it has frames. Sound and script handlers are not bound
// here, so this look raises none of their events. An unreadable file can make it throw, which
// LoadFromURL catches.
bool FrameSet::HoldsFrameDocument(const RequestedDocument& document)
{
    bool isText = false;
    if (!owner_.RequestMode() && IsImageOrTextName(document.Name, isText))
        return false;
    FrameDocumentHandlers handlers;
    handlers.OnInclude = BindSender(&owner_, owner_.OnInclude);
    handlers.LinkPathHook = owner_.LinkPathHook;
    return IsFrameDocument(SourceOf(document), handlers);
}

FrameDocument FrameSet::ReadFrameDocument(const RequestedDocument& document)
{
    FrameDocumentHandlers handlers;
    handlers.OnInclude = BindSender(&owner_, owner_.OnInclude);
    handlers.OnSoundRequest = BindSender(&owner_, owner_.OnSoundRequest);
    handlers.OnScript = BindSender(&owner_, owner_.OnScript);
    handlers.LinkPathHook = owner_.LinkPathHook;
    FrameDocument doc = ParseFrameDocument(SourceOf(document), handlers);
    // The META events are raised after the whole document has been parsed, with the top set as
    // their sender even for a nested document.
    if (owner_.OnMeta)
        for (const MetaTag& meta : doc.Metas)
            owner_.OnMeta(this, meta.HttpEq, meta.Name, meta.Content);
    return doc;
}

// Makes the SRC of a frame into a name that can be opened. The tests go from complete names to
// relative ones, and the result depends on the document being built at that moment.
std::string FrameSet::FrameSourceName(const std::string& src) const
{
    if (owner_.RequestMode())
        return src;
    // A name that is already a path of this host stays as it is.
    if (src.starts_with('/'))
        return src;
    const std::string s = base::UrlToDosNameWithRoot(src, owner_.ServerRoot());
    if (s.find(':') != std::string::npos)
        return s;
    // This base value makes names relative to the current folder and not to the document.
    if (base::SameTextAscii(DocumentBase, "DosPath"))
        return FullHostPath(platform::HostPathFromDosName(s).string());
    if (!DocumentBase.empty()) {
        const std::string dosBase = base::UrlToDosName(DocumentBase);
        // The base is cut after its last separator: if it reads docs\a.htm, the name b.htm becomes
        // docs\b.htm. A base without a separator adds nothing.
        const size_t cut = dosBase.find_last_of("\\:");
        return platform::HostPathFromDosName(dosBase.substr(0, cut == std::string::npos ? 0 : cut + 1) + s).string();
    }
    return platform::HostPathFromDosName(s, std::filesystem::path(BuildingDocument).parent_path()).string();
}

// Replaces everything shown by a new document. One without frames gets a set with a single frame,
// so the rest of the code always deals with a set; one with frames is parsed, laid out and loaded
// frame by frame.
void FrameSet::LoadFromURL(const std::string& name, const std::string& dest)
{
    ClearFrames();
    Nesting = 0;
    std::string shown = name;
    bool isText = false;
    bool frameDocument = false;
    RequestedDocument document;
    if (!owner_.RequestMode() && IsImageOrTextName(name, isText)) {
        shown = FullHostPath(name);
    } else {
        document = RequestDocument(name);
        // The full path goes into the document as well, since HoldsFrameDocument opens it by that
        // name.
        if (document.Kind == RequestKind::None)
            shown = document.Name = FullHostPath(name);
        try {
            frameDocument = HoldsFrameDocument(document);
        } catch (const base::FileOpenError&) {
            // A document that cannot be read is shown as the error page of a set of one frame.
        }
    }
    ShownDocument = shown;
    const platform::Size size = owner_.Host().ClientSize();
    if (!frameDocument) {
        Frame& frame = AddFrame();
        frame.Source = shown;
        frame.Destination = dest;
        LayOut(0, 0, size.width, size.height);
        rememberedSize_ = size;
        // The document asked for above is the one the frame shows: it is not asked for twice.
        frame.LoadContent(document.Kind == RequestKind::None ? nullptr : &document);
        // Comes after the load, which is what creates the viewer to be registered.
        RegisterViewers();
        if (PageView* view = frame.Viewer()) {
            Title = view->PageTitle();
            Base = view->Base();
            BaseTarget = view->BaseTarget();
        }
        return;
    }
    FrameDocument doc = ReadFrameDocument(document);
    // Both fields have to be set before Build, which resolves the source of a frame as it reads
    // the tag.
    DocumentBase = doc.Base;
    // A document served as strings, stream or buffer has no file of its own, so the name asked for
    // stands in when relative sources are resolved.
    BuildingDocument = document.Kind == RequestKind::None || document.Kind == RequestKind::File ? document.Name : shown;
    for (const FrameNode& top : doc.TopSets) {
        InitFromAttributes(top.Attributes);
        Build(top);
    }
    Title = doc.Title;
    LayOut(0, 0, size.width, size.height);
    rememberedSize_ = size;
    LoadContent();
    RegisterViewers();
    bool lower = false, upper = false;
    // Run after loading, when the nested sets exist and can mark their borders as well.
    FindFixedBorders(lower, upper);
    StartRefresh(doc.Metas);
}

void FrameSet::UnloadContent()
{
    SubFrameSet::UnloadContent();
    // Only the top set makes this call, so putting away a nested set leaves the sound handler
    // alone.
    if (owner_.OnSoundRequest)
        owner_.OnSoundRequest(&owner_, "", 0, true);
}

}  // namespace vqx::html
