// Any bytes as a member name on its way to the file system, as extract takes it, and back as pack
// names the file. A path given out must stay inside the folder, spell no control character, and pack
// back to a name that extracts to the same path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "package/member_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const auto path = vqx::package::HostPathOf(name);
    if (!path)
        return 0;
    if (path->empty() || path->is_absolute())
        __builtin_trap();
    for (const auto& part : *path) {
        const std::string text = part.string();
        if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos)
            __builtin_trap();
    }
    const std::string text = path->string();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next < 0xA0))
            __builtin_trap();
    }
    // A member name is at most 255 bytes; collapsing ".." only shortens it.
    const auto back = vqx::package::MemberNameOf(*path);
    if (size <= 255 && (!back || vqx::package::HostPathOf(*back) != path))
        __builtin_trap();
    return 0;
}
