#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <string>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/result.h"

namespace vqx::platform::qt {

// Engine texts are ISO-8859-1; they become QString only here, at the toolkit's edge.
inline QString ToQString(std::string_view latin1)
{
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}
// Characters outside Latin-1 become '?'.
inline std::string ToLatin1(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QColor ToQColor(Color color, const SystemColors& system);
inline Color FromQColor(const QColor& color)
{
    return Color::Rgb(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                      static_cast<uint8_t>(color.blue()));
}

// A bitmap as an opaque 32-bit image, and back. Alpha in a source image is dropped: pictures in the
// engine are opaque and take their transparency from a mask.
QImage ToQImage(const Bitmap& bitmap);
Result<Bitmap> FromQImage(const QImage& image);

// The bitmap with the mask's 1-bits fully transparent, for drawing through the mask.
// Precondition: the mask has the bitmap's size.
QImage ToMaskedQImage(const Bitmap& bitmap, const Mask& mask);

}  // namespace vqx::platform::qt
