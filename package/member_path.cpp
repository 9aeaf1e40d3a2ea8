/*
 * Turns member names into relative host paths and back, refusing names that cannot make the trip.
 * HostPathOf tests the whole name and then resolves it part by part; MemberNameOf converts a
 * path's parts one at a time and joins them. Both use the same control character test and report a
 * refusal as an empty result, with the reason in why unless that is null.
 */
#include "package/member_path.h"

#include <vector>

#include "base/windows1252.h"
#include "base/short_text.h"

namespace vqx::package {

static std::optional<std::filesystem::path> Refuse(std::string* why, const char* reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

// The bytes that stand for control characters: below 32, DEL, and the five places of 128..159 that the
// character set leaves open (the others are letters and signs there, as the pages show them).
static bool IsControl(unsigned char byte)
{
    return byte < 32 || byte == 0x7F || base::IsUnassignedWindows1252(byte);
}

static bool HoldsControls(std::string_view text)
{
    for (char ch : text)
        if (IsControl(static_cast<unsigned char>(ch)))
            return true;
    return false;
}

std::optional<std::filesystem::path> HostPathOf(std::string_view memberName, std::string* why)
{
    if (HoldsControls(memberName))
        return Refuse(why, "its name holds control characters");
    // A colon in any place refuses the name, so "pics\a:b" fails as "c:a" does.
    if (memberName.find(':') != std::string_view::npos)
        return Refuse(why, "its name has a drive letter");
    if (!memberName.empty() && (memberName[0] == '\\' || memberName[0] == '/'))
        return Refuse(why, "its name is an absolute path");

    std::vector<std::string> parts;
    size_t start = 0;
    // The test includes the size itself: for "a\" the second round starts at 2, finds an empty
    // part and moves start to 3, which ends the loop.
    while (start <= memberName.size()) {
        size_t end = memberName.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = memberName.size();
        std::string_view part = memberName.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // Depth is checked at each "..", so "a\..\b" gives "b", while "a\..\..\b" is refused
            // at the second one.
            if (parts.empty())
                return Refuse(why, "its name climbs out of the folder with \"..\"");
            parts.pop_back();
            continue;
        }
        parts.push_back(base::Windows1252ToUtf8(part));
    }
    // An empty name, "." and "a\.." end up here.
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
        // A trailing slash yields an empty last part, so "dir/" is refused; ".." is not resolved
        // here, even in "a/../b".
        if (text.empty() || text == "." || text == "..") {
            if (why)
                *why = "the path " + Quoted(relative) + " is not plainly inside the folder";
            return std::nullopt;
        }
        // Controls are refused as extracting refuses them, so that every name packed can be extracted.
        auto bytes = base::Utf8ToWindows1252Exactly(text);
        if (!bytes || HoldsControls(*bytes)) {
            if (why)
                *why = Quoted(relative) + " has characters that a member name cannot hold";
            return std::nullopt;
        }
        if (!name.empty())
            name += '\\';
        name += *bytes;
    }
    // Counted after conversion, backslashes included: a euro sign takes one byte here, not its
    // three in UTF-8.
    if (name.size() > base::kShortTextMax) {
        if (why)
            *why = Quoted(relative) + " is longer than the 255 characters of a member name";
        return std::nullopt;
    }
    return name;
}

}  // namespace vqx::package
