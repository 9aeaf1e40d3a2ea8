#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/utf8.h"
#include "platform/qt/font_advance_cache.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_printer.h"

namespace vqx::platform::qt {
namespace {

constexpr Color kRed = Color::Rgb(255, 0, 0);
constexpr Color kBlue = Color::Rgb(0, 0, 255);

// Engine text as the canvas hands it to Qt: where it holds a mark, with letters and the marks after them
// composed where Unicode has one character for both.
QString Composed(std::string_view text)
{
    const QString desktop = ToQString(text);
    return std::any_of(desktop.begin(), desktop.end(), [](QChar c) { return c.isMark(); })
               ? desktop.normalized(QString::NormalizationForm_C)
               : desktop;
}

// How many pixels of two pictures of one size differ in colour.
int PixelsDiffering(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (a.pixel(x, y) & 0xFFFFFF) == (b.pixel(x, y) & 0xFFFFFF) ? 0 : 1;
    return differing;
}

bool IsDark(Color c) { return c.Red() < 128 && c.Green() < 128 && c.Blue() < 128; }

int DarkPixels(const ImageCanvas& image, const Rect& area)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += IsDark(image.PixelAt(x, y)) ? 1 : 0;
    return count;
}

TEST(QtCanvas, ShapesCoverExactlyTheirRectangles)
{
    ImageCanvas image(60, 40);
    Canvas& canvas = image.GetCanvas();
    canvas.SetBrush(Brush{kRed, BrushStyle::Solid});
    canvas.FillRect(Rect{10, 10, 20, 15});
    EXPECT_EQ(image.PixelAt(10, 10), kRed);
    EXPECT_EQ(image.PixelAt(19, 14), kRed);
    EXPECT_EQ(image.PixelAt(20, 14), kWhite) << "right edge is exclusive";
    EXPECT_EQ(image.PixelAt(19, 15), kWhite) << "bottom edge is exclusive";

    // An outline with a clear brush: the frame on the outermost pixels, the inside untouched.
    canvas.SetPen(Pen{kBlue, 1, PenStyle::Solid});
    canvas.SetBrush(Brush{kWhite, BrushStyle::Clear});
    canvas.Rectangle(Rect{30, 5, 40, 12});
    EXPECT_EQ(image.PixelAt(30, 5), kBlue);
    EXPECT_EQ(image.PixelAt(39, 11), kBlue);
    EXPECT_EQ(image.PixelAt(40, 11), kWhite);
    EXPECT_EQ(image.PixelAt(35, 8), kWhite);

    // A line stops short of its end point.
    canvas.SetPen(Pen{kBlack, 1, PenStyle::Solid});
    canvas.Line({0, 30}, {10, 30});
    EXPECT_EQ(image.PixelAt(0, 30), kBlack);
    EXPECT_EQ(image.PixelAt(9, 30), kBlack);
    EXPECT_EQ(image.PixelAt(10, 30), kWhite);
    canvas.Line({0, 32}, {0, 38});
    EXPECT_EQ(image.PixelAt(0, 37), kBlack);
    EXPECT_EQ(image.PixelAt(0, 38), kWhite);
    canvas.Line({20, 30}, {25, 35});
    EXPECT_EQ(image.PixelAt(20, 30), kBlack);
    EXPECT_EQ(image.PixelAt(24, 34), kBlack);
    EXPECT_EQ(image.PixelAt(25, 35), kWhite);

    // A filled ellipse has its brush colour at the centre and leaves the corners alone.
    canvas.SetBrush(Brush{kBlue, BrushStyle::Solid});
    canvas.Ellipse(Rect{44, 20, 58, 34});
    EXPECT_EQ(image.PixelAt(51, 27), kBlue);
    EXPECT_EQ(image.PixelAt(44, 20), kWhite);
}

TEST(QtCanvas, DrawsTextAtTopOrBaselineWithItsBackground)
{
    ImageCanvas image(200, 80);
    Canvas& canvas = image.GetCanvas();
    canvas.SetFont(FontDescription{"Liberation Sans", 20, FontStyle::Bold, kBlack});
    TextMetrics m = canvas.Metrics();
    Size extent = canvas.TextExtent("HHHH");
    // 20 points at 96 ppi is a 27-pixel font; the cell is about that high.
    EXPECT_GE(m.height, 24);
    EXPECT_LE(m.height, 34);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_GT(extent.width, 40);

    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    canvas.SetTextAlign(TextAlign::Top);
    canvas.TextOut({10, 5}, "HHHH");
    int inside = DarkPixels(image, Rect{10, 5, 10 + extent.width, 5 + m.height});
    EXPECT_GT(inside, 100) << "the glyphs are drawn inside their cell";
    EXPECT_EQ(DarkPixels(image, Rect{0, 0, 200, 5}), 0) << "nothing above the top";
    EXPECT_EQ(image.PixelAt(10, 5), kWhite) << "transparent background";

    // Baseline alignment: capitals stand on the line, nothing below it but the descent.
    canvas.SetFont(FontDescription{"Liberation Sans", 20, {}, kBlack});
    canvas.SetTextAlign(TextAlign::Baseline);
    canvas.SetBackgroundMode(BackgroundMode::Opaque);
    canvas.SetBackgroundColor(kRed);
    canvas.TextOut({10, 70}, "HH");
    EXPECT_GT(DarkPixels(image, Rect{10, 50, 60, 70}), 50);
    EXPECT_EQ(DarkPixels(image, Rect{10, 71, 60, 80}), 0);
    EXPECT_EQ(image.PixelAt(10, 70 - m.ascent), kRed) << "opaque text fills its cell";
}

// Text on its own background, as a selection is drawn: light glyphs on a dark box on a light page. A
// glyph that reaches past its advance (italic, at either end) must keep its ink inside the box, or that
// part of it vanishes into the page.
TEST(QtCanvas, OpaqueTextKeepsTheInkOfItsEdgeGlyphsInsideItsBox)
{
    for (const char* text : {"too", "fly", "Wavy", "italic words too", "Heading Text Wavy"}) {
        for (int points : {9, 10, 12, 14, 24}) {
            const FontDescription font{"Liberation Serif", points, FontStyle::Italic, kBlack};
            ImageCanvas plain(400, 40), selected(400, 40);
            plain.GetCanvas().SetFont(font);
            plain.GetCanvas().TextOut({40, 2}, text);
            Canvas& canvas = selected.GetCanvas();
            FontDescription light = font;
            light.color = kWhite;
            canvas.SetFont(light);
            canvas.SetBackgroundMode(BackgroundMode::Opaque);
            canvas.SetBackgroundColor(kBlue);
            canvas.TextOut({40, 2}, text);
            // No column of the box is all ink, so the box spans the columns that show its colour.
            int boxLeft = 400, boxRight = -1, inkLeft = 400, inkRight = -1;
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 400; ++x) {
                    if (selected.PixelAt(x, y) == kBlue) {
                        boxLeft = std::min(boxLeft, x);
                        boxRight = std::max(boxRight, x);
                    }
                    if (plain.PixelAt(x, y) != kWhite) {
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    }
                }
            }
            ASSERT_LT(inkLeft, inkRight) << text << " " << points;
            EXPECT_LE(boxLeft, inkLeft) << text << " " << points;
            EXPECT_GE(boxRight, inkRight) << text << " " << points;
        }
    }
}

