#include "platform/qt/qt_conversions.h"

#include <exception>

namespace vqx::platform::qt {

QColor ToQColor(Color color, const SystemColors& system)
{
    Color rgb = ToRgb(color, system);
    return QColor(rgb.Red(), rgb.Green(), rgb.Blue());
}

QImage ToQImage(const Bitmap& bitmap)
{
    // The bitmap's words are the painter's RGB32 layout: the image only borrows them.
    if (bitmap.IsEmpty())
        return QImage();
    return QImage(reinterpret_cast<const uchar*>(bitmap.Row(0)), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
}

Result<Bitmap> FromQImage(const QImage& image)
{
    if (image.isNull())
        return Error{"The picture is empty"};
    try {
        Bitmap bitmap(image.width(), image.height());
        QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        if (rgb.isNull())
            return Error{"Not enough memory for the picture"};
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uint32_t* to = bitmap.Row(y);
            for (int x = 0; x < rgb.width(); ++x)
                to[x] = from[x] | 0xFF000000u;
        }
        return bitmap;
    } catch (const std::exception& e) {
        return Error{e.what()};
    }
}

QImage ToMaskedQImage(const Bitmap& bitmap, const Mask& mask)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* from = bitmap.Row(y);
        const uint8_t* hidden = mask.Row(y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x)
            to[x] = hidden[x] ? 0u : from[x];
    }
    return image;
}

}  // namespace vqx::platform::qt
