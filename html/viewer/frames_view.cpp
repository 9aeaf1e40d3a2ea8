/*
 * Shows one tree of frames at a time and moves between documents: a page loads into a new set
 * beside the one shown and takes its place once it has loaded. The sets left behind stay in
 * history_, newest first, with historyPos_ marking the one shown, while each frame also keeps a
 * history that Back and Forward try first. Whatever is replaced goes through Retire, which keeps
 * it alive until the release message arrives, so an event handler can return through the object
 * that raised it. Loads run between paired SetBusy calls, and several operations refuse to start
 * while Busy(). Link clicks, border drags, printing and changed settings are all passed from here
 * to the viewers in the tree.
 */
#include "html/viewer/frames_view.h"

#include <algorithm>
#include <filesystem>

#include "base/dos_name.h"
#include "base/finally.h"
#include "base/short_text.h"
#include "html/viewer/document_names.h"
#include "html/viewer/printing.h"
#include "platform/host_path.h"
#include "platform/scheme_canvas.h"

namespace vqx::html {

namespace {

// The copy's limit: its first, 16-bit desktop stopped at 32000 characters; this one at 16 MiB, within
// the clipboard collector's buffer.
constexpr int32_t kMaxCopyLength = 16 * 1024 * 1024;
// CopySelection refuses a selection of kMaxCopyLength characters or more, so this check at compile
// time keeps the longest copy, 16777215 characters, below the collector's buffer size.
static_assert(kMaxCopyLength < ClipboardCollector::kBufferSize);

// Lowered: shadow on the top and left, highlight on the bottom and right.
void DrawBevel(platform::Canvas& canvas, const platform::Rect& r, int width, const platform::SystemColors& colors)
{
    using platform::Color;
    using platform::SystemColor;
    canvas.SetPen(platform::Pen{platform::ToRgb(Color::System(SystemColor::ButtonFace), colors), 1, platform::PenStyle::Clear});
    // Each pass paints a ring one pixel thick, one pixel further in: with width 2, the rectangle
    // 0,0,100,50 gets the rings 0,0,100,50 and 1,1,99,49.
    for (int i = 0; i < width; ++i) {
        const platform::Rect e{r.left + i, r.top + i, r.right - i, r.bottom - i};
        // A rectangle too small for the full width stops here instead of being painted with
        // crossed edges.
        if (e.IsEmpty())
            return;
        canvas.SetBrush(platform::Brush{platform::ToRgb(Color::System(SystemColor::ButtonShadow), colors)});
        canvas.FillRect(platform::Rect{e.left, e.top, e.right, e.top + 1});
        canvas.FillRect(platform::Rect{e.left, e.top, e.left + 1, e.bottom});
        // The highlight comes second, so it takes the two corner pixels it shares with the shadow,
        // bottom left and top right.
        canvas.SetBrush(platform::Brush{platform::ToRgb(Color::System(SystemColor::ButtonHighlight), colors)});
        canvas.FillRect(platform::Rect{e.left, e.bottom - 1, e.right, e.bottom});
        canvas.FillRect(platform::Rect{e.right - 1, e.top, e.right, e.bottom});
    }
}

// Large insets can turn the result inside out; the caller tests IsEmpty before it uses such a
// rectangle.
platform::Rect Inset(const platform::Rect& r, int dx, int dy)
{
    return platform::Rect{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}


}  // namespace

// current_ holds a set from here until the destructor, which is why the methods use it without a
// null test. The set gets a reference to a viewer still under construction.
FramesView::FramesView(platform::ViewHost& host, ViewSlotFactory& slots, const DocumentServices& services)
    : host_(host), slots_(slots), services_(services), current_(std::make_shared<FrameSet>(*this))
{
    // Only the first, empty set has an outer bevel.
    current_->BevelWidth = 2;
}

FramesView::~FramesView()
{
    // Frames and viewers go before the lists their handlers refer to.
    history_.clear();
    // history_ can share this set, so it is destroyed here only once the history has let go of it
    // and nothing in retired_ holds it.
    current_.reset();
    retired_.clear();
}

// ---------------------------------------------------------------- busy state

void FramesView::ReportBusy()
{
    const bool busy = Busy();
    // Only a change reaches the program: loads nested in one another, or several busy viewers, do
    // not repeat the same report.
    if (busy == reportedBusy_)
        return;
    // Stored before the handler runs, so a handler that causes another report with the same state
    // is not called again.
    reportedBusy_ = busy;
    if (OnProcessing)
        OnProcessing(this, busy);
}

void FramesView::SetBusy(bool busy)
{
    // Calls nest: a link that loads a page raises the depth to 1 in LinkClicked and to 2 in
    // LoadPage, and processing_ falls only when both have ended. The clamp keeps a surplus
    // SetBusy(false) from going below 0 and swallowing the next true.
    busyDepth_ = std::max(busyDepth_ + (busy ? 1 : -1), 0);
    processing_ = busyDepth_ > 0;
    ReportBusy();
}

void FramesView::ViewerBusy(PageView* view, bool busy)
{
    // A viewer stands in the list at most once, so repeated reports of busy are undone by a single
    // report of the end. An end from a viewer no longer listed, as after LoadPage cleared the
    // list, changes nothing.
    auto found = std::find(busyViewers_.begin(), busyViewers_.end(), view);
    if (busy && found == busyViewers_.end())
        busyViewers_.push_back(view);
    else if (!busy && found != busyViewers_.end())
        busyViewers_.erase(found);
    ReportBusy();
}

void FramesView::StopSound()
{
    if (OnSoundRequest)
        OnSoundRequest(this, "", 0, true);
}

// Walks a part of the tree and takes its viewers out of busyViewers_. A viewer destroyed before it
// reports its end would otherwise stay there as a dangling pointer and still count as busy.
void FramesView::ForgetBusy(FrameBase& part)
{
    if (Frame* frame = part.AsFrame()) {
        if (PageView* view = frame->Viewer())
            std::erase(busyViewers_, view);
        if (SubFrameSet* nested = frame->NestedSet())
            ForgetBusy(*nested);
    } else if (SubFrameSet* set = part.AsSet()) {
        for (auto& child : set->Children)
            ForgetBusy(*child);
    }
}

// Takes ownership of a part removed from the tree and delays its destruction to HandleMessage,
// because the call may come from an event of a viewer inside that part.
void FramesView::Retire(std::unique_ptr<FrameBase> part)
{
    if (!part)
        return;
    ForgetBusy(*part);
    // The dragged set may lie inside the part, so any drag under way is given up without looking
    // where it belongs; MouseUp then finds no drag to finish.
    if (dragSet_)
        dragSet_ = nullptr;
    // The list holds parts, slots and sets alike as shared_ptr<void>; the deleter taken from the
    // typed pointer still destroys each of them properly.
    retired_.push_back(std::shared_ptr<FrameBase>(std::move(part)));
    host_.PostMessage(kReleaseMessage);
}

void FramesView::Retire(std::unique_ptr<ViewSlot> slot)
{
    if (!slot)
        return;
    std::erase(busyViewers_, &slot->View());
    retired_.push_back(std::shared_ptr<ViewSlot>(std::move(slot)));
    host_.PostMessage(kReleaseMessage);
}

void FramesView::Retire(std::shared_ptr<SubFrameSet> set)
{
    if (!set)
        return;
    // The set is shared, so releasing it later drops one reference; a set that a history entry or
    // current_ still holds lives on.
    retired_.push_back(std::move(set));
    host_.PostMessage(kReleaseMessage);
}

void FramesView::HandleMessage(int message)
{
    if (message != kReleaseMessage)
        return;
    // A set or frame released may hold the last reference to another one: take the list first.
    std::vector<std::shared_ptr<void>> released = std::move(retired_);
    retired_.clear();
    // What the destructors retire in their turn lands in the emptied retired_ and posts a message
    // of its own, so this list does not change while it is being destroyed.
    released.clear();
}

// ---------------------------------------------------------------- documents

int32_t FramesView::SinglePosition(const FrameSet& set) const
{
    // One position can describe only a set with a single viewer; with several viewers, or none,
    // the entry gets 0.
    return set.Viewers.size() == 1 ? set.Viewers.front()->GetPosition() : 0;
}

void FramesView::LoadPage(const std::string& url)
{
    // Both ways through this method end in RecordHistory. Finally lowers the busy depth on return
    // and on an exception alike.
    SetBusy(true);
    base::Finally busy([this] { SetBusy(false); });
    busyViewers_.clear();
    auto [name, dest] = SplitAnchor(url);
    StopSound();
    // The same document, compared without regard to ASCII case, is loaded again into the set
    // already shown; a link to another anchor in it takes this way too.
    if (!name.empty() && base::SameTextAscii(name, current_->ShownDocument)) {
        // Read before the load, which replaces the viewer that knows the position.
        const int32_t position = SinglePosition(*current_);
        // The frames of the set are replaced: the old ones stay alive until this event is over.
        current_->LoadFromURL(name, dest);
        RecordHistory(current_, position, false);
        return;
    }
    // The new set is filled while the old one is still current, so a document that fails to load
    // leaves the old page shown and the history untouched.
    auto set = std::make_shared<FrameSet>(*this);
    try {
        set->LoadFromURL(name, dest);
    } catch (...) {
        set->SetVisible(false);
        // Retired rather than dropped here, so that its viewers outlive the events of the failed
        // load.
        Retire(set);
        throw;
    }
    // Must come before UnloadContent, after which the viewer no longer has the page the position
    // belongs to.
    const int32_t position = SinglePosition(*current_);
    current_->UnloadContent();
    current_->SetVisible(false);
    // Keeps the old set alive past the assignment to current_, until RecordHistory files it in the
    // history or retires it.
    std::shared_ptr<FrameSet> old = current_;
    current_ = set;
    const platform::Size size = host_.ClientSize();
    // Laid out before it is made visible, so the frames appear in their places.
    current_->LayOut(0, 0, size.width, size.height);
    current_->SetVisible(true);
    host_.Invalidate(platform::Rect{0, 0, size.width, size.height});
    RecordHistory(old, position, true);
}

void FramesView::RequestPage(const std::string& url)
{
    // Outside request mode the call does nothing.
    if (RequestMode())
        LoadPage(url);
}

void FramesView::RefreshPage()
{
    SetBusy(true);
    base::Finally busy([this] { SetBusy(false); });
    busyViewers_.clear();
    current_->UnloadContent();
    // The -1 stands for no given position, as in GoToHistory for a set with several viewers.
    current_->ReloadContent(-1);
}

// Files the page left in the entry at historyPos_, drops the entries newer than it and puts the
// current page in front. With entries C, B, A and B shown, loading D retires C and leaves D, B, A.
// newSet tells whether oldSet was replaced; when false it is current_ itself and must not be
// retired.
void FramesView::RecordHistory(std::shared_ptr<FrameSet> oldSet, int32_t oldPosition, bool newSet)
{
    // Without a history to hold it, a replaced set has no further use and is retired at once.
    if (settings_.HistoryMaxCount <= 0 || current_->ShownDocument.empty()) {
        if (newSet)
            Retire(std::move(oldSet));
        return;
    }
    if (!history_.empty()) {
        // The entry was made when its page was first shown; title and position are filled in now
        // because they can change while the page is read.
        HistoryEntry& entry = history_[static_cast<size_t>(historyPos_)];
        entry.File = oldSet->ShownDocument;
        entry.Set = oldSet;
        entry.Title = oldSet->Title;
        entry.Position = oldPosition;
        // Leaving for a new page ends the way forward inside the old set's frames as well, so
        // coming back to it offers no newer entries there.
        if (newSet)
            for (Frame* frame : oldSet->AllFrames)
                frame->TrimFrameHistory();
    } else if (newSet) {
        // With no entry to file it in, as with the empty set from the constructor, the old set is
        // let go.
        Retire(std::move(oldSet));
    }
    // Runs from the older end down to 0, so erasing entry i does not shift the entries still to be
    // visited.
    for (int i = historyPos_ - 1; i >= 0; --i) {
        Retire(history_[static_cast<size_t>(i)].Set);
        history_.erase(history_.begin() + i);
    }
    historyPos_ = 0;
    // The position 0 is provisional until the page is left, by RecordHistory or GoToHistory.
    history_.insert(history_.begin(), HistoryEntry{current_->ShownDocument, current_, current_->Title, 0});
    // One entry is added per call and SetHistoryMaxCount empties the list, so at most one is over
    // the limit: with a limit of 3, the fourth entry, at index 3, goes.
    if (static_cast<int>(history_.size()) > settings_.HistoryMaxCount) {
        Retire(history_[static_cast<size_t>(settings_.HistoryMaxCount)].Set);
        history_.erase(history_.begin() + settings_.HistoryMaxCount);
    }
    NotifyHistoryChange();
}

void FramesView::RecordFrameLoad()
{
    // Without a position from the caller, the one already stored in the current entry is written
    // back unchanged.
    RecordFrameLoad(history_.empty() ? 0 : history_[static_cast<size_t>(historyPos_)].Position);
}

// A load inside one frame adds an entry that shares the set with the entry before it; GoToHistory
// recognises such neighbours by target == current_.
void FramesView::RecordFrameLoad(int32_t leftAt) { RecordHistory(current_, leftAt, false); }

void FramesView::NotifyHistoryChange()
{
    if (OnHistoryChange)
        OnHistoryChange(this);
}

void FramesView::GoToHistory(int index)
{
    // These tests also cover an empty history, so the indexing below always finds an entry.
    if (index == historyPos_ || index < 0 || index >= HistoryCount() || Busy())
        return;
    if (!current_->ShownDocument.empty()) {
        HistoryEntry& shown = history_[static_cast<size_t>(historyPos_)];
        shown.Title = current_->Title;
        shown.Position = current_->Viewers.empty() ? 0 : current_->Viewers.front()->GetPosition();
    }
    const HistoryEntry& entry = history_[static_cast<size_t>(index)];
    // A copy of its own keeps the target set alive whatever happens to the history entry during
    // the reload.
    std::shared_ptr<FrameSet> target = entry.Set;
    // The target is laid out and reloaded while hidden, and the set shown is unloaded only
    // afterwards. If the reload throws, current_ and historyPos_ still name the old page.
    if (target && target != current_) {
        SetBusy(true);
        base::Finally busy([this] { SetBusy(false); });
        target->ResetSizeMemory();
        target->SetVisible(false);
        const platform::Size size = host_.ClientSize();
        target->LayOut(0, 0, size.width, size.height);
        // The entry's position is meant for a single viewer; with several, -1 leaves the position
        // to the frames.
        target->ReloadContent(target->Viewers.size() == 1 ? entry.Position : -1);
        target->SetVisible(true);
        current_->UnloadContent();
        current_->SetVisible(false);
        current_ = target;
        host_.Invalidate(platform::Rect{0, 0, size.width, size.height});
    } else if (target && !current_->Viewers.empty()) {
        // Both entries share the set shown, so nothing is loaded and only the first viewer moves.
        current_->Viewers.front()->SetPosition(entry.Position);
    }
    historyPos_ = index;
    NotifyHistoryChange();
}

std::vector<FrameState> FramesView::FrameStates() const
{
    std::vector<FrameState> states;
    // A set with a single frame, or none, yields an empty list, which RestoreFrameStates takes as
    // nothing to restore.
    if (current_->AllFrames.size() < 2)
        return states;
    for (const Frame* frame : current_->AllFrames) {
        // A frame showing a nested set cannot be described by one document and position, so the
        // whole set is reported as having no states.
        if (frame->NestedSet())
            return {};
        const PageView* view = frame->Viewer();
        states.push_back({frame->FrameName, view ? frame->Source : std::string(), view ? view->GetPosition() : 0});
    }
    return states;
}

bool FramesView::RestoreFrameStates(const std::vector<FrameState>& states)
{
    const std::vector<FrameState> shown = FrameStates();
    // States fit only a set with the same frames: the count and then the names in order must agree
    // before any frame is touched, so a mismatch changes nothing.
    if (shown.empty() || shown.size() != states.size())
        return false;
    for (size_t i = 0; i < states.size(); ++i)
        if (shown[i].Name != states[i].Name)
            return false;
    SetBusy(true);
    base::Finally busy([this] { SetBusy(false); });
    // A frame that becomes a set adds frames of its own to the list: only the set's own are restored.
    const std::vector<Frame*> frames = current_->AllFrames;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (states[i].Document.empty())
            continue;
        // Caught per frame, so one missing document does not keep the later frames from being
        // restored.
        try {
            frames[i]->ShowAsLeft(states[i].Document, states[i].Position);
        } catch (const std::exception&) {
            // The document has gone from the package since: the frame keeps what its author gave it.
        }
    }
    // Loading into the frames can add or remove viewers, so the shared lists are read anew before
    // anyone uses them.
    current_->RegisterViewers();
    NotifyHistoryChange();
    return true;
}

void FramesView::HistoryBack()
{
    // Undoes the latest step wherever it was made: among frames with an older entry, the one whose
    // shown entry has the highest visit number goes back. With visit 7 shown in one frame and 9 in
    // another, the second moves. If no frame can go back, the whole set does.
    Frame* best = nullptr;
    for (Frame* frame : current_->AllFrames) {
        // The cast to int matters: an empty history gives -2 in the test below, where an unsigned
        // count would wrap to a huge number. With 3 entries, indexes 0 and 1 can go back.
        const int count = static_cast<int>(frame->FrameHistory.Count());
        if (frame->FrameHistoryIndex <= count - 2 &&
            (!best || frame->FramePositions[static_cast<size_t>(frame->FrameHistoryIndex)].Visit >
                          best->FramePositions[static_cast<size_t>(best->FrameHistoryIndex)].Visit))
            best = frame;
    }
    if (best)
        best->GoToFrameHistory(best->FrameHistoryIndex + 1);
    else
        GoToHistory(historyPos_ + 1);
    StopSound();
}

void FramesView::HistoryForward()
{
    // The mirror of HistoryBack: it compares the next newer entries, at index - 1, and takes the
    // lowest visit number, so steps are repeated in the order they were first made.
    Frame* best = nullptr;
    int16_t bestVisit = 0;
    for (Frame* frame : current_->AllFrames) {
        if (frame->FrameHistoryIndex <= 0)
            continue;
        const int16_t visit = frame->FramePositions[static_cast<size_t>(frame->FrameHistoryIndex - 1)].Visit;
        if (visit >= 9999)
            continue;
        if (!best || visit < bestVisit) {
            best = frame;
            bestVisit = visit;
        }
    }
    if (best)
        best->GoToFrameHistory(best->FrameHistoryIndex - 1);
    else
        GoToHistory(historyPos_ - 1);
    StopSound();
}

bool FramesView::BackButtonEnabled() const
{
    if (historyPos_ <= HistoryCount() - 2)
        return true;
    // The same test as in HistoryBack, so a frame that could go back enables the button even when
    // the set's own history has no older entry.
    for (Frame* frame : current_->AllFrames)
        if (frame->FrameHistoryIndex <= static_cast<int>(frame->FrameHistory.Count()) - 2)
            return true;
    return false;
}

bool FramesView::FwdButtonEnabled() const
{
    if (historyPos_ >= 1)
        return true;
    for (Frame* frame : current_->AllFrames)
        if (frame->FrameHistoryIndex > 0)
            return true;
    return false;
}

// Empties both the history of sets and the histories of the frames shown; the current set stays on
// the screen.
void FramesView::DropHistory()
{
    bool had = !history_.empty();
    for (size_t i = history_.size(); i-- > 0;) {
        // The set shown is not retired: current_ still owns it, and erasing the entry just drops a
        // reference. A set shared by several entries is retired several times, which only adds
        // references.
        if (history_[i].Set != current_)
            Retire(history_[i].Set);
        history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (Frame* frame : current_->AllFrames) {
        had = had || frame->FrameHistory.Count() > 0;
        frame->ClearFrameHistory();
    }
    historyPos_ = 0;
    // had is true if either kind of history held something, so dropping nothing raises no event.
    if (had)
        NotifyHistoryChange();
}

void FramesView::SetHistoryMaxCount(int16_t count)
{
    if (count == settings_.HistoryMaxCount || count < 0)
        return;
    // Emptied before the limit changes, because RecordHistory removes only one entry per call and
    // could not shorten a list that is far too long.
    DropHistory();
    settings_.HistoryMaxCount = count;
    ForEachViewer([this](PageView& view) {
        view.ClearHistory();
        view.SetSettings(settings_);
    });
}

void FramesView::ClearViewer()
{
    if (Busy())
        return;
    // The set shown is left out because it is not replaced but emptied by ClearFrames and used
    // again.
    for (HistoryEntry& entry : history_)
        if (entry.Set != current_)
            Retire(entry.Set);
    history_.clear();
    current_->ClearFrames();
    // The set is empty again, so it gets back the outer bevel it had after construction.
    current_->BevelWidth = 2;
    linkUrl_.clear();
    linkTarget_.clear();
    historyPos_ = 0;
    const platform::Size size = host_.ClientSize();
    host_.Invalidate(platform::Rect{0, 0, size.width, size.height});
    NotifyHistoryChange();
}

std::string FramesView::ExpandDocName(const std::string& name)
{
    std::string trimmed(base::TrimSpaces(name));
    // A name that is already a path of this host (the expanded name of a document shown) stays as it is.
    if (trimmed.starts_with('/'))
        return trimmed;
    std::string s = base::UrlToDosNameWithRoot(trimmed, settings_.ServerRoot);
    // A name with a drive, as in "C:...", or one starting with two backslashes is complete and is
    // not combined with any base.
    if ((s.size() > 1 && s[1] == ':') || s.starts_with("\\\\"))
        return s;
    PageView* active = ActiveView();
    // The active viewer's base comes first; with several frames and none focused, the set's own
    // base serves.
    std::string docBase = active ? active->Base() : current_->Base;
    if (!docBase.empty()) {
        // The base "DosPath" is a marker rather than a folder: the name is returned in its DOS
        // form, not turned into a host path.
        if (base::SameTextAscii(docBase, "DosPath"))
            return s;
        // Base and name are joined as they are, with no separator put between them.
        return platform::HostPathFromDosName(base::UrlToDosName(docBase) + s).string();
    }
    if (active)
        return active->ExpandLinkName(name);
    // With neither a base nor an active viewer, the name is relative to the folder of the document
    // shown: for "/docs/index.htm" that is "/docs".
    std::filesystem::path folder = std::filesystem::path(current_->ShownDocument).parent_path();
    return platform::HostPathFromDosName(s, folder).string();
}

// ---------------------------------------------------------------- links

void FramesView::LinkClicked(PageView* view, Frame* frame, const std::string& url, const std::string& target,
                             bool& handled)
{
    // Set before any test, so the viewer counts the click as dealt with even when it is ignored
    // because a load is running.
    handled = true;
    if (Busy())
        return;
    linkUrl_ = url;
    linkTarget_ = target;
    // An empty target falls back first to the viewer's own base target, then to those of the
    // enclosing sets from the innermost outwards; the first that is not empty wins.
    if (linkTarget_.empty())
        linkTarget_ = view->BaseTarget();
    for (FrameBase* up = frame ? frame->Parent : nullptr; linkTarget_.empty() && up; up = up->Parent)
        if (SubFrameSet* set = up->AsSet())
            linkTarget_ = set->BaseTarget;
    if (OnHotSpotTargetClick) {
        bool targetHandled = false;
        // The program sees the resolved target and may take the link over; linkUrl_ and
        // linkTarget_ stay set either way.
        OnHotSpotTargetClick(this, linkTarget_, linkUrl_, targetHandled);
        if (targetHandled)
            return;
    }

    Frame* destination = nullptr;
    bool top = false;
    if (linkTarget_.empty() || base::SameTextAscii(linkTarget_, "_self")) {
        if (!frame)
            return;
        destination = frame;
    } else if (size_t found = current_->FrameNameList.IndexOfText(base::AsciiUpper(linkTarget_));
               found != base::StringList<Frame*>::npos) {
        // Frame names are looked up in upper case and ahead of _top and _parent, so a frame that
        // bears one of those names would receive the link.
        destination = current_->FrameNameList.ObjectAt(found);
    } else if (base::SameTextAscii(linkTarget_, "_top")) {
        top = true;
    } else if (base::SameTextAscii(linkTarget_, "_parent")) {
        // Sets of the same document are passed over: the parent is the frame whose document holds the
        // clicked frame's set, or the top set.
        FrameBase* up = frame ? frame->Parent : nullptr;
        // The climb ends at the top set at the latest, recognised by being its own MasterSet.
        while (up && !up->AsFrame() && up != up->MasterSet)
            up = up->Parent;
        if (!up)
            return;
        if (Frame* parentFrame = up->AsFrame())
            destination = parentFrame;
        else
            top = true;
    } else {
        // A target that matches no frame and no keyword is left to the program as a request for
        // another window, and nothing changes here.
        if (OnBlankWindowRequest)
            OnBlankWindowRequest(this, linkTarget_, linkUrl_);
        return;
    }

    auto [name, dest] = SplitAnchor(linkUrl_);
    // An empty name means the link has just an anchor; it stays empty, so LoadIntoFrame keeps to
    // the frame's current Source.
    if (!name.empty() && !RequestMode())
        name = view->ExpandLinkName(name);
    SetBusy(true);
    base::Finally busy([this] { SetBusy(false); });
    // With a single viewer, another document replaces the whole set through LoadPage instead of
    // loading inside the frame. A link within the same document stays in the frame.
    if (destination && current_->Viewers.size() == 1 && !name.empty() &&
        !base::SameTextAscii(name, current_->ShownDocument))
        top = true;
    if (top)
        LoadPage(name + dest);
    else
        destination->LoadIntoFrame(name, dest, true);
}

// Prepares a viewer for its frame: the shared settings, the frame's margins and scrolling, then
// the events. The handlers below are handed over as they stand at this call.
void FramesView::SetUpViewer(PageView& view, Frame& frame)
{
    view.SetSettings(settings_);
    view.SetMarginWidth(frame.MarginWidth);
    view.SetMarginHeight(frame.MarginHeight);
    if (frame.NoScroll)
        view.SetScrollBars(ScrollStyle::None);

    view.SetOnFormSubmit(OnFormSubmit);
    view.SetOnBitmapRequest(OnBitmapRequest);
    view.SetOnImageRequest(OnImageRequest);
    view.SetOnScript(OnScript);
    view.SetOnObjectClick(OnObjectClick);
    view.OnMeta = OnMeta;
    view.OnPrintHeader = OnPrintHeader;
    view.OnPrintFooter = OnPrintFooter;
    view.OnInclude = OnInclude;
    view.OnSoundRequest = OnSoundRequest;
    view.OnImageClick = OnImageClick;
    view.OnImageOver = OnImageOver;
    view.OnRightClick = OnRightClick;
    view.LinkPathHook = LinkPathHook;

    // The lambdas keep plain pointers to the viewer and its frame. The viewer belongs to the
    // frame's slot, so the frame has to outlive it, and both must go before this object, as the
    // destructor arranges.
    PageView* viewer = &view;
    Frame* owner = &frame;
    // Looks up OnHotSpotTargetCovered when the event comes, so a handler assigned after this
    // viewer was set up is still called.
    view.OnHotSpotCovered = [this, viewer](PageView*, const std::string& url) {
        if (OnHotSpotTargetCovered)
            OnHotSpotTargetCovered(viewer, viewer->HoverTarget(), url);
    };
    view.OnHotSpotClick = [this, viewer, owner](PageView*, const std::string& url, bool& handled) {
        LinkClicked(viewer, owner, url, viewer->HoverTarget(), handled);
    };
    view.OnProcessing = [this, viewer](EventSender, bool on) { ViewerBusy(viewer, on); };
    // Recorded in the top set, whose FocusedViewer ActiveView returns when there are several
    // viewers.
    view.OnEnter = [owner, viewer](PageView*) { owner->MasterSet->FocusedViewer = viewer; };
    view.OnMetaRefresh = [owner](PageView*, int16_t delay, const std::string& url) { owner->SetRefresh(delay, url); };
}

// ---------------------------------------------------------------- the reader's view

PageView* FramesView::ActiveView() const
{
    // A lone viewer is active without ever having had the focus. Otherwise the result is null
    // until some viewer is entered, so callers must test it.
    if (current_->Viewers.size() == 1)
        return current_->Viewers.front();
    return current_->FocusedViewer;
}

std::string FramesView::CurrentTitle() const { return current_->Title; }

const std::string& FramesView::CurrentDocument() const { return current_->ShownDocument; }

void FramesView::SelectAllText()
{
    if (PageView* view = ActiveView())
        view->SelectAll();
}

void FramesView::CopySelection()
{
    PageView* view = ActiveView();
    if (!view)
        return;
    const int32_t length = view->SelLength();
    if (length <= 0)
        return;
    if (length >= kMaxCopyLength)
        throw BufferTooSmall("Selected text exceeds buffer size");
    view->CopyToClipboard();
}

bool FramesView::SearchText(const std::string& text, bool matchCase)
{
    PageView* view = ActiveView();
    return view && view->Find(text, matchCase);
}

void FramesView::PrintPages(platform::Printer& printer, int fromPage, int toPage)
{
    if (PageView* view = ActiveView())
        view->Print(printer, fromPage, toPage);
}

int FramesView::PrintFrameSet(platform::Printer& printer, int fromPage, int toPage)
{
    // A set without viewers also returns 0 here, since all_of holds for an empty range.
    if (Busy() || std::all_of(current_->Viewers.begin(), current_->Viewers.end(),
                              [](PageView* view) { return view->Doc().Empty(); }))
        return 0;
    // What goes on paper: the bevels of the frames and each frame's document in its place on the page.
    struct PrintedFrame {
        platform::Rect inner;
        platform::Rect content;
        PageView* view;
        // Created only when the print job supplies its canvas; null until then.
        std::unique_ptr<PrintedDocument> pages;
    };
    std::vector<platform::Rect> bevels;
    std::vector<PrintedFrame> frames;
    const int border = std::max(current_->BorderSize, 0);
    // Walks the tree as the layout does, but with areas on paper. The lambda receives itself as
    // self so that it can recurse. Sets only pass their area on, while a frame with a nested set
    // gets its bevel and is then descended into.
    auto collect = [&](auto& self, SubFrameSet& set, const platform::Rect& area) -> void {
        const std::vector<platform::Rect> areas = set.ChildAreas(area);
        for (size_t i = 0; i < areas.size(); ++i) {
            FrameBase& child = set.Children[i];
            if (SubFrameSet* inner = child.AsSet()) {
                self(self, *inner, areas[i]);
                continue;
            }
            Frame* frame = child.AsFrame();
            if (border > 0)
                bevels.push_back(areas[i]);
            if (SubFrameSet* nested = frame->NestedSet()) {
                self(self, *nested, areas[i]);
            } else if (PageView* view = frame->Viewer(); view && !view->Doc().Empty()) {
                // For an area of 0,0,400,300 with border 2 and margins 10 and 5, inner is
                // 2,2,398,298 and content is 12,7,388,293. Inner bounds the drawing, content
                // places the text.
                const platform::Rect inner = Inset(areas[i], border, border);
                const platform::Rect content = Inset(inner, view->MarginWidth(), view->MarginHeight());
                // A frame too small to leave room inside its margins prints just its bevel.
                if (!content.IsEmpty())
                    frames.push_back(PrintedFrame{inner, content, view, nullptr});
            }
        }
    };

    const PrintMargins margins = settings_.Margins;
    return RunPrintJob(
        printer, current_->Title, services_.Screen->Device().pixelsPerInchY, margins, fromPage, toPage,
        [&](platform::Canvas& canvas, const PrintArea& area) -> PagePrinter {
            collect(collect, *current_, area.Page);
            for (PrintedFrame& frame : frames)
                frame.pages = std::make_unique<PrintedDocument>(frame.view->Doc(), canvas, frame.content);
            // Captures the canvas, the area and the local lists by reference, so it may be called
            // only while RunPrintJob is running.
            return [&](int page, bool shown) {
                if (!shown) {
                    // A page that is not shown must still be gone through in each document, so
                    // that the next page starts where this one would have ended.
                    for (PrintedFrame& frame : frames)
                        frame.pages->SkipPage(canvas, PageClip{frame.inner, {}}, 3 * area.Sheet.width);
                } else {
                    for (PrintedFrame& frame : frames)
                        frame.pages->PrintPage(canvas, PageClip{frame.inner, {}});
                    // The bevels and the header and footer change these, so they are saved here
                    // and put back for the documents on the next page.
                    const platform::FontDescription font = canvas.Font();
                    const platform::Pen pen = canvas.GetPen();
                    const platform::Brush brush = canvas.GetBrush();
                    // The documents were clipped to their inner areas, and the bevels lie just
                    // outside those.
                    canvas.SetClipRect(std::nullopt);
                    for (const platform::Rect& bevel : bevels)
                        DrawBevel(canvas, bevel, border, services_.Colors);
                    bool stop = false;
                    PrintBands(canvas, area, nullptr, OnPrintHeader, OnPrintFooter, page, stop);
                    canvas.SetFont(font);
                    canvas.SetPen(pen);
                    canvas.SetBrush(brush);
                    if (stop)
                        return true;
                }
                // The job goes on until the longest document is done: frames of 2 and 5 pages take
                // 5 sheets. If no frame had room for its content, the range is empty and one page
                // of bevels ends the job.
                return std::all_of(frames.begin(), frames.end(), [](const PrintedFrame& f) { return f.pages->Done(); });
            };
        });
}

int32_t FramesView::SelLength() const
{
    PageView* view = ActiveView();
    return view ? view->SelLength() : 0;
}

void FramesView::SetSelLength(int32_t length)
{
    if (PageView* view = ActiveView())
        view->SetSelLength(length);
}

// ---------------------------------------------------------------- host input

void FramesView::Resized()
{
    const platform::Size size = host_.ClientSize();
    current_->LayOut(0, 0, size.width, size.height);
    host_.Invalidate(platform::Rect{0, 0, size.width, size.height});
}

void FramesView::Paint(platform::Canvas& canvas, const platform::Rect& area)
{
    const platform::SystemColors& colors = services_.Colors;
    // The borders are painted through a wrapping canvas under a colour scheme, so that
    // PaintBorders itself needs to know only the system colours.
    if (settings_.Colors != platform::ColorScheme::AsWritten) {
        platform::SchemeCanvas shown(canvas, settings_.Colors, colors);
        PaintBorders(shown, area);
    } else {
        PaintBorders(canvas, area);
    }
}

void FramesView::PaintBorders(platform::Canvas& canvas, const platform::Rect& area)
{
    const platform::SystemColors& colors = services_.Colors;
    canvas.SetBrush(platform::Brush{platform::ToRgb(platform::Color::System(platform::SystemColor::ButtonFace), colors)});
    canvas.FillRect(area);
    if (current_->BevelWidth > 0)
        DrawBevel(canvas, current_->Bounds, current_->BevelWidth, colors);
    if (current_->BorderSize > 0)
        for (Frame* frame : current_->AllFrames)
            DrawBevel(canvas, frame->Bounds, current_->BorderSize, colors);
}

platform::Rect FramesView::FocusLine(int position) const
{
    // Valid only during a drag, as it reads dragSet_. The line spans the whole set and is two
    // pixels thick: position 120 covers 119 up to 121.
    const platform::Rect& b = dragSet_->Bounds;
    if (dragSet_->Rows)
        return platform::Rect{b.left, position - 1, b.right, position + 1};
    return platform::Rect{position - 1, b.top, position + 1, b.bottom};
}

void FramesView::PassToOwnHandler(const FramesMouseEvent& handler, const MouseInput& input)
{
    if (!handler)
        return;
    // Viewers and nested sets deal with their own mouse input, so only a point in a frame with
    // neither reaches the program's handler.
    for (Frame* frame : current_->AllFrames)
        if (frame->Empty() && frame->Bounds.Contains(input.at)) {
            handler(this, input);
            return;
        }
}

void FramesView::MouseMove(const MouseInput& input)
{
    if (dragSet_) {
        // The range can be empty: between neighbours at 100 and 101 it runs from 101 down to 100.
        // std::clamp needs low <= high, hence the max, which then holds the line at 101.
        auto [low, high] = dragSet_->BorderRange(dragBorder_);
        // The line stays between the borders beside the one dragged, as the reader's mouse would be held.
        dragPosition_ = std::clamp(dragSet_->Rows ? input.at.y : input.at.x, low, std::max(low, high));
        const platform::Rect line = FocusLine(dragPosition_);
        // During a drag only this line moves; the frames keep their sizes until MouseUp.
        slots_.ShowFocusLine(&line);
        return;
    }
    int border = 0;
    SubFrameSet* set = current_->BorderAt(input.at, border);
    if (set) {
        host_.SetCursor(set->Rows ? platform::CursorShape::SplitRows : platform::CursorShape::SplitColumns);
        return;
    }
    host_.SetCursor(settings_.Cursor);
    PassToOwnHandler(OnMouseMove, input);
}

void FramesView::MouseDown(const MouseInput& input)
{
    // Another button pressed during a drag must not start a second one or reach the program.
    if (dragSet_)
        return;
    int border = 0;
    SubFrameSet* set = input.button == MouseButton::Left ? current_->BorderAt(input.at, border) : nullptr;
    if (!set) {
        PassToOwnHandler(OnMouseDown, input);
        return;
    }
    dragSet_ = set;
    dragBorder_ = border;
    dragPosition_ = set->Pos[static_cast<size_t>(border)];
    // Shows the line at once, before the mouse has moved.
    MouseMove(input);
}

void FramesView::MouseUp(const MouseInput& input)
{
    if (!dragSet_) {
        PassToOwnHandler(OnMouseUp, input);
        return;
    }
    // Brings dragPosition_ up to the point of release, still within the border's range, before the
    // line is taken away.
    MouseMove(input);
    slots_.ShowFocusLine(nullptr);
    // The drag is over before the border moves, so whatever the new layout sets off no longer
    // finds a dragged set.
    SubFrameSet* set = std::exchange(dragSet_, nullptr);
    set->MoveBorder(dragBorder_, dragPosition_);
    host_.Invalidate(set->Bounds);
}

void FramesView::SetFocus()
{
    if (PageView* view = ActiveView())
        view->Host().SetFocus();
    else
        host_.SetFocus();
}

// ---------------------------------------------------------------- settings passed on

void FramesView::PassOnSettings()
{
    // Viewers receive the whole settings record, so a setter below has only to change its field
    // and call this.
    ForEachViewer([this](PageView& view) { view.SetSettings(settings_); });
}

void FramesView::SetViewImages(bool show)
{
    // Refused during a load, and silently: the setting keeps its old value.
    if (Busy())
        return;
    settings_.ViewImages = show;
    PassOnSettings();
}

void FramesView::SetImageCacheCount(int16_t count)
{
    if (Busy())
        return;
    settings_.ImageCacheCount = count;
    PassOnSettings();
}

void FramesView::SetNoSelect(bool noSelect)
{
    settings_.NoSelect = noSelect;
    PassOnSettings();
}

void FramesView::SetDefBackground(platform::Color color)
{
    settings_.DefBackground = color;
    PassOnSettings();
}

void FramesView::SetDefFontName(const std::string& name)
{
    if (base::SameTextAscii(name, settings_.DefFontName))
        return;
    // Cut to 31 characters. A longer name therefore never equals the stored one, and setting it
    // again passes the settings on again.
    settings_.DefFontName = name.substr(0, 31);
    PassOnSettings();
}

void FramesView::SetDefPreFontName(const std::string& name)
{
    if (base::SameTextAscii(name, settings_.DefPreFontName))
        return;
    settings_.DefPreFontName = name.substr(0, 31);
    PassOnSettings();
}

void FramesView::SetDefFontSize(int16_t size)
{
    // Sizes below 6 are raised to 6.
    settings_.DefFontSize = std::max<int16_t>(size, 6);
    PassOnSettings();
}

void FramesView::SetDefFontColor(platform::Color color)
{
    settings_.DefFontColor = color;
    PassOnSettings();
}

void FramesView::SetDefHotSpotColor(platform::Color color)
{
    settings_.DefHotSpotColor = color;
    PassOnSettings();
}

void FramesView::SetCursor(platform::CursorShape cursor)
{
    settings_.Cursor = cursor;
    PassOnSettings();
}

void FramesView::SetServerRoot(const std::string& root)
{
    std::string& serverRoot = settings_.ServerRoot;
    // Trimmed, cut to 255 characters and then freed of one trailing backslash, so "C:\web\" is
    // kept as "C:\web".
    serverRoot = std::string(base::TrimSpaces(root)).substr(0, 255);
    if (serverRoot.ends_with('\\'))
        serverRoot.pop_back();
    PassOnSettings();
}

void FramesView::SetPrintMargins(double left, double right, double top, double bottom)
{
    settings_.Margins = {left, right, top, bottom};
    PassOnSettings();
}

void FramesView::SetZoom(int16_t percent)
{
    if (percent == settings_.Zoom)
        return;
    settings_.Zoom = percent;
    // The viewers first: their windows are placed in the frames' places at their own zoom.
    PassOnSettings();
    Resized();
}

void FramesView::SetColors(platform::ColorScheme scheme)
{
    if (scheme == settings_.Colors)
        return;
    settings_.Colors = scheme;
    PassOnSettings();
    const platform::Size size = host_.ClientSize();
    // The borders are painted by this object rather than by the viewers, so the new scheme needs a
    // repaint of the whole area here.
    host_.Invalidate(platform::Rect{0, 0, size.width, size.height});
}

}  // namespace vqx::html
