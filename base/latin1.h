#pragma once

#include <optional>
#include <string>
#include <string_view>

// Strict ISO-8859-1 (no Windows characters at 128..159) to and from the terminal's UTF-8.
namespace vqx::base {

std::string Latin1ToUtf8(std::string_view latin1);

// Nothing when the text holds a character outside Latin-1 or is not valid UTF-8.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);

}  // namespace vqx::base
