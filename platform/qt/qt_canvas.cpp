#include "platform/qt/qt_canvas.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QLineF>
#include <QRawFont>
#include <QRect>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/utf8.h"
#include "platform/qt/font_advance_cache.h"
#include "platform/qt/font_shaping.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_font_faces.h"

namespace vqx::platform::qt {

namespace {

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The rectangle a 1-pixel outline traces so that it covers exactly the pixels of r, right and bottom
// exclusive: Qt strokes rectangles on their edges, one pixel further than their size.
QRect OutlineRect(const Rect& r) { return QRect(r.left, r.top, r.Width() - 1, r.Height() - 1); }

// Characters that Qt treats specially inside a string (controls, those of 128..159 among them, the soft
// hyphen) are always measured by Qt. The Windows characters a page's bytes 128..159 stand for lie beyond
// Latin-1 and are measured as the other characters there are.
bool IsPlainLatin1(int c) { return (c >= 32 && c < 127) || (c >= 160 && c != 173); }

// Text as Qt measures and draws it as a run: a letter and the marks after it composed where one
// character stands for them (e and U+0301 are é). A face that has é may lack the mark alone, and Qt then
// takes the mark from another face, which does not place it on the first face's letter.
QString RunText(std::string_view text)
{
    QString run = ToQString(text);
    for (QChar c : run)
        if (c.isMark())
            return run.normalized(QString::NormalizationForm_C);
    return run;
}

}  // namespace

struct QtCanvas::FontEntry : std::enable_shared_from_this<QtCanvas::FontEntry> {
    explicit FontEntry(const QFont& qfont);
    // The advance of the character at byte i of text, moving i past it; -1 where Qt measures the string.
    int32_t NextAdvance(std::string_view text, size_t& i) const
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int32_t advance = byteAdvances[byte];
        if (advance >= 0) {
            ++i;
            return advance;
        }
        // Two bytes write the accented letters of UTF-8 Latin, and Greek and Cyrillic.
        if (byte >= 0xC2 && byte <= 0xDF && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const char32_t c = (char32_t{byte} & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            i += 2;
            return c < 256 ? advances[c] : WideAdvance(c);
        }
        // Taken by value, so that the caller's position stays in a register.
        const CharacterAdvance character = AdvanceOfSequence(text, i);
        i += character.length;
        return character.advance;
    }
    // The advance and length of the character at i, where the byte there may begin one of more bytes.
    struct CharacterAdvance {
        int32_t advance;
        size_t length;
    };
    CharacterAdvance AdvanceOfSequence(std::string_view text, size_t i) const;
    // The advance of a character beyond Latin-1, measured on its first need.
    int32_t WideAdvance(char32_t c) const;
    int32_t MeasureWide(char32_t c) const;
    // The face and glyph Qt lays the character at index at of text out with, as one glyph; none
    // where it takes more or none.
    struct GlyphOfFace {
        QRawFont face;
        quint32 glyph;
        friend bool operator==(const GlyphOfFace& a, const GlyphOfFace& b)
        {
            return a.glyph == b.glyph && a.face.familyName() == b.face.familyName() &&
                   a.face.styleName() == b.face.styleName();
        }
    };
    std::optional<GlyphOfFace> LaidOutGlyph(const QString& text, qsizetype at) const;
    // The advance of text in this font, as Qt measures it.
    int Width(std::string_view text) const;
    // How many leading bytes of text, whole characters, fit into width; measured() answers when the
    // table does not cover the text.
    template <typename Measured>
    size_t Fit(std::string_view text, int width, Measured measured) const;
    // Draws text with its baseline starting at origin from the glyphs and advances of the table, which
    // spares Qt shaping the string again; false, having drawn nothing, when the table does not cover it
    // or the font's glyphs do not come out as Qt draws its text.
    bool DrawGlyphs(QPainter& painter, QPoint origin, std::string_view text) const;
    // The advances of the characters measured one by one; none when one of them is not a whole number
    // of Qt's units.
    std::optional<std::array<int32_t, 256>> MeasureAdvances(const QString& chars, const QList<quint32>& glyphIndexes) const;
    // Whether the table's sums agree with Qt's own measure of every character at once and of the pairs
    // fonts most often join.
    bool AdvancesAgreeWithQt(const QString& chars) const;
    // Whether a few characters of different shapes have the table's advances when Qt measures them.
    bool SomeAdvancesAgreeWithQt() const;
    bool PaintGlyphs(QPainter& painter, QPoint origin, std::string_view text) const;
    // Whether glyphs drawn by index look exactly like Qt's own text, decorations included: asked when
    // text in the font is first drawn, since measuring alone never needs it and it rasterizes the font.
    bool GlyphsDrawAsQtDraws() const;

