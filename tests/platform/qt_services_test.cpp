#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <cstring>
#include <vector>

#include "platform/qt/qt_image_library.h"
#include "platform/qt/qt_services.h"

namespace vqx::platform::qt {
namespace {

std::vector<uint8_t> Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

QImage Sample()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(3, 2, QColor(0, 0, 255));
    return image;
}

// A 2 x 2 GIF87a with a red and a blue palette entry, pixels red blue / blue red. Qt has no GIF writer,
// so it is written out here; a clear code precedes every pixel, which keeps all codes 3 bits wide.
const uint8_t kTinyGif[] = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x02, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00,
                            0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                            0x02, 0x00, 0x00, 0x02, 0x04, 0x04, 0xC3, 0x10, 0x05, 0x00, 0x3B};

TEST(QtImageLibrary, DecodesEachFormatIntoABitmap)
{
    QtImageLibrary library;
    for (auto [format, name] : {std::pair{ImageFormat::Bmp, "BMP"}, std::pair{ImageFormat::Png, "PNG"}}) {
        Result<Bitmap> result = library.Decode(format, Encode(Sample(), name));
        ASSERT_TRUE(result) << name << ": " << result.Failure().message;
        EXPECT_EQ(result.Value().Width(), 4);
        EXPECT_EQ(result.Value().Height(), 3);
        EXPECT_EQ(result.Value().Pixel(0, 0), Color::Rgb(255, 0, 0)) << name;
        EXPECT_EQ(result.Value().Pixel(3, 2), Color::Rgb(0, 0, 255)) << name;
        EXPECT_EQ(result.Value().Pixel(1, 1), kWhite) << name;
    }

    // JPEG is lossy: a flat picture keeps its colour closely.
    QImage flat(8, 8, QImage::Format_RGB32);
    flat.fill(QColor(200, 40, 40));
    Result<Bitmap> jpeg = library.Decode(ImageFormat::Jpeg, Encode(flat, "JPEG"));
    ASSERT_TRUE(jpeg) << jpeg.Failure().message;
    EXPECT_EQ(jpeg.Value().Width(), 8);
    EXPECT_NEAR(jpeg.Value().Pixel(4, 4).Red(), 200, 8);
    EXPECT_NEAR(jpeg.Value().Pixel(4, 4).Green(), 40, 8);

    Result<Bitmap> gif = library.Decode(ImageFormat::Gif, kTinyGif);
    ASSERT_TRUE(gif) << gif.Failure().message;
    EXPECT_EQ(gif.Value().Pixel(0, 0), Color::Rgb(255, 0, 0));
    EXPECT_EQ(gif.Value().Pixel(1, 0), Color::Rgb(0, 0, 255));
    EXPECT_EQ(gif.Value().Pixel(0, 1), Color::Rgb(0, 0, 255));
    EXPECT_EQ(gif.Value().Pixel(1, 1), Color::Rgb(255, 0, 0));
}

TEST(QtImageLibrary, RefusesWhatIsNotAReadablePicture)
{
    QtImageLibrary library;
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 1, 2, 3};
    for (ImageFormat format : {ImageFormat::Bmp, ImageFormat::Gif, ImageFormat::Jpeg, ImageFormat::Png}) {
        EXPECT_FALSE(library.Decode(format, garbage)) << static_cast<int>(format);
        EXPECT_FALSE(library.Decode(format, std::span<const uint8_t>())) << static_cast<int>(format);
    }
    // The right bytes for the wrong reader.
    EXPECT_FALSE(library.Decode(ImageFormat::Bmp, Encode(Sample(), "PNG")));

    // A BMP header that claims 100000 x 100000 pixels is refused before anything is allocated.
    std::vector<uint8_t> huge = Encode(Sample(), "BMP");
    ASSERT_GT(huge.size(), 26u);
    const int32_t side = 100000;
    std::memcpy(&huge[18], &side, 4);
    std::memcpy(&huge[22], &side, 4);
    Result<Bitmap> refused = library.Decode(ImageFormat::Bmp, huge);
    EXPECT_FALSE(refused);

    // A PNG cut in half.
    std::vector<uint8_t> png = Encode(Sample(), "PNG");
    png.resize(png.size() / 2);
    EXPECT_FALSE(library.Decode(ImageFormat::Png, png));
}

