/*
 * Translates between member names and host paths part by part, changing separators and encoding.
 * HostPathOf resolves dots on the text alone, without looking at the disk, whereas MemberNameOf
 * refuses them. Both return an empty optional on failure and give the reason only if the caller
 * passed a pointer for it.
 */
#include "package/member_path.h"

#include <vector>

#include "base/latin1.h"
#include "base/short_text.h"

namespace vqx::package {

static std::optional<std::filesystem::path> Refuse(std::string* why, const char* reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

std::optional<std::filesystem::path> HostPathOf(std::string_view memberName, std::string* why)
{
    for (char ch : memberName)
        if (static_cast<unsigned char>(ch) < 32)
            return Refuse(why, "its name holds control characters");
    if (memberName.find(':') != std::string_view::npos)
        return Refuse(why, "its name has a drive letter");
    if (!memberName.empty() && (memberName[0] == '\\' || memberName[0] == '/'))
        return Refuse(why, "its name is an absolute path");

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= memberName.size()) {
        size_t end = memberName.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = memberName.size();
        std::string_view part = memberName.substr(start, end - start);
        // After the last part end equals the size, so start passes it and the loop stops.
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // Takes back the part before it: A\..\B.HTM gives B.HTM, but in A\..\..\B.HTM the second
        // ".." finds no part left and the name is refused.
        if (part == "..") {
            if (parts.empty())
                return Refuse(why, "its name climbs out of the folder with \"..\"");
            parts.pop_back();
            continue;
        }
        parts.push_back(base::Latin1ToUtf8(part));
    }
    if (parts.empty())
        return Refuse(why, "its name names no file");
    std::filesystem::path path;
    for (const std::string& part : parts)
        path /= part;
    return path;
}

static std::string Quoted(const std::filesystem::path& path)
{
    std::string text = "\"";
    text += path.string();
    text += '"';
    return text;
}

std::optional<std::string> MemberNameOf(const std::filesystem::path& relative, std::string* why)
{
    std::string name;
    for (const auto& part : relative) {
        const std::string text = part.string();
        // A trailing separator yields an empty last part, so such a path is refused too, as is a
        // ".." that would stay inside the folder.
        if (text.empty() || text == "." || text == "..") {
            if (why)
                *why = "the path " + Quoted(relative) + " is not plainly inside the folder";
            return std::nullopt;
        }
        auto latin1 = base::Utf8ToLatin1(text);
        if (!latin1) {
            if (why)
                *why = Quoted(relative) + " has characters that a member name cannot hold";
            return std::nullopt;
        }
        if (!name.empty())
            name += '\\';
        name += *latin1;
    }
    // Measured after conversion, so a letter that takes two bytes in UTF-8 counts as one.
    if (name.size() > base::kShortTextMax) {
        if (why)
            *why = Quoted(relative) + " is longer than the 255 characters of a member name";
        return std::nullopt;
    }
    return name;
}

}  // namespace vqx::package