    QFont font;
    QFontMetrics metrics;
    QFontMetricsF exact;
    std::string face;
    int pixelSize = 0;
    uint8_t style = 0;
    int ascent = 0;
    int descent = 0;
    int leading = 0;
    // Advances in 1/64 pixel, Qt's own unit, of the Latin-1 characters whose advance in a string is
    // always their own; -1 for the others, whose strings Qt measures.
    std::array<int32_t, 256> advances;
    // The advance of each byte that is always a character of its own: ASCII and the bytes that never
    // begin a sequence, which a page never decoded holds for its Latin-1 letters; -1 for the others.
    std::array<int32_t, 256> byteAdvances;
    // The advance of each byte as the character of its own code, in text that has shown no byte of
    // 0x80..0xBF so far; -1 for those bytes, and where the table has no advance.
    std::array<int32_t, 256> byteEntries;
    std::array<quint32, 256> glyphs{};
    QRawFont raw;
    std::shared_ptr<const ShapedGlyphs> shaped;  // the glyphs of raw that shaping can change
    bool glyphsKnown = false;  // the table covers the plain characters and glyphs holds theirs
    // Whether a character's advance measured on its own is one Qt gives it in a string: not where the
    // face cannot be read, nor where its Latin-1 advances did not add up as Qt adds them.
    bool measuresCharacters = false;
    mutable std::optional<bool> drawsGlyphs;
    // Advances of the characters beyond Latin-1 met so far, as the Latin-1 table holds them, in the
    // face that has the character: the chosen one, or the one the desktop's fallback gives it.
    mutable std::unordered_map<char32_t, int32_t> wideAdvances;
};

namespace {

FontAdvanceCache* keptAdvances = nullptr;

// What a font's advances depend on: the font asked for, the face it resolved to, with the header that
// the face's file carries (its revision and dates), and the Qt that measures it.
std::string KeptAdvancesKey(const QFont& font, const QRawFont& raw)
{
    QByteArray key = font.key().toUtf8();
    key += '\0';
    key += raw.familyName().toUtf8();
    key += '\0';
    key += raw.styleName().toUtf8();
    key += '\0';
    key += raw.fontTable("head").toHex();
    key += '\0';
    key += qVersion();
    return key.toStdString();
}

}  // namespace

QtCanvas::FontEntry::FontEntry(const QFont& qfont) : font(qfont), metrics(qfont), exact(qfont)
{
    ascent = metrics.ascent();
    descent = metrics.descent();
    leading = metrics.leading();
    advances.fill(-1);
    byteAdvances.fill(-1);
    byteEntries.fill(-1);

    QString chars;
    for (int c = 0; c < 256; ++c)
        if (IsPlainLatin1(c))
            chars += QChar(c);
    raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return;
    QList<quint32> glyphIndexes = raw.glyphIndexesForString(chars);
    if (glyphIndexes.size() != chars.size())
        return;
    shaped = ShapedGlyphs::Of(raw);
    measuresCharacters = true;
    if (shaped->ActsOnAll() ||
        std::any_of(glyphIndexes.begin(), glyphIndexes.end(), [&](quint32 glyph) { return glyph != 0 && shaped->Has(glyph); }))
        return;

    // Advances kept from an earlier run for the same face of the same file are believed when a few
    // characters of different shapes measure as they were kept. Checking them all against Qt as a new
    // table is checked would load every glyph, which is what keeping them saves.
    const std::string key = keptAdvances ? KeptAdvancesKey(font, raw) : std::string();
    std::optional<std::array<int32_t, 256>> kept = keptAdvances ? keptAdvances->Find(key) : std::nullopt;
    bool agree = false;
    if (kept) {
        advances = *kept;
        agree = SomeAdvancesAgreeWithQt();
    }
    if (!agree) {
        const std::optional<std::array<int32_t, 256>> measured = MeasureAdvances(chars, glyphIndexes);
        if (measured)
            advances = *measured;
        if (!measured || !AdvancesAgreeWithQt(chars)) {
            advances.fill(-1);
            measuresCharacters = false;
            return;
        }
        if (keptAdvances)
            keptAdvances->Keep(key, advances);
    }
    for (qsizetype i = 0; i < chars.size(); ++i)
        glyphs[chars[i].unicode()] = glyphIndexes[i];
    glyphsKnown = true;
    for (size_t byte = 0; byte < 256; ++byte) {
        if (byte < 0x80 || (byte >= 0xA0 && (byte < 0xC2 || byte > 0xF4)))
            byteAdvances[byte] = advances[byte];
        if ((byte & 0xC0) != 0x80)
            byteEntries[byte] = advances[byte];
    }
}

QtCanvas::FontEntry::CharacterAdvance QtCanvas::FontEntry::AdvanceOfSequence(std::string_view text, size_t i) const
{
    // A byte that could lead a sequence but has no continuation byte after it is its own character, as a
    // Latin-1 letter of a page never decoded is.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0xC2 && byte <= 0xF4 && (i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80))
        return {advances[byte], 1};
    const base::Utf8Char c = base::CharAt(text, i);
    return {c.code < 256 ? advances[c.code] : WideAdvance(c.code), c.length};
}

std::optional<std::array<int32_t, 256>> QtCanvas::FontEntry::MeasureAdvances(const QString& chars,
                                                                             const QList<quint32>& glyphIndexes) const
{
    std::array<int32_t, 256> table;
    table.fill(-1);
    for (qsizetype i = 0; i < chars.size(); ++i) {
        // A character the font lacks comes from a fallback font, whose tables were not read.
        if (glyphIndexes[i] == 0)
            continue;
        double advance = exact.horizontalAdvance(QString(chars[i])) * 64;
        double whole = std::round(advance);
        if (std::fabs(advance - whole) > 1e-6 || whole < 0 || whole > 1e9)
            return std::nullopt;
        table[chars[i].unicode()] = static_cast<int32_t>(whole);
    }
    return table;
}

bool QtCanvas::FontEntry::AdvancesAgreeWithQt(const QString& chars) const
{
    for (const char* sample : {"ffi ffl fi fl ff ft fj st ct Th Qu", "AV To Wa Yo LT P. r, y. f\"''"}) {
        std::string text = sample;
        for (QChar c : chars)
            base::AppendUtf8(text, c.unicode());
        if (Width(text) != metrics.horizontalAdvance(ToQString(text)))
            return false;
    }
    return true;
}

bool QtCanvas::FontEntry::SomeAdvancesAgreeWithQt() const
{
    for (char c : std::string_view(" .aeilmoMW0")) {
        const int32_t advance = advances[static_cast<unsigned char>(c)];
        if (advance < 0 || std::round(exact.horizontalAdvance(QString(QChar(c))) * 64) != advance)
            return false;
    }
    return true;
}

int32_t QtCanvas::FontEntry::WideAdvance(char32_t c) const
{
    if (auto found = wideAdvances.find(c); found != wideAdvances.end())
        return found->second;
    const int32_t advance = MeasureWide(c);
    // A page of every character there is measures them all, but keeps no more than a large script's.
    constexpr size_t kMostKept = 1 << 16;
    if (wideAdvances.size() < kMostKept)
        wideAdvances.emplace(c, advance);
    return advance;
}

int32_t QtCanvas::FontEntry::MeasureWide(char32_t c) const
{
    if (!measuresCharacters || !KeepsItsOwnAdvance(c))
        return -1;
    const QString character = QString::fromUcs4(&c, 1);
    quint32 glyph = 0;
    std::shared_ptr<const ShapedGlyphs> face = shaped;
    if (raw.supportsCharacter(c)) {
        const QList<quint32> indexes = raw.glyphIndexesForString(character);
        glyph = indexes.size() == 1 ? indexes[0] : 0;
    } else {
        const std::optional<GlyphOfFace> alone = LaidOutGlyph(character, 0);
        if (!alone)
            return -1;
        // The desktop's fallback chooses a face by the character's script. One of no script of its own
        // (punctuation, symbols) takes the script of its neighbours, which may choose another face: it
        // is measured alone only where every script whose characters the table holds gives it the same.
        if (TakesItsNeighboursScript(c)) {
            for (char32_t neighbour : OneOfEachScriptKept()) {
                const QString other = QString::fromUcs4(&neighbour, 1);
                if (LaidOutGlyph(other + character, other.size()) != alone ||
                    LaidOutGlyph(character + other, 0) != alone)
                    return -1;
            }
        }
        glyph = alone->glyph;
        face = ShapedGlyphs::Of(alone->face);
    }
    // Glyph 0 is the face's box for a character it lacks, which no face had.
    if (glyph == 0 || face->Has(glyph))
        return -1;
    const double advance = exact.horizontalAdvance(character) * 64;
    const double whole = std::round(advance);
    if (std::fabs(advance - whole) > 1e-6 || whole < 0 || whole > 1e9)
        return -1;
    return static_cast<int32_t>(whole);
}

std::optional<QtCanvas::FontEntry::GlyphOfFace> QtCanvas::FontEntry::LaidOutGlyph(const QString& text, qsizetype at) const
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns(static_cast<int>(at), 1);
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1)
        return std::nullopt;
    return GlyphOfFace{runs[0].rawFont(), runs[0].glyphIndexes()[0]};
}

