#include "tools/vqx/package_input.h"

#include <cstdio>
#include <limits>
#include <unistd.h>

#include "base/exception.h"
#include "base/latin1.h"
#include "package/member_path.h"

namespace vqx::tool {

int32_t KeyOption(const Args& args)
{
    return static_cast<int32_t>(
        args.Number("--key", package::kDefaultPackageKey, 0, std::numeric_limits<int32_t>::max()));
}

package::PackageForm OpenPackageFile(package::Package& pkg, const std::string& path)
{
    package::PackageForm form = package::DetectPackageForm(path);
    pkg.Open(path, form.Embedded, [](const std::string& message) {
        std::fprintf(stderr, "vqx: warning: %s\n", message.c_str());
    });
    return form;
}

std::string Printable(std::string_view latin1)
{
    std::string out;
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += base::Latin1ToUtf8(std::string_view(&ch, 1));
        }
    }
    return out;
}

void WriteFileAtomically(const std::filesystem::path& path, const std::function<void(base::Stream&)>& write)
{
    std::string tempName = ".";
    tempName += path.filename().string();
    tempName += ".part" + std::to_string(::getpid());
    const std::filesystem::path temp = path.parent_path() / tempName;
    try {
        {
            base::FileStream file(temp.string(), base::FileMode::Create);
            write(file);
        }
        std::filesystem::rename(temp, path);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw;
    }
}

}  // namespace vqx::tool
