#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Member names are DOS names in the Windows character set with backslashes; host paths are UTF-8 with
// slashes. Where a member reaches the host's file system (extracting, packing) it passes through here.
// The bytes 128..159 are the set's letters and signs (a curly quote, the euro sign), as the pages that
// link to them show them, so a page's link and the file extracted for it still spell the same name.
namespace vqx::package {

// The host path, relative to the folder extracted into, for a member name. Refuses (empty result and the
// reason in why) names that would land outside that folder: a drive letter, an absolute path, ".." that
// climbs out; and names with control characters (DEL and the set's five open places among them) or that
// name no file.
std::optional<std::filesystem::path> HostPathOf(std::string_view memberName, std::string* why = nullptr);

// The member name for a file at relative path under the folder being packed: its parts joined by
// backslashes, in the Windows character set. Empty (and why) when a part cannot be written so, or holds
// a control character, which extracting would refuse.
std::optional<std::string> MemberNameOf(const std::filesystem::path& relative, std::string* why = nullptr);

}  // namespace vqx::package
