// The document builder, seen through a text dump of the sections it makes: one line per section with
// its kind, list level, justification and text, the text cut into its font runs.
#include <gtest/gtest.h>

#include "html/parser/frame_document.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "html/layout/block_elements.h"
#include "html/layout/document.h"
#include "html/layout/text_section.h"
#include "html/parser/builder.h"
#include "html/parser/parse_error.h"
#include "html/resources/selection_collectors.h"
#include "platform/testing/fixed_metric_canvas.h"
#include "tests/support/scratch_folder.h"

namespace vqx::html {
namespace {

using platform::FontStyle;

std::string Repeated(std::string_view text, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// Gives the font of a run as a compact label such as "[12U @x.htm|main]". The parts come in a
// fixed order: size, the letters F, B, I, U, S, the script position, then the link. An expected
// dump has to use the same order. Face and colour are not in the label, so two runs that differ
// only in those read the same.
std::string RunLabel(const FontRun& run)
{
    std::string s = "[" + std::to_string(run.Font().NominalSize);
    if (run.Font().IsFixed)
        s += "F";
    platform::FontStyles style = run.Font().Style();
    if (style.Has(FontStyle::Bold))
        s += "B";
    if (style.Has(FontStyle::Italic))
        s += "I";
    if (style.Has(FontStyle::Underline))
        s += "U";
    if (style.Has(FontStyle::StrikeOut))
        s += "S";
    if (run.ScriptKind == Script::Subscript)
        s += " sub";
    if (run.ScriptKind == Script::Superscript)
        s += " sup";
    // The bar and the target are added only for a link that has a target, so a plain link ends in
    // "@x.htm" with no bar.
    if (run.IsLink())
        s += " @" + run.Link().Url + (run.Link().Target.empty() ? "" : "|" + run.Link().Target);
    return s + "]";
}

// The text of a section with a label in front of each font run; a run that changes nothing that the
// label shows is not marked again.
std::string RunsAndText(const TextSection& t)
{
    std::string out, last;
    const std::string& text = t.Text;
    for (size_t i = 0; i < t.Fonts.Count(); ++i) {
        const FontRun& run = t.Fonts[i];
        // A run stores only where it starts. It ends where the next one starts, or at the end of
        // the text for the last: with starts 0 and 2 in a text of 5 characters, the runs cover 0
        // to 2 and 2 to 5.
        size_t end = i + 1 < t.Fonts.Count() ? static_cast<size_t>(t.Fonts[i + 1].StartPos) : text.size();
        // A run that covers no text is left out before its label is compared, so an empty bold run
        // between two plain ones does not split them and the dump stays "[12]ab".
        if (end <= static_cast<size_t>(run.StartPos))
            continue;
        std::string label = RunLabel(run);
        // The comparison is with the label of the last run that had text, not with the font
        // object, so "b" in STRONG inside B joins the "a" before it as "[12B]ab".
        if (label != last)
            out += label;
        last = label;
        out += text.substr(static_cast<size_t>(run.StartPos), end - static_cast<size_t>(run.StartPos));
    }
    return out;
}

// Any value other than 2 and 3 reads as left.
const char* JustifyLetter(uint8_t j) { return j == 2 ? "C" : j == 3 ? "R" : "L"; }

// Sections without text return early with a bare word; what is left must be a text section and
// goes on to the kind, the level and the runs. An unknown kind gives "?", which makes a comparison
// fail visibly instead of dropping the section from the dump.
std::string DumpSection(const Section& s)
{
    if (dynamic_cast<const ParagraphSpace*>(&s))
        return "P";
    if (auto* h = dynamic_cast<const HeadingSpace*>(&s))
        return "H" + std::to_string(h->HeadLevel);
    if (dynamic_cast<const HorizontalRule*>(&s))
        return "HR";
    if (dynamic_cast<const PageBreak*>(&s))
        return "PAGE";
    auto* t = dynamic_cast<const TextSection*>(&s);
    if (!t)
        return "?";
    // For a numbered item the number and its style stand side by side: "OL(11)" is item 1 in style
    // 1, not item eleven, and "OL(0i)" is item 0 in style i. A text section that is none of the
    // special kinds becomes "T", also inside a list, where the level still shows that it is
    // indented.
    std::string kind;
    if (dynamic_cast<const PreformattedLine*>(t))
        kind = "PRE";
    else if (auto* n = dynamic_cast<const NumberedItem*>(t))
        kind = "OL(" + std::to_string(n->ItemNumber) + n->NumberStyle + ")";
    else if (dynamic_cast<const DefinitionItem*>(t))
        kind = "DD";
    else if (auto* b = dynamic_cast<const BulletItem*>(t))
        kind = b->Plain ? "LI-plain" : "LI";
    else
        kind = "T";
    std::string line = kind + std::to_string(t->ListLevel) + JustifyLetter(t->Justify);
    // The clear mode is shown only when it is set, so that the many sections without one keep a
    // short line.
    if (t->ClearMode)
        line += " clear" + std::to_string(t->ClearMode);
    return line + " " + RunsAndText(*t);
}

// One line per section; plain text sections that hold nothing are left out, since they take no room.
std::string Dump(const Document& document)
{
    std::string out;
    for (size_t i = 0; i < document.Count(); ++i) {
        const Section& s = document[i];
        auto* t = dynamic_cast<const TextSection*>(&s);
        // All the conditions must hold for a section to be left out. An empty list item, an empty
        // preformatted line or an empty section with a clear mode stays in the dump, because each
        // of these is something the tests must see. The empty section a page starts with is
        // dropped here, which is why "<p align=center>a" dumps as "P" first.
        if (t && t->ListKind == 0 && !dynamic_cast<const PreformattedLine*>(t) && t->Text.empty() &&
            t->ClearMode == 0)
            continue;
        out += DumpSection(s) + "\n";
    }
    return out;
}

class BuilderTest : public ::testing::Test {
protected:
    // The canvas must stay declared before the document: members are constructed in declaration
    // order, and the document is given screen services made from the canvas. Destruction runs the
    // other way, so the canvas outlives the document.
    platform::testing::FixedMetricCanvas canvas;
    Document document{ScreenServices(canvas)};
    AnchorNameList anchors;

    // Parses the markup into the fixture's document and returns its dump. The head data of the
    // parse is kept in the fixture for tests that look at the title or base. If the parse throws,
    // neither the head is assigned nor a dump made, so a test of a failing parse calls ParseBuffer
    // itself and dumps afterwards.
    std::string Build(const std::string& html, const ParseHandlers& handlers = {})
    {
        head = ParseBuffer(document, anchors, html.data(), static_cast<int32_t>(html.size()), handlers);
        return Dump(document);
    }
    DocumentHead head;
};

// The name becomes part of the test's name, so it must be unique within its table and hold only
// letters, digits and underscores. The dump is compared as a whole, including the line end after
// the last section.
struct DumpCase {
    const char* name;
    const char* html;
    const char* dump;
};

const DumpCase kBlockCases[] = {
    {"TextWithoutAnyStructureTagsIsOneSection", "Hello   world", "T0L [12]Hello world\n"},
    {"HtmlHeadAndBodyTagsChangeNothing",
     "<html><head><title>t</title></head><body>Hello world</body></html>", "T0L [12]Hello world\n"},
    {"TextAfterTheBodyEndIsIgnored", "shown</body>hidden", "T0L [12]shown\n"},
    {"BodyEndInsideACenterEndsOnlyTheCenter", "<center>in</body>out", "T0C [12]in\nT0L [12]out\n"},
    {"TwoParagraphTagsGiveOneSpace", "a<p><p align=right>b", "T0L [12]a\nP\nT0R [12]b\n"},
    {"AParagraphEndTagActsLikeAParagraphTag", "a</p>b", "T0L [12]a\nP\nT0L [12]b\n"},
    {"ParagraphAlignmentDoesNotOutliveTheParagraph", "<p align=center>a<p>b", "P\nT0C [12]a\nP\nT0L [12]b\n"},
    {"ABreakStartsANewSectionAndKeepsAnEmptyLine", "a<br><br clear=left>b",
     "T0L [12]a\nT0L [12] \nT0L clear1 [12]b\n"},
    {"HeadingsTakeTheirSizeAndBoldAndSpacesAround", "<h1>Big</h1><h3 align=center>Mid</h3><h7>x</h7>after",
     "H1\nT0L [24B]Big\nH1\nH3\nT0C [15B]Mid\nH3\nH0\nT0L [12]x\nH0\nT0L [12]after\n"},
    {"AHeadingEndWithoutAHeadingPopsAnEnclosingFont", "<font size=5>a</h2>b",
     "T0L [18]a\nH2\nT0L [12]b\n"},
    {"ARuleAndAPageBreakStandAlone", "a<hr>b<page>c", "T0L [12]a\nHR\nT0L [12]b\nPAGE\nT0L [12]c\n"},
    {"BulletedListItemsAndNesting", "<ul><li>one<li>two<ul><li>deep</ul><li>three</ul>after",
     "LI1L [12]one\nLI1L [12]two\nLI2L [12]deep\nLI1L [12]three\nT0L [12]after\n"},
    {"AParagraphRightAfterAnItemIsDropped", "<ul><li> <p>one</ul>", "LI1L [12]one\n"},
    {"OrderedListStartAndType", "<ol start=0 type=i><li>a<li>b</ol><ol start=-3><li>c</ol>",
     "OL(0i)1L [12]a\nOL(1i)1L [12]b\nOL(11)1L [12]c\n"},
    {"APlainListDrawsNoBullets", "<ul plain><li>a</ul>", "LI-plain1L [12]a\n"},
    {"AnyListEndClosesTheInnermostList", "<ul><li>a</ol>b", "LI1L [12]a\nT0L [12]b\n"},
    {"ADefinitionTermIsOneLevelOutFromItsDefinition", "<dl><dt>term<dd>definition</dl>",
     "DD0L [12]term\nDD1L [12]definition\n"},
    {"ABlockquoteIndentsLikeAList", "<blockquote>quoted</blockquote>after", "T1L [12]quoted\nT0L [12]after\n"},
    {"DivisionsJustifyAndCloseEachOther", "<div align=right>r</div><center>c</div>l",
     "T0R [12]r\nT0C [12]c\nT0L [12]l\n"},
    {"PreformattedTextKeepsSpacesAndLines", "<pre>\n  a  b\n&lt;c<br>\nd</pre>e",
     "PRE0L [10F] \nPRE0L [10F]  a  b\nPRE0L [10F]<c\nPRE0L [10F]d\nT0L [12]e\n"},
    {"TagsInsidePreformattedTextKeepTheirStylesOrAreDropped", "<pre>a<b>b</b><sub>c</sub><i>d</pre>",
     "PRE0L [10F]a[10FB]b[10F]c[10FI]d\n"},
    {"APageBreakInsidePreformattedTextStartsANewLine", "<pre>a<page>b</pre>",
     "PRE0L [10F]a\nPAGE\nPRE0L [10F]b\n"},
    {"PreformattedTextEndsWithThePage", "<pre>a\nb", "PRE0L [10F]a\nPRE0L [10F]b\n"},
    {"AnAddressIsItsOwnItalicSection", "a<address>addr</address>b", "T0L [12]a\nT0L [12I]addr\nT0L [12]b\n"},
    {"ItemsAfterADivisionInAListAreItems",
     "<ul><li>a<div align=center>b</div>c<li>d<center>e<li>f</ul>g<dl><dt>t<div>u<dd>v</dl>",
     "LI1L [12]a\nT1C [12]b\nT1L [12]c\nLI1L [12]d\nT1C [12]e\nLI1L [12]f\nT0L [12]g\n"
     "DD0L [12]t\nT0L [12]u\nDD1L [12]v\n"},
    // An item that starts with a block keeps its marker line, the single space of an empty line.
    {"AnItemStartingWithABlockKeepsItsMarker",
     "<ul><li><div>a</div><li><center>b</center><li><h3>c</h3></ul><ol><li><h2>d</h2><li>e<div>f</div></ol>",
     "LI1L [12] \nT1L [12]a\nLI1L [12] \nT1C [12]b\nLI1L [12] \nH3\nT1L [15B]c\nH3\n"
     "OL(11)1L [12] \nH2\nT1L [18B]d\nH2\nOL(21)1L [12]e\nT1L [12]f\n"},
    {"TextBeforeTheBodyTagIsKept", "<head>before</head><body text=red>after", "T0L [12]before\nT0L [12]after\n"},
    {"AStartAtTheTopOfTheRangeDoesNotOverflow", "<ol start=2147483646><li>a<li>b<li>c</ol>",
     "OL(21474836461)1L [12]a\nOL(21474836471)1L [12]b\nOL(21474836471)1L [12]c\n"},
    {"AVisibleControlTakesOneCharacterAndAHiddenOneNone", "a<img src=x.gif><input>b<input type=hidden>c",
     "T0L [12]a\x04\x02" "bc\n"},
};

class BlockStructure : public BuilderTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(BlockStructure, BuildsTheExpectedSections) { EXPECT_EQ(Build(GetParam().html), GetParam().dump); }

// The generator turns each row's name into the test's suffix, so that a failing row can be found
// and run by name instead of by index.
INSTANTIATE_TEST_SUITE_P(Builder, BlockStructure, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

const DumpCase kInlineCases[] = {
    {"StyleFlagsAreASetNotACounter", "<b>a<strong>b</strong>c</b>d", "T0L [12B]ab[12]cd\n"},
    {"StylesOfEveryKind", "<i>i</i><em>e</em><u>u</u><s>s</s><strike>k</strike><cite>c</cite>",
     "T0L [12I]ie[12U]u[12S]sk[12I]c\n"},
    {"SubscriptAndSuperscript", "a<sub>b</sub><sup>c</sup>d", "T0L [12]a[9 sub]b[9 sup]c[12]d\n"},
    {"FixedPitchPhrases", "a<tt>b</tt><code>c</code>d", "T0L [12]a[10F]bc[12]d\n"},
    {"FontSizesCountFromTheBaseFontStep", "<font size=+1>a</font><font size=+9>b</font><font size=0>c</font>",
     "T0L [14]a[36]b[8]c\n"},
    {"ABaseFontBeforeAnyTextSetsTheSizeAndTheStep", "<basefont size=5><font size=+1>a</font>b",
     "T0L [24]a[18]b\n"},
    {"ABaseFontAfterTheFirstParagraphOnlyChangesTheStep",
     "a<p><basefont size=5>b<font size=+1>c</font>", "T0L [12]a\nP\nT0L [12]b[24]c\n"},
    {"AFontWithoutAttributesIsPoppedByItsEndTag", "<font size=5>a<font>b</font>c</font>d",
     "T0L [18]abc[12]d\n"},
    {"BigAndSmallStepThroughTheSizes", "<big>a<big>b</big></big><small>c</small>", "T0L [14]a[18]b[10]c\n"},
    {"SizesAtTheEndsOfTheRangeDoNotOverflow",
     "<basefont size=2147483647><font size=+2147483647>a</font><font size=-2147483648>b</font>c",
     "T0L [36]a[8]b[36]c\n"},
    {"BigAtTheLargestStepPushesNothing", "<font size=7><big>a</big>b</font>c", "T0L [36]a[12]bc\n"},
    {"ALinkIsUnderlinedAndCarriesItsTarget", "a<a href=\"x.htm\" target=main>link</a>b",
     "T0L [12]a[12U @x.htm|main]link[12]b\n"},
    {"AMissingLinkEndEndsAtTheNextLink", "<a href=one>1<a href=two>2</a>3",
     "T0L [12U @one]1[12U @two]2[12]3\n"},
    {"AnEmptyHrefEndsTheOpenLinkAndStartsNone", "<a href=one>1<a href=\"\">2", "T0L [12U @one]1[12]2\n"},
    {"TitleIsNotShown", "<title>The &amp; title</title>body", "T0L [12]body\n"},
    {"AScriptWithoutAHandlerIsRemovedWholly", "a<script>if (a<b) x();<!-- </script> --></script>b", "T0L [12]ab\n"},
    // A style sheet is no text, in the head or the body, inside a comment or preformatted text or not.
    {"AStyleSheetIsRemovedWholly",
     "<head><style type=\"text/css\"><!-- p > b { color: red } </styles> --></STYLE >a</head>"
     "<style>b</style>b<pre>c<style>d</style>e</pre></style>f",
     "T0L [12]ab\nPRE0L [10F]ce\nT0L [12]f\n"},
    {"AStyleSheetRunsToTheEndOfAPageWithoutItsEndTag", "a<style>b<p>c", "T0L [12]a\n"},
};

class InlineContent : public BuilderTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(InlineContent, BuildsTheExpectedRuns) { EXPECT_EQ(Build(GetParam().html), GetParam().dump); }

INSTANTIATE_TEST_SUITE_P(Builder, InlineContent, ::testing::ValuesIn(kInlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuilderTest, TheFontStackHoldsTwentyFiveFontsAndNeverPopsTheBase)
{
    std::string html;
    // The sizes alternate so that the label tells which push was the last to land. The 24th push,
    // i = 23, is size 5 and shows 18 points; had just one more landed, i = 24 with size 1, the
    // label would be "[8]".
    for (int i = 0; i < 26; ++i)
        html += "<font size=" + std::to_string(i % 2 ? 5 : 1) + ">";
    html += "deep";
    // There are six more end tags than fonts that were pushed. The surplus must leave the base
    // font in place, so "base" reads 12 points, and the heading after it shows that the stack
    // still takes a push and a pop.
    for (int i = 0; i < 30; ++i)
        html += "</font>";
    html += "base<h1>x</h1>";
    // Pushes 1..24 land (the 24th is size 5, step 5 = 18 pt); the 25th and 26th are ignored.
    EXPECT_EQ(Build(html), "T0L [18]deep[12]base\nH1\nT0L [24B]x\nH1\n");
}

TEST_F(BuilderTest, HeadingsBeyondTheFontLimitGetNoFontOrSpace)
{
    std::string html;
    // These 24 fonts on top of the base fill the stack. They have no attributes, so the text stays
    // at 12 points and the heading's missing 24-point bold is plain to see.
    for (int i = 0; i < 24; ++i)
        html += "<font>";
    html += "<h1>x</h1>";
    // The end tag still closes as a heading end: it ends the section, adds its space and pops a font.
    EXPECT_EQ(Build(html), "T0L [12]x\nH1\n");
}

TEST_F(BuilderTest, AnchorsAreRecordedInUpperCaseWithTheirSection)
{
    // The names are stored in upper case, but the link's own address "#top" keeps the case it was
    // written in, as the dump at the end shows.
    Build("<a name=top></a><body>first<p><a name=\"Here\" href=\"#top\">x</a>");
    ASSERT_EQ(anchors.Count(), 2u);
    EXPECT_EQ(anchors[0], "TOP");
    EXPECT_EQ(anchors[1], "HERE");
    // The first anchor stood before BODY, whose tag replaces the section: the anchor follows it into the
    // document instead of pointing at a freed section.
    std::vector<const Section*> sections;
    for (size_t i = 0; i < document.Count(); ++i)
        sections.push_back(&document[i]);
    // Each anchor is looked up by address among the sections the document holds now. Nothing is
    // read through the anchor's pointer, so one that points elsewhere fails the test without being
    // followed.
    for (size_t i = 0; i < anchors.Count(); ++i)
        EXPECT_NE(std::find(sections.begin(), sections.end(), anchors.ObjectAt(i)), sections.end()) << anchors[i];
    EXPECT_EQ(Dump(document), "T0L [12]first\nP\nT0L [12U @#top]x\n");
}

TEST_F(BuilderTest, BodyColoursChangeTheTextLinkAndBackground)
{
    Build("<body text=red link=#00ff00 bgcolor=\"#0000FF\">a<a href=x>b</a>");
    // The document stores its colours in palette-relative form, so the expected values are
    // converted before they are compared. The colours of the runs further down are reduced to
    // plain RGB on their own side instead.
    EXPECT_EQ(document.FontColor, platform::Color::Rgb(255, 0, 0).PaletteRelative());
    EXPECT_EQ(document.HotSpotColor, platform::Color::Rgb(0, 255, 0).PaletteRelative());
    EXPECT_EQ(document.Background, platform::Color::Rgb(0, 0, 255).PaletteRelative());
    auto& t = dynamic_cast<const TextSection&>(document[0]);
    // Run 0 is the plain "a" and run 1 the link "b". The check stops the test before run 1 is read
    // if the link did not get a run of its own.
    ASSERT_GE(t.Fonts.Count(), 2u);
    EXPECT_EQ(t.Fonts[0].Font().GetColor().RgbOnly(), platform::Color::Rgb(255, 0, 0));
    EXPECT_EQ(t.Fonts[1].Font().GetColor().RgbOnly(), platform::Color::Rgb(0, 255, 0));
}

TEST_F(BuilderTest, ABodyTagAfterTheFirstSectionIsIgnored)
{
    // The paragraph has already closed a section when BODY comes, so its colours no longer apply.
    // The tag does not break the text either: "b" and "c" stay together in one section.
    Build("a<p>b<body bgcolor=red text=red>c");
    EXPECT_NE(document.Background, platform::Color::Rgb(255, 0, 0).PaletteRelative());
    EXPECT_EQ(Dump(document), "T0L [12]a\nP\nT0L [12]bc\n");
}

TEST_F(BuilderTest, FontFaceAndColourComeFromTheFontTag)
{
    // The face is a list of names; the first one is taken and the blanks around it are removed, so
    // " Arial , Helvetica" gives "Arial".
    Build("<font face=\" Arial , Helvetica\" color=maroon>a</font>");
    auto& t = dynamic_cast<const TextSection&>(document[0]);
    EXPECT_EQ(t.Fonts[0].Font().Name(), "Arial");
    EXPECT_EQ(t.Fonts[0].Font().GetColor(), platform::Color::Rgb(0x80, 0, 0).PaletteRelative());
}

TEST_F(BuilderTest, HeadElementsAndEventsReachTheirHandlers)
{
    std::vector<std::string> events;
    ParseHandlers handlers;
    handlers.OnSoundRequest = [&](const std::string& src, int16_t loop, bool terminate) {
        events.push_back("sound " + src + " " + std::to_string(loop) + (terminate ? " stop" : ""));
    };
    handlers.OnMeta = [&](const std::string& httpEq, const std::string& name, const std::string& content) {
        events.push_back("meta " + httpEq + "|" + name + "|" + content);
    };
    document.OnScript = [&](const std::string& language, const std::string& script) {
        events.push_back("script " + language + ":" + script);
    };
    Build("<title>A &lt;title&gt;</title><base href=\"http://h/\" target=_top>"
          "<meta http-equiv=refresh content=\"5; url=x.htm\"><bgsound src=a.wav><bgsound src=b.mid loop=-1>"
          "<bgsound loop=2><script language=JavaScript>x<y;\n<!-- c --></script>text",
          handlers);
    EXPECT_EQ(head.DocTitle, "A <title>");
    EXPECT_EQ(head.DocBase, "http://h/");
    EXPECT_EQ(head.DocBaseTarget, "_top");
    EXPECT_EQ(events, (std::vector<std::string>{"meta refresh||5; url=x.htm", "sound a.wav 1", "sound b.mid -1",
                                                std::string("script JavaScript:x<y;\r\n<!-- c -->")}));
    EXPECT_EQ(Dump(document), "T0L [12]text\n");
}

TEST_F(BuilderTest, TitlesLeaveOutTheBlanksAroundThem)
{
    const std::string longTitle(255, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {"<title>  Home  </title>", "Home"},
        {"<title>\r\n\tA &amp; B\r\n</title>", "A & B"},
        {"<title> two  words </title>", "two words"},  // blanks inside are one space, as in any text
        {"<title>&nbsp;kept&nbsp;</title>", "\u00A0kept\u00A0"},  // a no-break space is no blank
        {"<title>   \r\n </title>", ""},
        // Blanks before the title take none of its 255 characters.
        {"<title>" + std::string(300, ' ') + longTitle + "b</title>", longTitle},
        // 255 characters, not bytes: these are two bytes each.
        {"<title>" + std::string(300, '\xE9') + "</title>", Repeated("\u00E9", 255)},
    };
    for (const auto& [html, title] : cases) {
        Build(html + "body");
        EXPECT_EQ(head.DocTitle, title) << html;
        // A frame document's title is read the same way.
        const std::string frames = html + "<frameset cols=*><frame src=a></frameset>";
        EXPECT_EQ(ParseFrameDocument(DocumentSource::Memory(frames.data(), static_cast<int32_t>(frames.size()))).Title,
                  title)
            << html;
    }
}

TEST_F(BuilderTest, SoundLoopCountsBeyondSixteenBitsAreClamped)
{
    std::vector<int> loops;
    ParseHandlers handlers;
    handlers.OnSoundRequest = [&](const std::string&, int16_t loop, bool) { loops.push_back(loop); };
    Build("<bgsound src=a loop=65535><bgsound src=a loop=-100000><bgsound src=a loop=-1>", handlers);
    EXPECT_EQ(loops, (std::vector<int>{32767, -32768, -1}));
}

// The page's text as Select All and Copy give it, after a layout at 780 pixels.
std::string CopiedText(Document& document, platform::Canvas& canvas)
{
    int16_t maxWidth = 0;
    int32_t curs = 0;
    // The layout has to come first: it moves the cursor position from 0 to the end of the page,
    // and that end becomes the end of the selection. The length asked for below depends on both
    // selection bounds, so these are set before the buffer is sized.
    document.Layout(canvas, 0, 780, maxWidth, curs);
    document.SelFrom = 0;
    document.SelTo = curs;
    // The extra byte leaves room for the one that closes the text; it is taken off again when the
    // string is made.
    std::vector<char> buffer(static_cast<size_t>(document.SelectionLength()) + 1);
    SelectionBuffer collector(buffer);
    document.TextCollector = &collector;
    document.CopySelection();
    // The collector is a local, so the document must let go of it before this function returns, or
    // it would keep a dangling pointer.
    document.TextCollector = nullptr;
    int32_t used = collector.Finish();
    // The count from Finish includes the closing byte, hence the minus one. A count of zero or
    // less gives an empty string instead of a huge length.
    return std::string(buffer.data(), used > 0 ? static_cast<size_t>(used - 1) : 0);
}

// A preformatted line is cut at the section's character limit whatever its text is made of, so that
// its line count stays in range and the line is neither lost from the picture nor from the copy.
TEST_F(BuilderTest, ALongPreformattedLineIsCutAtTheSectionLimitWhateverItIsMadeOf)
{
    // The piece is the markup that is repeated, and shown is the character it must leave in the
    // copied text. The pieces reach the text by different routes: a named entity, a numeric one, a
    // "<" that opens no tag, and a plain letter.
    struct Case {
        const char* piece;
        char shown;
    };
    const Case cases[] = {{"&amp;", '&'}, {"&#65;", 'A'}, {"< ", '<'}, {"z", 'z'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        // The cases share the fixture's document, so it is emptied first; the count of three
        // sections below is meant for one case alone.
        document.Clear();
        std::string html = "<pre>";
        for (int i = 0; i < 40000; ++i)
            html += c.piece;
        Build(html + "</pre>after");
        ASSERT_EQ(document.Count(), 3u);  // the empty section the page starts with, the line, the rest
        auto& pre = dynamic_cast<PreformattedLine&>(document[1]);
        // The line may run past the limit by fewer than 300 characters. The two bounds together
        // show that the cut did happen and that it came soon after the limit was reached.
        EXPECT_GT(pre.CharCount, TextSection::kMaxText);
        EXPECT_LT(pre.CharCount, TextSection::kMaxText + 300);
        std::string text = CopiedText(document, canvas);
        // The lines are read only after CopiedText, because it does the layout. The sum of their
        // counts must give the section's full count: a line count that went out of range would
        // break the equality.
        int32_t counted = 0;
        for (size_t i = 0; i < pre.Lines.Count(); ++i)
            counted += pre.Lines[i].Count;
        EXPECT_EQ(counted, pre.CharCount);
        // Half the limit is asked for because "< " puts a blank after each "<", so that only every
        // second character of that line is the one counted.
        EXPECT_GE(std::count(text.begin(), text.end(), c.shown), TextSection::kMaxText / 2);
        EXPECT_TRUE(text.find("after") != std::string::npos);
    }
}

#if defined(__SANITIZE_ADDRESS__)
}  // namespace
}  // namespace vqx::html
// The address sanitizer's count of the bytes in use.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
namespace vqx::html {
namespace {

// What a section costs: a page of line breaks is one section per four bytes, so that a section's size
// is what such a page takes, many times over. The figures are the bytes asked of the allocator; the
// sections of one font share it.
TEST_F(BuilderTest, ASectionAndItsLineCostAFewHundredBytes)
{
    constexpr int kBreaks = 20000;
    std::string html;
    for (int i = 0; i < kBreaks; ++i)
        html += "<br>";
    // The first figure is taken once the markup string is complete, so that the string itself is
    // not counted as part of the sections.
    size_t before = __sanitizer_get_current_allocated_bytes();
    Build(html);
    size_t built = __sanitizer_get_current_allocated_bytes();
    int16_t maxWidth = 0;
    int32_t curs = 0;
    document.Layout(canvas, 0, 780, maxWidth, curs);
    size_t laidOut = __sanitizer_get_current_allocated_bytes();
    // The figures below are divided by the number of breaks. With fewer sections than breaks the
    // cost of each would come out too low, so the number is checked first.
    ASSERT_GE(document.Count(), size_t{kBreaks});
    // A section with its one line came to about 600 bytes when every run held a font of its own.
    EXPECT_LT((laidOut - before) / kBreaks, 400u)
        << (built - before) / kBreaks << " bytes built, " << (laidOut - built) / kBreaks << " laid out";
}
#endif

// Every tag that opens a construct of its own, nested far beyond any real page: the stack holds, no
// text is lost, deeper levels are read at the last one, and the end tags close it all again.
struct NestingCase {
    // One round of open and its close must balance. Each open text holds exactly one "x" as
    // visible text and the close text none, because the test compares the number of "x" in the
    // copy with the number of rounds.
    const char* name;
    const char* open;
    const char* close;
};

const NestingCase kNestingCases[] = {
    {"OrderedLists", "<ol><li>x", "</ol>"},
    {"BulletedLists", "<ul><li>x", "</ul>"},
    {"DirectoryLists", "<dir><li>x", "</dir>"},
    {"MenuLists", "<menu><li>x", "</menu>"},
    {"DefinitionLists", "<dl><dd>x", "</dl>"},
    {"BlockQuotes", "<blockquote>x", "</blockquote>"},
    {"Divisions", "<div>x", "</div>"},
    {"Centres", "<center>x", "</center>"},
    {"Tables", "<table><tr><td><p>x", "</td></tr></table>"},
    {"DivisionsInListItems", "<ul><li><div>x", "</div></ul>"},
    {"BlockQuotesInCentres", "<center><blockquote>x", "</blockquote></center>"},
};

class DeepNesting : public BuilderTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(DeepNesting, IsReadAtTheLastLevelAndKeepsAllText)
{
    // Some cases open two constructs in a round, so that these reach 200000 levels.
    constexpr int kDepth = 100000;
    std::string html;
    for (int i = 0; i < kDepth; ++i)
        html += GetParam().open;
    html += "end";
    for (int i = 0; i < kDepth; ++i)
        html += GetParam().close;
    // The paragraph gives "after" a section of its own, which is then the last one of the document
    // and can be checked without any of the nested text.
    Build(html + "<p>after");
    std::string text = CopiedText(document, canvas);
    EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), kDepth);
    EXPECT_TRUE(text.find("end") != std::string::npos);
    int deepest = 0;
    for (size_t i = 0; i < document.Count(); ++i)
        if (auto* t = dynamic_cast<const TextSection*>(&document[i]))
            deepest = std::max<int>(deepest, t->ListLevel);
    // The levels beyond the limit are not refused: their text is placed at the deepest level
    // allowed, so ListLevel stops there while the count of "x" stays complete.
    EXPECT_LE(deepest, DocumentBuilder::kMaxNesting);
    // Once every end tag has been read, what follows stands at the top level again, on the left.
    auto& last = dynamic_cast<const TextSection&>(document.Last());
    EXPECT_EQ(last.Text, "after");
    EXPECT_EQ(last.ListLevel, 0);
    EXPECT_EQ(last.Justify, kJustifyLeft);
}

INSTANTIATE_TEST_SUITE_P(Builder, DeepNesting, ::testing::ValuesIn(kNestingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The document keeps a link's target once, for every run and section of the link; a copy made for
// printing keeps the targets when the page it was made of is cleared.
TEST_F(BuilderTest, ALinkIsKeptOnceByTheDocumentAndOutlivesItInACopy)
{
    // BOLD inside the link splits it into runs and BR splits it into sections, so one link is seen
    // from several runs in two sections. The second link checks that a different address gets an
    // entry of its own.
    Build("<a href=\"chapter/one.htm\" target=main>one<b>two</b><br>three</a> four <a href=x.htm>x</a>");
    ASSERT_GE(document.Count(), 2u);
    auto& first = dynamic_cast<TextSection&>(*document.At(0));
    auto& second = dynamic_cast<TextSection&>(*document.At(1));
    // The third run starts after the bold text and is followed at once by the break, so it covers
    // no text, but it still carries the link.
    ASSERT_EQ(first.Fonts.Count(), 3u);
    ASSERT_TRUE(second.Fonts[0].IsLink());
    // The addresses are compared, not the contents: equal copies of the target would not do, since
    // the runs have to share one object.
    EXPECT_EQ(&first.Fonts[1].Link(), &first.Fonts[0].Link()) << "the bold run";
    EXPECT_EQ(&first.Fonts[2].Link(), &first.Fonts[0].Link()) << "the run after the bold one";
    EXPECT_EQ(&second.Fonts[0].Link(), &first.Fonts[0].Link()) << "the section after the break";
    EXPECT_EQ(document.Links()->Count(), 2u);

    std::unique_ptr<Document> copy = document.Clone();
    // The original is emptied before the copy is read, so that the copy can give the right targets
    // only if it keeps them alive on its own.
    document.Clear();
    std::string links;
    for (const auto& section : *copy)
        if (auto* text = dynamic_cast<const TextSection*>(section.get()))
            for (size_t i = 0; i < text->Fonts.Count(); ++i)
                if (text->Fonts[i].IsLink())
                    links += text->Fonts[i].Link().Url + "|" + text->Fonts[i].Link().Target + " ";
    // The first address appears four times: for the three runs of the first section and the one
    // after the break. The last link has no target, so nothing stands between its bar and the
    // blank.
    EXPECT_EQ(links, "chapter/one.htm|main chapter/one.htm|main chapter/one.htm|main chapter/one.htm|main x.htm| ");
}

TEST_F(BuilderTest, MapsWithTheirEndTagJoinTheDocument)
{
    // The second map is never closed, so it does not join the document and the count stays at one.
    // The name of the first is stored in upper case.
    Build("<map name=nav><area shape=rect coords=\"0,0,10,10\" href=a.htm></map><map name=lost>");
    ASSERT_EQ(document.Maps.Count(), 1u);
    EXPECT_EQ(document.Maps[0].MapName, "NAV");
    EXPECT_EQ(document.Maps[0].AreaUrls.Count(), 1u);
}

TEST_F(BuilderTest, AnOpenCommentRaisesFromABufferAndKeepsWhatWasBuilt)
{
    std::string html = "<h2>kept</h2><!-- never closed";
    EXPECT_THROW(ParseBuffer(document, anchors, html.data(), static_cast<int32_t>(html.size())), ParseError);
    // The comment opens while the heading's end tag is read, so that tag is never seen.
    EXPECT_EQ(Dump(document), "H2\nT0L [18B]kept\n");
}

class FileTest : public BuilderTest {
protected:
    std::string Write(const std::string& name, const std::string& content)
    {
        return scratch_.Write(name, content).string();
    }
    vqx::test_support::ScratchFolder scratch_;
};

TEST_F(FileTest, AFileThatEndsInACommentKeepsWhatWasBuilt)
{
    // Unlike ParseBuffer, which raises ParseError on an open comment, reading from a file ends
    // quietly here; what was built before the comment is the same in kind.
    ParseFile(document, anchors, Write("open.htm", "<b>kept</b><!-- open"));
    EXPECT_EQ(Dump(document), "T0L [12B]kept\n");
}

TEST_F(FileTest, AMissingFileRaises)
{
    const std::string page = (scratch_ / "no" / "such" / "file.htm").string();
    const std::string text = (scratch_ / "no" / "such" / "file.txt").string();
    EXPECT_THROW(ParseFile(document, anchors, page), base::FileOpenError);
    EXPECT_THROW(ParseTextFile(document, anchors, text), base::FileOpenError);
}

TEST_F(FileTest, APlainTextFileIsPreformattedWithItsTagsAsText)
{
    // Tags and entities stay as typed. The carriage return and line feed count as one line end,
    // the tab becomes a single blank, and the line end that closes the file leaves one more line
    // holding a blank.
    ParseTextFile(document, anchors, Write("plain.txt", "a <b>b</b> &amp;\r\n\tc\n"));
    EXPECT_EQ(Dump(document), "PRE0L [10F]a <b>b</b> &amp;\nPRE0L [10F] c\nPRE0L [10F] \n");
}

// Every page of the test set is built, laid out at 800 pixels and drawn whole, and keeps its words.
TEST(RealPages, EveryPageParsesLaysOutAndDraws)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> pages;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VQX_SOURCE_DIR) / "tests/data/html"))
        if (entry.path().extension() == ".html")
            pages.push_back(entry.path());
    // The order in which a directory is walked is not specified; sorting makes every run go
    // through the pages in the same order.
    std::sort(pages.begin(), pages.end());
    // With no pages found the loop below would pass without testing anything, so a minimum number
    // is required.
    ASSERT_GE(pages.size(), 20u);
    for (const fs::path& page : pages) {
        SCOPED_TRACE(page.string());
        // The canvas is new for every page, so the texts it has recorded at the end come from that
        // page alone.
        platform::testing::FixedMetricCanvas canvas;
        Document document{ScreenServices(canvas)};
        AnchorNameList anchors;
        ParseFile(document, anchors, page.string());
        ASSERT_GT(document.Count(), 0u);
        int16_t maxWidth = 0;
        int32_t curs = 0;
        int32_t height = document.Layout(canvas, 5, 780, maxWidth, curs);
        // The bottom of the rectangle is worked out from the height that Layout returned, so the
        // drawing has to follow the layout.
        document.Draw(canvas, platform::Rect{10, 1, 800, height + 10}, 8000, 10, 5);
        // Some of the robustness cases show nothing at all (a frame set, a BODY end before any text).
        bool hasWords = false;
        // A section of blanks does not count as words, since an empty line is itself kept as a
        // single blank.
        for (size_t i = 0; i < document.Count(); ++i)
            if (auto* t = dynamic_cast<const TextSection*>(&document[i]))
                hasWords = hasWords || t->Text.find_first_not_of(' ') != std::string::npos;
        // A page without words is passed over only here, after it has been parsed, laid out and
        // drawn, so it still goes through each of those steps.
        if (!hasWords)
            continue;
        EXPECT_GT(height, 0);
        EXPECT_GT(curs, 0);
        EXPECT_FALSE(canvas.Texts().empty());
    }
}

}  // namespace
}  // namespace vqx::html
