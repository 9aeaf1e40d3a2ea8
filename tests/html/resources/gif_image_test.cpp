#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../gif_writer.h"
#include "html/resources/gif_image.h"
#include "html/resources/image_loading.h"
#include "platform/testing/fixed_metric_canvas.h"
#include "tests/support/scratch_folder.h"

namespace vqx::html {
namespace {

namespace fs = std::filesystem;
using platform::Color;
using testing::GifFrameDescription;
using testing::GifDescription;
using testing::WriteGif;

const fs::path kData = fs::path(VQX_SOURCE_DIR) / "tests" / "data" / "gif";

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An expected frame: colours with alpha, rows from the top.
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;  // 4 per pixel
};

// Where the composed canvas differs from the expected frame: a pixel with alpha 0 must be transparent
// in the mask (or, in an image without transparency, the canvas's black), any other must be opaque
// and of the same colour. Empty when they agree.
std::string Difference(GifImage& gif, const Rgba& expected)
{
    // A frame reaching past the logical screen enlarges this system's canvas; the screen's part is compared.
    if (gif.Width < expected.width || gif.Height < expected.height)
        return "size " + std::to_string(gif.Width) + "x" + std::to_string(gif.Height) + " instead of " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    const platform::Mask& mask = gif.CompositeMask();
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const uint8_t* e = &expected.bytes[4 * (static_cast<size_t>(y) * expected.width + x)];
            const bool hidden = !mask.IsEmpty() && mask.IsTransparent(x, y);
            const Color ours = gif.Composite().Pixel(x, y);
            bool same = e[3] == 0 ? (mask.IsEmpty() ? ours == platform::kBlack : hidden)
                                  : !hidden && ours == Color::Rgb(e[0], e[1], e[2]);
            if (!same) {
                char text[160];
                std::snprintf(text, sizeof text, "pixel (%d,%d): %s %02x%02x%02x, expected %02x%02x%02x alpha %d", x, y,
                              hidden ? "transparent" : "opaque", ours.Red(), ours.Green(), ours.Blue(), e[0], e[1],
                              e[2], e[3]);
                return text;
            }
        }
    return {};
}

// ---- the conformance suite with raw expected frames

using Ini = std::map<std::string, std::map<std::string, std::string>>;

