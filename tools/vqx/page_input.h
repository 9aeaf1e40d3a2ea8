#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html/resources/engine_images.h"
#include "html/viewer/frames_view.h"
#include "html/viewer/page_view.h"
#include "package/content_requests.h"
#include "package/package.h"
#include "platform/canvas.h"
#include "platform/image_library.h"
#include "platform/view_host.h"
#include "tools/vqx/args.h"

// What vqx render, text and print share: a page taken from a package as the viewer takes it (names
// resolved in the package, link and image names rewritten relative to the page), or from a plain HTML
// or text file, shown in a viewer that has no window.
namespace vqx::tool {

// A window that is never shown: the viewer lays out and paints for a client of the size set.
class HeadlessHost : public platform::ViewHost {
public:
    explicit HeadlessHost(platform::Size client) : client(client) {}
    platform::Size ClientSize() const override { return client; }
    void SetScrollBar(platform::Orientation, const platform::ScrollBarState&) override {}
    void Invalidate(const platform::Rect&) override {}
    void ScrollContent(const platform::Rect&, int) override {}
    void SetCursor(platform::CursorShape) override {}
    void SetFocus() override {}
    bool HasFocus() const override { return false; }
    void PostMessage(int) override {}

    platform::Size client;
};

// The screen the page commands lay pages out for, whatever measures its fonts.
inline constexpr platform::DeviceCaps kPageScreen{platform::DeviceKind::Image, 24, 96, 96};

// What a viewer without a window draws with: fonts measured on screen, and the image readers with the
// engine's pictures and image cache.
class PageServices {
public:
    // screen and library must outlive the services; without a library only GIFs are read.
    PageServices(platform::Canvas& screen, platform::ImageLibrary* library);
    PageServices(const PageServices&) = delete;
    PageServices& operator=(const PageServices&) = delete;
    const html::DocumentServices& Services() const { return services_; }

private:
    html::ImageResources images_;
    html::DocumentServices services_;
};

// Raised where a page command cannot give its answer here and leaves the command to the page program,
// which measures with the toolkit.
class HandOver : public std::exception {
public:
    const char* what() const noexcept override { return "the page program answers this"; }
};

// How a command that only measures (vqx text, vqx dump) measures its page: with the toolkit's fonts in
// the page program, or in vqx from what earlier runs of the page program kept.
class PageMeasuring {
public:
    virtual ~PageMeasuring() = default;
    // Made when first asked for, once the document is open and the command knows it lays a page out.
    virtual const PageServices& Services() = 0;
    // After the layout: raises HandOver when something asked was not answered.
    virtual void RequireAnswered() {}
    // RequirePassword, where asking for the password on the terminal is possible.
    virtual void RequirePassword(const Args& args, const package::DocSettings& settings);
};

// A viewer without a window, of a given width, with the window's defaults (fonts, colours, margins).
class HeadlessViewer {
public:
    // services must outlive the viewer.
    HeadlessViewer(const PageServices& services, int width, int fontSize);

    html::PageView& View() { return view_; }
    // Makes the client as tall as the document, so that it shows whole without scrolling; the height set.
    int FitHeight();
    // Makes the client the height of a window's, so that the page shows as its first screen would.
    void SetClientHeight(int height);
    // What Select All and Copy would put on the clipboard.
    std::string Text();

private:
    HeadlessHost host_;
    html::PageView view_;
};

// A frame document shown whole without a window: a frame viewer of a fixed size whose frames' viewers
// are painted each in its place.
class HeadlessFrames : public html::ViewSlotFactory {
public:
    // services must outlive the frames.
    HeadlessFrames(const PageServices& services, platform::Size size, int fontSize);
    ~HeadlessFrames() override;

    html::FramesView& Frames() { return *frames_; }
    std::unique_ptr<html::ViewSlot> CreateSlot() override;
    void Paint(platform::Canvas& canvas);

private:
    const PageServices& services_;
    HeadlessHost host_;
    int fontSize_;
    std::unique_ptr<html::FramesView> frames_;
};

class PageInput {
public:
    // path is a package (a .vqx file or an executable that carries one) or, when its extension is .htm,
    // .html or .txt, a page of its own.
    PageInput(const std::string& path, int32_t key);
    PageInput(const PageInput&) = delete;
    PageInput& operator=(const PageInput&) = delete;

    // Shows page (a member name, or empty for the document's home page) in view. A name that is no
    // member raises base::Exception.
    void Load(html::PageView& view, const std::string& page);
    // Whether page (as for Load) holds a FRAMESET before any content, so that it is shown as frames.
    bool IsFramePage(const std::string& page);
    // Shows page and the documents of its frames, taken as Load takes a page.
    void LoadFrames(html::FramesView& frames, const std::string& page);
    // The pages the last loaded page (with its frames' pages) links to, in the order they name them, as
    // member names.
    const std::vector<std::string>& LinkedPages() const { return linkedPages_; }
    // The resolved name of the last page loaded.
    const std::string& PageName() const { return pageName_; }
    bool IsPackage() const { return package_ != nullptr; }
    // The package the page comes from; none for a page of its own.
    const package::Package* OpenedPackage() const { return package_.get(); }

    // The bytes of an image that page, a page of its own, names, from its folder; never from outside the
    // folder of the page the tool was given. False when there is none.
    bool ReadFolderImage(const html::PageView* page, const std::string& source, base::MemoryStream& out) const;

private:
    // Rewrites a link of a page relative to it, as the viewer does, and keeps the pages it leads to.
    html::LinkPathHookType LinkRecorder();

    std::string path_;
    std::unique_ptr<package::Package> package_;
    std::unique_ptr<package::ContentRequests> requests_;
    base::MemoryStream folderImage_;
    std::string pageName_;
    bool plainText_ = false;
    std::vector<std::string> linkedPages_;
};

// Moves every animation of a laid-out document to a later moment: frame N of each (counted from 1, the
// last frame for larger N), or the frame shown after ms milliseconds of the document's 50 ms timer.
void ShowAnimationsAt(html::Document& document, std::optional<int> frame, std::optional<int> ms);

// The extension of a member or file name, lower-cased, from its last dot after the last folder or drive;
// empty where there is none.
std::string LowerExtension(std::string_view name);

// The page and key options every page command takes: POSITIONAL PKG [PAGE], --key N.
std::string PageArgument(const Args& args);

// The page commands draw without a display unless told otherwise; what measures their fonts depends on
// it, so vqx and the page program settle it alike, before either reads the font setup.
void ChooseHeadlessPlatform();

}  // namespace vqx::tool
