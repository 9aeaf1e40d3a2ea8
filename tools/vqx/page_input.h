#pragma once

#include <memory>
#include <string>

#include "html/layout/document.h"
#include "html/parser/builder.h"
#include "platform/canvas.h"
#include "package/package.h"
#include "tools/vqx/args.h"

// What vqx render and vqx text share: a page taken from a package as the viewer takes it (names resolved
// in the package, link and image names rewritten relative to the page), or from a plain HTML file.
namespace vqx::tool {

class PageInput {
public:
    // path is a package (a .vqx file or an executable that carries one) or, when its extension is .htm,
    // .html or .txt, a page of its own.
    PageInput(const std::string& path, int32_t key);
    PageInput(const PageInput&) = delete;
    PageInput& operator=(const PageInput&) = delete;

    // The bytes of the page: page is a member name, or empty for the document's home page. A name that
    // is no member raises base::Exception.
    std::string LoadPage(const std::string& page);

    // The handlers a parse of the loaded page is given.
    html::ParseHandlers Handlers();

    bool IsPlainText() const { return plainText_; }
    // The package the page comes from; none for a page of its own.
    const package::Package* OpenedPackage() const { return package_.get(); }
    const std::string& PageName() const { return pageName_; }

    // The bytes of an image the page names (after RewriteLink): a member of the package, or a file in the
    // folder of a page of its own (never outside that folder). False when there is none.
    bool ReadImage(const std::string& name, base::MemoryStream& out);

    // A quoted link or image name of the page, made relative to the page's folder.
    std::string RewriteLink(const std::string& value) const;

private:
    std::string path_;
    std::unique_ptr<package::Package> package_;
    std::string pageFolder_;
    std::string pageName_;
    bool plainText_ = false;
};

// A page's document as the viewer holds it: the viewer's default fonts and colours, its margins.
class PageDocument {
public:
    static constexpr int kMarginWidth = 10;
    static constexpr int kMarginHeight = 5;

    // screen measures every font of the document and must outlive it; so must images, when given.
    PageDocument(platform::Canvas& screen, int fontSize, html::ImageResources* images = nullptr);

    void Parse(PageInput& input, const std::string& source);
    // Lays the document out for a viewer of the given width; the document's height with its margins.
    int32_t Layout(platform::Canvas& canvas, int viewerWidth);
    // The background and the document from its top, as the viewer paints them.
    void Draw(platform::Canvas& canvas, int viewerWidth, int viewerHeight);
    // What Select All and Copy would put on the clipboard.
    std::string Text();

    html::Document& Doc() { return document_; }
    const html::DocumentHead& Head() const { return head_; }

private:
    html::Document document_;
    html::AnchorNameList anchors_;
    html::DocumentHead head_;
};

// The page and key options every page command takes: POSITIONAL PKG [PAGE], --key N.
std::string PageArgument(const Args& args);

}  // namespace vqx::tool