Ini ReadIni(const fs::path& path)
{
    Ini ini;
    std::ifstream file(path);
    std::string line, section;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        ini[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return ini;
}

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> items;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

class ConformanceSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(ConformanceSuite, ComposesEveryFrameAsExpected)
{
    const fs::path dir = kData / "pygif";
    Ini conf = ReadIni(dir / (GetParam() + ".conf"));
    const auto& config = conf["config"];
    std::vector<std::string> frames = Split(config.at("frames"));
    GifImage gif;
    const bool loaded = gif.LoadFromBytes(ReadAll(dir / config.at("input")), false);
    if (frames.empty()) {
        // A damaged file: rejected, or decoded as far as it goes. Either is sound as long as nothing is
        // read or written outside the data, the rasters and the tables, which the sanitizers watch.
        return;
    }
    ASSERT_TRUE(loaded);
    const int width = std::stoi(config.at("width")), height = std::stoi(config.at("height"));
    const bool everyImageAFrame = config.at("force-animation") == "yes";
    // Only the NETSCAPE2.0 block gives a loop count here, not ANIMEXTS1.0.
    const bool loopsKnown = !everyImageAFrame && GetParam() != "loop-animexts";
    if (loopsKnown && config.at("loop-count") == "infinite") {
        EXPECT_EQ(gif.Iterations, 0);
    } else if (loopsKnown && std::stoi(config.at("loop-count")) > 0) {
        EXPECT_EQ(gif.Iterations, std::stoi(config.at("loop-count")));
    }
    // The suite shows images without a graphic control, or with a delay of 0, as part of the next frame.
    size_t shown = 0;
    if (gif.FrameCount() == 0) {
        Rgba reference{width, height, ReadAll(dir / conf[frames[0]].at("pixels"))};
        EXPECT_EQ(Difference(gif, reference), "") << "the empty canvas";
        return;
    }
    for (int i = 1; i <= gif.FrameCount() && shown < frames.size(); ++i) {
        gif.SetCurrentFrame(i);
        const GifFrame& frame = gif.Frames()[static_cast<size_t>(i - 1)];
        if (!everyImageAFrame && !(frame.HasControl && frame.Delay > 0) && i < gif.FrameCount())
            continue;
        const auto& expected = conf[frames[shown]];
        Rgba reference{width, height, ReadAll(dir / expected.at("pixels"))};
        ASSERT_EQ(reference.bytes.size(), static_cast<size_t>(width) * height * 4);
        EXPECT_EQ(Difference(gif, reference), "") << "frame " << shown << " (image " << i << ")";
        if (expected.count("delay")) {
            EXPECT_EQ(frame.Delay, std::stoi(expected.at("delay")) * 10) << "frame " << shown;
        }
        ++shown;
    }
    EXPECT_EQ(shown, frames.size());
}

std::vector<std::string> SuiteCases()
{
    std::vector<std::string> cases;
    std::ifstream list(kData / "pygif" / "TESTS");
    std::string name;
    while (std::getline(list, name))
        // Canvases of 65535 pixels across or down are more than this system holds; they are refused (below).
        if (!name.empty() && name != "max-size" && name != "max-width" && name != "max-height")
            cases.push_back(name);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Gif, ConformanceSuite, ::testing::ValuesIn(SuiteCases()), [](const auto& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(GifDecoder, RefusesACanvasTooLargeToHold)
{
    GifImage gif;
    for (const char* name : {"max-size.gif", "max-width.gif", "max-height.gif"}) {
        EXPECT_FALSE(gif.LoadFromBytes(ReadAll(kData / "pygif" / name), false)) << name;
        EXPECT_TRUE(gif.Empty);
    }
    // Read for its structure only, the size is known without a pixel.
    ASSERT_TRUE(gif.LoadFromBytes(ReadAll(kData / "pygif" / "max-size.gif"), true));
    EXPECT_EQ(gif.Width, 65535);
}

// ---- the animation suite with expected frames as PNG

class AnimationSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(AnimationSuite, ComposesEveryFrameAsExpected)
{
    const fs::path dir = kData / "peterdn" / "gifs";
    GifImage gif;
    ASSERT_TRUE(gif.LoadFromBytes(ReadAll(dir / (GetParam() + ".gif")), false));
    int compared = 0;
    for (int i = 0; i < gif.FrameCount(); ++i) {
        fs::path png = dir / "frames" / (GetParam() + "-" + std::to_string(i) + ".png");
        if (!fs::exists(png))
            png = dir / "frames" / (GetParam() + ".png");
        QImage image(QString::fromStdString(png.string()));
        ASSERT_FALSE(image.isNull()) << png;
        image = image.convertToFormat(QImage::Format_RGBA8888);
        Rgba reference{image.width(), image.height(), {}};
        for (int y = 0; y < image.height(); ++y)
            reference.bytes.insert(reference.bytes.end(), image.constScanLine(y), image.constScanLine(y) + 4 * image.width());
        gif.SetCurrentFrame(i + 1);
        EXPECT_EQ(Difference(gif, reference), "") << "frame " << i;
        ++compared;
    }
    EXPECT_GE(compared, 1);
}

std::vector<std::string> AnimationCases()
{
    std::vector<std::string> cases;
    for (const auto& entry : fs::directory_iterator(kData / "peterdn" / "gifs"))
        if (entry.path().extension() == ".gif")
            cases.push_back(entry.path().stem().string());
    std::sort(cases.begin(), cases.end());
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Gif, AnimationSuite, ::testing::ValuesIn(AnimationCases()),
                         [](const auto& info) { return info.param; });

// ---- animations made here with ImageMagick, composed by ImageMagick as the reference

class ImageMagickAnimations : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("convert -version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick's convert is not installed (make deps installs it)";
    }
    // Makes anim.gif with the arguments, lets ImageMagick compose its frames and compares each.
    void Compare(const std::string& arguments, int expectedFrames)
    {
        const std::string file = (dir_ / "anim.gif").string();
        ASSERT_EQ(std::system(("convert " + arguments + " '" + file + "'").c_str()), 0) << arguments;
        ASSERT_EQ(std::system(("convert '" + file + "' -coalesce -depth 8 +adjoin 'rgba:" + (dir_ / "f-%d.rgba").string() +
                               "'").c_str()),
                  0);
        GifImage gif;
        ASSERT_TRUE(gif.LoadFromBytes(ReadAll(file), false));
        ASSERT_EQ(gif.FrameCount(), expectedFrames);
        for (int i = 0; i < gif.FrameCount(); ++i) {
            gif.SetCurrentFrame(i + 1);
            Rgba reference{gif.Width, gif.Height, ReadAll(dir_ / ("f-" + std::to_string(i) + ".rgba"))};
            ASSERT_EQ(reference.bytes.size(), static_cast<size_t>(gif.Width) * gif.Height * 4) << "frame " << i;
            EXPECT_EQ(Difference(gif, reference), "") << "frame " << i << " of: " << arguments;
        }
    }
    vqx::test_support::ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.Path();
};

TEST_F(ImageMagickAnimations, DisposalsOverAnOpaqueFirstFrame)
{
    Compare("-delay 7 -loop 3 -dispose none -page 40x30+0+0 -size 40x30 xc:red "
            "-dispose background -page +5+5 -size 20x10 xc:blue "
            "-dispose previous -page +25+15 -size 10x10 xc:lime "
            "-dispose none -page +8+12 -size 12x8 xc:none -fill yellow -draw 'rectangle 2,2 9,5' "
            "-page +0+0 -size 40x30 xc:none -fill magenta -draw 'circle 20,15 20,5'",
            5);
}

TEST_F(ImageMagickAnimations, TransparentFramesInterlacedAndManyColours)
{
    Compare("-delay 3 -loop 0 -dispose background -size 33x21 xc:none -fill blue -draw 'circle 16,10 16,2' "
            "-dispose previous -size 33x21 gradient:red-yellow "
            "-dispose none -page +3+4 -size 17x9 plasma:fractal -seed 7 "
            "-dispose background -page +0+0 -size 33x21 xc:none -fill green -draw 'rectangle 1,1 30,3' "
            "-interlace GIF",
            4);
}
}  // namespace
}  // namespace vqx::html
