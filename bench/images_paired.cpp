// Images: decoding an animated GIF with our decoder against Qt's GIF reader, in-process and paired, a
// still GIF read as the image loaders read it (our decoder) against the library's reader they used, and
// the cost of drawing one 800 × 600 screen full of pictures through the Qt canvas, with the bitmaps
// wrapped as they are (now) against the per-pixel conversion each draw made before, and what a mask
// costs a large picture.
//
// usage: images_paired GIF [PAIRS [STILL]]   (GIF: an animated GIF, STILL a one-frame GIF;
//                                             bench/compare_images.sh makes both)
//        images_paired --decode-once GIF   (one full decode, for timing the process against ImageMagick)
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "html/resources/gif_image.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_image_library.h"

using namespace vqx;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<uint8_t> ReadAll(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

template <typename F>
double Seconds(F&& work)
{
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every frame decoded and composed onto the canvas in turn, as playing the animation does.
int DecodeOurs(const std::vector<uint8_t>& bytes)
{
    html::GifImage gif;
    if (!gif.LoadFromBytes(bytes, false))
        return 0;
    for (int n = 2; n <= gif.FrameCount(); ++n)
        gif.SetCurrentFrame(n);
    return gif.FrameCount();
}

// Qt's reader composes each frame as it reads it.
int DecodeQt(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    int frames = 0;
    while (reader.canRead()) {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        ++frames;
    }
    return frames;
}

// How the canvas turned a bitmap into an image on every draw before the bitmap kept the painter's layout.
QImage ConvertedEachDraw(const platform::Bitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* from = bitmap.Row(y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            platform::Color c = platform::Bitmap::FromStored(from[x]);
            to[x] = qRgb(c.Red(), c.Green(), c.Blue());
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--decode-once")
        return DecodeOurs(ReadAll(argv[2])) > 0 ? 0 : 1;
    if (argc < 2) {
        std::fprintf(stderr, "usage: images_paired GIF [PAIRS]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int pairs = argc >= 3 ? std::max(3, std::atoi(argv[2])) : 11;
    const std::vector<uint8_t> bytes = ReadAll(argv[1]);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));

    std::vector<double> ours, qt, ratios;
    int framesOurs = 0, framesQt = 0;
    for (int i = 0; i < pairs; ++i) {
        double a = Seconds([&] { framesOurs = DecodeOurs(bytes); });
        double b = Seconds([&] { framesQt = DecodeQt(data); });
        ours.push_back(a);
        qt.push_back(b);
        ratios.push_back(b / a);
    }
    std::printf("GIF decode, %zu bytes, %d frames (Qt read %d), %d pairs A B A B:\n", bytes.size(), framesOurs,
                framesQt, pairs);
    std::printf("  ours %.2f ms, Qt's reader %.2f ms (medians); median of Qt/ours per pair: %.2fx\n",
                Median(ours) * 1e3, Median(qt) * 1e3, Median(ratios));

    if (argc >= 4) {
        const std::vector<uint8_t> still = ReadAll(argv[3]);
        platform::qt::QtImageLibrary library;
        std::vector<double> oursStill, theirs, stillRatios;
        bool bothRead = true;
        for (int i = 0; i < pairs; ++i) {
            double a = Seconds([&] { bothRead &= html::ReadGifStill(still).has_value(); });
            double b = Seconds([&] { bothRead &= library.Decode(platform::ImageFormat::Gif, still).Ok(); });
            oursStill.push_back(a);
            theirs.push_back(b);
            stillRatios.push_back(b / a);
        }
        std::printf("Still GIF to a bitmap, %zu bytes%s, %d pairs A B A B:\n", still.size(),
                    bothRead ? "" : " (a reader failed)", pairs);
        std::printf("  ours %.2f ms, the library's reader %.2f ms (medians); median of library/ours per pair: %.2fx\n",
                    Median(oursStill) * 1e3, Median(theirs) * 1e3, Median(stillRatios));
    }

    // One screen: twelve 200 × 200 pictures over an 800 × 600 canvas.
    std::vector<platform::Bitmap> pictures;
    for (int i = 0; i < 12; ++i) {
        platform::Bitmap b(200, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                b.SetPixel(x, y, platform::Color::Rgb(static_cast<uint8_t>(x + i), static_cast<uint8_t>(y), 90));
        pictures.push_back(std::move(b));
    }
    platform::qt::ImageCanvas screen(800, 600);
    QImage target(800, 600, QImage::Format_RGB32);
    std::vector<double> now, before, drawRatios;
    for (int i = 0; i < pairs; ++i) {
        double a = Seconds([&] {
            for (size_t k = 0; k < pictures.size(); ++k) {
                int x = static_cast<int>(k % 4) * 200, y = static_cast<int>(k / 4) * 200;
                screen.GetCanvas().StretchDraw({x, y, x + 200, y + 200}, pictures[k]);
            }
        });
        double b = Seconds([&] {
            QPainter painter(&target);
            for (size_t k = 0; k < pictures.size(); ++k) {
                int x = static_cast<int>(k % 4) * 200, y = static_cast<int>(k / 4) * 200;
                painter.drawImage(QRect(x, y, 200, 200), ConvertedEachDraw(pictures[k]));
            }
        });
        now.push_back(a);
        before.push_back(b);
        drawRatios.push_back(b / a);
    }
    std::printf("One 800x600 screen of twelve 200x200 pictures, %d pairs:\n", pairs);
    std::printf("  wrapped %.3f ms, converted each draw %.3f ms (medians); median of before/now per pair: %.2fx\n",
                Median(now) * 1e3, Median(before) * 1e3, Median(drawRatios));

    // A transparent picture goes through its mask: the canvas builds an image with alpha on every draw.
    platform::Bitmap large(1000, 800, platform::Color::Rgb(10, 120, 200));
    platform::Mask holes(1000, 800);
    for (int y = 0; y < 800; y += 2)
        for (int x = 0; x < 1000; x += 3)
            holes.SetTransparent(x, y, true);
    platform::qt::ImageCanvas big(1000, 800);
    std::vector<double> masked, plain, maskRatios;
    for (int i = 0; i < pairs; ++i) {
        double a = Seconds([&] { big.GetCanvas().DrawMasked({0, 0, 1000, 800}, large, holes); });
        double b = Seconds([&] { big.GetCanvas().StretchDraw({0, 0, 1000, 800}, large); });
        masked.push_back(a);
        plain.push_back(b);
        maskRatios.push_back(a / b);
    }
    std::printf("One 1000x800 picture, %d pairs:\n", pairs);
    std::printf("  through its mask %.3f ms, opaque %.3f ms (medians); median of masked/opaque per pair: %.2fx\n",
                Median(masked) * 1e3, Median(plain) * 1e3, Median(maskRatios));
    return 0;
}