TEST(QtCanvas, BoldIsWiderAndFontsScaleWithTheLogicalResolution)
{
    ImageCanvas screen(10, 10, 96);
    screen.GetCanvas().SetFont(FontDescription{"Liberation Serif", 12, {}, kBlack});
    int normal = screen.GetCanvas().TextExtent("Some words here").width;
    screen.GetCanvas().SetFont(FontDescription{"Liberation Serif", 12, FontStyle::Bold, kBlack});
    EXPECT_GT(screen.GetCanvas().TextExtent("Some words here").width, normal);

    // A 192 ppi device measures fonts twice as large, unless it is mapped to 96 logical pixels per inch.
    ImageCanvas fine(100, 100, 192);
    Canvas& canvas = fine.GetCanvas();
    canvas.SetFont(FontDescription{"Liberation Serif", 12, {}, kBlack});
    int deviceHeight = canvas.Metrics().height;
    canvas.SetLogicalResolution(96);
    canvas.SetFont(FontDescription{"Liberation Serif", 12, {}, kBlack});
    EXPECT_NEAR(canvas.Metrics().height * 2, deviceHeight, 2);
    // ...and logical shapes land at twice their coordinates.
    canvas.SetBrush(Brush{kRed, BrushStyle::Solid});
    canvas.FillRect(Rect{10, 10, 20, 20});
    EXPECT_EQ(fine.PixelAt(20, 20), kRed);
    EXPECT_EQ(fine.PixelAt(39, 39), kRed);
    EXPECT_EQ(fine.PixelAt(40, 40), kWhite);
    EXPECT_EQ(fine.PixelAt(19, 19), kWhite);
    // The origin moves the page under the device.
    canvas.SetOrigin({0, 10});
    canvas.SetBrush(Brush{kBlue, BrushStyle::Solid});
    canvas.FillRect(Rect{30, 10, 31, 11});
    EXPECT_EQ(fine.PixelAt(60, 0), kBlue);
}

