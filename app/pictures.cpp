/*
 * Paints the toolbar glyphs, the exit cross and the logo as vector shapes on transparent images
 * and returns them as pixmaps, so a QGuiApplication must exist first. A toolbar glyph is drawn
 * twice by DrawGlyph, with the colours InkFor picks for the resting and the coloured state. Shapes
 * are painted back to front, so the order of the drawing calls decides what covers what.
 */
#include "app/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vqx::app {

namespace {

// Side of the square grid that the glyph coordinates are written for, in pixels.
constexpr int kGlyph = 24;

struct Ink {
    QColor fill;
    QColor line;
};

// Grey for the resting toolbar; the colour of each glyph when the mouse is over it.
Ink InkFor(ToolbarGlyph which, bool coloured)
{
    if (!coloured)
        return {QColor(150, 150, 150), QColor(70, 70, 70)};
    switch (which) {
    case ToolbarGlyph::Back:
    case ToolbarGlyph::Forward: return {QColor(60, 170, 80), QColor(20, 90, 35)};
    case ToolbarGlyph::Refresh: return {QColor(60, 130, 220), QColor(20, 60, 130)};
    case ToolbarGlyph::Home: return {QColor(220, 90, 60), QColor(120, 40, 20)};
    case ToolbarGlyph::Print: return {QColor(120, 150, 200), QColor(40, 55, 90)};
    case ToolbarGlyph::Font: return {QColor(40, 60, 160), QColor(20, 30, 90)};
    }
    // Reached just for a value outside the enumeration; both colours are then invalid.
    return {};
}

QPainterPath Arrow(bool pointsLeft)
{
    QPainterPath path;
    const QPolygonF right({QPointF(3, 9), QPointF(12, 9), QPointF(12, 3), QPointF(21, 12), QPointF(12, 21),
                           QPointF(12, 15), QPointF(3, 15)});
    QPolygonF shape = right;
    // Mirrors the right arrow about x = 12: the tip at x = 21 moves to 24 - 21 = 3, and the tail
    // at 3 moves to 21.
    if (pointsLeft)
        for (QPointF& p : shape)
            p.setX(kGlyph - p.x());
    path.addPolygon(shape);
    path.closeSubpath();
    return path;
}

// Sets pen and brush afresh on entry, so one painter can serve several calls. Nothing clips to the
// 24-pixel cell, so shapes must stay inside it or they spill into the neighbouring image.
void DrawGlyph(QPainter& p, ToolbarGlyph which, bool coloured)
{
    const Ink ink = InkFor(which, coloured);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink.line, 1.2));
    p.setBrush(ink.fill);
    switch (which) {
    case ToolbarGlyph::Back: p.drawPath(Arrow(true)); break;
    case ToolbarGlyph::Forward: p.drawPath(Arrow(false)); break;
    case ToolbarGlyph::Refresh: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink.fill, 3.2, Qt::SolidLine, Qt::FlatCap));
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc runs
        // from 100 to 390 degrees, which is 30, leaving a 70 degree gap at the upper right for the
        // arrowhead.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 100 * 16, 290 * 16);
        p.setPen(QPen(ink.line, 1.2));
        p.setBrush(ink.fill);
        p.drawPolygon(QPolygonF({QPointF(10, 1), QPointF(16, 5.5), QPointF(10, 10)}));
        break;
    }
    case ToolbarGlyph::Home: {
        p.drawPolygon(QPolygonF({QPointF(2, 12), QPointF(12, 2.5), QPointF(22, 12)}));
        // The walls take their own pale tone, chosen by state, so that they stand out from the
        // roof and the door.
        p.setBrush(coloured ? QColor(250, 235, 200) : QColor(215, 215, 215));
        p.drawRect(QRectF(5.5, 12, 13, 9.5));
        p.setBrush(ink.line);
        p.drawRect(QRectF(10.5, 15, 3.5, 6.5));
        break;
    }
    case ToolbarGlyph::Print: {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 2.5, 11, 8));
        p.setBrush(ink.fill);
        // The body starts at y = 9.5 and hides the lower edge of the sheet behind it, which ends
        // at 10.5. The printed sheet comes afterwards, to lie in front.
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 15.5, 11, 6));
        p.setPen(QPen(ink.line, 0.8));
        p.drawLine(QPointF(8, 18), QPointF(16, 18));
        p.drawLine(QPointF(8, 20), QPointF(14, 20));
        break;
    }
    case ToolbarGlyph::Font: {
        QFont font("Liberation Serif");
        font.setPixelSize(21);
        font.setBold(true);
        p.setFont(font);
        p.setPen(ink.fill);
        // Text takes its colour from the pen, not the brush, hence the fill colour is set as the
        // pen here.
        p.drawText(QRectF(0, 0, 17, 23), Qt::AlignBottom | Qt::AlignHCenter, "A");
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(ink.line);
        p.drawText(QRectF(13, 6, 11, 17), Qt::AlignBottom | Qt::AlignHCenter, "a");
        break;
    }
    }
}

}  // namespace

