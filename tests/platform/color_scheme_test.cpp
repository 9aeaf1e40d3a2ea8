// The reading colour schemes: the contrast formula readers' checkers use, maps that keep colours apart
// and in order, and the push that makes a text readable over any backdrop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/color_scheme.h"

namespace vqx::platform {
namespace {

constexpr ColorScheme kMapped[] = {ColorScheme::Dark, ColorScheme::Sepia, ColorScheme::HighContrast};

std::string Describe(Color c)
{
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

int Step(Color a, Color b)
{
    return std::max({std::abs(a.Red() - b.Red()), std::abs(a.Green() - b.Green()), std::abs(a.Blue() - b.Blue())});
}

TEST(ContrastRatio, IsTheFormulaReadersCheckersUse)
{
    struct Case {
        Color a, b;
        double ratio;
    };
    // Known values: the extremes, and the grey that just passes and the one that just fails on white.
    const Case cases[] = {
        {kBlack, kWhite, 21.0},
        {kWhite, kWhite, 1.0},
        {Color::Rgb(0x76, 0x76, 0x76), kWhite, 4.54},
        {Color::Rgb(0x77, 0x77, 0x77), kWhite, 4.48},
        {Color::Rgb(0, 0, 255), kWhite, 8.59},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ContrastRatio(Luminance(c.a), Luminance(c.b)), c.ratio, 0.01) << Describe(c.a);
        EXPECT_NEAR(ContrastRatio(Luminance(c.b), Luminance(c.a)), c.ratio, 0.01) << "either order";
    }
}

TEST(ColorScheme, NamesGoBothWaysAndAnUnknownOneIsNone)
{
    for (ColorScheme s : {ColorScheme::AsWritten, ColorScheme::Dark, ColorScheme::Sepia, ColorScheme::HighContrast})
        EXPECT_EQ(SchemeNamed(SchemeName(s)), s);
    EXPECT_EQ(SchemeNamed("high-contrast"), ColorScheme::HighContrast);
    EXPECT_EQ(SchemeNamed("purple"), std::nullopt);
    EXPECT_EQ(SchemeNamed(""), std::nullopt);
}

TEST(ColorScheme, AsWrittenLeavesEveryColourAsItIs)
{
    for (Color c : {kBlack, kWhite, Color::Rgb(12, 200, 99), Color::Rgb(255, 255, 204)})
        for (ColorRole role : {ColorRole::Background, ColorRole::Text, ColorRole::Line})
            EXPECT_EQ(MapColor(ColorScheme::AsWritten, role, c.PaletteRelative()), c);
}

// Backgrounds as pages paint their cells: greys from white to black and the pale tints of tables.
const std::vector<Color> kGreys = {kWhite, Color::Rgb(240, 240, 240), Color::Rgb(224, 224, 224), kSilver,
                                   Color::Rgb(128, 128, 128), Color::Rgb(64, 64, 64), kBlack};
const std::vector<Color> kTints = {kWhite,
                                   Color::Rgb(255, 255, 204),
                                   Color::Rgb(204, 255, 204),
                                   Color::Rgb(204, 204, 255),
                                   Color::Rgb(255, 204, 204),
                                   Color::Rgb(0, 0, 128),
                                   Color::Rgb(0, 128, 128)};

TEST(ColorScheme, BackgroundsKeepTheirOrderOfLightnessAndStayApart)
{
    for (ColorScheme scheme : kMapped) {
        SCOPED_TRACE(std::string(SchemeName(scheme)));
        // The dark schemes turn the order round; sepia keeps it.
        const bool reversed = scheme != ColorScheme::Sepia;
        for (size_t i = 1; i < kGreys.size(); ++i) {
            const double lighter = Luminance(MapColor(scheme, ColorRole::Background, kGreys[i - 1]));
            const double darker = Luminance(MapColor(scheme, ColorRole::Background, kGreys[i]));
            EXPECT_EQ(reversed ? lighter < darker : lighter > darker, true) << Describe(kGreys[i]);
        }
        for (size_t i = 0; i < kTints.size(); ++i)
            for (size_t j = i + 1; j < kTints.size(); ++j)
                EXPECT_GE(Step(MapColor(scheme, ColorRole::Background, kTints[i]),
                               MapColor(scheme, ColorRole::Background, kTints[j])), 8)
                    << Describe(kTints[i]) << " and " << Describe(kTints[j]) << " must stay told apart";
    }
}

TEST(ColorScheme, DarkPaperIsDarkAndItsInkLightAndAPageAsMostAreWrittenNeedsNoPush)
{
    for (ColorScheme scheme : kMapped) {
        SCOPED_TRACE(std::string(SchemeName(scheme)));
        const Color paper = MapColor(scheme, ColorRole::Background, kWhite);
        const Color ink = MapColor(scheme, ColorRole::Text, kBlack);
        const bool dark = scheme != ColorScheme::Sepia;
        EXPECT_EQ(Luminance(paper) < 0.05, dark) << Describe(paper);
        EXPECT_EQ(Luminance(ink) > 0.5, dark) << Describe(ink);
        EXPECT_GE(ContrastRatio(Luminance(ink), Luminance(paper)), NeededContrast(scheme));
        // A rule or a border on the paper is still seen.
        EXPECT_GE(ContrastRatio(Luminance(MapColor(scheme, ColorRole::Line, Color::Rgb(128, 128, 128))),
                                Luminance(paper)), 2.0);
    }
}

TEST(ReadableOn, PushesLightnessUntilTheTextStandsOutFromAllOfTheBackdrop)
{
    struct Case {
        Color text;
        double darkest, lightest, ratio;
    };
    const double grey = Luminance(Color::Rgb(128, 128, 128));
    const Case cases[] = {
        {Color::Rgb(40, 40, 40), 0.0, 0.0, 4.5},        // dark text on black: lighter
        {Color::Rgb(200, 200, 200), 1.0, 1.0, 4.5},     // light text on white: darker
        {Color::Rgb(0, 0, 200), 0.0, 0.02, 7.0},        // blue on near-black, to high contrast
        {Color::Rgb(255, 255, 0), 0.8, 0.9, 4.5},       // yellow on a pale backdrop
        {Color::Rgb(128, 128, 128), grey, grey, 4.5},  // a grey lost in the same grey
        {Color::Rgb(90, 30, 30), 0.01, 0.06, 4.5},     // over a dark tile of two shades
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.text));
        const Color result = ReadableOn(c.text, c.darkest, c.lightest, c.ratio);
        const double y = Luminance(result);
        EXPECT_GE(std::min(ContrastRatio(y, c.darkest), ContrastRatio(y, c.lightest)), c.ratio) << Describe(result);
    }
    // A hue is kept while lightness moves: a dark blue pushed light is a light blue.
    const Color blue = ReadableOn(Color::Rgb(0, 0, 160), 0.0, 0.0, 7.0);
    EXPECT_GT(blue.Blue(), blue.Red() + 20) << Describe(blue);
    // A text that already reads stays as it was written.
    EXPECT_EQ(ReadableOn(Color::Rgb(20, 30, 40), 1.0, 1.0, 4.5), Color::Rgb(20, 30, 40));
    // Behind it both black and white: no lightness stands out from both, so the end that does better.
    const Color either = ReadableOn(Color::Rgb(128, 0, 0), 0.0, 1.0, 4.5);
    EXPECT_TRUE(either == kBlack || either == kWhite) << Describe(either);
}

}  // namespace
}  // namespace vqx::platform
