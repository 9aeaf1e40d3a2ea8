#pragma once

#include <memory>
#include <string>

#include "html/parser/builder.h"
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
    const std::string& PageName() const { return pageName_; }

    // A quoted link or image name of the page, made relative to the page's folder.
    std::string RewriteLink(const std::string& value) const;

private:
    std::string path_;
    std::unique_ptr<package::Package> package_;
    std::string pageFolder_;
    std::string pageName_;
    bool plainText_ = false;
};

// The page and key options every page command takes: POSITIONAL PKG [PAGE], --key N.
std::string PageArgument(const Args& args);

}  // namespace vqx::tool
