/*
 * Takes a page from a package, or from an HTML or text file of its own, and shows it in viewers
 * that have no window. PageInput settles the source once, from the extension; from then on a null
 * package_ marks a page of its own. Load and LoadFrames set the hooks for images, and in a package
 * for links and frame documents, before they start the load that calls them. The hooks hold the
 * PageInput's address and answer from its members, so it must outlive their use. The viewers lay
 * out for a client size that is merely a number, so each change of it is followed by Resized.
 */
#include "tools/vqx/page_input.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "base/exception.h"
#include "base/dos_name.h"
#include "base/short_text.h"
#include "html/parser/frame_document.h"
#include "platform/host_path.h"
#include "tools/vqx/package_input.h"

namespace vqx::tool {

// A dot before the last separator belongs to a folder: "docs.v2/readme" has its last dot at 4 and
// its slash at 7, so the result is empty, while "Pics\A.GIF" gives ".gif".
std::string LowerExtension(std::string_view name)
{
    size_t folder = name.find_last_of("\\/:");
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (folder != std::string_view::npos && dot < folder))
        return {};
    return base::AsciiLower(name.substr(dot));
}

// ---------------------------------------------------------------- HeadlessViewer

PageServices::PageServices(platform::Canvas& screen, platform::ImageLibrary* library) : images_(library)
{
    // services_ points into this same object, at images_, so a copied PageServices would still
    // refer to the images of the first.
    services_.Screen = &screen;
    services_.Images = &images_;
}

void PageMeasuring::RequirePassword(const Args& args, const package::DocSettings& settings)
{
    // Without the qualifier the name would find this member itself, and the call would never end.
    tool::RequirePassword(args, settings);
}

HeadlessViewer::HeadlessViewer(const PageServices& services, int width, int fontSize)
    : host_(platform::Size{width, 1}), view_(host_, services.Services())
{
    // The window's defaults for a page without colours of its own.
    view_.SetDefFontColor(platform::kBlack);
    // The height is 1 until FitHeight or SetClientHeight sets a real one; only the width matters
    // to a caller that just wants the text.
    view_.SetDefBackground(platform::kWhite);
    view_.SetDefFontSize(static_cast<int16_t>(fontSize));
    view_.Resized();
}

// Call it once a page is loaded, since it reads the document's height. The sum is made in 64 bits,
// so a height near the int limit is clamped and does not overflow; a document 1000 high gives
// 1003.
int HeadlessViewer::FitHeight()
{
    // Three more than the document: the vertical bar shows from the height less two on.
    const auto height = static_cast<int>(
        std::clamp<int64_t>(int64_t{view_.DocHeight()} + 3, 1, std::numeric_limits<int32_t>::max()));
    host_.client.height = height;
    view_.Resized();
    return height;
}

void HeadlessViewer::SetClientHeight(int height)
{
    host_.client.height = height;
    view_.Resized();
}

std::string HeadlessViewer::Text()
{
    // Works through the viewer's own selection, so whatever was selected before is replaced.
    view_.SelectAll();
    return view_.SelText();
}

// ---------------------------------------------------------------- HeadlessFrames

namespace {

// The window of one frame: where the frame viewer put it.
class SlotHost : public HeadlessHost {
public:
    SlotHost() : HeadlessHost(platform::Size{1, 1}) {}
    platform::Rect bounds;
    bool visible = false;
};

// host_ is declared before view_ because the view is built on it and must be destroyed first.
class HeadlessSlot : public html::ViewSlot {
public:
    HeadlessSlot(const html::DocumentServices& services, int fontSize) : view_(host_, services)
    {
        view_.SetDefFontColor(platform::kBlack);
        view_.SetDefBackground(platform::kWhite);
        view_.SetDefFontSize(static_cast<int16_t>(fontSize));
    }
    html::PageView& View() override { return view_; }
    void SetBounds(const platform::Rect& bounds) override
    {
        // bounds keeps the rectangle as given, while the client is at least 1 by 1: a frame of
        // width 0 is laid out for width 1, and Paint still skips it by its empty bounds.
        host_.bounds = bounds;
        host_.client = platform::Size{std::max(bounds.Width(), 1), std::max(bounds.Height(), 1)};
        view_.Resized();
    }
    void SetVisible(bool visible) override { host_.visible = visible; }

private:
    SlotHost host_;
    html::PageView view_;
};

}  // namespace

