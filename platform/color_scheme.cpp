#include "platform/color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vqx::platform {
namespace {

// Lightness is mapped in the Oklab space, where equal steps look equal whatever the hue: cells that a
// reader told apart by a step of lightness are told apart by a like step after the mapping.
struct Lab {
    double L = 0, a = 0, b = 0;
};

double ToLinear(uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double FromLinear(double c)
{
    const double v = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return std::clamp(v, 0.0, 1.0);
}

Lab ToLab(Color color)
{
    const double r = ToLinear(color.Red()), g = ToLinear(color.Green()), b = ToLinear(color.Blue());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

std::array<double, 3> LinearOf(const Lab& c)
{
    const double l = std::pow(c.L + 0.3963377774 * c.a + 0.2158037573 * c.b, 3);
    const double m = std::pow(c.L - 0.1055613458 * c.a - 0.0638541728 * c.b, 3);
    const double s = std::pow(c.L - 0.0894841775 * c.a - 1.2914855480 * c.b, 3);
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

bool InGamut(const Lab& c)
{
    constexpr double kSlack = 1e-4;
    for (double v : LinearOf(c))
        if (v < -kSlack || v > 1 + kSlack)
            return false;
    return true;
}

// The colour of that lightness and hue that the screen can show: as much of the chroma as fits.
Color FromLab(Lab c)
{
    c.L = std::clamp(c.L, 0.0, 1.0);
    if (!InGamut(c)) {
        double low = 0, high = 1;
        for (int i = 0; i < 16; ++i) {
            const double mid = (low + high) / 2;
            (InGamut(Lab{c.L, c.a * mid, c.b * mid}) ? low : high) = mid;
        }
        c.a *= low;
        c.b *= low;
    }
    const auto linear = LinearOf(c);
    auto byte = [](double v) { return static_cast<uint8_t>(std::lround(FromLinear(v) * 255)); };
    return Color::Rgb(byte(linear[0]), byte(linear[1]), byte(linear[2]));
}

// One role's mapping in a scheme: lightness along a line through knots (rising or falling, never
// flat, so that no two lightnesses meet), chroma scaled, and a tint added that gives the scheme its hue.
struct RoleMap {
    std::array<std::array<double, 2>, 3> knots;  // lightness in, lightness out; by lightness in
    double chroma = 1;
    double tintA = 0, tintB = 0;
    // Lightness given up for each unit of chroma: near white no hue has room to show, so a colourful
    // text (a link) stays a step darker than plain text and keeps its colour.
    double chromaDarkens = 0;
};

struct SchemeMap {
    RoleMap background, text, line;
};

// The paper of the dark schemes keeps a step of at least the written one between light colours, where
// pages put their cells; darker written backgrounds share what is left, no lighter than light text
// can stand out from by the scheme's contrast. Text goes the other way, and
// rules and borders keep their written order so that a raised edge still looks raised.
constexpr SchemeMap kDark{
    {{{{0.0, 0.50}, {0.75, 0.43}, {1.0, 0.18}}}, 0.7},
    {{{{0.0, 0.93}, {0.5, 0.80}, {1.0, 0.64}}}, 0.9},
    {{{{0.0, 0.38}, {0.5, 0.55}, {1.0, 0.74}}}, 0.7},
};
constexpr SchemeMap kSepia{
    {{{{0.0, 0.55}, {0.75, 0.70}, {1.0, 0.94}}}, 0.5, 0.006, 0.032},
    {{{{0.0, 0.30}, {0.5, 0.42}, {1.0, 0.56}}}, 0.8, 0.012, 0.024},
    {{{{0.0, 0.36}, {0.5, 0.58}, {1.0, 0.80}}}, 0.5, 0.008, 0.028},
};
constexpr SchemeMap kHighContrast{
    {{{{0.0, 0.44}, {0.8, 0.38}, {1.0, 0.14}}}, 1.0},
    {{{{0.0, 1.00}, {0.5, 0.96}, {1.0, 0.90}}}, 1.0, 0, 0, 0.6},
    {{{{0.0, 0.55}, {0.5, 0.75}, {1.0, 0.95}}}, 0.8},
};

double Through(const RoleMap& map, double L)
{
    const auto& k = map.knots;
    const size_t i = L <= k[1][0] ? 0 : 1;
    const double t = (L - k[i][0]) / (k[i + 1][0] - k[i][0]);
    return k[i][1] + t * (k[i + 1][1] - k[i][1]);
}

const RoleMap& MapOf(ColorScheme scheme, ColorRole role)
{
    const SchemeMap& map = scheme == ColorScheme::Dark ? kDark : scheme == ColorScheme::Sepia ? kSepia : kHighContrast;
    return role == ColorRole::Background ? map.background : role == ColorRole::Text ? map.text : map.line;
}

constexpr std::array<std::string_view, 4> kNames{"as-written", "dark", "sepia", "high-contrast"};

}  // namespace

std::string_view SchemeName(ColorScheme scheme) { return kNames[static_cast<size_t>(scheme)]; }

std::optional<ColorScheme> SchemeNamed(std::string_view name)
{
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return static_cast<ColorScheme>(i);
    return std::nullopt;
}

Color MapColor(ColorScheme scheme, ColorRole role, Color color)
{
    if (scheme == ColorScheme::AsWritten)
        return color.RgbOnly();
    const RoleMap& map = MapOf(scheme, role);
    const Lab lab = ToLab(color.RgbOnly());
    const double lightness = Through(map, std::clamp(lab.L, 0.0, 1.0)) - map.chromaDarkens * std::hypot(lab.a, lab.b);
    return FromLab(Lab{std::clamp(lightness, 0.0, 1.0), lab.a * map.chroma + map.tintA, lab.b * map.chroma + map.tintB});
}

double NeededContrast(ColorScheme scheme) { return scheme == ColorScheme::HighContrast ? 7.0 : 4.5; }

double Luminance(Color color)
{
    return 0.2126 * ToLinear(color.Red()) + 0.7152 * ToLinear(color.Green()) + 0.0722 * ToLinear(color.Blue());
}

double ContrastRatio(double luminanceA, double luminanceB)
{
    const double lighter = std::max(luminanceA, luminanceB), darker = std::min(luminanceA, luminanceB);
    return (lighter + 0.05) / (darker + 0.05);
}

Color ReadableOn(Color text, double darkest, double lightest, double ratio)
{
    auto worst = [&](Color c) {
        const double y = Luminance(c);
        return std::min(ContrastRatio(y, darkest), ContrastRatio(y, lightest));
    };
    if (worst(text) >= ratio)
        return text;
    // Lighter text over a dark backdrop, darker over a light one: whichever end stands out more.
    const bool lighten = ContrastRatio(1.0, lightest) >= ContrastRatio(0.0, darkest);
    const Lab lab = ToLab(text);
    const Color end = lighten ? kWhite : kBlack;
    if (worst(end) < ratio)
        return end;
    // The least push that is enough: lightness changes the luminance steadily, so halving finds it.
    double near = lab.L, far = lighten ? 1.0 : 0.0;
    Color found = end;
    for (int i = 0; i < 20; ++i) {
        const double mid = (near + far) / 2;
        const Color c = FromLab(Lab{mid, lab.a, lab.b});
        if (worst(c) >= ratio) {
            found = c;
            far = mid;
        } else {
            near = mid;
        }
    }
    return found;
}

}  // namespace vqx::platform