bool QtCanvas::FontEntry::GlyphsDrawAsQtDraws() const
{
    std::string sample = "Wafer of Thy, quick ffi";
    for (char32_t c = 0; c < 256; ++c)
        if (IsPlainLatin1(static_cast<int>(c)))
            base::AppendUtf8(sample, c);
    QImage byQt(Width(sample) + 8, ascent + descent + 4, QImage::Format_RGB32), byGlyphs = byQt;
    byQt.fill(Qt::white);
    byGlyphs.fill(Qt::white);
    QPoint origin(2, 2 + ascent);
    {
        QPainter painter(&byQt);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(origin, ToQString(sample));
    }
    bool painted = false;
    {
        QPainter painter(&byGlyphs);
        painter.setPen(Qt::black);
        painted = PaintGlyphs(painter, origin, sample);
    }
    return painted && byQt == byGlyphs;
}

bool QtCanvas::FontEntry::DrawGlyphs(QPainter& painter, QPoint origin, std::string_view text) const
{
    if (!glyphsKnown || text.empty())
        return false;
    if (!drawsGlyphs)
        drawsGlyphs = GlyphsDrawAsQtDraws();
    return *drawsGlyphs && PaintGlyphs(painter, origin, text);
}

bool QtCanvas::FontEntry::PaintGlyphs(QPainter& painter, QPoint origin, std::string_view text) const
{
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(static_cast<qsizetype>(text.size()));
    positions.reserve(static_cast<qsizetype>(text.size()));
    int64_t x = 0;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = base::NextChar(text, i);
        // Only Latin-1 has its glyphs in the table; Qt draws the rest.
        if (c >= 256 || advances[c] < 0)
            return false;
        indexes.push_back(glyphs[c]);
        positions.push_back(QPointF(origin.x() + x / 64.0, origin.y()));
        x += advances[c];
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    run.setUnderline(font.underline());
    run.setStrikeOut(font.strikeOut());
    painter.drawGlyphRun(QPointF(0, 0), run);
    return true;
}

