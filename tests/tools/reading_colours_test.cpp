// Every text of the test pages and of the tour stays readable in every reading colour scheme: the
// contrast of each run of text with what lies behind it, measured on the drawn picture, is at least what
// the scheme promises; a table's cells stay told apart and a tiled background stays a tile.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../html/gif_writer.h"
#include "platform/color_scheme.h"
#include "platform/qt/qt_canvas.h"
#include "platform/scheme_canvas.h"
#include "tests/support/scratch_folder.h"
#include "tools/vqx/headless_qt.h"

namespace vqx::tool {
namespace {

namespace fs = std::filesystem;
using platform::ColorScheme;

// Where each run of text went on the device: a canvas that passes everything on as it is, put where the
// viewer's painting reaches the device.
class RunRecorder : public platform::SchemeCanvas {
public:
    explicit RunRecorder(platform::Canvas& device) : SchemeCanvas(device, ColorScheme::AsWritten) {}

    struct Run {
        platform::Rect area;
        std::string text;
    };
    std::vector<Run> runs;

    void TextOut(platform::Point p, std::string_view text) override
    {
        Record(p, text, std::nullopt);
        SchemeCanvas::TextOut(p, text);
    }
    void TextOutClipped(const platform::Rect& clip, platform::Point p, std::string_view text) override
    {
        Record(p, text, clip);
        SchemeCanvas::TextOutClipped(clip, p, text);
    }

private:
    void Record(platform::Point p, std::string_view text, std::optional<platform::Rect> clip)
    {
        const platform::Size extent = TextExtent(text);
        const int top = GetTextAlign() == platform::TextAlign::Baseline ? p.y - Metrics().ascent : p.y;
        platform::Rect area{p.x, top, p.x + extent.width, top + extent.height};
        // What a clip of the page's own hides (a cell's edge, a frame's) is not seen; the band's edge is
        // left to the measuring.
        if (clip)
            area = area.Intersected(*clip);
        runs.push_back(Run{area.Offset(-Origin().x, -Origin().y), std::string(text)});
    }
};

struct Measured {
    double ratio = 21;
    bool inked = false;
};

// The background is the colour most of the run's box shows; the ink, the pixel that stands out from it
// most (the middle of a stroke, where smoothing leaves the text's own colour).
Measured Contrast(const QImage& image, const platform::Rect& area)
{
    std::map<QRgb, int> counts;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, image.height()); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, image.width()); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return {};
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
    auto luminance = [](QRgb c) { return platform::Luminance(platform::Color::Rgb(qRed(c), qGreen(c), qBlue(c))); };
    const double behind = luminance(background);
    Measured m{1, false};
    for (const auto& [colour, count] : counts)
        m.ratio = std::max(m.ratio, platform::ContrastRatio(luminance(colour), behind));
    m.inked = counts.size() > 1;
    return m;
}

std::vector<fs::path> Pages()
{
    std::vector<fs::path> pages;
    for (const fs::path& root : {fs::path(VQX_SOURCE_DIR "/tests/data/html"), fs::path(VQX_SOURCE_DIR "/examples/tour")})
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".html" || ext == ".htm"))
                pages.push_back(entry.path());
        }
    std::sort(pages.begin(), pages.end());
    return pages;
}

constexpr int kWidth = 800;
// Bands overlap by more than a line is high, so that every run lies whole in one of them.
constexpr int kBand = 1200;
constexpr int kOverlap = 200;

// Paints the page (or frame set) band by band in scheme, as the window paints it, and hands each band's
// picture and runs to check.
void DrawPage(const fs::path& page, ColorScheme scheme,
              const std::function<void(const QImage&, const std::vector<RunRecorder::Run>&)>& check)
{
    PageInput input(page.string(), 0);
    HeadlessServices screen;
    auto paintBands = [&](int height, const std::function<void(platform::Canvas&, const platform::Rect&)>& paint) {
        for (int top = 0; top < height; top += kBand - kOverlap) {
            const int rows = std::min(kBand, height - top);
            platform::qt::ImageCanvas band(kWidth, rows);
            band.GetCanvas().SetOrigin(platform::Point{0, top});
            RunRecorder recorder(band.GetCanvas());
            paint(recorder, platform::Rect{0, top, kWidth, top + rows});
            check(band.TakeImage(), recorder.runs);
        }
    };
    if (input.IsFramePage("")) {
        HeadlessFrames frames(screen, platform::Size{kWidth, 600}, 12);
        input.LoadFrames(frames.Frames(), "");
        frames.Frames().SetColors(scheme);
        paintBands(600, [&](platform::Canvas& canvas, const platform::Rect&) { frames.Paint(canvas); });
        return;
    }
    HeadlessViewer viewer(screen, kWidth, 12);
    input.Load(viewer.View(), "");
    viewer.View().SetColors(scheme);
    paintBands(viewer.FitHeight(), [&](platform::Canvas& canvas, const platform::Rect& band) {
        viewer.View().Paint(canvas, band);
    });
}

class ReadingColours : public ::testing::TestWithParam<ColorScheme> {};

