// vqx render draws a page's images from its package or from the folder beside a page of its own, and
// --frame or --at shows animations at a later moment; a picture that cannot be had is the error picture.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../html/gif_writer.h"
#include "base/stream.h"
#include "package/package_writer.h"
#include "tests/support/scratch_folder.h"

namespace vqx {
namespace {

namespace fs = std::filesystem;
using html::testing::GifFrameDescription;
using html::testing::GifDescription;

class RenderImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "doc" / "img");
        // Three frames of 20 × 20, red, green, blue, each 100 ms, playing without end.
        GifDescription description;
        description.width = description.height = 20;
        description.colors = {platform::Color::Rgb(255, 0, 0), platform::Color::Rgb(0, 255, 0), platform::Color::Rgb(0, 0, 255)};
        description.loops = 0;
        for (uint8_t i = 0; i < 3; ++i) {
            GifFrameDescription f;
            f.width = f.height = 20;
            f.pixels.assign(400, i);
            f.delay = 10;
            description.frames.push_back(f);
        }
        Write("doc/img/anim.gif", html::testing::WriteGif(description));
        // The page's folder is img\ for the image; an image outside the page's folder is never read.
        std::string page = "<body bgcolor=white><img src=\"img/anim.gif\"><br><img src=\"../secret.gif\" width=30 height=30>";
        Write("doc/index.html", std::vector<uint8_t>(page.begin(), page.end()));
        Write("secret.gif", html::testing::WriteGif(description));
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }
    // Renders and answers the colour at (x, y) of the picture.
    QColor Render(const std::string& input, const std::string& options, int x, int y)
    {
        const std::string vqx = VQX_BINARY_DIR "/tools/vqx/vqx";
        const fs::path png = dir_ / "out.png";
        fs::remove(png);
        std::string command = "'" + vqx + "' render '" + (dir_ / input).string() + "' -o '" + png.string() + "' --width 200 " +
                              options + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        QImage image(QString::fromStdString(png.string()));
        return image.isNull() ? QColor() : image.pixelColor(x, y);
    }
    vqx::test_support::ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.Path();
};

// The first image's box starts at the page margin (10, 5).
constexpr int kX = 20, kY = 14;

TEST_F(RenderImages, APageOfItsOwnShowsTheImagesBesideIt)
{
    EXPECT_EQ(Render("doc/index.html", "", kX, kY), QColor(255, 0, 0));
    EXPECT_EQ(Render("doc/index.html", "--frame 3", kX, kY), QColor(0, 0, 255));
    EXPECT_EQ(Render("doc/index.html", "--frame 9", kX, kY), QColor(0, 0, 255));  // the last frame
    // The first due tick at 100 ms only starts the timing; the second shows frame 2.
    EXPECT_EQ(Render("doc/index.html", "--at 150", kX, kY), QColor(255, 0, 0));
    EXPECT_EQ(Render("doc/index.html", "--at 200", kX, kY), QColor(0, 255, 0));
    // The image that would leave the page's folder shows the error picture instead: yellow, not red.
    EXPECT_EQ(Render("doc/index.html", "", 10 + 4 + 2, 25 + 4 + 4), QColor(255, 255, 0));
}

TEST_F(RenderImages, APackageShowsItsMembers)
{
    const std::string vqx = VQX_BINARY_DIR "/tools/vqx/vqx";
    ASSERT_EQ(std::system(("'" + vqx + "' pack '" + (dir_ / "doc").string() + "' -o '" + (dir_ / "doc.vqx").string() +
                           "' --HomePage index.html > /dev/null")
                              .c_str()),
              0);
    EXPECT_EQ(Render("doc.vqx", "", kX, kY), QColor(255, 0, 0));
    EXPECT_EQ(Render("doc.vqx", "--frame 2", kX, kY), QColor(0, 255, 0));
}

