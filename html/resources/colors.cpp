#include "html/resources/colors.h"

#include <string_view>

#include "base/short_text.h"

namespace vqx::html {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A 32-bit hexadecimal number, as the platform's number reader takes one: at least one digit, nothing
// else, and no more than fits 32 bits.
bool ReadHex(std::string_view text, uint32_t& value)
{
    if (text.empty() || text.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0)
            return false;
        v = (v << 4) | static_cast<uint32_t>(digit);
    }
    value = v;
    return true;
}

}  // namespace

bool ParseColor(std::string& text, ColorRef& color)
{
    if (text.empty())
        return false;
    std::string name = base::AsciiUpper(std::string_view(text).substr(0, 10));
    for (const NamedColor& named : kColorTable) {
        if (name == named.Name) {
            color = named.Color;
            return true;
        }
    }
    size_t hash = text.find('#');
    if (hash != std::string::npos)
        text.erase(hash, 1);
    uint32_t rgb = 0;
    if (!ReadHex(text, rgb))
        return false;
    // Pages write red first; the colour reference keeps red in the low byte.
    color = RgbColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    return true;
}

}  // namespace vqx::html
