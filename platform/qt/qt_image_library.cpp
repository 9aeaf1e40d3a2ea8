/*
 * Decodes a picture held in memory with Qt's reader for the format the caller names, then passes
 * the image to FromQImage to become a Bitmap. BindImageLibrary looks for the readers under the
 * same FormatName strings that Decode later gives to QImageReader, so the two must stay in step.
 */
#include "platform/qt/qt_image_library.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <exception>

#include "platform/qt/qt_conversions.h"

namespace vqx::platform::qt {

namespace {

const char* FormatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Bmp:
        return "bmp";
    case ImageFormat::Gif:
        return "gif";
    case ImageFormat::Jpeg:
        return "jpeg";
    case ImageFormat::Png:
        return "png";
    }
    return "";
}

}  // namespace

Result<Bitmap> QtImageLibrary::Decode(ImageFormat format, std::span<const uint8_t> bytes)
{
    try {
        if (bytes.empty())
            return Error{"The picture is empty"};
        // fromRawData() does not copy, so the caller's bytes must stay in place until
        // reader.read() has returned.
        QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, FormatName(format));
        // With both kinds of guessing off, PNG bytes passed as Gif fail canRead() instead of being
        // decoded as PNG.
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
        if (!reader.canRead())
            return Error{std::string("Not a ") + FormatName(format) + " picture"};
        QSize size = reader.size();
        // A reader that cannot tell the size beforehand returns an invalid QSize, which must not
        // reach the check. The check returns nothing used here; an exception from it ends in the
        // catch below.
        if (size.isValid())
            CheckBitmapSize(size.width(), size.height());
        QImage image = reader.read();
        if (image.isNull())
            return Error{"The picture could not be read: " + ToEngineText(reader.errorString())};
        return FromQImage(image);
    } catch (const std::exception& e) {
        return Error{e.what()};
    }
}

Result<std::unique_ptr<ImageLibrary>> BindImageLibrary()
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (ImageFormat format : {ImageFormat::Bmp, ImageFormat::Gif, ImageFormat::Jpeg, ImageFormat::Png})
        if (!formats.contains(QByteArray(FormatName(format))))
            return Error{"The required file, ILDA16.DLL, could not be found"};
    return std::unique_ptr<ImageLibrary>(std::make_unique<QtImageLibrary>());
}

}  // namespace vqx::platform::qt