TEST_F(RenderImages, AFrameDocumentIsDrawnAsTheWholeSet)
{
    auto page = [&](const std::string& name, const std::string& html) {
        Write(name, std::vector<uint8_t>(html.begin(), html.end()));
    };
    page("doc/frames.html", "<frameset cols='50%,*'><frame src=left.html><frame src=img/right.html></frameset>");
    page("doc/left.html", "<body bgcolor=#00ff00>left");
    // A frame's page names its image from its own folder.
    page("doc/img/right.html", "<body bgcolor=#0000ff><img src=anim.gif>");
    const std::string vqx = VQX_BINARY_DIR "/tools/vqx/vqx";
    ASSERT_EQ(std::system(("'" + vqx + "' pack '" + (dir_ / "doc").string() + "' -o '" + (dir_ / "doc.vqx").string() +
                           "' --HomePage frames.html > /dev/null")
                              .c_str()),
              0);
    // The same set read from its files, not from a package.
    for (const std::string input : {"doc.vqx", "doc/frames.html"}) {
        EXPECT_EQ(Render(input, "--height 100", 50, 80), QColor(0, 255, 0)) << input;
        EXPECT_EQ(Render(input, "--height 100", 150, 80), QColor(0, 0, 255)) << input;
        EXPECT_EQ(Render(input, "--height 100", 100 + 2 + 1 + kX, kY + 3), QColor(255, 0, 0)) << input;
    }
}

// A damaged picture, tile or frame picture costs only itself: the page keeps its text and its colour,
// and the picture is the error picture.
TEST_F(RenderImages, ADamagedPictureLeavesThePageAndShowsTheErrorPicture)
{
    const fs::path file = dir_ / "damaged.vqx";
    {
        base::FileStream out(file.string(), base::FileMode::Create);
        package::PackageWriter writer(out);
        writer.Settings.HomePage = "INDEX.HTML";
        writer.AddMember("INDEX.HTML", "<body background=tile.png bgcolor=#00ff00><img src=\"pic.png\"> Words stay");
        writer.AddMember("FRAMES.HTM", "<frameset cols='50%,*'><frame src=pic.png><frame src=index.html></frameset>");
        package::MemberOptions damaged;
        damaged.checkSumDelta = 1;
        const std::string png = "\x89PNG\r\n\x1a\n and the rest of a picture";
        for (const char* name : {"PIC.PNG", "TILE.PNG"})
            writer.AddMember(name, reinterpret_cast<const uint8_t*>(png.data()), png.size(), 0, damaged);
        writer.Finish();
    }
    EXPECT_EQ(Render("damaged.vqx", "", 10 + 4 + 2, 5 + 4 + 4), QColor(255, 255, 0));
    EXPECT_EQ(Render("damaged.vqx", "", 150, 10), QColor(0, 255, 0));
    // The frame showing the picture alone shows the error picture on white, the other the page.
    EXPECT_EQ(Render("damaged.vqx", "FRAMES.HTM --height 100", 36, 13), QColor(255, 255, 0));
    EXPECT_EQ(Render("damaged.vqx", "FRAMES.HTM --height 100", 40, 40), QColor(255, 255, 255));
    EXPECT_EQ(Render("damaged.vqx", "FRAMES.HTM --height 100", 190, 60), QColor(0, 255, 0));

    const std::string vqx = VQX_BINARY_DIR "/tools/vqx/vqx";
    FILE* text = popen(("'" + vqx + "' text '" + file.string() + "' 2>&1").c_str(), "r");
    ASSERT_NE(text, nullptr);
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, text))
        out.append(buffer, n);
    EXPECT_EQ(pclose(text), 0) << out;
    EXPECT_NE(out.find("Words stay"), std::string::npos) << out;
}

