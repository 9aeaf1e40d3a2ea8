#pragma once

#include <string>
#include <string_view>

#include "base/stream.h"
#include "package/package.h"

namespace vqx::package {

// Whether a page request names an image: the lower-cased extension (from the last dot after the last
// backslash or colon), cut to five characters, is ".gif", ".jpg", ".jpeg", ".bmp" or ".png".
bool IsImageName(std::string_view name);

// Whether the viewer shows a name itself (pages and images), so that a link to it is made relative to
// the page it is written in; the extension counts by its first four characters (".HTML" as ".HTM").
bool IsViewableName(std::string_view name);

// The member that src, a name of engine text (UTF-8), leads to: found by the package's bytes for its
// characters, or else by its own bytes (a name that was never decoded). name is the member's name, or
// the last one tried when there is none.
bool ResolveMember(Package& package, const std::string& src, std::string& name);

// How every page and image of a document is found in its package: the window's and the command-line
// tool's answers to the viewer's requests, and the rewriting of the quoted link and image names of the
// page being parsed. One request stream serves every request; a result is valid until the next one.
class ContentRequests {
public:
    // package must outlive the requests.
    explicit ContentRequests(Package& package) : package_(package) {}
    ContentRequests(const ContentRequests&) = delete;
    ContentRequests& operator=(const ContentRequests&) = delete;

    // Names are engine text (UTF-8), turned into the bytes of the package's member names here.
    // A page: its member expanded (empty when there is none), or for an image name a white page with the
    // picture centred. A page's folder becomes the folder that later links are made relative to.
    base::MemoryStream& PageRequest(const std::string& src);
    // An image's member, expanded; empty when there is none. The page folder stays as it is.
    base::MemoryStream& ImageRequest(const std::string& src);
    // A quoted HREF or SRC of the page being parsed, as the viewer is to ask for it.
    std::string RewriteLink(const std::string& value) const;

    const std::string& PageFolder() const { return pageFolder_; }
    // The resolved (or last tried) member name of the last page request, in the package's bytes, and
    // whether it was a member.
    const std::string& LastPageName() const { return lastPageName_; }
    bool LastPageFound() const { return lastPageFound_; }
    base::MemoryStream& RequestStream() { return requestStream_; }

private:
    Package& package_;
    base::MemoryStream requestStream_;
    std::string pageFolder_;
    std::string lastPageName_;
    bool lastPageFound_ = false;
};

}  // namespace vqx::package