// Characters of the scripts pages are written in, as UTF-8: ones a Latin face has (Greek, Cyrillic,
// Windows punctuation), ones it lacks (Chinese, Japanese, Korean, Arabic, Devanagari, Hebrew, Thai),
// marks that join the character before, and a character beyond the first plane.
const char* const kScriptCharacters[] = {
    "\u03B1", "\u03A9", "\u03AC", "\u0416", "\u044F", "\u0451", "\u201C", "\u2019", "\u2014", "\u2026", "\u20AC",
    "\u2192", "\u4E2D", "\u6587", "\u3001", "\u3002", "\u3042", "\u30A2", "\uFF21", "\uD55C", "\u0627", "\u0644",
    "\u0639", "\u0915", "\u094D", "\u0937", "\u05E9", "\u05DC", "\u0E01", "\u0E33", "\u0301", "\u0308", "\uFFFD",
    "\U0001F600", "\U00020000",
};

// The canvas adds up character advances where shaping cannot change them; whatever the font, a
// string's extent must stay what Qt itself measures. The faces include one whose ligatures join
// letters (the fallback for unknown names) and strings full of the letters fonts join.
TEST(QtCanvas, TextExtentsAreWhatQtMeasures)
{
    const char* const faces[] = {"Times New Roman", "Courier New", "Arial", "DejaVu Sans", "No Such Face"};
    const FontStyles styles[] = {{}, FontStyle::Bold, FontStyle::Italic | FontStyle::Underline,
                                 FontStyle::Bold | FontStyle::Italic};
    const std::string joined = "ffiflTtsc AVWo.,'";
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int ppi : {96, 150}) {
        ImageCanvas image(10, 10, ppi);
        auto& canvas = dynamic_cast<QtCanvas&>(image.GetCanvas());
        int mismatches = 0;
        for (int round = 0; round < 2000; ++round) {
            // Fonts change between measurements, as they do between the runs of a page.
            FontDescription fontDescription{faces[next() % 5], int(7 + next() % 24), styles[next() % 4], kBlack};
            canvas.SetFont(fontDescription);
            std::string text;
            for (size_t n = 1 + next() % 40; n > 0; --n)
                text += next() % 2 ? joined[next() % joined.size()] : static_cast<char>(160 + next() % 96);
            text += static_cast<char>(32 + next() % 95);
            QFontMetrics qt(canvas.ToQFont(fontDescription));
            Size extent = canvas.TextExtent(text);
            if (extent.width != qt.horizontalAdvance(Composed(text)) && ++mismatches <= 5)
                ADD_FAILURE() << fontDescription.face << " " << fontDescription.size << "pt style " << int(fontDescription.style.Bits()) << " at "
                              << ppi << " ppi: \"" << text << "\" " << extent.width << " against "
                              << qt.horizontalAdvance(Composed(text));
            EXPECT_EQ(extent.height, qt.ascent() + qt.descent());
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(canvas.TextExtent("").width, 0);
    }
}

// The same for text of other scripts beside Latin and stray bytes of an undecoded page: characters the
// face has, characters the desktop's fallback finds in another face, and those Qt shapes as a run.
// Fewer fonts than above: each size of every fallback face is loaded anew.
TEST(QtCanvas, ExtentsOfTextInEveryScriptAreWhatQtMeasures)
{
    const char* const faces[] = {"Times New Roman", "Arial", "No Such Face"};
    const FontStyles styles[] = {{}, FontStyle::Bold, FontStyle::Italic};
    uint32_t seed = 2024;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    ImageCanvas image(10, 10);
    auto& canvas = dynamic_cast<QtCanvas&>(image.GetCanvas());
    int mismatches = 0;
    for (int round = 0; round < 600; ++round) {
        const FontDescription fontDescription{faces[next() % 3], int(8 + next() % 4 * 4), styles[next() % 3], kBlack};
        canvas.SetFont(fontDescription);
        std::string text;
        for (size_t n = 1 + next() % 30; n > 0; --n) {
            const unsigned kind = next() % 4;
            if (kind == 0)
                text += static_cast<char>(32 + next() % 95);
            else if (kind == 1)
                text += static_cast<char>(128 + next() % 128);
            else
                text += kScriptCharacters[next() % std::size(kScriptCharacters)];
        }
        const int qt = QFontMetrics(canvas.ToQFont(fontDescription)).horizontalAdvance(Composed(text));
        if (canvas.TextExtent(text).width != qt && ++mismatches <= 5)
            ADD_FAILURE() << fontDescription.face << " " << fontDescription.size << "pt style "
                          << int(fontDescription.style.Bits()) << ": \"" << text << "\" " << canvas.TextExtent(text).width
                          << " against " << qt;
    }
    EXPECT_EQ(mismatches, 0);
}

// Measures a few strings in several fonts and says how many extents differ from Qt's own.
int ExtentsDifferingFromQt()
{
    ImageCanvas image(10, 10);
    auto& canvas = dynamic_cast<QtCanvas&>(image.GetCanvas());
    int differing = 0;
    for (const char* face : {"Times New Roman", "Courier New", "Arial"})
        for (FontStyles style : {FontStyles{}, FontStyles{FontStyle::Bold}})
            for (int points : {10, 12}) {
                FontDescription description{face, points, style, kBlack};
                canvas.SetFont(description);
                QFontMetrics qt(canvas.ToQFont(description));
                for (const std::string text : {"Wafer of Thy, quick ffi", "xylophone zebra 0123 .,;", "\xE9t\xE9 \xBD"})
                    differing += canvas.TextExtent(text).width != qt.horizontalAdvance(ToQString(text)) ? 1 : 0;
            }
    return differing;
}