// Both read text as bytes that are each the character of their own code until a byte of 0x80..0xBF
// turns up, and from the character that holds it on character by character. The Latin-1 pages of the
// era, most of what is measured, hold no such byte: one look-up and one addition a byte.

template <typename Measured>
size_t QtCanvas::FontEntry::Fit(std::string_view text, int width, Measured measured) const
{
    // Where the table holds every advance, each prefix's extent is its sum, rounded as Width rounds it.
    int64_t total = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const int32_t entry = byteEntries[static_cast<unsigned char>(text[i])];
        if (entry < 0)
            break;
        total += entry;
        if (static_cast<int>((total + 32) >> 6) > width) {
            // The byte is a character of its own unless a continuation byte follows it.
            if (i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
                return i;
            total -= entry;
            break;
        }
    }
    if (i == text.size())
        return i;
    const size_t from = base::CharStart(text, i);
    for (size_t k = from; k < i; ++k)
        total -= byteEntries[static_cast<unsigned char>(text[k])];
    for (i = from; i < text.size();) {
        const size_t start = i;
        const int32_t advance = NextAdvance(text, i);
        if (advance < 0)
            return measured();
        total += advance;
        if (static_cast<int>((total + 32) >> 6) > width)
            return start;
    }
    return text.size();
}

int QtCanvas::FontEntry::Width(std::string_view text) const
{
    int64_t total = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const int32_t entry = byteEntries[static_cast<unsigned char>(text[i])];
        if (entry < 0)
            break;
        total += entry;
    }
    if (i < text.size()) {
        const size_t from = base::CharStart(text, i);
        for (size_t k = from; k < i; ++k)
            total -= byteEntries[static_cast<unsigned char>(text[k])];
        for (i = from; i < text.size();) {
            const int32_t advance = NextAdvance(text, i);
            if (advance < 0)
                return metrics.horizontalAdvance(RunText(text));
            total += advance;
        }
    }
    // Qt rounds its 1/64 total half up.
    return static_cast<int>((total + 32) >> 6);
}

