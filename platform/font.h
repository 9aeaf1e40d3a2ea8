#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/color.h"

namespace vqx::platform {

enum class FontStyle : uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// A set of FontStyle values.
class FontStyles {
public:
    constexpr FontStyles() = default;
    constexpr FontStyles(FontStyle style) : bits_(static_cast<uint8_t>(style)) {}

    constexpr bool Has(FontStyle style) const { return (bits_ & static_cast<uint8_t>(style)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr FontStyles With(FontStyles other) const { return FromBits(bits_ | other.bits_); }
    constexpr FontStyles Without(FontStyles other) const { return FromBits(bits_ & ~other.bits_); }
    constexpr uint8_t Bits() const { return bits_; }

    friend constexpr FontStyles operator|(FontStyles a, FontStyles b) { return a.With(b); }
    friend constexpr bool operator==(FontStyles, FontStyles) = default;

private:
    static constexpr FontStyles FromBits(int bits)
    {
        FontStyles s;
        s.bits_ = static_cast<uint8_t>(bits & 0x0F);
        return s;
    }
    uint8_t bits_ = 0;
};

constexpr FontStyles operator|(FontStyle a, FontStyle b) { return FontStyles(a) | FontStyles(b); }

// What selects a font on a canvas. The size is in points; the canvas turns it into pixels at its
// device's pixels per inch.
struct FontDescription {
    std::string face = "Times New Roman";
    int size = 12;
    FontStyles style;
    Color color = kBlack;
    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// The metrics of the font selected on a canvas, in the canvas's units.
struct TextMetrics {
    int height = 0;            // character cell height: ascent + descent
    int ascent = 0;
    int descent = 0;
    int externalLeading = 0;   // space the font designer wants between lines, outside the cell
    int overhang = 0;          // extra width that synthesized bold or italic adds to a string
};

// A font object that tells its owner after every change of face, size, style or colour, so that
// cached metrics can follow it.
class Font {
public:
    Font() = default;
    explicit Font(FontDescription fontDescription) : description_(std::move(fontDescription)) {}
    // A copy takes the values only; the change handler belongs to the owner of the original.
    Font(const Font& other) : description_(other.description_) {}
    Font& operator=(const Font&) = delete;
    virtual ~Font() = default;

    const FontDescription& Properties() const { return description_; }
    const std::string& Name() const { return description_.face; }
    int Size() const { return description_.size; }
    FontStyles Style() const { return description_.style; }
    Color GetColor() const { return description_.color; }

    void SetName(const std::string& face);
    void SetSize(int points);
    void SetStyle(FontStyles style);
    void SetColor(Color color);

    // Takes face, size, style and colour of source, with one change notice at the end.
    virtual void Assign(const Font& source);

    // Called after every change; replaces any handler installed before.
    void SetOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

protected:
    void Changed()
    {
        if (onChange_)
            onChange_();
    }

private:
    FontDescription description_;
    std::function<void()> onChange_;
};

}  // namespace vqx::platform
