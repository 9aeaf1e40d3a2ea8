#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vqx::platform {

// The system's named colours, by the index the engine's documents and settings use for them.
enum class SystemColor : uint8_t {
    ScrollBar = 0,
    Desktop = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    AppWorkspace = 12,
    Highlight = 13,
    HighlightText = 14,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    InactiveCaptionText = 19,
    ButtonHighlight = 20,
};
inline constexpr int kSystemColorCount = 21;

// A colour as the engine keeps it: 0x00BBGGRR, with flag bits in the top byte. Bit 25 (0x02000000)
// asks for the nearest colour of the current palette when drawing, which the engine sets on every
// document colour; bit 31 marks a system colour whose low byte is a SystemColor index.
class Color {
public:
    static constexpr uint32_t kPaletteRelative = 0x02000000;
    static constexpr uint32_t kSystemFlag = 0x80000000;

    constexpr Color() = default;
    constexpr explicit Color(uint32_t value) : value_(value) {}

    static constexpr Color Rgb(uint8_t red, uint8_t green, uint8_t blue)
    {
        return Color(static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 |
                     static_cast<uint32_t>(blue) << 16);
    }
    static constexpr Color System(SystemColor which) { return Color(kSystemFlag | static_cast<uint32_t>(which)); }

    constexpr uint32_t Value() const { return value_; }
    constexpr uint8_t Red() const { return static_cast<uint8_t>(value_); }
    constexpr uint8_t Green() const { return static_cast<uint8_t>(value_ >> 8); }
    constexpr uint8_t Blue() const { return static_cast<uint8_t>(value_ >> 16); }
    constexpr bool IsSystem() const { return (value_ & kSystemFlag) != 0; }
    constexpr SystemColor SystemIndex() const { return static_cast<SystemColor>(value_ & 0xFF); }
    constexpr bool IsPaletteRelative() const { return !IsSystem() && (value_ & kPaletteRelative) != 0; }
    // The colour with the palette-relative flag set; a system colour is left as it is.
    constexpr Color PaletteRelative() const { return IsSystem() ? *this : Color(value_ | kPaletteRelative); }
    // Only the red, green and blue bytes, every flag dropped.
    constexpr Color RgbOnly() const { return Color(value_ & 0x00FFFFFF); }

    friend constexpr bool operator==(Color, Color) = default;

private:
    uint32_t value_ = 0;
};

inline constexpr Color kBlack = Color::Rgb(0, 0, 0);
inline constexpr Color kWhite = Color::Rgb(255, 255, 255);
inline constexpr Color kSilver = Color::Rgb(192, 192, 192);

// What the named colours are on this desktop. The defaults are those of a current light desktop theme.
struct SystemColors {
    std::array<Color, kSystemColorCount> colors = Defaults();

    static constexpr std::array<Color, kSystemColorCount> Defaults()
    {
        return {
            Color::Rgb(200, 200, 200),  // ScrollBar
            Color::Rgb(0, 0, 0),        // Desktop
            Color::Rgb(153, 180, 209),  // ActiveCaption
            Color::Rgb(191, 205, 219),  // InactiveCaption
            Color::Rgb(240, 240, 240),  // Menu
            Color::Rgb(255, 255, 255),  // Window
            Color::Rgb(100, 100, 100),  // WindowFrame
            Color::Rgb(0, 0, 0),        // MenuText
            Color::Rgb(0, 0, 0),        // WindowText
            Color::Rgb(0, 0, 0),        // CaptionText
            Color::Rgb(180, 180, 180),  // ActiveBorder
            Color::Rgb(244, 247, 252),  // InactiveBorder
            Color::Rgb(171, 171, 171),  // AppWorkspace
            Color::Rgb(0, 120, 215),    // Highlight
            Color::Rgb(255, 255, 255),  // HighlightText
            Color::Rgb(240, 240, 240),  // ButtonFace
            Color::Rgb(160, 160, 160),  // ButtonShadow
            Color::Rgb(109, 109, 109),  // GrayText
            Color::Rgb(0, 0, 0),        // ButtonText
            Color::Rgb(0, 0, 0),        // InactiveCaptionText
            Color::Rgb(255, 255, 255),  // ButtonHighlight
        };
    }

    Color operator[](SystemColor which) const { return colors[static_cast<size_t>(which)]; }
};

// The red, green and blue of a colour: system colours looked up, flags dropped. An index past the
// known system colours counts as black rather than reading outside the table.
constexpr Color ToRgb(Color color, const SystemColors& system)
{
    if (color.IsSystem()) {
        size_t index = static_cast<size_t>(color.SystemIndex());
        return index < system.colors.size() ? system.colors[index].RgbOnly() : kBlack;
    }
    return color.RgbOnly();
}

}  // namespace vqx::platform
