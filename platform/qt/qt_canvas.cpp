#include "platform/qt/qt_canvas.h"

#include <QFontMetrics>
#include <QLineF>
#include <QRect>
#include <QTransform>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/qt/qt_conversions.h"

namespace vqx::platform::qt {

namespace {

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The rectangle a 1-pixel outline traces so that it covers exactly the pixels of r, right and bottom
// exclusive: Qt strokes rectangles on their edges, one pixel further than their size.
QRect OutlineRect(const Rect& r) { return QRect(r.left, r.top, r.Width() - 1, r.Height() - 1); }

}  // namespace

QtCanvas::QtCanvas(QPainter& painter, DeviceCaps device, SystemColors systemColors)
    : painter_(painter), device_(device), systemColors_(systemColors)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.setClipping(false);
    ApplyTransform();
    SetFont(font_);
}

QColor QtCanvas::Q(Color c) const { return ToQColor(c, systemColors_); }

int QtCanvas::FontPixelsPerInch() const { return logicalPpi_ > 0 ? logicalPpi_ : device_.pixelsPerInchY; }

QFont QtCanvas::ToQFont(const FontSpec& font) const
{
    QFont q(ToQString(font.face));
    int pixels = PointsToPixels(std::abs(font.size), FontPixelsPerInch());
    q.setPixelSize(pixels < 1 ? 1 : pixels);
    q.setBold(font.style.Has(FontStyle::Bold));
    q.setItalic(font.style.Has(FontStyle::Italic));
    q.setUnderline(font.style.Has(FontStyle::Underline));
    q.setStrikeOut(font.style.Has(FontStyle::StrikeOut));
    // Kerning would make a string's extent differ from the sum of its pieces, which line breaking adds up.
    q.setKerning(false);
    return q;
}

void QtCanvas::SetFont(const FontSpec& font)
{
    font_ = font;
    qfont_ = ToQFont(font);
    painter_.setFont(qfont_);
}

TextMetrics QtCanvas::Metrics()
{
    QFontMetrics fm(qfont_);
    TextMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.height = m.ascent + m.descent;
    m.externalLeading = fm.leading() > 0 ? fm.leading() : 0;
    // Qt measures bold and italic glyphs with their real advances, so there is no width to take back.
    m.overhang = 0;
    return m;
}

Size QtCanvas::TextExtent(std::string_view latin1)
{
    QFontMetrics fm(qfont_);
    return Size{fm.horizontalAdvance(ToQString(latin1)), fm.ascent() + fm.descent()};
}

void QtCanvas::DrawText(Point p, std::string_view latin1)
{
    QFontMetrics fm(qfont_);
    QString text = ToQString(latin1);
    int top = align_ == TextAlign::Top ? p.y : p.y - fm.ascent();
    if (mode_ == BackgroundMode::Opaque)
        painter_.fillRect(QRect(p.x, top, fm.horizontalAdvance(text), fm.ascent() + fm.descent()), Q(background_));
    painter_.setPen(QPen(Q(font_.color)));
    painter_.drawText(QPoint(p.x, top + fm.ascent()), text);
}

void QtCanvas::TextOut(Point p, std::string_view latin1) { DrawText(p, latin1); }

void QtCanvas::TextOutClipped(const Rect& clip, Point p, std::string_view latin1)
{
    painter_.save();
    painter_.setClipRect(ToQRect(clip), clip_ ? Qt::IntersectClip : Qt::ReplaceClip);
    DrawText(p, latin1);
    painter_.restore();
}

