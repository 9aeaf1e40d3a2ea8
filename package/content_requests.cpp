#include "package/content_requests.h"

#include <array>
#include <optional>

#include "base/dos_name.h"
#include "base/short_text.h"
#include "base/utf8.h"
#include "base/windows1252.h"

namespace vqx::package {

namespace {

std::string LowerExtension(std::string_view name)
{
    size_t folder = name.find_last_of("\\:");
    size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a folder: "docs.old\readme" has no extension.
    if (dot == std::string_view::npos || (folder != std::string_view::npos && dot < folder))
        return {};
    return base::AsciiLower(name.substr(dot));
}

std::string FolderOf(std::string_view name)
{
    size_t end = name.find_last_of("\\:");
    // The separator is kept so that a name can be appended directly: "docs\page.htm" gives
    // "docs\", and a bare name gives an empty folder.
    return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

// The member a name of engine text asks for: the package's names are bytes of Windows' set. A byte
// that begins no character (from a percent escape, say) is that byte already. A character the set
// lacks names no member, and the name is then asked for as it stands, to be found by none.
std::string MemberBytes(std::string_view name)
{
    std::string bytes;
    bytes.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const size_t start = i;
        const char32_t c = base::NextChar(name, i);
        if (i - start == 1) {
            bytes += name[start];
        } else if (const std::optional<unsigned char> byte = base::UnicodeToWindows1252(c)) {
            bytes += static_cast<char>(*byte);
        } else {
            return std::string(name);
        }
    }
    return bytes;
}

}  // namespace

bool IsImageName(std::string_view name)
{
    static constexpr std::array<std::string_view, 5> kImages = {".gif", ".jpg", ".jpeg", ".bmp", ".png"};
    const std::string ext = LowerExtension(name).substr(0, 5);
    for (std::string_view image : kImages)
        if (ext == image)
            return true;
    return false;
}

bool IsViewableName(std::string_view name)
{
    static constexpr std::array<std::string_view, 7> kViewable = {".htm", ".html", ".gif", ".jpg",
                                                                   ".bmp", ".jpe", ".png"};
    // The cut turns ".jpeg" into ".jpe", which is why that form is in the list.
    const std::string ext = LowerExtension(name).substr(0, 4);
    for (std::string_view viewable : kViewable)
        if (ext == viewable)
            return true;
    return false;
}

base::MemoryStream& ContentRequests::PageRequest(const std::string& src)
{
    requestStream_.Clear();
    if (IsImageName(src)) {
        // "asis:" keeps the name from being rewritten, so the image is asked for exactly as the page was.
        // The page says it is UTF-8, as the name is.
        const std::string page = "\xEF\xBB\xBF<body bgcolor=\"#FFFFFF\"><center><img SRC=\"asis:" +
                                 base::ShortText(base::ToWellFormedUtf8(src)) + "\"></center></body>";
        requestStream_.Write(page.data(), page.size());
        requestStream_.Seek(0, base::SeekOrigin::Beginning);
        lastPageName_ = src;
        lastPageFound_ = true;
        return requestStream_;
    }
    std::string name;
    lastPageFound_ = ResolveMember(package_, src, name);
    lastPageName_ = name;
    // Engine text, as the links it goes before are.
    pageFolder_ = base::Windows1252ToUtf8(FolderOf(name));
    package_.ExpandMember(name, requestStream_);
    requestStream_.Seek(0, base::SeekOrigin::Beginning);
    return requestStream_;
}

base::MemoryStream& ContentRequests::ImageRequest(const std::string& src)
{
    requestStream_.Clear();
    std::string name;
    ResolveMember(package_, src, name);
    package_.ExpandMember(name, requestStream_);
    requestStream_.Seek(0, base::SeekOrigin::Beginning);
    return requestStream_;
}

bool ResolveMember(Package& package, const std::string& src, std::string& name)
{
    name = MemberBytes(src);
    if (package.ResolveMemberName(name))
        return true;
    if (name == src)
        return false;
    // A name that was never decoded (a settings text, say) whose bytes happen to read as UTF-8.
    std::string asWritten = src;
    if (!package.ResolveMemberName(asWritten))
        return false;
    name = std::move(asWritten);
    return true;
}

std::string ContentRequests::RewriteLink(const std::string& value) const
{
    static constexpr std::array<std::string_view, 4> kSchemes = {"FILE:", "HTTP:", "MAILTO:", "FTP:"};
    if (value.empty() || value[0] == '#')
        return value;
    if (value.starts_with("asis:"))
        return value.substr(5);
    const std::string upper = base::AsciiUpper(value);
    for (std::string_view scheme : kSchemes)
        if (upper.starts_with(scheme))
            return value;
    std::string name = base::UrlToDosName(value);
    if (name.starts_with(".\\"))
        name.erase(0, 2);
    if (IsViewableName(name))
        return CollapseDotDot(pageFolder_ + name);
    // A link that names a program with its arguments: the program is a name like any other, but the
    // arguments are for that program and reach it as the author wrote them.
    if (const size_t space = value.find(' '); space != std::string::npos)
        return base::UrlToDosName(value.substr(0, space)) + value.substr(space);
    return name;
}

}  // namespace vqx::package