std::vector<char> FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& file, const std::vector<char>& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Advances kept by one run are what the next one measures with, as long as they still agree with Qt;
// kept ones that no longer do (another hinting, say) are measured again and kept anew.
TEST(QtCanvas, KeptAdvancesAreUsedOnlyWhileTheyAgreeWithQt)
{
    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "vqx" / "font-advances";
    size_t measured = 0;
    {
        FontAdvanceCache cache(file);
        QtCanvas::KeepFontAdvancesIn(&cache);
        EXPECT_EQ(ExtentsDifferingFromQt(), 0);
        measured = cache.Entries().size();
        EXPECT_EQ(measured, 12u);
        cache.Save();
    }
    FontAdvanceCache kept(file);
    EXPECT_EQ(kept.Entries().size(), measured);
    QtCanvas::KeepFontAdvancesIn(&kept);
    EXPECT_EQ(ExtentsDifferingFromQt(), 0);

    // Every advance one unit of 1/64 pixel wider, as if the fonts were hinted otherwise now.
    {
        FontAdvanceCache stale(file);
        for (auto [key, advances] : kept.Entries()) {
            for (int32_t& advance : advances)
                advance += advance >= 0 ? 64 : 0;
            stale.Keep(key, advances);
        }
        stale.Save();
    }
    FontAdvanceCache read(file);
    QtCanvas::KeepFontAdvancesIn(&read);
    EXPECT_EQ(ExtentsDifferingFromQt(), 0);
    for (const auto& [key, advances] : kept.Entries())
        EXPECT_EQ(read.Find(key), advances) << "measured again and kept in place of the stale entry";
    QtCanvas::KeepFontAdvancesIn(nullptr);
}

// A file that is not whole and ours is taken as empty and written again whole.
TEST(FontAdvanceCache, DamagedFilesAreIgnoredAndWrittenAgain)
{
    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "font-advances";
    FontAdvanceCache::Advances advances;
    for (size_t i = 0; i < advances.size(); ++i)
        advances[i] = i % 3 == 0 ? -1 : static_cast<int32_t>(i * 41);
    {
        FontAdvanceCache cache(file);
        cache.Keep("Liberation Serif,12", advances);
        cache.Keep("Liberation Mono,9", advances);
        cache.Save();
    }
    const std::vector<char> good = FileBytes(file);
    ASSERT_EQ(FontAdvanceCache(file).Entries().size(), 2u);
    EXPECT_EQ(FontAdvanceCache(file).Find("Liberation Mono,9"), advances);

    struct Damage {
        const char* name;
        std::vector<char> bytes;
    };
    std::vector<char> flipped = good, otherKind = good, longer = good;
    flipped[good.size() / 2] ^= 0x10;
    otherKind[7] = '9';
    longer.insert(longer.end() - 8, 'x');
    for (const Damage& damage : {Damage{"cut short", std::vector<char>(good.begin(), good.begin() + good.size() / 2)},
                                 Damage{"one byte changed", flipped}, Damage{"another version", otherKind},
                                 Damage{"a byte more", longer}, Damage{"empty", {}}}) {
        SCOPED_TRACE(damage.name);
        WriteBytes(file, damage.bytes);
        FontAdvanceCache cache(file);
        EXPECT_TRUE(cache.Entries().empty());
        cache.Keep("Liberation Serif,12", advances);
        cache.Save();
        EXPECT_EQ(FontAdvanceCache(file).Find("Liberation Serif,12"), advances);
    }
    // Nothing new, nothing written: a run that measured nothing leaves the file as it was.
    WriteBytes(file, good);
    FontAdvanceCache(file).Save();
    EXPECT_EQ(FileBytes(file), good);
}

