/*
 * Takes document names apart by searching for their separators, and makes file names absolute
 * without requiring the file to exist.
 */
#include "html/viewer/document_names.h"

#include <filesystem>
#include <system_error>

#include "base/short_text.h"

namespace vqx::html {

std::pair<std::string, std::string> SplitAnchor(const std::string& name)
{
    size_t hash = name.find('#');
    if (hash == std::string::npos)
        return {name, {}};
    return {name.substr(0, hash), name.substr(hash)};
}

std::string LowerExtension(const std::string& name)
{
    size_t folder = name.find_last_of("/\\:");
    size_t dot = name.rfind('.');
    // In "a.b/c" the last dot belongs to a folder, so there is no extension.
    if (dot == std::string::npos || (folder != std::string::npos && dot < folder))
        return {};
    // Five characters hold ".jpeg" whole, while ".shtml" becomes ".shtm".
    return base::AsciiLower(name.substr(dot, 5));
}

std::string FullHostPath(const std::string& name)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(name, error);
    return error ? name : absolute.lexically_normal().string();
}

}  // namespace vqx::html