QPen QtCanvas::QtPen() const
{
    if (pen_.style == PenStyle::Clear)
        return QPen(Qt::NoPen);
    QPen pen(Q(pen_.color));
    pen.setWidth(pen_.width < 1 ? 1 : pen_.width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (pen_.style) {
    case PenStyle::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case PenStyle::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

void QtCanvas::Rectangle(const Rect& r)
{
    if (r.IsEmpty())
        return;
    Rect outline = r;
    int width = pen_.width < 1 ? 1 : pen_.width;
    if (pen_.style == PenStyle::InsideFrame && width > 1) {
        // The whole pen inside r: the stroke's centre line runs half a pen in from each edge.
        int in = width / 2;
        outline = Rect{r.left + in, r.top + in, r.right - (width - in) + 1, r.bottom - (width - in) + 1};
    }
    if (brush_.style == BrushStyle::Solid)
        painter_.fillRect(ToQRect(r), Q(brush_.color));
    if (pen_.style != PenStyle::Clear) {
        painter_.setPen(QtPen());
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(OutlineRect(outline));
    }
}

void QtCanvas::FillRect(const Rect& r)
{
    if (brush_.style == BrushStyle::Solid && !r.IsEmpty())
        painter_.fillRect(ToQRect(r), Q(brush_.color));
}

void QtCanvas::Line(Point from, Point to)
{
    if (from == to || pen_.style == PenStyle::Clear)
        return;
    // A flat cap leaves the end point itself undrawn, as lines on this surface always have.
    painter_.setPen(QtPen());
    painter_.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
}

void QtCanvas::Polyline(std::span<const Point> points)
{
    for (size_t i = 1; i < points.size(); ++i)
        Line(points[i - 1], points[i]);
}

void QtCanvas::Ellipse(const Rect& bounds)
{
    if (bounds.IsEmpty())
        return;
    painter_.setPen(QtPen());
    painter_.setBrush(brush_.style == BrushStyle::Solid ? QBrush(Q(brush_.color)) : QBrush(Qt::NoBrush));
    painter_.drawEllipse(OutlineRect(bounds));
}

void QtCanvas::Arc(const Rect& bounds, Point start, Point end)
{
    if (bounds.IsEmpty() || pen_.style == PenStyle::Clear)
        return;
    double cx = (bounds.left + bounds.right) / 2.0, cy = (bounds.top + bounds.bottom) / 2.0;
    // Angles counter-clockwise from the positive X axis, with Y pointing down on the device.
    double a0 = std::atan2(-(start.y - cy), start.x - cx) * 180.0 / M_PI;
    double a1 = std::atan2(-(end.y - cy), end.x - cx) * 180.0 / M_PI;
    double span = std::fmod(a1 - a0 + 720.0, 360.0);
    if (span == 0.0)
        span = 360.0;
    painter_.setPen(QtPen());
    painter_.setBrush(Qt::NoBrush);
    painter_.drawArc(OutlineRect(bounds), static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
}

void QtCanvas::StretchDraw(const Rect& dest, const Bitmap& bitmap)
{
    if (dest.IsEmpty() || bitmap.IsEmpty())
        return;
    painter_.drawImage(ToQRect(dest), ToQImage(bitmap));
}

void QtCanvas::DrawMasked(const Rect& dest, const Bitmap& bitmap, const Mask& mask)
{
    if (dest.IsEmpty() || bitmap.IsEmpty() || mask.Width() != bitmap.Width() || mask.Height() != bitmap.Height())
        return;
    painter_.drawImage(ToQRect(dest), ToMaskedQImage(bitmap, mask));
}

void QtCanvas::SetClipRect(std::optional<Rect> clip)
{
    clip_ = clip;
    if (clip)
        painter_.setClipRect(ToQRect(*clip), Qt::ReplaceClip);
    else
        painter_.setClipping(false);
}

void QtCanvas::IntersectClipRect(const Rect& r) { SetClipRect(clip_ ? r.Intersected(*clip_) : r); }

void QtCanvas::ApplyTransform()
{
    // Qt keeps a clip in the coordinates it was set in; re-setting it after the change keeps it logical.
    QTransform t;
    if (logicalPpi_ > 0)
        t.scale(static_cast<double>(device_.pixelsPerInchX) / logicalPpi_,
                static_cast<double>(device_.pixelsPerInchY) / logicalPpi_);
    t.translate(-origin_.x, -origin_.y);
    painter_.setWorldTransform(t);
}

void QtCanvas::SetLogicalResolution(int ppi)
{
    logicalPpi_ = ppi > 0 ? ppi : 0;
    ApplyTransform();
    SetFont(font_);
    SetClipRect(clip_);
}

void QtCanvas::SetOrigin(Point logical)
{
    origin_ = logical;
    ApplyTransform();
    SetClipRect(clip_);
}

ImageCanvas::ImageCanvas(int width, int height, int pixelsPerInch, SystemColors systemColors)
    : image_(width, height, QImage::Format_RGB32)
{
    image_.fill(Qt::white);
    painter_ = std::make_unique<QPainter>(&image_);
    canvas_ = std::make_unique<QtCanvas>(*painter_,
                                         DeviceCaps{DeviceKind::Image, 24, pixelsPerInch, pixelsPerInch}, systemColors);
}

ImageCanvas::~ImageCanvas()
{
    canvas_.reset();
    painter_->end();
}

Color ImageCanvas::PixelAt(int x, int y) const { return FromQColor(image_.pixelColor(x, y)); }

}  // namespace vqx::platform::qt