// Line breaking asks how much of a stretch fits: the answer is the longest prefix of whole characters
// whose extent is at most the width, also where a character has no advance of its own (the soft hyphen,
// marks, the scripts Qt shapes as a run are measured by Qt).
TEST(QtCanvas, FitTextGivesTheLongestPrefixWithinTheWidth)
{
    ImageCanvas image(10, 10);
    auto& canvas = dynamic_cast<QtCanvas&>(image.GetCanvas());
    const std::string texts[] = {"the viewer of compressed pages", "AVWo ffi fl.", "caf\xE9 na\xEFve",
                                 "one \x93quoted\x94 word", "soft\xADhyphen here",
                                 "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u041C\u043E\u0441\u043A\u0432\u0430",
                                 "\u4E2D\u6587\u3001\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002",
                                 "\u0627\u0644\u0639\u0631\u0628\u064A\u0629 \u0928\u092E\u0938\u094D\u0924\u0947",
                                 "e\u0301t\u00E9 \U0001F600 caf\xE9\u00E9",
                                 // Bytes of a page never decoded that look like the start of a sequence.
                                 "\xE3\x80" "A caf\xE9\xA0\xE9t\xE9 wide\xC3", ""};
    for (const char* face : {"Times New Roman", "Courier New"}) {
        canvas.SetFont(FontDescription{face, 12, FontStyle::Bold, kBlack});
        for (const std::string& text : texts) {
            std::vector<size_t> ends{0};
            for (size_t i = 0; i < text.size();) {
                base::NextChar(text, i);
                ends.push_back(i);
            }
            for (int width : {-5, 0, 1, 7, 30, 61, 100, 400}) {
                size_t expected = 0;
                while (expected + 1 < ends.size() &&
                       canvas.TextExtent(std::string_view(text).substr(0, ends[expected + 1])).width <= width)
                    ++expected;
                EXPECT_EQ(canvas.FitText(text, width), ends[expected]) << face << " \"" << text << "\" in " << width;
            }
        }
    }
}

// Where the canvas draws glyphs by index instead of handing Qt the string, the pixels must be Qt's own:
// every face, size and style, underlined or struck out, opaque or not, against QPainter::drawText.
TEST(QtCanvas, TextLooksAsQtDrawsIt)
{
    constexpr int kWide = 2400;
    const char* const faces[] = {"Times New Roman", "Courier New", "Arial", "DejaVu Sans"};
    const FontStyles styles[] = {{}, FontStyle::Bold, FontStyle::Italic, FontStyle::Underline,
                                 FontStyle::Bold | FontStyle::StrikeOut};
    std::string everything;
    for (int c = 32; c < 256; ++c)
        if (c < 127 || c >= 160)
            everything += static_cast<char>(c);
    for (const std::string& text : {std::string("Wafer of Thy\xA0" "fine ffi quick, \xC0 la \xE9t\xE9 \xAD\xBD"), everything})
    for (const char* face : faces) {
        for (FontStyles style : styles) {
            for (int points : {8, 12, 19}) {
                FontDescription fontDescription{face, points, style, Color::Rgb(20, 90, 160)};
                ImageCanvas ours(kWide, 40);
                auto& canvas = dynamic_cast<QtCanvas&>(ours.GetCanvas());
                canvas.SetFont(fontDescription);
                canvas.SetBackgroundMode(BackgroundMode::Transparent);
                canvas.TextOut({2, 2}, text);
                canvas.SetBackgroundMode(BackgroundMode::Opaque);
                canvas.SetBackgroundColor(kRed);
                canvas.SetTextAlign(TextAlign::Baseline);
                canvas.TextOut({7, 36}, text);

                QImage qt(kWide, 40, QImage::Format_RGB32);
                qt.fill(Qt::white);
                {
                    QPainter painter(&qt);
                    QFont font = canvas.ToQFont(fontDescription);
                    QFontMetrics m(font);
                    painter.setFont(font);
                    painter.setPen(QColor(20, 90, 160));
                    painter.drawText(QPoint(2, 2 + m.ascent()), ToQString(text));
                    const QString q = ToQString(text);
                    const int left = 7 + std::min(0, m.boundingRect(q).left());
                    const int right = 7 + std::max(m.horizontalAdvance(q), m.boundingRect(q).right() + 1);
                    painter.fillRect(QRect(left, 36 - m.ascent(), right - left, m.height()), QColor(255, 0, 0));
                    painter.drawText(QPoint(7, 36), ToQString(text));
                }
                EXPECT_EQ(PixelsDiffering(ours.Image(), qt), 0) << text.size() << " characters, " << face << " " << points << "pt style " << int(style.Bits());
            }
        }
    }
}

// Bytes 128..159 are the Windows characters of the page (curly quotes, dashes, the euro sign): they are
// measured and drawn as those characters, not as control characters or boxes.
TEST(QtCanvas, WindowsCharactersAreMeasuredAndDrawnAsWhatTheyStandFor)
{
    const std::string page = "\x93" "quoted\x94 \x96 \x80" "5\x99 \x85";
    const QString desktop = QString::fromUtf8("\u201Cquoted\u201D \u2013 \u20AC" "5\u2122 \u2026");
    FontDescription fontDescription{"Times New Roman", 14, {}, kBlack};
    ImageCanvas ours(400, 40);
    auto& canvas = dynamic_cast<QtCanvas&>(ours.GetCanvas());
    canvas.SetFont(fontDescription);
    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    canvas.TextOut({2, 2}, page);
    QFont font = canvas.ToQFont(fontDescription);
    EXPECT_EQ(canvas.TextExtent(page).width, QFontMetrics(font).horizontalAdvance(desktop));

    QImage qt(400, 40, QImage::Format_RGB32);
    qt.fill(Qt::white);
    {
        QPainter painter(&qt);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(2, 2 + QFontMetrics(font).ascent()), desktop);
    }
    EXPECT_EQ(PixelsDiffering(ours.Image(), qt), 0);
    EXPECT_GT(DarkPixels(ours, {0, 0, 400, 40}), 0);
}

