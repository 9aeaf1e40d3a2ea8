#pragma once

#include <array>
#include <cstdint>

// The HTML size steps 1 to 7 as nominal point sizes on a 12-point base.
namespace vqx::html {

inline constexpr int kBaseFontStep = 3;  // the normal size; relative sizes (+n, -n) count from here
inline constexpr int kMinFontStep = 1;
inline constexpr int kMaxFontStep = 7;

inline constexpr std::array<int16_t, 7> kProportionalFontSizes{8, 10, 12, 14, 18, 24, 36};
inline constexpr std::array<int16_t, 7> kFixedPitchFontSizes{7, 8, 10, 12, 15, 20, 30};

constexpr int ClampFontStep(int step)
{
    return step < kMinFontStep ? kMinFontStep : step > kMaxFontStep ? kMaxFontStep : step;
}

// The nominal size of a step (clamped to 1..7); fixed-pitch text has its own, smaller column.
constexpr int16_t FontSizeForStep(int step, bool fixedPitch)
{
    const auto& column = fixedPitch ? kFixedPitchFontSizes : kProportionalFontSizes;
    return column[static_cast<size_t>(ClampFontStep(step) - 1)];
}

// The step whose proportional size is nominalSize, or 0 when none is (a superscript's 9 points, say):
// BIG and SMALL move only from a size of the column.
constexpr int ProportionalStepOf(int nominalSize)
{
    for (size_t i = 0; i < kProportionalFontSizes.size(); ++i)
        if (kProportionalFontSizes[i] == nominalSize)
            return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace vqx::html
