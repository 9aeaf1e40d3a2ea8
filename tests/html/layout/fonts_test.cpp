/*
 * Checks how document fonts get their size, how pieces of text can share one font, and how a run
 * keeps the pixel metrics of its font up to date. A font carries a nominal size, which the
 * document's font size scales to a real one. A run measures that font on a canvas, and a run list
 * tells which run holds a given character. Fonts are edited through EditFont, and the run's
 * metrics have to follow, even after a copy or a move. The test canvas has fixed metrics, so pixel
 * numbers can be written out exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "html/layout/fonts.h"
#include "platform/testing/fixed_metric_canvas.h"

namespace vqx::html {
namespace {

using platform::Color;
using platform::FontStyle;
using platform::testing::FixedMetricCanvas;

// The fixed flag goes in before ApplyDefaults, which picks the proportional or the fixed-pitch
// face by it. The caller owns the result.
std::unique_ptr<DocFont> NewFont(const FontDefaults& document, int16_t nominal, bool fixed = false)
{
    auto font = std::make_unique<DocFont>();
    font->IsFixed = fixed;
    font->SetNominalSize(document, nominal);
    font->ApplyDefaults(document, document.FontColor);
    return font;
}

TEST(DocFont, RealSizeFollowsTheDocumentsFontSize)
{
    // The real size is the nominal size times the font size over 12, to the nearest whole: 10 at
    // font size 10 gives 8.33, so 8, and 9 at font size 14 gives 10.5, so 11.
    struct Case {
        int16_t fontSize, nominal, expected;
    } cases[] = {
        {12, 24, 24}, {10, 24, 20}, {14, 24, 28}, {10, 10, 8}, {6, 8, 4}, {14, 9, 11},
    };
    for (const Case& c : cases) {
        FontDefaults document;
        document.FontSize = c.fontSize;
        DocFont font;
        font.SetNominalSize(document, c.nominal);
        EXPECT_EQ(font.NominalSize, c.nominal);
        EXPECT_EQ(font.Size(), c.expected) << c.fontSize << " " << c.nominal;
        // Re-applying the defaults keeps the same scale.
        font.ApplyDefaults(document, document.FontColor);
        EXPECT_EQ(font.Size(), c.expected);
    }
}

TEST(DocFont, SizeStepsAndScriptSizes)
{
    EXPECT_EQ(NominalSizeOfStep(kBaseFontStep, false), kBaseNominalSize);
    EXPECT_EQ(NominalSizeOfStep(1, false), 8);
    EXPECT_EQ(NominalSizeOfStep(7, false), 36);
    // The flag asks for the fixed-pitch size of a step. Step 5 gives 15 here, a size that no
    // proportional step has, as the lookup further down confirms.
    EXPECT_EQ(NominalSizeOfStep(5, true), 15);
    EXPECT_EQ(NominalSizeOfStep(0, true), 7) << "clamped to step 1";
    EXPECT_EQ(NominalSizeOfStep(9, false), 36) << "clamped to step 7";

    EXPECT_EQ(ProportionalStepOf(36), 7);
    EXPECT_EQ(ProportionalStepOf(8), 1);
    EXPECT_EQ(ProportionalStepOf(9), std::nullopt) << "a superscript of 12 is in no step";
    EXPECT_EQ(ProportionalStepOf(15), std::nullopt) << "fixed-pitch sizes are not proportional steps";

    // Scripts take three quarters of the nominal size, to the nearest whole: 12 gives 9 exactly.
    EXPECT_EQ(ScriptNominalSize(12), 9);
    EXPECT_EQ(ScriptNominalSize(10), 8);  // 7.5 rounds up
    EXPECT_EQ(ScriptNominalSize(kPreformattedNominalSize), 8);
}

TEST(DocFont, ApplyDefaultsReplacesFaceSizeAndColourButKeepsStyles)
{
    FontDefaults document;
    document.FontName = "Arial";
    document.PreFontName = "Courier New";
    document.FontSize = 10;
    DocFont font;
    // ApplyDefaults works from this nominal size: 24 * 10 / 12 gives the 20 expected below.
    font.NominalSize = 24;
    font.SetName("Impact");  // as a FONT FACE would
    font.SetStyle(FontStyle::Bold | FontStyle::Italic);
    font.ApplyDefaults(document, Color::Rgb(1, 2, 3));
    EXPECT_EQ(font.Name(), "Arial");
    EXPECT_EQ(font.Size(), 20);
    EXPECT_EQ(font.GetColor(), Color::Rgb(1, 2, 3).PaletteRelative());
    // From the lowest byte up: red 1, green 2, blue 3, then a 2 that marks the colour as
    // palette-relative.
    EXPECT_EQ(font.GetColor().Value(), 0x02030201u);
    EXPECT_EQ(font.Style(), FontStyle::Bold | FontStyle::Italic);

    font.IsFixed = true;
    font.ApplyDefaults(document, Color::Rgb(1, 2, 3));
    EXPECT_EQ(font.Name(), "Courier New");
}

TEST(DocFont, AssignCopiesTheScaleFromDocFontsOnly)
{
    FontDefaults document;
    DocFont source;
    source.NominalSize = 18;
    source.IsFixed = true;
    source.SetSize(18);
    source.SetName("Courier New");
    DocFont target;
    target.Assign(source);
    EXPECT_EQ(target.NominalSize, 18);
    EXPECT_TRUE(target.IsFixed);
    EXPECT_EQ(target.Properties(), source.Properties());

    // Assigning a plain font takes its real size and style but leaves the nominal size alone, so
    // the target then has size 9 beside a nominal 18.
    platform::Font plain(platform::FontDescription{"Arial", 9, FontStyle::Underline, platform::kBlack});
    target.Assign(plain);
    EXPECT_EQ(target.NominalSize, 18) << "a platform font has no scale to copy";
    EXPECT_EQ(target.Size(), 9);
    EXPECT_EQ(target.Style(), FontStyle::Underline);
}

TEST(FontRun, CachesMetricsAndRefreshesThemOnEveryChange)
{
    FixedMetricCanvas screen;
    // A face that no run here uses: if measuring left its own font selected, the comparison with
    // this one would show it.
    platform::FontDescription before{"Marker", 30, {}, platform::kBlack};
    screen.SetFont(before);
    FontDefaults document;
    FontRun run(NewFont(document, 12), 0, screen);
    // 12 points on the 96 ppi screen: a 16-pixel cell with 2 pixels of leading.
    EXPECT_EQ(run.CharHeight(), 16);
    EXPECT_EQ(run.LineHeight(), 18);
    EXPECT_EQ(run.Descent(), 3);
    EXPECT_EQ(run.Overhang(), 0);
    EXPECT_EQ(screen.Font(), before) << "the screen's font is restored after measuring";

    // A change made through the reference from EditFont must make the run measure again: 24 points
    // are 24 * 96 / 72 = 32 pixels, and the leading doubles to 4.
    run.EditFont().SetNominalSize(document, 24);
    EXPECT_EQ(run.CharHeight(), 32);
    EXPECT_EQ(run.LineHeight(), 36);
    run.EditFont().SetStyle(FontStyle::Italic);
    EXPECT_EQ(run.Overhang(), 4);
    // Nominal 24 at font size 6 is 12 points, which brings back the 16-pixel cell of the start.
    document.FontSize = 6;
    run.ApplyDocumentDefaults(document);
    EXPECT_EQ(run.Font().Size(), 12);
    EXPECT_EQ(run.CharHeight(), 16);
}

// Runs may share one font; a run that changes its font changes a copy of its own and leaves the others
// (and the shared font) as they were.
TEST(FontRun, ARunThatChangesASharedFontChangesOnlyItsOwnCopy)
{
    FontDefaults document;
    FixedMetricCanvas screen;
    FontShare share;
    // The argument dies at the end of the statement, so the share has to hand out an object other
    // than the one passed in. It is const because several runs may hold it.
    std::shared_ptr<const DocFont> font = share.Share(*NewFont(document, 12));
    EXPECT_EQ(share.Share(*NewFont(document, 12)), font) << "the same font again is the same object";
    FontRun a(font, 0, screen), b(share.Share(*NewFont(document, 12)), 0, screen);
    EXPECT_EQ(&a.Font(), &b.Font());
    EXPECT_EQ(a.SharedFont(), font);

    // The first edit parts run a from the shared object, while b and the share go on with the old
    // one.
    a.EditFont().SetNominalSize(document, 24);
    EXPECT_EQ(a.Font().NominalSize, 24);
    EXPECT_EQ(b.Font().NominalSize, 12);
    EXPECT_EQ(font->NominalSize, 12);
    EXPECT_GT(a.LineHeight(), b.LineHeight()) << "the copy is followed";
    EXPECT_NE(a.SharedFont(), nullptr);
    EXPECT_NE(a.SharedFont().get(), &a.Font()) << "a font the run may still change is shared as a copy";

    EXPECT_NE(share.Share(*NewFont(document, 10)), font) << "another font is another object";
}

// Text goes back and forth between a few fonts: each stays shared while it is among the last four, and
// the metrics handed out with it are the ones its run would measure.
TEST(FontShare, KeepsTheLastFewFontsWithTheirMetrics)
{
    FontDefaults document;
    FixedMetricCanvas screen;
    FontShare share;
    RunMetrics metrics;
    // This overload also fills in the metrics, on a hit as well as on a miss: the 18 checked below
    // belongs to size 12, though 36 was asked for just before it.
    std::shared_ptr<const DocFont> first = share.Share(*NewFont(document, 12), screen, metrics);
    for (int16_t nominal : {24, 8, 36})
        share.Share(*NewFont(document, nominal), screen, metrics);
    EXPECT_EQ(share.Share(*NewFont(document, 12), screen, metrics), first) << "still among the last four";
    EXPECT_EQ(metrics.lineHeight, 18);
    // The first three are still held, so only 10 is new, and it pushes 12 out. The variable first
    // keeps the old object alive, so a new one cannot land at the same address and pass for it.
    for (int16_t nominal : {24, 8, 36, 10})
        share.Share(*NewFont(document, nominal), screen, metrics);
    EXPECT_NE(share.Share(*NewFont(document, 12)), first) << "four others came since";

    // Size 12 has just come back through the overload without a canvas, so this also covers a font
    // whose metrics were not asked for when it was added.
    for (int16_t nominal : {12, 24, 8}) {
        std::shared_ptr<const DocFont> font = share.Share(*NewFont(document, nominal), screen, metrics);
        FontRun shared(font, metrics, 0, screen), measured(NewFont(document, nominal), 0, screen);
        EXPECT_EQ(shared.LineHeight(), measured.LineHeight()) << nominal;
        EXPECT_EQ(shared.CharHeight(), measured.CharHeight()) << nominal;
        EXPECT_EQ(shared.Descent(), measured.Descent()) << nominal;
        EXPECT_EQ(&shared.Font(), font.get());
    }
}

TEST(FontRun, ScriptOffsetsComeFromTheRunsMetrics)
{
    FixedMetricCanvas screen;
    FontDefaults document;
    FontRun run(NewFont(document, ScriptNominalSize(12)), 0, screen);  // 9 points: 12 pixels
    // The offsets below are worked out for these metrics alone, so the test stops here if they
    // differ.
    ASSERT_EQ(run.LineHeight(), 13);
    ASSERT_EQ(run.Descent(), 2);
    EXPECT_EQ(run.ScriptOffset(), 0);
    // Setting the field is enough, with no call to refresh the run. A superscript gets a negative
    // offset, a subscript a positive one.
    run.ScriptKind = Script::Superscript;
    EXPECT_EQ(run.ScriptOffset(), -4);
    run.ScriptKind = Script::Subscript;
    EXPECT_EQ(run.ScriptOffset(), 2);
}

TEST(FontRun, CloneIsIndependentOfItsSource)
{
    FixedMetricCanvas screen;
    FontDefaults document;
    FontRun source(NewFont(document, 14), 7, screen);
    source.ScriptKind = Script::Superscript;
    const UrlTarget link{"page.htm", "main"};
    source.SetLink(&link);
    std::unique_ptr<FontRun> copy = FontRun::Clone(source);
    EXPECT_EQ(copy->StartPos, 7);
    EXPECT_EQ(copy->ScriptKind, Script::Superscript);
    EXPECT_EQ(copy->Link().Url, "page.htm");
    EXPECT_EQ(copy->Link().Target, "main");
    EXPECT_EQ(copy->Font().NominalSize, 14);
    EXPECT_EQ(copy->LineHeight(), source.LineHeight());

    // Both changes are made to the copy; a font or a link held in common would carry them back to
    // the source.
    copy->EditFont().SetNominalSize(document, 36);
    copy->ClearLink();
    EXPECT_EQ(source.Font().NominalSize, 14);
    EXPECT_EQ(source.Link().Url, "page.htm");
    EXPECT_GT(copy->LineHeight(), source.LineHeight()) << "the copy follows its own font";
}

// Runs at 0, 5 and 9 of a 12-character text, the middle one a link.
FontRunList ThreeRuns(platform::Canvas& screen, const FontDefaults& document)
{
    // Static, so that the pointer given to SetLink stays good after this helper returns.
    static const UrlTarget kLink{"a.htm", ""};
    FontRunList list;
    list.Add(std::make_unique<FontRun>(NewFont(document, 12), 0, screen));
    list.Add(std::make_unique<FontRun>(NewFont(document, 24), 5, screen)).SetLink(&kLink);
    // The style is set before the run takes the font over, so the run's first measuring already
    // includes the slant.
    auto italic = NewFont(document, 12);
    italic->SetStyle(FontStyle::Italic);
    list.Add(std::make_unique<FontRun>(std::move(italic), 9, screen));
    return list;
}

TEST(FontRunList, FindsTheRunInEffectAndTheDistanceToTheNext)
{
    FixedMetricCanvas screen;
    FontDefaults document;
    FontRunList list = ThreeRuns(screen, document);
    // The distance is the next run's start less the position, or the text's length less the
    // position in the last run: 12 - 40 = -28. Before the first start, at -3, run 0 is given, but
    // the distance is to its own start, 3, and not the 8 to run 1.
    struct Case {
        int pos, run, toNext;
    } cases[] = {
        {0, 0, 5}, {4, 0, 1}, {5, 1, 4},  // exactly on a run's start: that run
        {8, 1, 1}, {9, 2, 3},             // the start of the last run: the rest of the text
        {11, 2, 1}, {40, 2, -28},         // past the last start: still the last run
        {-3, 0, 3},
    };
    for (const Case& c : cases) {
        FontRunList::RunPosition at = list.RunAt(c.pos);
        EXPECT_EQ(at.index, c.run) << c.pos;
        EXPECT_EQ(at.run, list.At(static_cast<size_t>(c.run))) << c.pos;
        EXPECT_EQ(list.CharsToNextRun(c.pos, 12), c.toNext) << c.pos;
    }
    FontRunList::FontPosition italic = list.FontAt(10);
    EXPECT_EQ(italic.font, &list[2].Font());
    // The 16-pixel italic cell overhangs by 2, half of what a 32-pixel one does.
    EXPECT_EQ(italic.overhang, 2);
    // An empty list answers with null pointers, so callers have to test for them.
    EXPECT_EQ(FontRunList().RunAt(0).run, nullptr);
    EXPECT_EQ(FontRunList().FontAt(0).font, nullptr);
}

TEST(FontRunList, DefaultsChangeRecoloursLinksAndTextAndKeepStylesAndScales)
{
    FixedMetricCanvas screen;
    FontDefaults document;
    FontRunList list = ThreeRuns(screen, document);
    // Both edits are there to be lost: UpdateRunFonts sets face and colour from the document
    // again, and a link takes the hot spot colour instead of the text colour.
    list[2].EditFont().SetColor(Color::Rgb(0, 128, 0));  // a FONT COLOR inside the text
    list[0].EditFont().SetName("Impact");                // a FONT FACE

    document.FontName = "Arial";
    document.FontSize = 10;
    document.FontColor = Color::Rgb(50, 50, 50);
    document.HotSpotColor = Color::Rgb(200, 0, 0);
    list.UpdateRunFonts(document);

    EXPECT_EQ(list[0].Font().GetColor(), document.FontColor.PaletteRelative());
    EXPECT_EQ(list[1].Font().GetColor(), document.HotSpotColor.PaletteRelative());
    EXPECT_EQ(list[2].Font().GetColor(), document.FontColor.PaletteRelative());
    EXPECT_EQ(list[0].Font().Name(), "Arial");
    EXPECT_EQ(list[1].Font().Size(), 20);
    // 20 points are 20 * 96 / 72 = 26.67 pixels, rounded to 27.
    EXPECT_EQ(list[1].CharHeight(), 27) << "metrics follow the new size";
    EXPECT_TRUE(list[2].Font().Style().Has(FontStyle::Italic));
    EXPECT_EQ(list[2].Font().NominalSize, 12);

    FontRunList copy = FontRunList::Clone(list);
    ASSERT_EQ(copy.Count(), 3u);
    EXPECT_EQ(copy[1].StartPos, 5);
    EXPECT_TRUE(copy[1].IsLink());
    EXPECT_NE(&copy[1].Font(), &list[1].Font());
    copy.Clear();
    EXPECT_EQ(list[1].Font().Size(), 20) << "the original outlives its copy";
}

TEST(FontRunList, RunsThatMoveWithTheirListKeepFollowingTheirFonts)
{
    FixedMetricCanvas screen;
    FontDefaults document;
    // Kept on the heap so that reset frees the emptied list: a font still reporting to a run's old
    // place would then reach freed memory.
    auto source = std::make_unique<FontRunList>(ThreeRuns(screen, document));
    FontRunList list(std::move(*source));
    source.reset();
    for (size_t i : {0u, 2u}) {
        const int before = list[i].LineHeight();
        list[i].EditFont().SetNominalSize(document, 36);
        EXPECT_GT(list[i].LineHeight(), before) << "run " << i;
    }
    // Runs beyond the first few move when their block grows; owned fonts go on reporting to them.
    for (int pos = 12; pos < 60; pos += 4)
        list.Add(std::make_unique<FontRun>(NewFont(document, 12), pos, screen));
    ASSERT_EQ(list.Count(), 15u);
    // Runs 0 and 2 are at 36 already and could not grow; these three are still smaller.
    for (size_t i : {1u, 3u, 14u}) {
        const int before = list[i].LineHeight();
        list[i].EditFont().SetNominalSize(document, 36);
        EXPECT_GT(list[i].LineHeight(), before) << "run " << i;
    }
    for (int pos : {0, 5, 9, 12, 13, 55, 56, 100}) {
        // The added runs start 4 characters apart, from 12 to 56. Position 55 is therefore in run
        // 3 + 43 / 4 = 13, one character before run 14. Later positions stay in run 14, and their
        // distance is counted to the end of the text at 100.
        const int expected = pos < 5 ? 0 : pos < 9 ? 1 : pos < 12 ? 2 : std::min(3 + (pos - 12) / 4, 14);
        EXPECT_EQ(list.RunAt(pos).index, expected) << pos;
        EXPECT_EQ(list.CharsToNextRun(pos, 100), expected < 14 ? list[static_cast<size_t>(expected) + 1].StartPos - pos : 100 - pos)
            << pos;
    }

    // A run made in place and one moved in from outside are run 0 of an empty list alike.
    FontRunList fresh;
    // The edit goes through the reference that Add returns, so it must reach the metrics of the
    // run as stored in the list.
    fresh.Add(std::make_unique<FontRun>(NewFont(document, 12), 0, screen)).EditFont().SetNominalSize(document, 24);
    EXPECT_EQ(fresh.Count(), 1u);
    EXPECT_EQ(fresh[0].LineHeight(), FontRun(NewFont(document, 24), 0, screen).LineHeight());
    EXPECT_EQ(fresh.RunAt(5).run, &fresh[0]);
}

}  // namespace
}  // namespace vqx::html
