#include "html/parser/page_charset.h"

#include "base/short_text.h"
#include "base/windows1252.h"

namespace vqx::html {

bool DeclaresUtf8(std::string_view head)
{
    const std::string text = base::AsciiLower(head);
    const std::string_view page = text;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (size_t at = page.find("<meta"); at != std::string_view::npos; at = page.find("<meta", at + 5)) {
        const std::string_view tag = page.substr(at, page.find('>', at) - at);
        for (size_t c = tag.find("charset"); c != std::string_view::npos; c = tag.find("charset", c + 7)) {
            size_t i = c + 7;
            while (i < tag.size() && blank(tag[i]))
                ++i;
            if (i >= tag.size() || tag[i] != '=')
                continue;
            ++i;
            while (i < tag.size() && (blank(tag[i]) || tag[i] == '"' || tag[i] == '\''))
                ++i;
            const std::string_view name = tag.substr(i);
            if (name.starts_with("utf-8") || name.starts_with("utf8"))
                return true;
        }
    }
    return false;
}

std::string DecodeUtf8Page(std::string_view page) { return base::Utf8ToWindows1252(page); }

}  // namespace vqx::html
