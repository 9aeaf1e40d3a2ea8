#include "base/dos_name.h"

#include "base/short_text.h"

namespace vqx::base {

static int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void PercentDecode(std::string& text)
{
    if (text.size() > kShortTextMax)
        text = ShortText(text);
    // Each round shortens the text by two characters, so this ends.
    for (;;) {
        size_t percent = text.find('%');
        if (percent == std::string::npos || percent == 0 || text.size() - percent - 1 < 2)
            return;
        int high = HexValue(text[percent + 1]);
        int low = HexValue(text[percent + 2]);
        if (high < 0 || low < 0)
            return;
        text[percent] = static_cast<char>(high * 16 + low);
        text.erase(percent + 1, 2);
    }
}

std::string UrlToDosName(std::string_view url)
{
    std::string name(url);
    PercentDecode(name);
    if (name.find('/') == std::string::npos)
        return name;
    // The scheme is found in any case, and the name keeps its own: a name that reaches the host's
    // file system must match it exactly, and the package finds its members without regard to case.
    const std::string lower = AsciiLower(name);
    if (size_t at = lower.find("file:///"); at != std::string::npos)
        name.erase(at, 8);
    else if (size_t at = lower.find("file://"); at != std::string::npos)
        name.erase(at, 7);
    for (char& c : name) {
        if (c == '|')
            c = ':';
        else if (c == '/')
            c = '\\';
    }
    return name;
}

std::string UrlToDosNameWithRoot(std::string_view url, std::string_view root)
{
    std::string name = UrlToDosName(url);
    if (!name.empty() && name[0] == '\\')
        return ShortText(std::string(root) + name);
    return name;
}

std::string TrimControls(std::string_view text)
{
    return ShortText(TrimSpaces(text));
}

}  // namespace vqx::base
