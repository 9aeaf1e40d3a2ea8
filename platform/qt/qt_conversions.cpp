/*
 * Carries text, colours and pictures between the engine's types and Qt's. Text goes from the
 * engine's bytes to UTF-16 and back to UTF-8, with a slower path for bytes that are not well
 * formed. Pictures either borrow the engine's pixels, as ToQImage does, or are copied, as in
 * FromQImage and ToMaskedQImage; the difference decides how long the source must live.
 */
#include "platform/qt/qt_conversions.h"

#include <exception>

#include "base/utf8.h"

namespace vqx::platform::qt {

namespace {

// A byte of 0x80 or above begins a sequence of at least two bytes in UTF-8, so a length of 1 there
// marks one that belongs to no character. ASCII is stepped over without decoding.
bool HasStrayByte(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = base::CharAt(text, i).length;
        if (length == 1)
            return true;
        i += length;
    }
    return false;
}

}  // namespace

QString ToQString(std::string_view engineText)
{
    // Most texts are ASCII or well-formed UTF-8, which Qt's own decoder turns fastest; only a text with
    // a stray byte is read character by character.
    if (!HasStrayByte(engineText))
        return QString::fromUtf8(engineText.data(), static_cast<qsizetype>(engineText.size()));
    // No character takes more UTF-16 units than it has bytes.
    QString text(static_cast<qsizetype>(engineText.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < engineText.size();) {
        const char32_t c = base::NextChar(engineText, i);
        if (QChar::requiresSurrogates(c)) {
            *out++ = QChar(QChar::highSurrogate(c));
            *out++ = QChar(QChar::lowSurrogate(c));
        } else {
            *out++ = QChar(static_cast<char16_t>(c));
        }
    }
    // The buffer was sized by bytes and never filled in, so the unwritten tail must go: a
    // character of three bytes, for one, yields a single unit and leaves two spare.
    text.truncate(out - text.data());
    return text;
}

std::string ToEngineText(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // Two halves of a pair make one character: D83D and DE00 give U+1F600, and the extra step
        // skips the second half. A half without its partner has no UTF-8 form and becomes U+FFFD.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (text[i].isSurrogate()) {
            c = QChar::ReplacementCharacter;
        }
        base::AppendUtf8(out, c);
    }
    return out;
}

QColor ToQColor(Color color, const SystemColors& system)
{
    // The components are read only after ToRgb, since a system colour has to be looked up in
    // system first.
    Color rgb = ToRgb(color, system);
    return QColor(rgb.Red(), rgb.Green(), rgb.Blue());
}

QImage ToQImage(const Bitmap& bitmap)
{
    // The bitmap's words are the painter's RGB32 layout: the image only borrows them.
    if (bitmap.IsEmpty())
        return QImage();
    // The bitmap must outlive the image and every plain copy of it, as those share the same
    // borrowed words. The stride assumes that rows follow one another from Row(0) without padding.
    return QImage(reinterpret_cast<const uchar*>(bitmap.Row(0)), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4,
                  bitmap.HasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// Failures come back as an Error: a null picture, a conversion that Qt could not find memory for,
// or an exception thrown while the bitmap is made.
Result<Bitmap> FromQImage(const QImage& image, bool keepAlpha)
{
    if (image.isNull())
        return Error{"The picture is empty"};
    try {
        Bitmap bitmap(image.width(), image.height());
        const bool alpha = keepAlpha && image.hasAlphaChannel();
        QImage rgb = image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (rgb.isNull())
            return Error{"Not enough memory for the picture"};
        // Without alpha the top byte carries no meaning in Qt's format, so it is forced to full:
        // 0x00336699 becomes 0xFF336699. With alpha, OR-ing 0 leaves the pixel as it is.
        const uint32_t opaque = alpha ? 0 : 0xFF000000u;
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uint32_t* to = bitmap.Row(y);
            for (int x = 0; x < rgb.width(); ++x)
                to[x] = from[x] | opaque;
        }
        bitmap.SetHasAlpha(alpha);
        return bitmap;
    } catch (const std::exception& e) {
        return Error{e.what()};
    }
}

// Makes an image with pixels of its own, so neither source is needed afterwards. The mask must
// cover at least the bitmap's width and height. A hidden pixel becomes 0 as a whole, because in a
// premultiplied format the colour parts may not exceed the alpha.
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