// Text of many scripts in one string, in a Latin face: each character is measured and drawn from a
// face that has it, the chosen one or the one the desktop's fallback gives its script, never as the box
// of a character no face has; what needs shaping (Arabic joining, Devanagari conjuncts, marks) is
// shaped by Qt as a run. The pixels are Qt's own, and the extent is what Qt measures.
TEST(QtCanvas, TextOfEveryScriptIsMeasuredAndDrawnFromAFaceThatHasIt)
{
    struct Case {
        const char* script;
        std::string text;
        bool chosenFaceHasIt;
        const char* face = "Times New Roman";
    };
    const Case cases[] = {
        {"Greek", "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", true},
        {"Cyrillic", "\u0420\u0443\u0441\u0441\u043A\u0438\u0439", true},
        {"Chinese", "\u4E2D\u6587\u5B57", false},
        {"Japanese", "\u3072\u3089\u304C\u306A\u30AB\u30BF\u30AB\u30CA", false},
        {"Korean", "\uD55C\uAD6D\uC5B4", false},
        {"Arabic", "\u0627\u0644\u0639\u0631\u0628\u064A\u0629", false},
        {"Hebrew", "\u05E2\u05D1\u05E8\u05D9\u05EA", false},
        {"Devanagari", "\u0928\u092E\u0938\u094D\u0924\u0947", false},
        {"Thai", "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22", false},
        {"mixed", "Latin \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u041C\u0438\u0440 \u4E2D\u6587 \u0627\u0644\u0639\u0631\u0628\u064A\u0629", false},
        // The line runs left to right whatever its first word: the Arabic run is turned, not the line.
        {"Arabic first", "\u0645\u0631\u062D\u0628\u0627 Latin \u05E9\u05DC\u05D5\u05DD words", false},
        // A face of one script only: even Greek and Latin letters come from elsewhere.
        {"Greek in a face without it", "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u0928\u092E", false,
         "Noto Sans Devanagari"},
        {"Latin and Chinese in a face without them", "Latin \u4E2D\u6587", false, "Noto Sans Devanagari"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const FontDescription fontDescription{c.face, 16, {}, kBlack};
        ImageCanvas ours(600, 40);
        auto& canvas = dynamic_cast<QtCanvas&>(ours.GetCanvas());
        canvas.SetFont(fontDescription);
        canvas.SetBackgroundMode(BackgroundMode::Transparent);
        canvas.TextOut({2, 2}, c.text);
        const QFont font = canvas.ToQFont(fontDescription);
        const QString desktop = QString::fromStdString(c.text);
        const int width = canvas.TextExtent(c.text).width;
        EXPECT_EQ(width, QFontMetrics(font).horizontalAdvance(desktop));
        EXPECT_GT(width, 5 * static_cast<int>(desktop.size()) / 2);
        EXPECT_GT(DarkPixels(ours, {0, 0, 600, 40}), 20);

        // The glyphs Qt lays the text out with: none is a face's box for a missing character, and the
        // scripts a Latin face lacks come from another face.
        QTextLayout layout(desktop, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool otherFace = false;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
            otherFace = otherFace || run.rawFont().familyName() != QRawFont::fromFont(font).familyName();
        }
        EXPECT_EQ(otherFace, !c.chosenFaceHasIt);

        QImage qt(600, 40, QImage::Format_RGB32);
        qt.fill(Qt::white);
        {
            QPainter painter(&qt);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.setLayoutDirection(Qt::LeftToRight);
            painter.drawText(QPoint(2, 2 + QFontMetrics(font).ascent()), desktop);
        }
        EXPECT_EQ(PixelsDiffering(ours.Image(), qt), 0);
    }
}

// A letter written with the marks that follow it looks and measures as the one character that stands
// for both, whose glyph the face has; a mark with no such character is still drawn, by Qt's shaping.
TEST(QtCanvas, LettersWithTheirMarksLookAsTheirComposedCharacters)
{
    struct Case {
        std::string decomposed, composed;
    };
    const Case cases[] = {
        {"cafe\u0301", "caf\u00E9"},
        {"A\u030Angstr\u00F6m", "\u00C5ngstro\u0308m"},
        {"n\u0303 o\u0302 \u0438\u0306", "\u00F1 \u00F4 \u0439"},
    };
    const FontDescription fontDescription{"Times New Roman", 18, {}, kBlack};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.composed);
        ImageCanvas decomposed(300, 40), composed(300, 40);
        for (auto [image, text] : {std::pair{&decomposed, c.decomposed}, std::pair{&composed, c.composed}}) {
            Canvas& canvas = image->GetCanvas();
            canvas.SetFont(fontDescription);
            canvas.SetBackgroundMode(BackgroundMode::Opaque);
            canvas.SetBackgroundColor(kRed);
            canvas.TextOut({4, 4}, text);
        }
        EXPECT_EQ(decomposed.GetCanvas().TextExtent(c.decomposed), composed.GetCanvas().TextExtent(c.composed));
        EXPECT_EQ(PixelsDiffering(decomposed.Image(), composed.Image()), 0);
        EXPECT_GT(DarkPixels(composed, {0, 0, 300, 40}), 20);
    }
    // Q with a circumflex has no character of its own: the mark is still drawn, ink beside the letter's.
    ImageCanvas marked(100, 40), plain(100, 40);
    for (auto [image, text] : {std::pair{&marked, "Q\u0302"}, std::pair{&plain, "Q"}}) {
        image->GetCanvas().SetFont(fontDescription);
        image->GetCanvas().TextOut({4, 4}, text);
    }
    EXPECT_GT(DarkPixels(marked, {0, 0, 100, 40}), DarkPixels(plain, {0, 0, 100, 40}) + 3);
}

