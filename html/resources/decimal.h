#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vqx::html {

// A whole text read as a signed 32-bit decimal number, the way attribute values and coordinates have
// always been read: leading blanks and one sign allowed, then digits and nothing else. Empty texts,
// stray characters and values beyond 32 bits are not numbers.
inline std::optional<int32_t> ReadDecimal(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace vqx::html