// A page of colours that stand close together as written or in some scheme, over a tiled background of
// two pale shades.
fs::path CloseColoursPage(const test_support::ScratchFolder& scratch)
{
    html::testing::GifDescription tile;
    tile.width = tile.height = 16;
    tile.colors = {platform::kWhite, platform::Color::Rgb(232, 232, 216)};
    html::testing::GifFrameDescription frame;
    frame.width = frame.height = 16;
    for (int i = 0; i < 256; ++i)
        frame.pixels.push_back(static_cast<uint8_t>((i / 16 / 8 + i % 16 / 8) % 2));
    tile.frames.push_back(frame);
    const std::vector<uint8_t> gif = html::testing::WriteGif(tile);
    scratch.Write("tile.gif", std::string_view(reinterpret_cast<const char*>(gif.data()), gif.size()));
    return scratch.Write("close.html",
        "<body background=tile.gif text=#999999 link=#ccccff vlink=#ffccff>"
        "<h1>Grey words over pale tiles</h1><p>Text as pale as the tiles, <a href=x.html>a pale link</a>."
        "<table border=2 cellpadding=4><tr><td bgcolor=black><font color=white>White on black</font></td>"
        "<td bgcolor=#000080><font color=#000060>Navy on navy</font></td>"
        "<td bgcolor=#ffffcc><font color=yellow>Yellow on cream</font></td></tr>"
        "<tr><td bgcolor=#808080><font color=#909090>Grey on grey</font></td>"
        "<td bgcolor=white><font color=white>White on white</font></td><td>Cell over the tiles</td></tr></table>"
        "<hr><p><font color=#ff0000>Red words</font> and <font color=#00ff00>green words</font>.");
}

TEST_P(ReadingColours, EveryRunOfTextStandsOutFromWhatLiesBehindIt)
{
    // One application for every scheme: the canvases' font cache outlives a test.
    static HeadlessApplication app;
    const test_support::ScratchFolder scratch;
    const ColorScheme scheme = GetParam();
    const double needed = platform::NeededContrast(scheme);
    int measured = 0;
    std::vector<fs::path> pages = Pages();
    pages.push_back(CloseColoursPage(scratch));
    for (const fs::path& page : pages) {
        SCOPED_TRACE(page.string());
        DrawPage(page, scheme, [&](const QImage& image, const std::vector<RunRecorder::Run>& runs) {
            for (const auto& run : runs) {
                // A run is measured in the band that holds it whole. Only strokes of letters and digits
                // are sure to be as wide as a pixel somewhere and so to show the text's own colour; a
                // hairline (a rule of dashes, the box of a character the font lacks) is smoothed lighter
                // than its colour in any scheme, as written too.
                const bool letters = std::any_of(run.text.begin(), run.text.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) != 0;
                });
                if (!letters || run.area.IsEmpty() || run.area.top < 0 || run.area.bottom > image.height() ||
                    run.area.left < 0 || run.area.right > image.width())
                    continue;
                const Measured m = Contrast(image, run.area);
                ++measured;
                EXPECT_TRUE(m.inked) << "\"" << run.text << "\" left no ink";
                EXPECT_GE(m.ratio, needed) << "\"" << run.text << "\" at " << run.area.left << "," << run.area.top
                                           << " to " << run.area.right << "," << run.area.bottom;
            }
        });
    }
    EXPECT_GT(measured, 1000);
}

TEST_P(ReadingColours, ATablesCellsStayToldApartAndATiledBackgroundStaysATile)
{
    static HeadlessApplication app;
    const test_support::ScratchFolder scratch;
    const ColorScheme scheme = GetParam();
    // Cells 60 pixels wide side by side, in the greys and pale tints tables are painted in.
    const char* colours[] = {"#ffffff", "#f0f0f0", "#e0e0e0", "#c0c0c0", "#ffffcc", "#ccffcc", "#ccccff", "#ffcccc", "#000080", "#000000"};
    std::string html = "<body bgcolor=#808000><table cellspacing=0 cellpadding=0 border=0><tr>";
    for (const char* c : colours)
        html += std::string("<td bgcolor=") + c + " width=60 height=40>&nbsp;</td>";
    html += "</table>";
    const fs::path page = scratch.Write("cells.html", html);
    DrawPage(page, scheme, [&](const QImage& image, const std::vector<RunRecorder::Run>&) {
        const int y = 30;
        int left = 0;
        while (left < image.width() && image.pixel(left, y) == image.pixel(0, y))
            ++left;
        std::vector<QColor> cells;
        for (size_t i = 0; i < std::size(colours); ++i)
            cells.push_back(image.pixelColor(left + 30 + 60 * static_cast<int>(i), y));
        for (size_t i = 0; i < cells.size(); ++i)
            for (size_t j = i + 1; j < cells.size(); ++j) {
                const int step = std::max({std::abs(cells[i].red() - cells[j].red()), std::abs(cells[i].green() - cells[j].green()),
                                           std::abs(cells[i].blue() - cells[j].blue())});
                EXPECT_GE(step, 8) << colours[i] << " and " << colours[j] << " drawn too alike";
            }
    });

    DrawPage(CloseColoursPage(scratch), scheme, [&](const QImage& image, const std::vector<RunRecorder::Run>&) {
        // The two shades of the tiles, both seen right of the heading, in the scheme's paper.
        std::set<QRgb> shades;
        for (int y = 10; y < 40; ++y)
            for (int x = image.width() - 60; x < image.width() - 20; ++x)
                shades.insert(image.pixel(x, y));
        EXPECT_EQ(shades.size(), 2u);
        const QRgb paper = *shades.begin();
        const double y = platform::Luminance(platform::Color::Rgb(qRed(paper), qGreen(paper), qBlue(paper)));
        EXPECT_EQ(y < 0.1, scheme != ColorScheme::Sepia) << "darkened where the scheme's paper is dark";
    });
}

INSTANTIATE_TEST_SUITE_P(Schemes, ReadingColours,
                         ::testing::Values(ColorScheme::Dark, ColorScheme::Sepia, ColorScheme::HighContrast),
                         [](const auto& info) {
                             std::string name(platform::SchemeName(info.param));
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace vqx::tool