QtCanvas::QtCanvas(QPainter& painter, DeviceCaps device, SystemColors systemColors)
    : StatefulCanvas(device), painter_(painter), systemColors_(systemColors)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.setClipping(false);
    // The engine lays a line out left to right in the order its text is written; a run of right-to-left
    // text inside it is turned by Qt, but a line that begins with one is not turned whole.
    painter_.setLayoutDirection(Qt::LeftToRight);
    ApplyTransform();
    FontChanged();
}

QtCanvas::~QtCanvas() = default;

QColor QtCanvas::Q(Color c) const { return ToQColor(c, systemColors_); }

int QtCanvas::FontPixelsPerInch() const { return LogicalResolution() > 0 ? LogicalResolution() : Device().pixelsPerInchY; }

// A negative size asks for the same size as its magnitude; the most negative int has none in an int.
static int SizeMagnitude(int size)
{
    return size >= 0 ? size : size == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -size;
}

QFont QtCanvas::ToQFont(const FontDescription& font) const
{
    QFont q(InstalledFace(font.face));
    int pixels = PointsToPixels(SizeMagnitude(font.size), FontPixelsPerInch());
    q.setPixelSize(pixels < 1 ? 1 : pixels);
    q.setBold(font.style.Has(FontStyle::Bold));
    q.setItalic(font.style.Has(FontStyle::Italic));
    q.setUnderline(font.style.Has(FontStyle::Underline));
    q.setStrikeOut(font.style.Has(FontStyle::StrikeOut));
    // Kerning would make a string's extent differ from the sum of its pieces, which line breaking adds up.
    q.setKerning(false);
    return q;
}

namespace {

// The fonts of every canvas in the program. An entry depends only on the face, pixel size and style, so
// canvases of one resolution find each other's entries: the viewer makes a canvas for every paint, and
// measuring a font's table again each time would cost more than the paint.
struct SharedFontCache {
    std::unordered_map<std::string, std::shared_ptr<QtCanvas::FontEntry>> fonts;
    // Grows whenever the cache is emptied, so that canvases drop the entries they remember.
    uint64_t generation = 1;
    size_t limit = 256;
};

SharedFontCache& SharedFonts()
{
    static SharedFontCache cache;
    return cache;
}

}  // namespace

void QtCanvas::SetFontCacheLimit(size_t limit) { SharedFonts().limit = std::max<size_t>(limit, 1); }

void QtCanvas::KeepFontAdvancesIn(FontAdvanceCache* cache)
{
    keptAdvances = cache;
    SharedFontCache& fonts = SharedFonts();
    fonts.fonts.clear();
    ++fonts.generation;
}

