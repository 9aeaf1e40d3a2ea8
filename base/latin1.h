#pragma once

#include <optional>
#include <string>
#include <string_view>

// The package names its members in ISO-8859-1 bytes; the host's file names and terminals speak UTF-8.
namespace vqx::base {

std::string Latin1ToUtf8(std::string_view latin1);

// Nothing when the text holds a character outside Latin-1 or is not valid UTF-8.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);

}  // namespace vqx::base
