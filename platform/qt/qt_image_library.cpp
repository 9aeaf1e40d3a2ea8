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

// Only a PNG whose pixels carry their own alpha (grey or colour with alpha, colour types 4 and 6) is
// drawn through it. A palette PNG's transparency stays the engine's: the one colour its tRNS chunk
// hides is masked, and the alpha of other entries plays no part.
bool HasAlphaChannel(ImageFormat format, std::span<const uint8_t> bytes)
{
    constexpr size_t kColourType = 25;  // signature, IHDR length and type, width, height, bit depth
    return format == ImageFormat::Png && bytes.size() > kColourType &&
           (bytes[kColourType] == 4 || bytes[kColourType] == 6);
}

}  // namespace

Result<Bitmap> QtImageLibrary::Decode(ImageFormat format, std::span<const uint8_t> bytes)
{
    try {
        if (bytes.empty())
            return Error{"The picture is empty"};
        QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, FormatName(format));
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
        if (!reader.canRead())
            return Error{std::string("Not a ") + FormatName(format) + " picture"};
        QSize size = reader.size();
        if (size.isValid())
            CheckBitmapSize(size.width(), size.height());
        QImage image = reader.read();
        if (image.isNull())
            return Error{"The picture could not be read: " + ToEngineText(reader.errorString())};
        return FromQImage(image, HasAlphaChannel(format, bytes));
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
