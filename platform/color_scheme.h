#pragma once

#include <optional>
#include <string_view>

#include "platform/color.h"

namespace vqx::platform {

// How the program shows a page's colours to its reader. As written is the page as its author made it;
// the others map every colour at drawing time, so that a page reads at night, on warm paper or with the
// strongest contrast, whatever colours it was written in.
enum class ColorScheme { AsWritten, Dark, Sepia, HighContrast };

// What a colour is used for decides where it goes: a background becomes the scheme's paper, a text its
// ink, and a rule or border stays apart from both so that it is still seen.
enum class ColorRole { Background, Text, Line };

// The name a scheme is kept under in the reader's settings ("as-written", "dark", "sepia",
// "high-contrast"), and back; an unknown name is none.
std::string_view SchemeName(ColorScheme scheme);
std::optional<ColorScheme> SchemeNamed(std::string_view name);

// The colour as the scheme shows it in that role. Colours of one role keep their order of lightness
// (reversed where the scheme turns the paper dark) and their hue, so that two cells or two texts that
// differ still differ. As written returns the colour as it is. Precondition: an RGB colour (no system
// colour); the flags are dropped.
Color MapColor(ColorScheme scheme, ColorRole role, Color color);

// The contrast a reader needs between text and what lies behind it in the scheme: 4.5:1 for the
// ordinary schemes, 7:1 where the reader asked for high contrast.
double NeededContrast(ColorScheme scheme);

// The relative luminance of a colour (0 black to 1 white) and the contrast ratio of two luminances
// (1 to 21), as readers' contrast checkers work them out.
double Luminance(Color color);
double ContrastRatio(double luminanceA, double luminanceB);

// text with its lightness pushed, hue kept, until it stands out by at least ratio from every
// luminance between darkest and lightest of what lies behind it; black or white, whichever stands out
// more, when no lightness does. A text that already stands out is returned as it is.
Color ReadableOn(Color text, double darkest, double lightest, double ratio);

}  // namespace vqx::platform