// The painter gets the selected font only when text is drawn; text drawn after any sequence of
// selections, clipped or not, looks as in a canvas that only ever had that font.
TEST(QtCanvas, TextIsDrawnInTheFontSelectedLast)
{
    const FontDescription large{"Liberation Serif", 24, FontStyle::Bold, kBlack};
    const FontDescription small{"Liberation Sans", 10, {}, kBlack};
    ImageCanvas mixed(200, 70), plain(200, 70);
    Canvas& canvas = mixed.GetCanvas();
    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    canvas.SetFont(large);
    canvas.TextOut({0, 0}, "Wide");
    canvas.SetFont(small);
    canvas.TextOutClipped(Rect{0, 40, 200, 70}, {0, 40}, "clipped words");
    canvas.TextOut({100, 40}, "after");
    canvas.SetFont(large);
    canvas.SetFont(small);
    canvas.TextOut({150, 40}, "again");

    Canvas& reference = plain.GetCanvas();
    reference.SetBackgroundMode(BackgroundMode::Transparent);
    reference.SetFont(small);
    reference.TextOut({0, 40}, "clipped words");
    reference.TextOut({100, 40}, "after");
    reference.TextOut({150, 40}, "again");
    int differing = 0;
    for (int y = 40; y < 70; ++y)
        for (int x = 0; x < 200; ++x)
            differing += mixed.PixelAt(x, y) == plain.PixelAt(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    EXPECT_GT(DarkPixels(mixed, Rect{100, 40, 200, 70}), 20);
}

TEST(QtCanvas, CanvasesShareFontsAndKeepTheirsWhenTheCacheIsEmptied)
{
    ImageCanvas first(200, 40);
    FontDescription serif{"Liberation Serif", 14, {}, kBlack};
    first.GetCanvas().SetFont(serif);
    const Size extent = first.GetCanvas().TextExtent("Shared fonts");
    {
        // Another canvas of the same resolution measures the same; then it selects so many fonts that
        // the shared cache is emptied, while the first canvas still has its font selected.
        ImageCanvas second(10, 10);
        second.GetCanvas().SetFont(serif);
        EXPECT_EQ(second.GetCanvas().TextExtent("Shared fonts"), extent);
        QtCanvas::SetFontCacheLimit(3);
        for (int size = 6; size < 6 + 5; ++size)
            second.GetCanvas().SetFont(FontDescription{"Liberation Sans", size, {}, kBlack});
        QtCanvas::SetFontCacheLimit(256);
    }
    first.GetCanvas().TextOut(Point{2, 2}, "Shared fonts");
    EXPECT_EQ(first.GetCanvas().TextExtent("Shared fonts"), extent);
    EXPECT_GT(DarkPixels(first, Rect{0, 0, 200, 40}), 20);
    first.GetCanvas().SetFont(FontDescription{"Liberation Serif", 14, FontStyle::Bold, kBlack});
    first.GetCanvas().SetFont(serif);
    EXPECT_EQ(first.GetCanvas().TextExtent("Shared fonts"), extent);
}

TEST(QtCanvas, ClipsAndDrawsPicturesThroughMasks)
{
    ImageCanvas image(40, 20);
    Canvas& canvas = image.GetCanvas();
    canvas.SetClipRect(Rect{5, 5, 15, 15});
    canvas.IntersectClipRect(Rect{10, 0, 40, 20});
    EXPECT_EQ(canvas.ClipRect(), (Rect{10, 5, 15, 15}));
    canvas.SetBrush(Brush{kBlue, BrushStyle::Solid});
    canvas.FillRect(Rect{0, 0, 40, 20});
    EXPECT_EQ(image.PixelAt(10, 5), kBlue);
    EXPECT_EQ(image.PixelAt(9, 5), kWhite);
    EXPECT_EQ(image.PixelAt(15, 10), kWhite);
    canvas.SetClipRect(std::nullopt);

    // Two pixels, the left one transparent, stretched to 4 x 2 over a white background.
    Bitmap picture(2, 1, kRed);
    picture.SetPixel(1, 0, kBlack);
    Mask mask(2, 1);
    mask.SetTransparent(0, 0, true);
    canvas.DrawMasked(Rect{20, 10, 24, 12}, picture, mask);
    EXPECT_EQ(image.PixelAt(20, 10), kWhite);
    EXPECT_EQ(image.PixelAt(21, 11), kWhite);
    EXPECT_EQ(image.PixelAt(22, 10), kBlack);
    EXPECT_EQ(image.PixelAt(23, 11), kBlack);
    canvas.StretchDraw(Rect{30, 10, 34, 12}, picture);
    EXPECT_EQ(image.PixelAt(30, 10), kRed);
    EXPECT_EQ(image.PixelAt(33, 11), kBlack);

    // Clipped text draws nothing outside its box.
    canvas.SetFont(FontDescription{"Liberation Sans", 14, {}, kBlack});
    canvas.SetBackgroundMode(BackgroundMode::Opaque);
    canvas.SetBackgroundColor(kRed);
    canvas.TextOutClipped(Rect{0, 0, 3, 20}, {0, 0}, "WWW");
    EXPECT_EQ(image.PixelAt(3, 2), kWhite);
}

TEST(QtCanvas, ADeviceClipCutsAtDevicePixelsUnderEveryLogicalClip)
{
    // 300 device pixels an inch, 96 logical: a logical unit is more than three device pixels.
    ImageCanvas image(400, 200, 300);
    Canvas& canvas = image.GetCanvas();
    canvas.SetLogicalResolution(96);
    canvas.SetBrush(Brush{kBlue, BrushStyle::Solid});
    auto fill = [&] { canvas.FillRect(Rect{-50, -50, 200, 100}); };
    auto blue = [&](int x, int y) { return image.PixelAt(x, y) == kBlue; };

    canvas.SetDeviceClipLimit(Rect{0, 10, 101, 51});
    fill();
    EXPECT_TRUE(blue(100, 10) && blue(100, 50) && blue(0, 30));
    EXPECT_FALSE(blue(101, 30) || blue(50, 9) || blue(50, 51));

    // A logical clip and a moved origin narrow it, never widen it.
    canvas.SetOrigin(Point{-10, 0});
    canvas.SetClipRect(Rect{0, 0, 20, 100});  // device 31 to 93 after the origin
    canvas.SetBrush(Brush{kRed, BrushStyle::Solid});
    canvas.FillRect(Rect{-50, -50, 200, 100});
    EXPECT_EQ(image.PixelAt(32, 30), kRed);
    EXPECT_EQ(image.PixelAt(20, 30), kBlue);
    EXPECT_EQ(image.PixelAt(32, 52), kWhite);
    canvas.SetClipRect(std::nullopt);
    canvas.SetOrigin(Point{0, 0});

    // Lifted, it leaves the logical clip alone.
    canvas.SetClipRect(Rect{0, 0, 60, 60});
    canvas.SetDeviceClipLimit(std::nullopt);
    canvas.SetBrush(Brush{kBlack, BrushStyle::Solid});
    fill();
    EXPECT_EQ(image.PixelAt(150, 150), kBlack);
    EXPECT_EQ(image.PixelAt(300, 150), kWhite);
}

TEST(QtPrinter, PrintsPagesIntoAPdf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString file = dir.filePath("out.pdf");
    {
        QPdfWriter writer(file);
        writer.setResolution(300);
        QtPrinter printer(writer);
        printer.SetTitle("Tour");
        ASSERT_TRUE(printer.BeginDocument());
        EXPECT_FALSE(printer.BeginDocument()) << "one job at a time";
        DeviceCaps caps = printer.PageCanvas().Device();
        EXPECT_TRUE(caps.IsPrinter());
        EXPECT_EQ(caps.pixelsPerInchY, 300);
        Size page = printer.PageSize();
        EXPECT_GT(page.width, 2000);  // A4 or Letter at 300 ppi, less the margins
        EXPECT_GE(printer.PhysicalPageSize()->width, page.width);
        printer.PageCanvas().SetLogicalResolution(96);
        printer.PageCanvas().SetFont(FontDescription{"Liberation Serif", 12, {}, kBlack});
        printer.PageCanvas().TextOut({100, 100}, "Page one");
        printer.NewPage();
        printer.PageCanvas().TextOut({100, 100}, "Page two");
        printer.EndDocument();
        EXPECT_FALSE(printer.Printing());
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2)
        << "two pages";
}

}  // namespace
}  // namespace vqx::platform::qt