// frames_ comes last among the members: it is handed this object as its slot factory, and
// CreateSlot needs services_ and fontSize_ already set.
HeadlessFrames::HeadlessFrames(const PageServices& services, platform::Size size, int fontSize)
    : services_(services), host_(size), fontSize_(fontSize),
      frames_(std::make_unique<html::FramesView>(host_, *this, services.Services()))
{
    frames_->SetDefFontColor(platform::kBlack);
    frames_->SetDefBackground(platform::kWhite);
    frames_->SetDefFontSize(static_cast<int16_t>(fontSize));
}

// The frame viewer goes while this object, its host and slot factory, is still whole.
HeadlessFrames::~HeadlessFrames() { frames_.reset(); }

std::unique_ptr<html::ViewSlot> HeadlessFrames::CreateSlot()
{
    return std::make_unique<HeadlessSlot>(services_.Services(), fontSize_);
}

void HeadlessFrames::Paint(platform::Canvas& canvas)
{
    const platform::Size size = host_.ClientSize();
    frames_->Paint(canvas, platform::Rect{0, 0, size.width, size.height});
    for (html::PageView* view : frames_->CurrentFrameSet().Viewers) {
        // The view's host tells where its frame lies; a host that is no SlotHost carries no place
        // and is passed over.
        const auto* slot = dynamic_cast<const SlotHost*>(&view->Host());
        if (!slot || !slot->visible || slot->bounds.IsEmpty())
            continue;
        const platform::Rect& b = slot->bounds;
        // With the frame's left edge at 200 the origin is -200, so the view's own 0 lands at 200
        // on the canvas. The clip is given in the frame's coordinates too, and both are reset
        // before the next frame is placed.
        canvas.SetOrigin(platform::Point{-b.left, -b.top});
        canvas.SetClipRect(platform::Rect{0, 0, b.Width(), b.Height()});
        view->Paint(canvas, platform::Rect{0, 0, b.Width(), b.Height()});
        canvas.SetClipRect(std::nullopt);
        canvas.SetOrigin(platform::Point{0, 0});
    }
}

// ---------------------------------------------------------------- PageInput

PageInput::PageInput(const std::string& path, int32_t key) : path_(path)
{
    std::string ext = LowerExtension(path);
    if (ext == ".htm" || ext == ".html" || ext == ".txt") {
        plainText_ = ext == ".txt";
        // Leaves package_ and requests_ null; the file itself is first read when a page is loaded.
        return;
    }
    package_ = std::make_unique<package::Package>();
    // The key has to be on the package before it is opened.
    package_->PackageKey = key;
    OpenPackageFile(*package_, path);
    requests_ = std::make_unique<package::ContentRequests>(*package_);
}

void PageInput::Load(html::PageView& view, const std::string& page)
{
    // The link hook appends while a page loads, so the list of the page before must be gone first.
    linkedPages_.clear();
    if (!package_) {
        if (!page.empty())
            throw base::Exception("a page name is only taken with a package");
        pageName_ = path_;
        view.SetOnImageRequest([this](html::PageView* sender, const std::string& src, base::MemoryStream*& out) {
            // One buffer serves every request: an image's bytes last only until the next image is
            // asked for.
            out = ReadFolderImage(sender, src, folderImage_) ? &folderImage_ : nullptr;
        });
        if (plainText_)
            view.LoadPlainTextFile(path_);
        else
            view.LoadHtmlFile(path_);
        return;
    }
    std::string name = page.empty() ? package_->Settings.HomePage : page;
    if (name.empty())
        throw base::Exception(path_ + " names no home page; give the page's name");
    base::MemoryStream& stream = requests_->PageRequest(name);
    // LastPageName and LastPageFound speak of the latest request, so they are read before another
    // can be made.
    pageName_ = requests_->LastPageName();
    if (!requests_->LastPageFound())
        throw base::Exception("\"" + Printable(name) + "\" is no member of " + path_);
    view.LinkPathHook = LinkRecorder();
    view.SetOnImageRequest([this](html::PageView*, const std::string& src, base::MemoryStream*& out) {
        out = &requests_->ImageRequest(src);
    });
    view.LoadHtmlStream(stream);
}

// The part from '#' on is cut before the lookup, so "a.htm#top" records "a.htm", and without a '#'
// the whole link is taken. Links that are no HTML member are rewritten but not recorded, and a
// page linked twice is listed twice.
html::LinkPathHookType PageInput::LinkRecorder()
{
    return [this](const std::string& value) {
        std::string rewritten = requests_->RewriteLink(value);
        // A link to a place on a page leads to that page all the same.
        const std::string page = rewritten.substr(0, rewritten.find('#'));
        std::string ext = LowerExtension(page);
        if ((ext == ".htm" || ext == ".html") && package_->HasMember(page))
            linkedPages_.push_back(page);
        return rewritten;
    };
}

