// A page drawn band by band is the page drawn at once: nothing is lost or drawn twice where two bands meet.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/stream.h"
#include "tools/vqx/headless_qt.h"
#include "tools/vqx/png_output.h"
#include "tests/support/scratch_folder.h"

namespace vqx::tool {
namespace {

namespace fs = std::filesystem;

QImage Picture(HeadlessViewer& viewer, int width, int height, int bandRows)
{
    base::MemoryStream png;
    WritePngInBands(png, width, height, [&](platform::Canvas& canvas, const platform::Rect& band) {
        viewer.View().Paint(canvas, band);
    }, bandRows);
    return QImage::fromData(png.Memory(), static_cast<int>(png.Size()), "PNG");
}

TEST(RenderBands, BandsOfAnyHeightMakeThePictureOfOne)
{
    const test_support::ScratchFolder scratch;
    const fs::path& dir = scratch.Path();
    // Text of several sizes, a rule, a table with a coloured cell and a list: every kind of thing a band's
    // edge may cut through.
    std::ofstream(dir / "page.html")
        << "<body bgcolor=#ffffe0><h1>A heading</h1><p>Some words <b>bold</b> and <i>slanted</i>.<hr>"
           "<table border=2 cellpadding=6><tr><td bgcolor=#00c0c0>A cell<br>two lines</td><td>Another</td></tr></table>"
           "<ul><li>one<li>two<li><font size=7>big</font></ul><pre>fixed\nwidth</pre>";
    HeadlessApplication app;
    PageInput input((dir / "page.html").string(), 0);
    HeadlessServices screen;
    HeadlessViewer viewer(screen, 300, 12);
    input.Load(viewer.View(), "");
    const int height = viewer.FitHeight();
    const QImage whole = Picture(viewer, 300, height, height);
    ASSERT_EQ(whole.height(), height);
    for (int bandRows : {1, 7, 37, height - 1}) {
        const QImage banded = Picture(viewer, 300, height, bandRows);
        EXPECT_TRUE(banded == whole) << bandRows;
    }
}

TEST(RenderBands, AStreamThatFailsFailsThePicture)
{
    HeadlessApplication app;
    class Full : public base::MemoryStream {
    public:
        size_t Write(const void*, size_t) override { return 0; }
    } full;
    EXPECT_THROW(WritePngInBands(full, 10, 10, [](platform::Canvas&, const platform::Rect&) {}), base::WriteError);
}

}  // namespace
}  // namespace vqx::tool
