/*
 * Draws a button whose look follows the mouse, the pressed state and the enabled state. BuildFace
 * cuts the right image out of the glyph strip and caches it, and paintEvent only places that image
 * with the caption and the edges. Whatever changes the glyph, the image count, the hover state,
 * the enabled state or the palette must therefore call BuildFace and then update. Hover changes
 * pass through SetMouseInside, which ignores them while the mouse is held.
 */
#include "app/web_button.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>

namespace vqx::app {

namespace {

// While a drag holds the mouse, buttons it passes over stay as they are.
bool MouseCaptured()
{
    // A pressed mouse button counts as well as an explicit grab.
    return QWidget::mouseGrabber() != nullptr || QApplication::mouseButtons() != Qt::NoButton;
}

// The glyph in the two colours of an engraved label: the highlight one pixel down and right, the shadow
// at its place, both only where the glyph is dark.
QPixmap Embossed(const QPixmap& glyph, const QColor& highlight, const QColor& shadow)
{
    // A fixed 32-bit format lets the loop read alpha and grey the same way for any glyph.
    QImage source = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage dark(source.size(), QImage::Format_ARGB32);
    dark.fill(Qt::transparent);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            QRgb pixel = source.pixel(x, y);
            // Pixels at least half opaque and darker than grey 192 form the mask: an opaque grey
            // of 100 is kept, one of 200 is left out.
            if (qAlpha(pixel) >= 128 && qGray(pixel) < 192)
                dark.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    QImage result(source.size(), QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    auto stamp = [&](const QColor& colour, int offset) {
        QImage tinted = dark;
        QPainter tint(&tinted);
        // SourceIn keeps the fill only where the mask is opaque, which turns the black shape into
        // the wanted colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), colour);
        tint.end();
        painter.drawImage(offset, offset, tinted);
    };
    // The highlight goes first so that the shadow covers it where they overlap. The result has the
    // glyph's own size, so a highlight pixel pushed past the right or bottom edge is lost.
    stamp(highlight, 1);
    stamp(shadow, 0);
    painter.end();
    return QPixmap::fromImage(result);
}

}  // namespace

WebButton::WebButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    // Clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    resize(47, 40);
}

void WebButton::SetGlyph(const QPixmap& glyph)
{
    glyph_ = glyph;
    BuildFace();
    update();
}

void WebButton::SetNumGlyphs(int count)
{
    // A count below 1 becomes 1, because BuildFace divides by it.
    numGlyphs_ = count < 1 ? 1 : count;
    BuildFace();
    update();
}

void WebButton::BuildFace()
{
    faceImage_ = mouseInside_ && isEnabled() ? 2 : 1;
    // A strip with a single image shows that image under the mouse too.
    if (faceImage_ > numGlyphs_)
        faceImage_ = 1;
    if (glyph_.isNull()) {
        faceGlyph_ = QPixmap();
        return;
    }
    // With 2 images in a strip 32 wide, each is 16 wide and image 2 starts at x = 16. Pixels left
    // over by the division stay unused at the right.
    const int width = glyph_.width() / numGlyphs_;
    faceGlyph_ = glyph_.copy((faceImage_ - 1) * width, 0, width, glyph_.height());
    if (!isEnabled())
        faceGlyph_ = Embossed(faceGlyph_, palette().color(QPalette::Light), palette().color(QPalette::Dark));
}

void WebButton::SetMouseInside(bool inside)
{
    // A change reported during a drag is dropped, not kept for later.
    if (MouseCaptured() || inside == mouseInside_)
        return;
    mouseInside_ = inside;
    BuildFace();
    update();
}

void WebButton::enterEvent(QEnterEvent* event)
{
    SetMouseInside(true);
    QAbstractButton::enterEvent(event);
}

void WebButton::leaveEvent(QEvent* event)
{
    SetMouseInside(false);
    QAbstractButton::leaveEvent(event);
}

void WebButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        // A disabled button hears nothing of the mouse; where it is now decides the face at once.
        if (event->type() == QEvent::EnabledChange && !MouseCaptured())
            mouseInside_ = underMouse();
        // The embossed face has palette colours baked in, so a new palette needs a new face just
        // as a change of enabled state does.
        BuildFace();
        update();
    }
    QAbstractButton::changeEvent(event);
}

void WebButton::paintEvent(QPaintEvent*)
{
    const QPalette& colours = palette();
    const bool pressed = isDown();
    // The buffer is sized in device pixels and told the ratio, so the drawing below can use
    // logical coordinates and stay sharp on scaled screens.
    QPixmap buffer(size() * devicePixelRatioF());
    buffer.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&buffer);
    painter.fillRect(rect(), colours.color(QPalette::Button));

    if (mouseInside_ && isEnabled()) {
        // Light above and dark below looks raised; swapping the two when pressed makes it look
        // sunken.
        QColor topLeft = colours.color(pressed ? QPalette::Dark : QPalette::Light);
        QColor bottomRight = colours.color(pressed ? QPalette::Light : QPalette::Dark);
        const int right = width() - 1, bottom = height() - 1;
        painter.setPen(topLeft);
        painter.drawLine(0, 0, right, 0);
        painter.drawLine(0, 0, 0, bottom);
        painter.setPen(bottomRight);
        painter.drawLine(0, bottom, right, bottom);
        painter.drawLine(right, 0, right, bottom);
    }

    const int shift = pressed ? 1 : 0;
    const QFontMetrics metrics(font());
    const int glyphHeight = faceGlyph_.isNull() ? 0 : faceGlyph_.height();
    const int glyphWidth = faceGlyph_.isNull() ? 0 : faceGlyph_.width();
    const int captionHeight = text().isEmpty() ? 0 : metrics.height();
    const int total = glyphHeight + Spacing + captionHeight;
    // With height 40, a glyph of 20, no spacing and a caption of 14, the total is 34 and top is 20
    // - 17 = 3, or 4 when pressed. Spacing counts even if the glyph or the caption is absent.
    const int top = Margin >= 0 ? Margin + shift : height() / 2 - total / 2 + shift;

    if (!faceGlyph_.isNull())
        painter.drawPixmap(width() / 2 - glyphWidth / 2 + shift, top, faceGlyph_);

    if (!text().isEmpty()) {
        painter.setFont(font());
        const int x = width() / 2 - metrics.horizontalAdvance(text()) / 2 + shift;
        // drawText takes the baseline, not the top of the text, hence the ascent.
        const int baseline = top + glyphHeight + Spacing + metrics.ascent();
        if (!isEnabled()) {
            // The light copy goes down first, one pixel off, and the dark text over it gives the
            // engraved look.
            painter.setPen(colours.color(QPalette::Base));
            painter.drawText(x + 1, baseline + 1, text());
            painter.setPen(colours.color(QPalette::Dark));
        } else {
            painter.setPen(colours.color(QPalette::ButtonText));
        }
        painter.drawText(x, baseline, text());
    }
    // Painting on the buffer has to end before it is drawn to the widget.
    painter.end();

    QPainter screen(this);
    screen.drawPixmap(0, 0, buffer);
}

}  // namespace vqx::app