bool PageInput::IsFramePage(const std::string& page)
{
    if (!package_)
        return !plainText_ && html::IsFrameDocument(html::DocumentSource::File(path_));
    std::string name = page.empty() ? package_->Settings.HomePage : page;
    base::MemoryStream& stream = requests_->PageRequest(name);
    // A missing page counts as no frame page, which leaves it to Load to raise the error.
    if (!requests_->LastPageFound())
        return false;
    return html::IsFrameDocument(html::DocumentSource::FromStream(stream));
}

void PageInput::LoadFrames(html::FramesView& frames, const std::string& page)
{
    linkedPages_.clear();
    if (!package_) {
        if (!page.empty())
            throw base::Exception("a page name is only taken with a package");
        pageName_ = path_;
        frames.OnImageRequest = [this](html::PageView* sender, const std::string& src, base::MemoryStream*& out) {
            out = ReadFolderImage(sender, src, folderImage_) ? &folderImage_ : nullptr;
        };
        frames.LoadPage(path_);
        return;
    }
    std::string name = page.empty() ? package_->Settings.HomePage : page;
    // Made only for the resolved name, which LoadPage is given below; the stream it returns is not
    // used.
    requests_->PageRequest(name);
    pageName_ = requests_->LastPageName();
    frames.LinkPathHook = LinkRecorder();
    frames.OnImageRequest = [this](html::PageView*, const std::string& src, base::MemoryStream*& out) {
        out = &requests_->ImageRequest(src);
    };
    frames.OnStreamRequest = [this](html::FramesView*, const std::string& src, base::Stream*& out) {
        base::MemoryStream& stream = requests_->PageRequest(src);
        // Null tells the frame viewer that the package has no such page.
        out = requests_->LastPageFound() ? &stream : nullptr;
    };
    frames.LoadPage(pageName_);
}

// Both paths are made canonical before they are compared, so that ".." and symbolic links are
// resolved first. out is cleared even when the answer is false.
bool PageInput::ReadFolderImage(const html::PageView* page, const std::string& source, base::MemoryStream& out) const
{
    namespace fs = std::filesystem;
    try {
        out.Clear();
        const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(path_)).parent_path());
        // The name is taken as the viewer takes it, from the folder of the page that names it: a frame's
        // page may lie in a folder below the frame set's.
        const fs::path file = fs::weakly_canonical(
            page ? fs::path(page->ExpandLinkName(source))
                 : platform::HostPathFromDosName(base::UrlToDosName(source), folder));
        // A page of its own shows the images beside it, not whatever file its names reach.
        auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
        // The comparison goes by path components: for the folder /a/doc, the file
        // /a/document/x.png differs at the second name and is refused, though as plain text it
        // begins alike.
        if (end != folder.end() || !fs::is_regular_file(file))
            return false;
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        out.Write(bytes.data(), bytes.size());
        // Writing leaves the position at the end; the reader starts from the first byte.
        out.Seek(0, base::SeekOrigin::Beginning);
        return !bytes.empty();
    } catch (const std::exception&) {
        // An image that cannot be resolved or read is simply missing and does not stop the page.
        return false;
    }
}

void ShowAnimationsAt(html::Document& document, std::optional<int> frame, std::optional<int> ms)
{
    // Every image steps frame by frame, so that each frame's disposal leaves the canvas as playing it
    // would; the images step together, so that copies of one animation compose each frame once.
    std::vector<int> steps;
    for (html::GifImage* gif : document.AnimatedImages) {
        if (frame) {
            // Steps only lead forward: frame 5 of a 3-frame image now at 1 gives min(5, 3) - 1 =
            // 2, and an image already past the frame gives 0. When both moments are given, frame
            // wins.
            steps.push_back(std::max(std::min(*frame, gif->FrameCount()) - gif->CurrentFrame, 0));
        } else if (ms) {
            gif->SetAnimate(false, 0);
            gif->SetAnimate(true, 0);
            steps.push_back(gif->PlanTicks(*ms, html::Document::kTimerInterval));
        }
    }
    // steps holds one count per image, in the order of AnimatedImages.
    html::StepTogether(document.AnimatedImages, steps);
}

std::string PageArgument(const Args& args)
{
    args.ExpectPositional(1, 2);
    // An empty result stands for the home page; a name given is converted, since member names are
    // in the Windows set.
    return args.Positional().size() > 1 ? TypedToWindows1252(args.Positional()[1]) : std::string();
}

void ChooseHeadlessPlatform()
{
    // A value the user has set, even an empty one, is kept. Qt reads the variable when its
    // application object is made, so a later call would have no effect.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace vqx::tool
