#pragma once

#include <cstdint>
#include <string>

namespace vqx::html {

// A colour as the drawing code takes it: red in the low byte, then green, then blue; the top byte
// carries flags.
using ColorRef = uint32_t;

// Added by callers that draw with a colour, so that it maps to the nearest colour of the palette.
inline constexpr ColorRef kPaletteRelative = 0x02000000;

constexpr ColorRef RgbColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<ColorRef>(red) | (static_cast<ColorRef>(green) << 8) | (static_cast<ColorRef>(blue) << 16);
}

struct NamedColor {
    const char* Name;  // upper case
    ColorRef Color;
};

// The 16 colour names a page may write instead of a number.
inline constexpr NamedColor kColorTable[16] = {
    {"BLACK", RgbColor(0x00, 0x00, 0x00)},  {"MAROON", RgbColor(0x80, 0x00, 0x00)},
    {"GREEN", RgbColor(0x00, 0x80, 0x00)},  {"OLIVE", RgbColor(0x80, 0x80, 0x00)},
    {"NAVY", RgbColor(0x00, 0x00, 0x80)},   {"PURPLE", RgbColor(0x80, 0x00, 0x80)},
    {"TEAL", RgbColor(0x00, 0x80, 0x80)},   {"GRAY", RgbColor(0x80, 0x80, 0x80)},
    {"RED", RgbColor(0xFF, 0x00, 0x00)},    {"LIME", RgbColor(0x00, 0xFF, 0x00)},
    {"YELLOW", RgbColor(0xFF, 0xFF, 0x00)}, {"BLUE", RgbColor(0x00, 0x00, 0xFF)},
    {"FUCHSIA", RgbColor(0xFF, 0x00, 0xFF)}, {"AQUA", RgbColor(0x00, 0xFF, 0xFF)},
    {"WHITE", RgbColor(0xFF, 0xFF, 0xFF)},  {"SILVER", RgbColor(0xC0, 0xC0, 0xC0)},
};

// Reads a colour value: one of the 16 names in any case, or a hexadecimal RRGGBB with or without "#".
// The first "#" is removed from text itself, as attribute texts have always lost it here. Returns false,
// leaving color alone, for an empty text or one that is neither a name nor a hexadecimal number.
bool ParseColor(std::string& text, ColorRef& color);

}  // namespace vqx::html
