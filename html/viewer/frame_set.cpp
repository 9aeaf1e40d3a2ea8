#include "html/viewer/frame_set.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/short_text.h"
#include "html/viewer/document_names.h"
#include "html/viewer/frames_view.h"

namespace vqx::html {

namespace {

constexpr int kMaxNesting = 4;

}  // namespace

bool IsImageOrTextName(const std::string& name, bool& isText)
{
    const std::string ext = LowerExtension(name);
    isText = ext == ".txt";
    return isText || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".png";
}

// ---------------------------------------------------------------- Frame

Frame::Frame(FrameSet* masterSet, SubFrameSet* owner) : FrameBase(masterSet), owner_(owner) {}

Frame::~Frame() = default;

PageView& Frame::EnsureViewer()
{
    if (!slot_) {
        FramesView& frames = MasterSet->Owner();
        slot_ = frames.Slots().CreateSlot();
        frames.SetUpViewer(slot_->View(), *this);
        slot_->SetBounds(Bounds);
        slot_->SetVisible(true);
    }
    return slot_->View();
}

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

void Frame::ShowErrorPage(const std::string& name)
{
    PageView& view = EnsureViewer();
    // The image name makes the engine draw its built-in error picture.
    std::string page = "<p><img src=\"qw%&.bmp\" alt=\"Error\"> Can't load " + name;
    try {
        view.LoadHtmlBuffer(page.data(), static_cast<int32_t>(page.size()));
    } catch (const base::Exception&) {
        // The error page is all there is to show; a failure to show it leaves the frame empty.
    }
}

void Frame::RecordFrameHistory(const std::string& name, int32_t position)
{
    if (!FramePositions.Empty() && Viewer())
        FramePositions[static_cast<size_t>(FrameHistoryIndex)].Pos = Viewer()->GetPosition();
    TrimFrameHistory();
    FrameHistoryIndex = 0;
    FrameHistory.Insert(0, name);
    auto entry = std::make_unique<FramePosition>();
    entry->Pos = position;
    entry->Visit = MasterSet->Owner().NextVisit();
    FramePositions.Insert(0, std::move(entry));
    MasterSet->RegisterViewers();
    MasterSet->Owner().NotifyHistoryChange();
}

void Frame::TrimFrameHistory()
{
    for (int i = FrameHistoryIndex - 1; i >= 0; --i) {
        FrameHistory.Delete(static_cast<size_t>(i));
        FramePositions.Delete(static_cast<size_t>(i));
    }
    FrameHistoryIndex = 0;
}

void Frame::ClearFrameHistory()
{
    FrameHistory.Clear();
    FramePositions.Clear();
    FrameHistoryIndex = 0;
}

void Frame::LoadContent() { LoadContent(nullptr); }

void Frame::LoadContent(const RequestedDocument* known)
{
    if (Source.empty() || MasterSet->Nesting >= kMaxNesting)
        return;
    FramesView& frames = MasterSet->Owner();
    ++MasterSet->Nesting;
    try {
        bool isText = false;
        RequestedDocument document;
        if (!frames.RequestMode() && IsImageOrTextName(Source, isText))
            document.Name = Source;
        else
            document = known ? *known : MasterSet->RequestDocument(Source);
        if (document.Kind == RequestKind::None)
            document.Name = frames.ExpandDocName(Source);
        // FIXME: a frame whose document is itself a FRAMESET document holds a nested set once the
        // frame-document reader exists; until then every document goes into a viewer.
        PageView& view = EnsureViewer();
        LoadByKind(view, document, Destination);
        loaded_ = document;
        ClearFrameHistory();
        FrameHistory.Add(Source);
        auto entry = std::make_unique<FramePosition>();
        entry->Pos = view.GetPosition();
        entry->Visit = frames.NextVisit();
        FramePositions.Add(std::move(entry));
    } catch (const std::exception&) {
        ShowErrorPage(Source);
    }
    --MasterSet->Nesting;
    Unloaded = false;
}

void Frame::ReloadContent(int32_t position)
{
    if (PageView* view = Viewer()) {
        try {
            RequestedDocument document;
            bool isText = false;
            if (!MasterSet->Owner().RequestMode() && IsImageOrTextName(Source, isText))
                document.Name = Source;
            else
                document = MasterSet->RequestDocument(Source);
            if (document.Kind == RequestKind::None)
                document.Name = MasterSet->Owner().ExpandDocName(Source);
            LoadByKind(*view, document, {});
        } catch (const std::exception&) {
            ShowErrorPage(Source);
        }
        view->SetPosition(position >= 0 ? position : SavedPosition);
    } else {
        LoadContent();
    }
    Unloaded = false;
}

void Frame::UnloadContent()
{
    if (PageView* view = Viewer()) {
        SavedPosition = view->GetPosition();
        view->Clear();
    }
    Unloaded = true;
}

void Frame::LayOut(int x, int y, int width, int height)
{
    Bounds = platform::Rect{x, y, x + width, y + height};
    const int bevel = MasterSet->BorderSize > 0 ? MasterSet->BorderSize : 0;
    if (slot_) {
        platform::Rect inner{x + bevel, y + bevel, x + width - bevel, y + height - bevel};
        if (inner.IsEmpty())
            inner = platform::Rect{x, y, x, y};
        slot_->SetBounds(inner);
    }
}

void Frame::SetVisible(bool visible)
{
    if (slot_)
        slot_->SetVisible(visible);
}

void Frame::LoadIntoFrame(const std::string& name, const std::string& dest, bool record)
{
    const std::string wanted = name.empty() ? Source : name;
    const bool same = base::SameTextAscii(wanted, Source) && Viewer();
    const std::string oldSource = Source;
    Source = wanted;
    try {
        if (same) {
            Viewer()->JumpToAnchor(dest);
            return;
        }
        FramesView& frames = MasterSet->Owner();
        RequestedDocument document;
        bool isText = false;
        if (!frames.RequestMode() && IsImageOrTextName(wanted, isText))
            document.Name = wanted;
        else
            document = MasterSet->RequestDocument(wanted);
        if (document.Kind == RequestKind::None)
            document.Name = wanted;
        PageView& view = EnsureViewer();
        try {
            LoadByKind(view, document, dest);
        } catch (const InOutError&) {
            throw InOutError("Can't load: " + wanted);
        }
        loaded_ = document;
        if (record) {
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
    } catch (...) {
        Source = oldSource;
        throw;
    }
}

void Frame::GoToFrameHistory(int index)
{
    if (index == FrameHistoryIndex || index < 0 || index >= static_cast<int>(FrameHistory.Count()))
        return;
    PageView* view = Viewer();
    if (view && !FramePositions.Empty())
        FramePositions[static_cast<size_t>(FrameHistoryIndex)].Pos = view->GetPosition();
    const std::string name = FrameHistory[static_cast<size_t>(index)];
    if (!base::SameTextAscii(name, Source))
        LoadIntoFrame(name, {}, false);
    if (PageView* shown = Viewer())
        shown->SetPosition(FramePositions[static_cast<size_t>(index)].Pos);
    Source = name;
    FrameHistoryIndex = index;
    MasterSet->RegisterViewers();
    MasterSet->Owner().NotifyHistoryChange();
}

// ---------------------------------------------------------------- SubFrameSet

Frame& SubFrameSet::AddFrame()
{
    auto frame = std::make_unique<Frame>(MasterSet, this);
    Frame& added = *frame;
    Frames.Add(std::move(frame));
    return added;
}

void SubFrameSet::LoadContent()
{
    for (auto& frame : Frames)
        frame->LoadContent();
}

void SubFrameSet::ReloadContent(int32_t position)
{
    // One position stands for the set only when it has a single frame; otherwise each frame goes back
    // to where it was left.
    for (auto& frame : Frames)
        frame->ReloadContent(Frames.Count() == 1 ? position : -1);
}

void SubFrameSet::UnloadContent()
{
    for (auto& frame : Frames)
        frame->UnloadContent();
}

void SubFrameSet::LayOut(int x, int y, int width, int height)
{
    Bounds = platform::Rect{x, y, x + width, y + height};
    const int inset = BevelWidth;
    x += inset;
    y += inset;
    width = std::max(width - 2 * inset, 0);
    height = std::max(height - 2 * inset, 0);
    if (Frames.Empty())
        return;
    // FIXME: ROWS and COLS share the area once frame documents are read; a set of its own document has
    // one frame, which takes all of it.
    const int count = static_cast<int>(Frames.Count());
    for (int i = 0; i < count; ++i) {
        if (Rows)
            Frames[static_cast<size_t>(i)].LayOut(x, y + height * i / count, width, height / count);
        else
            Frames[static_cast<size_t>(i)].LayOut(x + width * i / count, y, width / count, height);
    }
}

void SubFrameSet::SetVisible(bool visible)
{
    for (auto& frame : Frames)
        frame->SetVisible(visible);
}

void SubFrameSet::ClearFrames()
{
    FramesView& frames = MasterSet->Owner();
    while (!Frames.Empty()) {
        std::unique_ptr<Frame> frame = Frames.Extract(Frames.Count() - 1);
        frame->SetVisible(false);
        frames.Retire(std::move(frame));
    }
    Rows = false;
    Base.clear();
    BaseTarget.clear();
}

// ---------------------------------------------------------------- FrameSet

FrameSet::FrameSet(FramesView& owner) : SubFrameSet(this), owner_(owner) {}

FrameSet::~FrameSet() = default;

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

void FrameSet::RegisterViewers()
{
    Viewers.clear();
    AllFrames.clear();
    for (auto& frame : Frames) {
        AllFrames.push_back(frame.get());
        if (PageView* view = frame->Viewer())
            Viewers.push_back(view);
    }
    if (FocusedViewer && std::find(Viewers.begin(), Viewers.end(), FocusedViewer) == Viewers.end())
        FocusedViewer = nullptr;
}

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

void FrameSet::LoadFromURL(const std::string& name, const std::string& dest)
{
    ClearFrames();
    Nesting = 0;
    std::string shown = name;
    bool isText = false;
    RequestedDocument document;
    if (!owner_.RequestMode() && IsImageOrTextName(name, isText)) {
        shown = FullHostPath(name);
    } else {
        document = RequestDocument(name);
        if (document.Kind == RequestKind::None)
            shown = FullHostPath(name);
    }
    ShownDocument = shown;
    // FIXME: FRAMESET documents are read into frames and nested sets once the frame-document reader
    // exists; until then every document is shown in one frame.
    Frame& frame = AddFrame();
    frame.Source = shown;
    frame.Destination = dest;
    const platform::Size size = owner_.Host().ClientSize();
    LayOut(0, 0, size.width, size.height);
    rememberedSize_ = size;
    // The document asked for above is the one the frame shows: it is not asked for twice.
    frame.LoadContent(document.Kind == RequestKind::None ? nullptr : &document);
    RegisterViewers();
    if (PageView* view = frame.Viewer()) {
        Title = view->PageTitle();
        Base = view->Base();
        BaseTarget = view->BaseTarget();
    }
}

void FrameSet::UnloadContent()
{
    SubFrameSet::UnloadContent();
    if (owner_.OnSoundRequest)
        owner_.OnSoundRequest(&owner_, "", 0, true);
}

}  // namespace vqx::html
