#include "platform/host_path.h"

#include <string>

#include "base/utf8.h"

namespace vqx::platform {

std::filesystem::path HostPathFromDosName(std::string_view dosName, const std::filesystem::path& folder)
{
    bool hadDrive = false;
    if (dosName.size() >= 2 && dosName[1] == ':' &&
        ((dosName[0] >= 'A' && dosName[0] <= 'Z') || (dosName[0] >= 'a' && dosName[0] <= 'z'))) {
        dosName.remove_prefix(2);
        hadDrive = true;
    }
    std::string name = base::ToWellFormedUtf8(dosName);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    // "C:NAME" is relative to the drive's current folder, which this host does not have; the root is
    // the nearest meaning.
    if (hadDrive && (name.empty() || name.front() != '/'))
        name.insert(name.begin(), '/');
    std::filesystem::path path(name);
    if (path.is_absolute() || folder.empty())
        return path.lexically_normal();
    return (folder / path).lexically_normal();
}

}  // namespace vqx::platform