// The clipboard speaks the desktop's characters: the engine's UTF-8 goes over as it is, a stray byte of
// a page never decoded as the Windows character it stands for, and whatever the desktop holds comes
// back as UTF-8, every character whole.
TEST(QtServices, ClipboardCarriesEveryScriptBothWays)
{
    struct Case {
        const char* what;
        std::string engine;
        QString desktop;
        std::string back;
    };
    const QString mixed = QString::fromUtf8("Stra\u00DFe \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u041C\u0438\u0440 "
                                            "\u4E2D\u6587 \u0627\u0644\u0639\u0631\u0628\u064A\u0629 \U0001F600");
    const Case cases[] = {
        {"several scripts", mixed.toStdString(), mixed, mixed.toStdString()},
        {"Windows characters of an undecoded page", "\x93quoted\x94 \x96 \x80" "5\x99 caf\xE9",
         QString::fromUtf8("\u201Cquoted\u201D \u2013 \u20AC" "5\u2122 caf\u00E9"),
         "\u201Cquoted\u201D \u2013 \u20AC" "5\u2122 caf\u00E9"},
        {"a stray byte beside UTF-8", "\xE9t\xC3\xA9", QString::fromUtf8("\u00E9t\u00E9"), "\u00E9t\u00E9"},
    };
    QtClipboard clipboard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clipboard.SetText(c.engine);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.desktop);
        EXPECT_EQ(clipboard.Text(), c.back);
    }
    // Half a character from the desktop is no character: it comes back as the replacement character.
    QGuiApplication::clipboard()->setText(QString(QChar(0xD83D)) + "a");
    EXPECT_EQ(clipboard.Text(), "\uFFFDa");
}

// Lines end in LF on this desktop's clipboard and in CR LF in the engine's text, both ways.
TEST(QtServices, ClipboardLinesEndInLineFeedsOnTheDesktop)
{
    QtClipboard clipboard;
    clipboard.SetText("one\r\ntwo\r\n\r\nthree\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one\ntwo\n\nthree\n");
    for (const char* desktop : {"a\nb\n", "a\r\nb\r\n"}) {
        QGuiApplication::clipboard()->setText(desktop);
        EXPECT_EQ(clipboard.Text(), "a\r\nb\r\n") << desktop;
    }
}

TEST(QtServices, TimersRunOnTheEventLoopAndAnIntervalOf0DoesNot)
{
    QtTimerFactory factory;
    auto timer = factory.CreateTimer();
    auto idle = factory.CreateTimer();
    int ticks = 0;
    QEventLoop loop;
    timer->SetInterval(5);
    timer->OnTimer = [&] {
        if (++ticks == 3)
            loop.quit();
    };
    idle->SetInterval(0);
    idle->SetEnabled(true);
    idle->OnTimer = [&] { ADD_FAILURE() << "an interval of 0 never fires"; };
    timer->SetEnabled(true);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QtClock clock;
    loop.exec();
    EXPECT_EQ(ticks, 3);
    EXPECT_GE(clock.Milliseconds(), 10);
}

TEST(QtServices, ShellStartsProgramsWithArgumentsAndReportsFailures)
{
    QtShell shell;
    // The argument is handed over as one word; a command interpreter would have run the second command.
    EXPECT_TRUE(shell.StartProgram("/bin/true", {"a; false", "$(x)"}));
    Status missing = shell.StartProgram("/nonexistent/program", {});
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Failure().message.find("/nonexistent/program"), std::string::npos);
    EXPECT_FALSE(shell.OpenFile("/nonexistent/file.txt"));
    EXPECT_FALSE(shell.OpenAddress(""));
}

}  // namespace
}  // namespace vqx::platform::qt
