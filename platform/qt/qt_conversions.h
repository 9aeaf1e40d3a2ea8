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

// Engine texts are Windows-1252 bytes; they become QString only here, at the toolkit's edge, and
// come back through the same table.
QString ToQString(std::string_view engineText);
// Characters the engine's character set lacks become '?'.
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
