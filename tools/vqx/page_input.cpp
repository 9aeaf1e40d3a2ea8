#include "tools/vqx/page_input.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/exception.h"
#include "base/dos_name.h"
#include "base/short_text.h"
#include "platform/host_path.h"
#include "tools/vqx/package_input.h"

namespace vqx::tool {

namespace {

std::string LowerExtension(std::string_view name)
{
    size_t folder = name.find_last_of("\\/:");
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (folder != std::string_view::npos && dot < folder))
        return {};
    return base::AsciiLower(name.substr(dot));
}

}  // namespace

// ---------------------------------------------------------------- HeadlessViewer

HeadlessServices::HeadlessServices() : screen_(1, 1), images_(&library_)
{
    services_.Screen = &screen_.GetCanvas();
    services_.Images = &images_;
}

HeadlessViewer::HeadlessViewer(const HeadlessServices& services, int width, int fontSize)
    : host_(platform::Size{width, 1}), view_(host_, services.Services())
{
    // The window's defaults for a page without colours of its own.
    view_.SetDefFontColor(platform::kBlack);
    view_.SetDefBackground(platform::kWhite);
    view_.SetDefFontSize(static_cast<int16_t>(fontSize));
    view_.Resized();
}

int HeadlessViewer::FitHeight(int maxHeight)
{
    // Three more than the document: the vertical bar shows from the height less two on.
    int height = std::clamp<int32_t>(view_.DocHeight() + 3, 1, maxHeight);
    host_.client.height = height;
    view_.Resized();
    return height;
}

void HeadlessViewer::Paint(platform::Canvas& canvas)
{
    view_.Paint(canvas, platform::Rect{0, 0, host_.client.width, host_.client.height});
}

std::string HeadlessViewer::Text()
{
    view_.SelectAll();
    return view_.SelText();
}

// ---------------------------------------------------------------- PageInput

PageInput::PageInput(const std::string& path, int32_t key) : path_(path)
{
    std::string ext = LowerExtension(path);
    if (ext == ".htm" || ext == ".html" || ext == ".txt") {
        plainText_ = ext == ".txt";
        return;
    }
    package_ = std::make_unique<package::Package>();
    package_->PackageKey = key;
    OpenPackageFile(*package_, path);
    requests_ = std::make_unique<package::ContentRequests>(*package_);
}

void PageInput::Load(html::PageView& view, const std::string& page)
{
    linkedPages_.clear();
    if (!package_) {
        if (!page.empty())
            throw base::Exception("a page name is only taken with a package");
        pageName_ = path_;
        view.SetOnImageRequest([this](void*, const std::string& src, base::MemoryStream*& out) {
            out = ReadFolderImage(src, folderImage_) ? &folderImage_ : nullptr;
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
    pageName_ = requests_->LastPageName();
    if (!requests_->LastPageFound())
        throw base::Exception("\"" + Printable(name) + "\" is no member of " + path_);
    view.LinkPathHook = [this](const std::string& value) {
        std::string rewritten = requests_->RewriteLink(value);
        std::string ext = LowerExtension(rewritten);
        if ((ext == ".htm" || ext == ".html") && package_->HasMember(rewritten))
            linkedPages_.push_back(rewritten);
        return rewritten;
    };
    view.SetOnImageRequest([this](void*, const std::string& src, base::MemoryStream*& out) {
        out = &requests_->ImageRequest(src);
    });
    view.LoadHtmlStream(stream);
}

bool PageInput::ReadFolderImage(const std::string& source, base::MemoryStream& out) const
{
    namespace fs = std::filesystem;
    try {
        out.Clear();
        const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(path_)).parent_path());
        const fs::path file = fs::weakly_canonical(platform::HostPathFromDosName(base::UrlToDosName(source), folder));
        // A page of its own shows the images beside it, not whatever file its names reach.
        auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
        if (end != folder.end() || !fs::is_regular_file(file))
            return false;
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        out.Write(bytes.data(), bytes.size());
        out.Seek(0, base::SeekOrigin::Beginning);
        return !bytes.empty();
    } catch (const std::exception&) {
        return false;
    }
}

void ShowAnimationsAt(html::Document& document, std::optional<int> frame, std::optional<int> ms)
{
    for (html::GifImage* gif : document.AnimatedImages) {
        if (frame) {
            // Frame by frame, so that each frame's disposal leaves the canvas as playing it would.
            const int last = std::min(*frame, gif->FrameCount());
            for (int n = gif->CurrentFrame + 1; n <= last; ++n)
                gif->SetCurrentFrame(n);
        } else if (ms) {
            gif->SetAnimate(false, 0);
            gif->SetAnimate(true, 0);
            for (int t = html::Document::kTimerInterval; t <= *ms; t += html::Document::kTimerInterval)
                gif->CheckTime(t, nullptr);
        }
    }
}

std::string PageArgument(const Args& args)
{
    args.ExpectPositional(1, 2);
    return args.Positional().size() > 1 ? TypedToLatin1(args.Positional()[1]) : std::string();
}

// ---------------------------------------------------------------- HeadlessApplication

struct HeadlessApplication::State {
    int argc = 1;
    char name[4] = {'v', 'q', 'x', '\0'};
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
};

HeadlessApplication::HeadlessApplication() : state_(std::make_unique<State>())
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A caller that runs the command in-process may have its application already.
    if (!QGuiApplication::instance())
        state_->app = std::make_unique<QGuiApplication>(state_->argc, state_->argv);
}

HeadlessApplication::~HeadlessApplication() = default;

}  // namespace vqx::tool