QtCanvas::FontEntry& QtCanvas::Entry(const FontDescription& font)
{
    SharedFontCache& cache = SharedFonts();
    if (generation_ != cache.generation) {
        recent_.fill(nullptr);
        generation_ = cache.generation;
    }
    int ppi = FontPixelsPerInch();
    int pixels = std::max(PointsToPixels(SizeMagnitude(font.size), ppi), 1);
    auto same = [&](const FontEntry* e) {
        return e && e->pixelSize == pixels && e->style == font.style.Bits() && e->face == font.face;
    };
    // Runs of text switch between a few fonts all the time: the ones used last are compared first, with
    // no key to build and no QFont to make.
    for (FontEntry* e : recent_)
        if (same(e))
            return *e;
    std::string key = font.face;
    key += '\0';
    key += std::to_string(pixels);
    key += '/';
    key += std::to_string(font.style.Bits());
    FontEntry* entry = nullptr;
    auto found = cache.fonts.find(key);
    if (found != cache.fonts.end()) {
        entry = found->second.get();
    } else {
        // A page cannot make the cache grow without bound. Entries a canvas has selected live on in it.
        if (cache.fonts.size() >= cache.limit) {
            cache.fonts.clear();
            ++cache.generation;
            recent_.fill(nullptr);
            generation_ = cache.generation;
        }
        auto made = std::make_shared<FontEntry>(ToQFont(font));
        made->face = font.face;
        made->pixelSize = pixels;
        made->style = font.style.Bits();
        entry = cache.fonts.emplace(std::move(key), std::move(made)).first->second.get();
    }
    std::move_backward(recent_.begin(), recent_.end() - 1, recent_.end());
    recent_[0] = entry;
    return *entry;
}

void QtCanvas::FontChanged()
{
    FontEntry& entry = Entry(Font());
    if (&entry != entry_) {
        entry_ = &entry;
        entryHold_ = entry.shared_from_this();
        painterFontSet_ = false;
    }
}

TextMetrics QtCanvas::Metrics()
{
    TextMetrics m;
    m.ascent = entry_->ascent;
    m.descent = entry_->descent;
    m.height = m.ascent + m.descent;
    m.externalLeading = entry_->leading > 0 ? entry_->leading : 0;
    // Qt measures bold and italic glyphs with their real advances, so there is no width to take back.
    m.overhang = 0;
    return m;
}

Size QtCanvas::TextExtent(std::string_view text)
{
    return Size{entry_->Width(text), entry_->ascent + entry_->descent};
}

