// What a reader sees of a table drawn through the Qt canvas on an image: cell backgrounds, the border
// colour between the cells, and the bevels of a bordered table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "html/layout/document.h"
#include "html/layout/table.h"
#include "html/layout/text_section.h"
#include "platform/qt/qt_canvas.h"

namespace vqx::html {
namespace {

using platform::Color;

AttributeList Attributes(std::initializer_list<std::pair<Symbol, const char*>> attrs)
{
    AttributeList list;
    for (auto [symbol, text] : attrs)
        list.Add(std::make_unique<Attribute>(symbol, std::atoi(text), text));
    return list;
}

struct TablePicture {
    platform::qt::ImageCanvas image{300, 120};
    Document doc{[this] {
        DocumentServices services;
        services.Screen = &image.GetCanvas();
        return services;
    }()};
    BuilderState builder{image.GetCanvas()};
    DocFont base;
    Table* table = nullptr;

    explicit TablePicture(std::initializer_list<std::pair<Symbol, const char*>> tableAttrs)
    {
        doc.FontName = "Liberation Serif";
        doc.FontColor = platform::kBlack;
        doc.Background = platform::kWhite;
        base.SetNominalSize(doc, kBaseNominalSize);
        base.ApplyDefaults(doc, doc.FontColor);
        auto made = std::make_unique<Table>(&doc, Attributes(tableAttrs), kJustifyLeft, &doc, int16_t{0});
        table = made.get();
        doc.Add(std::move(made));
        table->Rows.Add(std::make_unique<TableRow>());
    }
    TableCell& AddCell(const char* text, std::initializer_list<std::pair<Symbol, const char*>> attrs = {})
    {
        auto cell = std::make_unique<TableCell>(&doc, uint8_t{1}, Attributes(attrs));
        auto section = std::make_unique<TextSection>(builder, int16_t{0}, base, nullptr, kJustifyLeft);
        section->AddText(text);
        cell->Content->Add(std::move(section));
        return table->Rows[0].Add(std::move(cell));
    }
    void Render()
    {
        int16_t maxWidth = 0;
        int32_t curs = 0;
        doc.Layout(image.GetCanvas(), 0, 300, maxWidth, curs);
        doc.Draw(image.GetCanvas(), {0, 0, 300, 120}, 300, 0, 0);
    }
    Color At(int x, int y) const { return image.PixelAt(x, y).RgbOnly(); }
};

TEST(TableRendering, ACellBackgroundFillsItsBoxAndNoMore)
{
    TablePicture picture({{symCellpadding, "6"}});
    picture.AddCell("blue", {{symBgcolor, "#0000ff"}, {symWidth, "80"}});
    picture.AddCell("plain", {{symWidth, "80"}});
    picture.Render();
    const TableCell& blue = picture.table->Rows[0][0];
    const int spacing = picture.table->CellSpacing;
    // Inside the padding, left of the text: the cell's colour; in the spacing and in the next cell: white.
    EXPECT_EQ(picture.At(spacing + 2, spacing + 2), Color::Rgb(0, 0, 255));
    EXPECT_EQ(picture.At(blue.SpanWidth - 1, static_cast<int>(blue.SpanHeight) - 1), Color::Rgb(0, 0, 255));
    EXPECT_EQ(picture.At(1, 1), platform::kWhite);
    EXPECT_EQ(picture.At(blue.SpanWidth + spacing + 2, spacing + 2), platform::kWhite);
}

TEST(TableRendering, TheBorderColourShowsBetweenTheCellsOnly)
{
    TablePicture picture({{symBordercolor, "red"}, {symCellspacing, "6"}});
    picture.AddCell("one", {{symWidth, "60"}});
    picture.AddCell("two", {{symWidth, "60"}});
    picture.Render();
    const Table& table = *picture.table;
    const int gap = table.Widths[0] + 3;  // the middle of the spacing between the two cells
    EXPECT_EQ(picture.At(gap, 20), Color::Rgb(255, 0, 0));
    EXPECT_EQ(picture.At(2, 2), Color::Rgb(255, 0, 0));
    EXPECT_EQ(picture.At(table.Widths[0] - 3, 8), platform::kWhite) << "inside the first cell";
    EXPECT_EQ(picture.At(table.GridWidth + 3, 8), platform::kWhite) << "right of the grid";
}

TEST(TableRendering, ABorderIsARaisedFrameAroundSunkenCells)
{
    TablePicture picture({{symBorder, "1"}});
    picture.AddCell("framed", {{symWidth, "80"}});
    picture.Render();
    const Table& table = *picture.table;
    const Color silver = platform::kSilver;
    const Color shadow = platform::ToRgb(Color::System(platform::SystemColor::ButtonShadow), {});
    const int bottom = static_cast<int>(table.GridHeight) - 1;
    // The table's frame: light above and left, shadow below and right.
    EXPECT_EQ(picture.At(0, 10), silver);
    EXPECT_EQ(picture.At(10, 0), silver);
    EXPECT_EQ(picture.At(table.GridWidth - 1, 10), shadow);
    EXPECT_EQ(picture.At(10, bottom), shadow);
    // The cell's frame the other way round, just inside the spacing.
    const int cellEdge = table.CellSpacing - 1;
    EXPECT_EQ(picture.At(cellEdge, 10), shadow);
    EXPECT_EQ(picture.At(table.Widths[0], 10), silver);
}

}  // namespace
}  // namespace vqx::html
