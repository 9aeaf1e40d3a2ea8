#include "tools/vqx/page_input.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/dos_name.h"
#include "base/exception.h"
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

// The names the viewer shows itself, so that links to them are made relative to the page; the
// extension counts by its first four characters (".HTML" as ".HTM").
bool IsViewableName(std::string_view name)
{
    static constexpr std::array<std::string_view, 7> kViewable = {".htm", ".html", ".gif", ".jpg",
                                                                   ".bmp", ".jpe", ".png"};
    std::string ext = LowerExtension(name).substr(0, 4);
    for (std::string_view v : kViewable)
        if (ext == v)
            return true;
    return false;
}

std::string FolderOf(std::string_view name)
{
    size_t end = name.find_last_of("\\:");
    return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw base::Exception("cannot open " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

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
}

std::string PageInput::LoadPage(const std::string& page)
{
    if (!package_) {
        if (!page.empty())
            throw base::Exception("a page name is only taken with a package");
        pageName_ = path_;
        return ReadWholeFile(path_);
    }
    std::string name = page.empty() ? package_->Settings.HomePage : page;
    if (name.empty())
        throw base::Exception(path_ + " names no home page; give the page's name");
    std::string requested = name;
    // As the viewer asks for a page: the resolved (or last tried) name decides the page's folder.
    bool found = package_->ResolveMemberName(name);
    pageFolder_ = FolderOf(name);
    pageName_ = name;
    if (!found)
        throw base::Exception("\"" + Printable(requested) + "\" is no member of " + path_);
    base::MemoryStream member;
    package_->ExpandMember(name, member);
    const auto& bytes = member.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

std::string PageInput::RewriteLink(const std::string& value) const
{
    static constexpr std::array<std::string_view, 4> kSchemes = {"FILE:", "HTTP:", "MAILTO:", "FTP:"};
    if (value.empty() || value[0] == '#')
        return value;
    if (value.starts_with("asis:"))
        return value.substr(5);
    std::string upper = base::AsciiUpper(value);
    for (std::string_view scheme : kSchemes)
        if (upper.starts_with(scheme))
            return value;
    std::string name = base::UrlToDosName(value);
    if (name.starts_with(".\\"))
        name.erase(0, 2);
    if (IsViewableName(name))
        name = package::CollapseDotDot(pageFolder_ + name);
    return name;
}

html::ParseHandlers PageInput::Handlers()
{
    html::ParseHandlers handlers;
    if (package_)
        handlers.LinkPathHook = [this](const std::string& value) { return RewriteLink(value); };
    return handlers;
}

bool PageInput::ReadImage(const std::string& name, base::MemoryStream& out)
{
    try {
        if (package_) {
            std::string member = name;
            if (!package_->ResolveMemberName(member))
                return false;
            package_->ExpandMember(member, out);
            return true;
        }
        namespace fs = std::filesystem;
        const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(path_)).parent_path());
        const fs::path file = fs::weakly_canonical(platform::HostPathFromDosName(name, folder));
        // A page of its own shows the images beside it, not whatever file its names reach.
        auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
        if (end != folder.end() || !fs::is_regular_file(file))
            return false;
        std::string bytes = ReadWholeFile(file.string());
        out.Write(bytes.data(), bytes.size());
        out.Seek(0, base::SeekOrigin::Beginning);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

PageDocument::PageDocument(platform::Canvas& screen, int fontSize, html::ImageResources* images)
    : document_([&] {
          html::DocumentServices services = html::ScreenServices(screen);
          services.Images = images;
          return services;
      }())
{
    document_.SetFonts("Times New Roman", "Courier New", static_cast<int16_t>(fontSize),
                       platform::Color::System(platform::SystemColor::ButtonText), platform::Color::Rgb(0, 0, 255),
                       platform::kWhite);
}

void PageDocument::Parse(PageInput& input, const std::string& source)
{
    if (input.IsPlainText()) {
        // A text file is read through the file source, as the viewer reads one.
        head_ = html::ParseTextFile(document_, anchors_, input.PageName());
        return;
    }
    head_ = html::ParseBuffer(document_, anchors_, source.data(), static_cast<int32_t>(source.size()),
                              input.Handlers());
}

int32_t PageDocument::Layout(platform::Canvas& canvas, int viewerWidth)
{
    int16_t maxWidth = 0;
    int32_t curs = 0;
    int32_t height = document_.Layout(canvas, kMarginHeight, static_cast<int16_t>(viewerWidth - 2 * kMarginWidth),
                                      maxWidth, curs);
    return height + 2 * kMarginHeight;
}

void PageDocument::Draw(platform::Canvas& canvas, int viewerWidth, int viewerHeight)
{
    canvas.SetBrush(platform::Brush{document_.ToRgb(document_.Background)});
    canvas.FillRect(platform::Rect{0, 0, viewerWidth, viewerHeight});
    // The BODY's background picture is tiled from the top left of the page, as the viewer tiles it.
    if (const platform::Bitmap* tile = document_.GetBackgroundBitmap(); tile && !tile->IsEmpty())
        for (int y = 0; y < viewerHeight; y += tile->Height())
            for (int x = 0; x < viewerWidth; x += tile->Width())
                canvas.StretchDraw({x, y, x + tile->Width(), y + tile->Height()}, *tile);
    document_.SetYOffset(0);
    document_.Draw(canvas, platform::Rect{kMarginWidth, 1, viewerWidth, viewerHeight}, 8000,
                   static_cast<int16_t>(kMarginWidth), kMarginHeight);
}

std::string PageDocument::Text()
{
    if (document_.Empty())
        return {};
    const html::Section& last = document_.Last();
    document_.SelFrom = 0;
    document_.SelTo = last.FirstPos + last.CharCount;
    int32_t length = document_.SelectionLength();
    std::vector<char> buffer(static_cast<size_t>(std::max(length, 0)) + 1);
    html::SelectionBuffer collector(buffer);
    document_.TextCollector = &collector;
    try {
        document_.CopySelection();
    } catch (...) {
        document_.TextCollector = nullptr;
        throw;
    }
    document_.TextCollector = nullptr;
    int32_t used = collector.Finish();
    return std::string(buffer.data(), used > 0 ? static_cast<size_t>(used - 1) : 0);
}

std::string PageArgument(const Args& args)
{
    args.ExpectPositional(1, 2);
    return args.Positional().size() > 1 ? TypedToLatin1(args.Positional()[1]) : std::string();
}

}  // namespace vqx::tool
