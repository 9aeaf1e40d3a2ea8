// The viewer on a screen of two device pixels per logical pixel: the page is laid out in logical pixels
// and drawn at the device's resolution, so that text is sharp rather than a 1x picture scaled up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "html/viewer/qt/page_view_widget.h"
#include "html/viewer/qt/screen_services.h"

namespace vqx::html::qt {
namespace {

TEST(HighDensityScreen, TextIsDrawnAtTheDevicesResolutionOverALogicalLayout)
{
    ScreenServices services;
    PageViewWidget widget(services.Services());
    widget.resize(400, 200);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.View().SetDefBackground(platform::kWhite);
    const std::string page = "<p>Sharp text on a dense screen, <b>bold</b> and <i>italic</i>.";
    widget.View().LoadHtmlBuffer(page.data(), static_cast<int32_t>(page.size()));
    // The layout does not know the device: the same line height as at one pixel per pixel.
    EXPECT_LT(widget.View().DocHeight(), 80);

    const QPixmap shot = widget.grab();
    ASSERT_DOUBLE_EQ(shot.devicePixelRatio(), 2.0);
    const QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.width(), 800);
    // A page scaled up from one pixel per pixel would show every 2x2 block of one colour; text drawn at
    // the device's resolution has edges inside the blocks.
    int mixed = 0, inked = 0;
    for (int y = 0; y + 1 < 120; y += 2)
        for (int x = 0; x + 1 < 780; x += 2) {
            QRgb a = image.pixel(x, y), b = image.pixel(x + 1, y), c = image.pixel(x, y + 1), d = image.pixel(x + 1, y + 1);
            if (qGray(a) < 128 || qGray(d) < 128)
                ++inked;
            if (a != b || a != c || a != d)
                ++mixed;
        }
    EXPECT_GT(inked, 50);
    EXPECT_GT(mixed, inked / 2);
}

}  // namespace
}  // namespace vqx::html::qt

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    qputenv("QT_SCALE_FACTOR", QByteArray("2"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
