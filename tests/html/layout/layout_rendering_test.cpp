// What a reader sees of a laid-out page drawn through the Qt canvas on an image.
#include <gtest/gtest.h>

#include <memory>

#include "html/layout/block_elements.h"
#include "html/layout/document.h"
#include "platform/qt/qt_canvas.h"

namespace vqx::html {
namespace {

using platform::Color;

// Draws small documents into a 300 by 120 image and judges them by the colour of their pixels.
// Each test builds a page, hands finished sections to the document, which then owns them, and
// keeps a plain reference to read line data from after Render has laid out and drawn. Colour tests
// use ranges and pixel counts where glyphs are involved, and exact colours for solid bars.
struct RenderedPage {
    platform::qt::ImageCanvas image{300, 120};
    // The canvas has to exist before the document and the builder that take it, so image must stay
    // declared above them: members are initialised in declaration order.
    Document doc{[this] {
        DocumentServices services;
        services.Screen = &image.GetCanvas();
        return services;
    }()};
    BuilderState builder{image.GetCanvas()};
    DocFont base;

    RenderedPage()
    {
        doc.FontName = "Liberation Serif";
        doc.FontColor = platform::kBlack;
        doc.Background = platform::kWhite;
        base.SetNominalSize(doc, kBaseNominalSize);
        base.ApplyDefaults(doc, doc.FontColor);
    }
    // Layout must precede Draw, and the tests read Lines only after this call, when the text has
    // been broken into lines.
    void Render()
    {
        int16_t maxWidth = 0;
        int32_t curs = 0;
        doc.Layout(image.GetCanvas(), 0, 300, maxWidth, curs);
        doc.Draw(image.GetCanvas(), {0, 0, 300, 120}, 300, 0, 0);
    }
    // How many pixels of the band match.
    int Count(int left, int top, int right, int bottom, const std::function<bool(Color)>& match) const
    {
        // Right and bottom are exclusive, so bands that share an edge count no pixel twice.
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += match(image.PixelAt(x, y).RgbOnly()) ? 1 : 0;
        return n;
    }
};

// A range rather than exact black, since smoothed glyph edges blend into the white background.
bool Dark(Color c) { return c.Red() < 100 && c.Green() < 100 && c.Blue() < 100; }
bool Bluish(Color c) { return c.Blue() > 150 && c.Red() < 100 && c.Green() < 100; }

TEST(LayoutRendering, TextAppearsOnItsLineAndNowhereElse)
{
    RenderedPage page;
    auto section = std::make_unique<TextSection>(page.builder, int16_t{0}, page.base, nullptr, kJustifyLeft);
    section->AddText("Hello reader");
    TextSection& text = *section;
    page.doc.Add(std::move(section));
    page.Render();
    int lineHeight = text.Lines[0].TextHeight;
    int textWidth = text.WidthOf(page.image.GetCanvas(), 0, text.CharCount, true);
    EXPECT_GT(page.Count(0, 0, textWidth, lineHeight, Dark), 20);
    // The 2 pixels of slack leave room for a glyph edge that reaches past its measured width.
    EXPECT_EQ(page.Count(textWidth + 2, 0, 300, 120, Dark), 0);
    EXPECT_EQ(page.Count(0, lineHeight + 1, 300, 120, Dark), 0);
}

TEST(LayoutRendering, ALinkIsBlueAndUnderlined)
{
    RenderedPage page;
    auto section = std::make_unique<TextSection>(page.builder, int16_t{0}, page.base, nullptr, kJustifyLeft);
    section->AddText("go ");
    UrlTarget url{"next.htm", ""};
    DocFont linkFont;
    linkFont.Assign(page.base);
    linkFont.SetStyle(platform::FontStyle::Underline);
    linkFont.SetColor(page.doc.HotSpotColor.PaletteRelative());
    // The link starts between the two AddText calls, so "go " keeps the base font and only
    // "somewhere" takes linkFont.
    section->SetLink(LinkKind::Start, page.builder, page.doc, &url, linkFont);
    section->AddText("somewhere");
    TextSection& text = *section;
    page.doc.Add(std::move(section));
    page.Render();
    // Three characters are "go ", so start is the left edge of the link.
    int start = text.WidthOf(page.image.GetCanvas(), 0, 3, false);
    int end = text.WidthOf(page.image.GetCanvas(), 0, text.CharCount, false);
    int lineHeight = text.Lines[0].TextHeight;
    EXPECT_EQ(page.Count(0, 0, start, lineHeight, Bluish), 0);
    EXPECT_GT(page.Count(start, 0, end, lineHeight, Bluish), 20);
    // An underline: some row below the baseline is blue across most of the link.
    int baseline = lineHeight - text.Lines[0].Descent;
    int widest = 0;
    for (int y = baseline; y < lineHeight; ++y)
        widest = std::max(widest, page.Count(start, y, end, y + 1, Bluish));
    // No letter of "somewhere" descends, so a row this full below the baseline can't come from the
    // glyphs.
    EXPECT_GT(widest, (end - start) * 3 / 4);
}

TEST(LayoutRendering, AColouredRuleIsABarOfItsColour)
{
    RenderedPage page;
    AttributeList attributes;
    attributes.Emplace(symColor, 0, "red");
    attributes.Emplace(symSize, 6, "6");
    page.doc.Add(std::make_unique<HorizontalRule>(attributes));
    page.Render();
    // SIZE 6: 24 pixels of flow with the bar in the middle, 10 pixels in from each side.
    EXPECT_EQ(page.image.PixelAt(150, 12).RgbOnly(), Color::Rgb(255, 0, 0));
    // A bar of 6 centred in 24 covers rows 9 to 14, and x = 11 is just inside the 10-pixel inset.
    EXPECT_EQ(page.image.PixelAt(11, 10).RgbOnly(), Color::Rgb(255, 0, 0));
    EXPECT_EQ(page.image.PixelAt(5, 12).RgbOnly(), platform::kWhite);
    EXPECT_EQ(page.image.PixelAt(150, 2).RgbOnly(), platform::kWhite);
}

}  // namespace
}  // namespace vqx::html
