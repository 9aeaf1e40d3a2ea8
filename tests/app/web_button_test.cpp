/*
 * Sends enter and leave events to a WebButton, then checks both the image number it chooses and
 * the pixels it paints. The fixture gives the button a text and a strip of two images, black at
 * rest and red under the mouse, so a colour shows which one was drawn. The edge is judged by the
 * pixel at (0, 0), compared with a palette colour. Like any widget, the button needs a
 * QApplication before the fixture is built.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "app/web_button.h"

namespace vqx::app {
namespace {

// Two 10 x 10 images: image 1 black, image 2 red.
QPixmap TwoImages()
{
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::black);
    // The temporary painter ends with this statement, so painting is finished before the image is
    // converted.
    QPainter(&image).fillRect(10, 0, 10, 10, Qt::red);
    return QPixmap::fromImage(image);
}

void Enter(WebButton& button)
{
    // sendEvent delivers at once, so the button has reacted when this helper returns, wherever the
    // real cursor is.
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &event);
}
void Leave(WebButton& button)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&button, &event);
}

QImage Shot(WebButton& button) { return button.grab().toImage(); }
QRgb Rgb(const QColor& colour) { return colour.rgb(); }
QRgb PaletteRgb(const WebButton& button, QPalette::ColorRole role) { return button.palette().color(role).rgb(); }

class WebButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button.setText("Back");
        button.SetGlyph(TwoImages());
        // Splits the 20-pixel strip into two images of 10 pixels; FaceImage counts them from 1.
        button.SetNumGlyphs(2);
    }
    WebButton button;
};

TEST_F(WebButtonTest, LightsUpWithTheSecondImageAndARaisedEdgeUnderTheMouse)
{
        EXPECT_EQ(button.FaceImage(), 1);
    EXPECT_EQ(Rgb(Shot(button).pixelColor(0, 0)), PaletteRgb(button, QPalette::Button)) << "flat at rest";
    Enter(button);
    EXPECT_EQ(button.FaceImage(), 2);
    EXPECT_EQ(Rgb(button.FaceGlyph().toImage().pixelColor(5, 5)), Rgb(QColor(Qt::red)));
    EXPECT_EQ(Rgb(Shot(button).pixelColor(0, 0)), Rgb(button.palette().color(QPalette::Light))) << "raised edge";
    Leave(button);
    EXPECT_EQ(button.FaceImage(), 1);
}

TEST_F(WebButtonTest, PressedContentMovesOnePixel)
{
    Enter(button);
    QImage up = Shot(button);
    button.setDown(true);
    QImage down = Shot(button);
    EXPECT_EQ(Rgb(down.pixelColor(0, 0)), Rgb(button.palette().color(QPalette::Dark))) << "sunken edge";
    // The glyph's left column moves one pixel to the right.
    int glyphLeft = 47 / 2 - 10 / 2;
    // The left column is 23 - 5 = 18 for a glyph centred in 47 pixels, but the top row is searched
    // for, in column 20. It stays -1 if no red is found, and the assertion then stops the test
    // before a negative row is read.
    int top = -1;
    for (int y = 0; y < up.height() && top < 0; ++y)
        if (Rgb(up.pixelColor(glyphLeft + 2, y)) == Rgb(Qt::red))
            top = y;
    ASSERT_GE(top, 0);
    EXPECT_EQ(Rgb(up.pixelColor(glyphLeft, top + 2)), Rgb(QColor(Qt::red)));
    // Column 18 has lost its red and the pixel one right and one down has it, so the content moved
    // both ways.
    EXPECT_NE(Rgb(down.pixelColor(glyphLeft, top + 2)), Rgb(QColor(Qt::red)));
    EXPECT_EQ(Rgb(down.pixelColor(glyphLeft + 1, top + 3)), Rgb(QColor(Qt::red)));
}

TEST_F(WebButtonTest, DisabledShowsImageOneEmbossedAndNeverLightsUp)
{
    button.setEnabled(false);
    Enter(button);
    EXPECT_EQ(button.FaceImage(), 1);
    QImage face = button.FaceGlyph().toImage();
    EXPECT_EQ(Rgb(face.pixelColor(5, 5)), Rgb(button.palette().color(QPalette::Dark))) << "the glyph in the shadow colour";
    EXPECT_EQ(Rgb(Shot(button).pixelColor(0, 0)), Rgb(button.palette().color(QPalette::Button))) << "no raised edge";
}

TEST_F(WebButtonTest, EnablingUnderTheMouseShowsTheSecondImageAtOnce)
{
    button.show();
    QTest::mouseMove(&button, QPoint(10, 10));
    Enter(button);
    button.setEnabled(false);
    // Set by hand so that underMouse() holds however the platform tracks the cursor. No enter
    // event follows, so enabling alone must bring up image 2.
    button.setAttribute(Qt::WA_UnderMouse, true);
    button.setEnabled(true);
    EXPECT_EQ(button.FaceImage(), 2);
}

TEST_F(WebButtonTest, AMouseHeldByADragDoesNotLightItUp)
{
    WebButton other;
    // Qt lets only a visible widget grab the mouse.
    other.show();
    other.grabMouse();
    Enter(button);
    // Released before the checks, so a failure can't leave the grab in place. The release itself
    // must not light the button either.
    other.releaseMouse();
    EXPECT_EQ(button.FaceImage(), 1);
    EXPECT_FALSE(button.MouseInside());
}

}  // namespace
}  // namespace vqx::app