// Names that reach the host's file system keep their capitals: a picture named from the page's folder
// or by an absolute path, and a frame that shows a picture file (through an IMG of its absolute path).
TEST_F(RenderImages, PicturesOfFilesAreFoundByTheirNamesWithCapitals)
{
    fs::create_directories(dir_ / "doc" / "Pictures");
    fs::copy_file(dir_ / "doc" / "img" / "anim.gif", dir_ / "doc" / "Pictures" / "Red.gif");
    const std::string absolute = (dir_ / "doc" / "Pictures" / "Red.gif").string();
    ASSERT_NE(absolute.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    const std::string page = "<body bgcolor=white><img src=\"Pictures/Red.gif\"><img src=\"" + absolute + "\">";
    Write("doc/caps.html", std::vector<uint8_t>(page.begin(), page.end()));
    const std::string frames = "<frameset cols='50%,*'><frame src=\"Pictures/Red.gif\"><frame src=caps.html></frameset>";
    Write("doc/frames.html", std::vector<uint8_t>(frames.begin(), frames.end()));
    EXPECT_EQ(Render("doc/caps.html", "", kX, kY), QColor(255, 0, 0));
    EXPECT_EQ(Render("doc/caps.html", "", kX + 20, kY), QColor(255, 0, 0));
    EXPECT_EQ(Render("doc/frames.html", "--height 100", kX, kY), QColor(255, 0, 0));
}

// A PNG with an alpha channel is drawn over the page's background, colour or tile, as its alpha says; a
// palette PNG keeps the engine's own transparency, which only an alpha below half hides.
TEST_F(RenderImages, APngWithAlphaShowsTheBackgroundThroughIt)
{
    auto save = [&](const QImage& image, const std::string& name) {
        ASSERT_TRUE(image.save(QString::fromStdString((dir_ / name).string()), "PNG")) << name;
    };
    QImage alpha(20, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            alpha.setPixel(x, y, x < 10 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 128));
    save(alpha, "alpha.png");
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(QColor(255, 255, 0));
    save(tile, "tile.png");
    QImage palette(20, 20, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 200), qRgba(0, 0, 255, 0)});
    palette.fill(0);
    save(palette, "palette.png");
    const std::string colour = "<body bgcolor=#00ff00><img src=alpha.png><img src=palette.png>";
    Write("colour.html", std::vector<uint8_t>(colour.begin(), colour.end()));
    const std::string tiled = "<body background=tile.png><img src=alpha.png>";
    Write("tiled.html", std::vector<uint8_t>(tiled.begin(), tiled.end()));

    EXPECT_EQ(Render("colour.html", "", 12, kY), QColor(0, 255, 0));  // wholly transparent
    const QColor half = Render("colour.html", "", 25, kY);             // half blue over green
    EXPECT_NEAR(half.red(), 0, 2);
    EXPECT_NEAR(half.green(), 127, 2);
    EXPECT_NEAR(half.blue(), 128, 2);
    EXPECT_EQ(Render("colour.html", "", 40, kY), QColor(255, 0, 0));  // the palette PNG's alpha of 200 hides nothing
    EXPECT_EQ(Render("tiled.html", "", 12, kY), QColor(255, 255, 0));
    const QColor overTile = Render("tiled.html", "", 25, kY);
    EXPECT_NEAR(overTile.red(), 127, 2);
    EXPECT_NEAR(overTile.green(), 127, 2);
    EXPECT_NEAR(overTile.blue(), 128, 2);
}

// A page drawn without a window shows its form controls as they are printed: an edit is a white box.
TEST_F(RenderImages, FormControlsAppearAsTheirPictures)
{
    const std::string page = "<body bgcolor=#00ff00><input name=q size=10><input type=checkbox checked>";
    Write("form.html", std::vector<uint8_t>(page.begin(), page.end()));
    EXPECT_EQ(Render("form.html", "", 50, 15), QColor(255, 255, 255));
    EXPECT_EQ(Render("form.html", "", 180, 15), QColor(0, 255, 0));
}

// A page taller than any picture drawn at once is drawn whole, to its last line.
TEST_F(RenderImages, ATallPageIsDrawnToItsEnd)
{
    std::string page = "<body><pre>";
    for (int i = 0; i < 2600; ++i)
        page += "line " + std::to_string(i) + "\n";
    page += "</pre><table bgcolor=#ff0000 width=100%><tr><td>The end</td></tr></table>";
    Write("tall.html", std::vector<uint8_t>(page.begin(), page.end()));
    const std::string vqx = VQX_BINARY_DIR "/tools/vqx/vqx";
    const fs::path png = dir_ / "tall.png";
    ASSERT_EQ(std::system(("'" + vqx + "' render '" + (dir_ / "tall.html").string() + "' -o '" + png.string() +
                           "' --width 200")
                              .c_str()),
              0);
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_GT(image.height(), 36000);
    // The table ends a margin and the three rows to spare above the picture's bottom.
    int red = -1;
    for (int y = image.height() - 1; y > image.height() - 60 && red < 0; --y)
        if (image.pixelColor(100, y) == QColor(255, 0, 0))
            red = y;
    EXPECT_GT(red, image.height() - 60);
}

}  // namespace
}  // namespace vqx