size_t QtCanvas::FitText(std::string_view text, int width)
{
    return entry_->Fit(text, width, [&] {
        // Qt measures each prefix as a run of its own, shaped as it would be drawn at the end of a line.
        std::vector<size_t> ends;
        for (size_t i = 0; i < text.size();) {
            base::NextChar(text, i);
            ends.push_back(i);
        }
        // A line holds a few dozen characters of a stretch that may run to thousands: the first prefix
        // too wide is found by doubling from a short one, so that a line costs what it holds rather than
        // what follows it, and the longest that fits lies between it and the one before.
        auto fits = [&](size_t count) { return entry_->Width(text.substr(0, ends[count - 1])) <= width; };
        size_t lo = 0, hi = ends.size();
        for (size_t count = 16; count < hi; count *= 2) {
            if (!fits(count)) {
                hi = count - 1;
                break;
            }
            lo = count;
        }
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            if (fits(mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo == 0 ? 0 : ends[lo - 1];
    });
}

void QtCanvas::SetPainterFont()
{
    if (!painterFontSet_) {
        painter_.setFont(entry_->font);
        painterFontSet_ = true;
    }
}

void QtCanvas::DrawText(Point p, std::string_view text)
{
    SetPainterFont();
    const FontEntry& e = *entry_;
    int top = GetTextAlign() == TextAlign::Top ? p.y : p.y - e.ascent;
    if (GetBackgroundMode() == BackgroundMode::Opaque) {
        // Italic and some bold glyphs reach past their advance. Text drawn on its own background (a
        // selection, in the colour of the page) would lose what lies outside the box, so the box takes
        // in the ink of the whole string.
        int left = p.x, right = p.x + e.Width(text);
        if (!text.empty()) {
            const QRect ink = e.metrics.boundingRect(RunText(text));
            left = std::min(left, p.x + ink.left());
            right = std::max(right, p.x + ink.right() + 1);
        }
        painter_.fillRect(QRect(left, top, right - left, e.ascent + e.descent), Q(BackgroundColor()));
    }
    painter_.setPen(QPen(Q(Font().color)));
    // Glyphs by index only where the painter draws them as it draws text: on pixels, unscaled.
    QPoint origin(p.x, top + e.ascent);
    if (!glyphRunsMatch_ || !e.DrawGlyphs(painter_, origin, text))
        painter_.drawText(origin, RunText(text));
}

void QtCanvas::TextOut(Point p, std::string_view text) { DrawText(p, text); }

void QtCanvas::TextOutClipped(const Rect& clip, Point p, std::string_view text)
{
    // Before the save: a font set inside it would be undone by the restore.
    SetPainterFont();
    painter_.save();
    painter_.setClipRect(ToQRect(clip), ClipRect() ? Qt::IntersectClip : Qt::ReplaceClip);
    DrawText(p, text);
    painter_.restore();
}

QPen QtCanvas::QtPen() const
{
    if (GetPen().style == PenStyle::Clear)
        return QPen(Qt::NoPen);
    QPen pen(Q(GetPen().color));
    pen.setWidth(GetPen().width < 1 ? 1 : GetPen().width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (GetPen().style) {
    case PenStyle::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case PenStyle::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

void QtCanvas::Rectangle(const Rect& r)
{
    if (r.IsEmpty())
        return;
    Rect outline = r;
    int width = GetPen().width < 1 ? 1 : GetPen().width;
    if (GetPen().style == PenStyle::InsideFrame && width > 1) {
        // The whole pen inside r: the stroke's centre line runs half a pen in from each edge.
        int in = width / 2;
        outline = Rect{r.left + in, r.top + in, r.right - (width - in) + 1, r.bottom - (width - in) + 1};
    }
    if (GetBrush().style == BrushStyle::Solid)
        painter_.fillRect(ToQRect(r), Q(GetBrush().color));
    if (GetPen().style != PenStyle::Clear) {
        painter_.setPen(QtPen());
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(OutlineRect(outline));
    }
}

void QtCanvas::FillRect(const Rect& r)
{
    if (GetBrush().style == BrushStyle::Solid && !r.IsEmpty())
        painter_.fillRect(ToQRect(r), Q(GetBrush().color));
}

void QtCanvas::Line(Point from, Point to)
{
    if (from == to || GetPen().style == PenStyle::Clear)
        return;
    // A flat cap leaves the end point itself undrawn, as lines on this surface always have.
    painter_.setPen(QtPen());
    painter_.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
}

void QtCanvas::Polyline(std::span<const Point> points)
{
    for (size_t i = 1; i < points.size(); ++i)
        Line(points[i - 1], points[i]);
}

void QtCanvas::Ellipse(const Rect& bounds)
{
    if (bounds.IsEmpty())
        return;
    painter_.setPen(QtPen());
    painter_.setBrush(GetBrush().style == BrushStyle::Solid ? QBrush(Q(GetBrush().color)) : QBrush(Qt::NoBrush));
    painter_.drawEllipse(OutlineRect(bounds));
}

void QtCanvas::Arc(const Rect& bounds, Point start, Point end)
{
    if (bounds.IsEmpty() || GetPen().style == PenStyle::Clear)
        return;
    double cx = (bounds.left + bounds.right) / 2.0, cy = (bounds.top + bounds.bottom) / 2.0;
    // Angles counter-clockwise from the positive X axis, with Y pointing down on the device.
    double a0 = std::atan2(-(start.y - cy), start.x - cx) * 180.0 / M_PI;
    double a1 = std::atan2(-(end.y - cy), end.x - cx) * 180.0 / M_PI;
    double span = std::fmod(a1 - a0 + 720.0, 360.0);
    if (span == 0.0)
        span = 360.0;
    painter_.setPen(QtPen());
    painter_.setBrush(Qt::NoBrush);
    painter_.drawArc(OutlineRect(bounds), static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
}

void QtCanvas::StretchDraw(const Rect& dest, const Bitmap& bitmap)
{
    if (dest.IsEmpty() || bitmap.IsEmpty())
        return;
    painter_.drawImage(ToQRect(dest), ToQImage(bitmap));
}

void QtCanvas::DrawShared(const Rect& dest, const std::shared_ptr<const Bitmap>& picture)
{
    if (dest.IsEmpty() || !picture || picture->IsEmpty())
        return;
    // The images borrow the pictures' pixels: one whose picture has gone is never drawn again.
    std::erase_if(shared_, [](const auto& entry) { return entry.first.expired(); });
    auto found = std::find_if(shared_.begin(), shared_.end(),
                              [&](const auto& entry) { return entry.first.lock() == picture; });
    if (found == shared_.end()) {
        constexpr size_t kKept = 64;
        if (shared_.size() >= kKept)
            shared_.erase(shared_.begin());
        found = shared_.insert(shared_.end(), {picture, ToQImage(*picture)});
    }
    painter_.drawImage(ToQRect(dest), found->second);
}

void QtCanvas::DrawMasked(const Rect& dest, const Bitmap& bitmap, const Mask& mask)
{
    if (dest.IsEmpty() || bitmap.IsEmpty() || mask.Width() != bitmap.Width() || mask.Height() != bitmap.Height())
        return;
    painter_.drawImage(ToQRect(dest), ToMaskedQImage(bitmap, mask));
}

void QtCanvas::ClipChanged()
{
    const std::optional<Rect> clip = ClipRect();
    if (clip)
        painter_.setClipRect(ToQRect(*clip), Qt::ReplaceClip);
    else
        painter_.setClipping(false);
    if (const std::optional<Rect> deviceClip = DeviceClipLimit()) {
        // Qt takes a clip in the coordinates of the moment; without a transform those are device pixels.
        const QTransform logical = painter_.worldTransform();
        painter_.setWorldTransform(QTransform());
        painter_.setClipRect(ToQRect(*deviceClip), clip ? Qt::IntersectClip : Qt::ReplaceClip);
        painter_.setWorldTransform(logical);
    }
}

void QtCanvas::DeviceClipChanged() { ClipChanged(); }

void QtCanvas::ApplyTransform()
{
    // Qt keeps a clip in the coordinates it was set in; re-setting it after the change keeps it logical.
    QTransform t;
    if (LogicalResolution() > 0)
        t.scale(static_cast<double>(Device().pixelsPerInchX) / LogicalResolution(),
                static_cast<double>(Device().pixelsPerInchY) / LogicalResolution());
    t.translate(-Origin().x, -Origin().y);
    painter_.setWorldTransform(t);
    glyphRunsMatch_ = LogicalResolution() == 0 && painter_.paintEngine() && painter_.paintEngine()->type() == QPaintEngine::Raster;
}

void QtCanvas::ResolutionChanged()
{
    ApplyTransform();
    FontChanged();
    ClipChanged();
}

void QtCanvas::OriginChanged()
{
    ApplyTransform();
    ClipChanged();
}

ImageCanvas::ImageCanvas(int width, int height, int pixelsPerInch, SystemColors systemColors)
    : image_(width, height, QImage::Format_RGB32)
{
    image_.fill(Qt::white);
    painter_ = std::make_unique<QPainter>(&image_);
    canvas_ = std::make_unique<QtCanvas>(*painter_,
                                         DeviceCaps{DeviceKind::Image, 24, pixelsPerInch, pixelsPerInch}, systemColors);
}

ImageCanvas::~ImageCanvas()
{
    canvas_.reset();
    if (painter_)
        painter_->end();
}

QImage ImageCanvas::TakeImage()
{
    canvas_.reset();
    painter_.reset();
    return std::move(image_);
}

Color ImageCanvas::PixelAt(int x, int y) const { return FromQColor(image_.pixelColor(x, y)); }

}  // namespace vqx::platform::qt
