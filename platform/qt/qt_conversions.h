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

// Engine texts are UTF-8, read leniently: a byte that begins no well-formed sequence is the Windows
// character it stands for. They become QString only here, at the toolkit's edge.
QString ToQString(std::string_view engineText);
// Well-formed UTF-8; half of a character beyond the first plane, with no other half, becomes U+FFFD.
std::string ToEngineText(const QString& text);

QColor ToQColor(Color color, const SystemColors& system);
inline Color FromQColor(const QColor& color)
{
    return Color::Rgb(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                      static_cast<uint8_t>(color.blue()));
}

// A bitmap as an opaque 32-bit image, and back. Alpha in a source image is dropped: pictures in the
// engine are opaque and take their transparency from a mask.
QImage ToQImage(const Bitmap& bitmap);
// With keepAlpha an image that has an alpha channel keeps it (premultiplied); any other is opaque.
Result<Bitmap> FromQImage(const QImage& image, bool keepAlpha = false);

// The bitmap with the mask's 1-bits fully transparent, for drawing through the mask.
// Precondition: the mask has the bitmap's size.
QImage ToMaskedQImage(const Bitmap& bitmap, const Mask& mask);

}  // namespace vqx::platform::qt
