// The era's face names are drawn in their installed metric twins, also on a desktop whose font
// configuration would give them faces of other metrics (the configuration this executable runs with).
#include <QGuiApplication>
#include <QByteArray>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/qt/qt_canvas.h"

namespace vqx::platform {
namespace {

using qt::ImageCanvas;

TEST(EraFaces, KeepTheLinePitchAndWidthsPagesWereLaidOutFor)
{
    ImageCanvas image(10, 10);
    Canvas& canvas = image.GetCanvas();
    // FONT FACE=helvetica SIZE=2: 10 points, a line pitch of 15 pixels as the era's Helvetica had.
    canvas.SetFont(FontDescription{"helvetica", 10, {}, kBlack});
    const TextMetrics helvetica = canvas.Metrics();
    EXPECT_EQ(helvetica.height + helvetica.externalLeading, 15);

    const std::pair<const char*, const char*> faces[] = {
        {"helvetica", "Liberation Sans"}, {"Arial", "Liberation Sans"},     {"MS Sans Serif", "Liberation Sans"},
        {" Geneva ", "Liberation Sans"},  {"Times", "Liberation Serif"},    {"TIMES NEW ROMAN", "Liberation Serif"},
        {"Courier", "Liberation Mono"},   {"Courier New", "Liberation Mono"},
    };
    for (const auto& [era, twin] : faces) {
        for (int points : {10, 12, 18}) {
            canvas.SetFont(FontDescription{twin, points, FontStyle::Bold, kBlack});
            const TextMetrics expected = canvas.Metrics();
            const int width = canvas.TextExtent("The quick brown fox jumps").width;
            canvas.SetFont(FontDescription{era, points, FontStyle::Bold, kBlack});
            const TextMetrics m = canvas.Metrics();
            const std::string what = std::string(era) + " at " + std::to_string(points) + " points";
            EXPECT_EQ(m.height + m.externalLeading, expected.height + expected.externalLeading) << what;
            EXPECT_EQ(m.ascent, expected.ascent) << what;
            EXPECT_EQ(canvas.TextExtent("The quick brown fox jumps").width, width) << what;
        }
    }
}

}  // namespace
}  // namespace vqx::platform

int main(int argc, char** argv)
{
    // Before the toolkit reads its font configuration.
    setenv("FONTCONFIG_FILE", VQX_SOURCE_DIR "/tests/platform/era_faces_elsewhere.conf", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