QPixmap ToolbarGlyphImages(ToolbarGlyph which)
{
    QImage image(2 * kGlyph, kGlyph, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawGlyph(painter, which, false);
    // Shifts the origin so that the same coordinates land in the right half, x from 24 to 48.
    painter.translate(kGlyph, 0);
    DrawGlyph(painter, which, true);
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap ExitGlyph()
{
    QImage image(12, 11, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(30, 30, 30), 2.0, Qt::SolidLine, Qt::RoundCap));
    // Round caps add 1 pixel around each end, so the strokes span 1 to 11 across and 0.5 to 10.5
    // down, just inside the 12 x 11 image.
    painter.drawLine(QPointF(2, 1.5), QPointF(10, 9.5));
    painter.drawLine(QPointF(10, 1.5), QPointF(2, 9.5));
    painter.end();
    return QPixmap::fromImage(image);
}

QPixmap ProgramLogo(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes below use a 48-unit grid, and pen widths scale too: at size 16 the factor is 1/3, so
    // a 1.5 pen becomes half a pixel. The divisor must stay floating point, or sizes under 48
    // would give a factor of 0.
    p.scale(size / 48.0, size / 48.0);
    // A page with a folded corner, lines of text, and a lens over them.
    QPainterPath page;
    page.moveTo(9, 4);
    page.lineTo(31, 4);
    page.lineTo(40, 13);
    page.lineTo(40, 44);
    page.lineTo(9, 44);
    page.closeSubpath();
    p.setPen(QPen(QColor(40, 60, 110), 1.5));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(200, 210, 235));
    p.drawPolygon(QPolygonF({QPointF(31, 4), QPointF(31, 13), QPointF(40, 13)}));
    p.setPen(QPen(QColor(120, 130, 150), 2.0, Qt::SolidLine, Qt::RoundCap));
    // Five lines, at y = 14, 20, 26, 32 and 38; the first stops at x = 27 to keep clear of the
    // fold, which starts at 31.
    for (int y = 14; y <= 38; y += 6)
        p.drawLine(QPointF(14, y), QPointF(y == 14 ? 27 : 35, y));
    QLinearGradient glass(QPointF(22, 22), QPointF(38, 38));
    // Alpha 170 of 255 lets the text lines show through the lens.
    glass.setColorAt(0, QColor(140, 190, 255, 170));
    glass.setColorAt(1, QColor(40, 90, 200, 170));
    p.setBrush(glass);
    p.setPen(QPen(QColor(25, 50, 120), 2.5));
    p.drawEllipse(QPointF(28, 28), 8, 8);
    p.setPen(QPen(QColor(25, 50, 120), 4.0, Qt::SolidLine, Qt::RoundCap));
    // The handle starts at the lens rim: a radius of 8 at 45 degrees reaches about 28 + 5.7 =
    // 33.7.
    p.drawLine(QPointF(34, 34), QPointF(42, 42));
    p.end();
    return QPixmap::fromImage(image);
}

}  // namespace vqx::app
