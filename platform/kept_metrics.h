#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/canvas.h"
#include "platform/image_library.h"
#include "platform/stateful_canvas.h"

// Laying a page out asks the canvas only a few kinds of question: a font's metrics, the extent of a
// text, how much of a text fits; and of its pictures, only their sizes. Where a font's text measures as
// the sum of its characters' advances, the answers of one run are the answers of the next, so a short
// command can lay its page out from what an earlier run measured, without starting the toolkit that
// measures fonts. These are the facts kept, the canvas and picture readers that answer from them, the
// ones that gather them from the real ones, and the stamp of the font setup they hold under.
namespace vqx::platform {

// A question the kept facts cannot answer (a font or a character never measured, a font whose text is
// not the sum of its characters, anything drawn). The canvas also remembers that it missed,
// since the engine lets some faults pass where a page could still be shown.
class MetricsMiss : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Who measures the facts: the program's version, and the file of the program that measures, so that
// facts one build measured are not believed by another's.
struct Measurer {
    std::string version;
    std::string program;
};

// What one font measures as, as far as it was asked.
struct KeptFont {
    // False for a font whose text did not measure as its characters' advances add up: only the canvas
    // that measures it can answer for it.
    bool additive = true;
    bool hasMetrics = false;
    TextMetrics metrics;
    int extentHeight = -1;  // the height of every extent; -1 before one is known
    // In 1/64 pixel, by code point: an extent is the sum rounded half up, plus the overhang.
    std::map<char32_t, int32_t> advances;

    friend bool operator==(const KeptFont& a, const KeptFont& b);
};

// What a picture's reader made of it: whether it could read it, and the size of what it read.
struct KeptPicture {
    bool read = false;
    bool hasAlpha = false;
    int width = 0;
    int height = 0;
    friend bool operator==(const KeptPicture&, const KeptPicture&) = default;
};

// The facts of every font measured under one font setup, keyed by what selects a font on the canvas
// (face, size, style) at the resolution it was measured at, and of the pictures read under it, keyed
// by their bytes.
class KeptMetrics {
public:
    // Bounds of what is kept: a page cannot make the file grow without end.
    static constexpr size_t kMaxFonts = 512;
    static constexpr size_t kMaxKey = 512;
    static constexpr size_t kMaxAdvances = 65536;
    static constexpr size_t kMaxFiles = 512;
    static constexpr size_t kMaxPictures = 4096;

    // A picture's format, length and a hash of its bytes.
    using PictureKey = std::tuple<uint8_t, uint64_t, uint64_t>;
    static PictureKey KeyOf(ImageFormat format, std::span<const uint8_t> bytes);

    static std::string FontKey(const FontDescription& font, int pixelsPerInch);

    const KeptFont* Find(const std::string& key) const;
    // The entry of key, made empty when there is none. What one run measures is bounded by its page;
    // the bounds hold when facts are merged into kept ones.
    KeptFont& Entry(const std::string& key);
    const std::map<std::string, KeptFont>& Fonts() const { return fonts_; }
    bool Empty() const { return fonts_.empty() && pictures_.empty(); }
    const KeptPicture* FindPicture(const PictureKey& key) const;
    void KeepPicture(const PictureKey& key, const KeptPicture& picture) { pictures_[key] = picture; }

    // Takes in what another run measured: its fonts replace the kept ones they differ from (what was
    // measured last is what the font measures as now), new characters are added within the bounds.
    // False when that changed nothing.
    bool Merge(const KeptMetrics& measured);

    // The files, besides the font setup's folders, whose change the stamp of these facts sees: the
    // libraries and fonts the measuring program had mapped.
    std::vector<std::string> Files;

    // The facts in file, believed only when the file is whole, of this format and was written under
    // the stamp it would be written under now (FontSetupStamp of by and the file's own Files); empty
    // otherwise, and then the next Write replaces it.
    static KeptMetrics Read(const std::filesystem::path& file, const Measurer& by);
    // Writes the facts under their stamp, whole or not at all, under a name of its own and renamed
    // into place; false when that failed, which costs only time.
    bool Write(const std::filesystem::path& file, const Measurer& by) const;
    // Merges measured (with the files this process has mapped) into the facts of file and writes them:
    // a file not believed is replaced by what was measured.
    static bool Keep(const std::filesystem::path& file, const Measurer& by, const KeptMetrics& measured);
    // $XDG_CACHE_HOME/vqx/page-metrics, else $HOME/.cache/vqx/page-metrics; empty when neither is set.
    static std::filesystem::path DefaultFile();

    // What a file holds, as Write makes it and Read takes it.
    std::vector<uint8_t> Image(uint64_t stamp) const;
    static std::optional<KeptMetrics> FromImage(std::span<const uint8_t> bytes, uint64_t& stamp);

private:
    static KeptMetrics Read(const std::filesystem::path& file, const Measurer& by, uint64_t& stamp);
    static bool WriteImage(const std::filesystem::path& file, const std::vector<uint8_t>& image);

    size_t advanceCount_ = 0;
    std::map<std::string, KeptFont> fonts_;
    std::map<PictureKey, KeptPicture> pictures_;
};

// A hash of what decides which font file the toolkit picks for a face and how it measures it: the
// program's version and the measuring program's file, the variables that steer the toolkit and
// fontconfig, fontconfig's configuration files and caches (names, sizes, times), the names in the font
// folders with the times of every folder in them, and the state of files (the measuring program's
// libraries and the fonts it used).
uint64_t FontSetupStamp(const Measurer& by, const std::vector<std::string>& files);

// The regular files this process has mapped: its program, libraries and the fonts it has open.
std::vector<std::string> MappedFiles();

// A canvas that measures from kept facts and answers nothing else: every question they cannot answer
// raises MetricsMiss and marks the canvas as having missed.
class KeptMetricsCanvas final : public StatefulCanvas {
public:
    // facts must outlive the canvas.
    KeptMetricsCanvas(const KeptMetrics& facts, DeviceCaps device);

    bool Missed() const { return missed_; }

    TextMetrics Metrics() override;
    Size TextExtent(std::string_view text) override;
    size_t FitText(std::string_view text, int width) override;
    void TextOut(Point p, std::string_view text) override;
    void TextOutClipped(const Rect& clip, Point p, std::string_view text) override;
    void Rectangle(const Rect& r) override;
    void FillRect(const Rect& r) override;
    void Line(Point from, Point to) override;
    void Polyline(std::span<const Point> points) override;
    void Ellipse(const Rect& bounds) override;
    void Arc(const Rect& bounds, Point start, Point end) override;
    void StretchDraw(const Rect& dest, const Bitmap& bitmap) override;
    void DrawMasked(const Rect& dest, const Bitmap& bitmap, const Mask& mask) override;

protected:
    void FontChanged() override;
    void ResolutionChanged() override;

private:
    [[noreturn]] void Miss(const char* what);
    const KeptFont& Selected();
    std::optional<int32_t> Advance(const KeptFont& font, char32_t code) const;

    const KeptMetrics& facts_;
    const KeptFont* font_ = nullptr;
    // The selected font's advances of the first 256 code points (-1 where not kept), made once a font:
    // line breaking asks for every character of a page many times.
    std::map<const KeptFont*, std::array<int32_t, 256>> tables_;
    const std::array<int32_t, 256>* table_ = nullptr;
    bool missed_ = false;
};

// Pictures as the kept facts know them: of the size the reader made of them, white (nothing that only
// measures looks at their pixels). A picture not kept is read as unreadable and marks the library as
// having missed.
class KeptPictureReaders final : public ImageLibrary {
public:
    // facts must outlive the library.
    explicit KeptPictureReaders(const KeptMetrics& facts) : facts_(facts) {}
    Result<Bitmap> Decode(ImageFormat format, std::span<const uint8_t> bytes) override;
    bool Missed() const { return missed_; }

private:
    const KeptMetrics& facts_;
    bool missed_ = false;
};

// Picture readers that pass every picture to others and write down what they made of it.
class PictureRecorder final : public ImageLibrary {
public:
    // real and into must outlive the recorder.
    PictureRecorder(ImageLibrary& real, KeptMetrics& into) : real_(real), into_(into) {}
    Result<Bitmap> Decode(ImageFormat format, std::span<const uint8_t> bytes) override;

private:
    ImageLibrary& real_;
    KeptMetrics& into_;
};

// A canvas that passes every call to another and writes down what it answers about fonts: their
// metrics, the advance of each character met (the extent of 64 of it in a row, which is its advance
// in 1/64 pixel) and whether every extent and fit asked agrees with those advances added up. A font
// that disagrees once is kept as one only the real canvas answers for; a character whose room depends
// on its neighbours is not kept at all.
class MetricsRecorder final : public Canvas {
public:
    // real and into must outlive the recorder.
    MetricsRecorder(Canvas& real, KeptMetrics& into);

    void SetFont(const FontDescription& font) override;
    const FontDescription& Font() const override { return real_.Font(); }
    TextMetrics Metrics() override;
    Size TextExtent(std::string_view text) override;
    size_t FitText(std::string_view text, int width) override;
    void SetTextAlign(TextAlign align) override { real_.SetTextAlign(align); }
    TextAlign GetTextAlign() const override { return real_.GetTextAlign(); }
    void SetBackgroundMode(BackgroundMode mode) override { real_.SetBackgroundMode(mode); }
    BackgroundMode GetBackgroundMode() const override { return real_.GetBackgroundMode(); }
    void SetBackgroundColor(Color color) override { real_.SetBackgroundColor(color); }
    Color BackgroundColor() const override { return real_.BackgroundColor(); }
    void TextOut(Point p, std::string_view text) override { real_.TextOut(p, text); }
    void TextOutClipped(const Rect& clip, Point p, std::string_view text) override { real_.TextOutClipped(clip, p, text); }
    void SetPen(const Pen& pen) override { real_.SetPen(pen); }
    const Pen& GetPen() const override { return real_.GetPen(); }
    void SetBrush(const Brush& brush) override { real_.SetBrush(brush); }
    const Brush& GetBrush() const override { return real_.GetBrush(); }
    void Rectangle(const Rect& r) override { real_.Rectangle(r); }
    void FillRect(const Rect& r) override { real_.FillRect(r); }
    void Line(Point from, Point to) override { real_.Line(from, to); }
    void Polyline(std::span<const Point> points) override { real_.Polyline(points); }
    void Ellipse(const Rect& bounds) override { real_.Ellipse(bounds); }
    void Arc(const Rect& bounds, Point start, Point end) override { real_.Arc(bounds, start, end); }
    void StretchDraw(const Rect& dest, const Bitmap& bitmap) override { real_.StretchDraw(dest, bitmap); }
    void DrawShared(const Rect& dest, const std::shared_ptr<const Bitmap>& picture) override { real_.DrawShared(dest, picture); }
    void DrawBackgroundTile(const Rect& dest, const Bitmap& tile) override { real_.DrawBackgroundTile(dest, tile); }
    void DrawMasked(const Rect& dest, const Bitmap& bitmap, const Mask& mask) override { real_.DrawMasked(dest, bitmap, mask); }
    void SetClipRect(std::optional<Rect> clip) override { real_.SetClipRect(clip); }
    void IntersectClipRect(const Rect& r) override { real_.IntersectClipRect(r); }
    std::optional<Rect> ClipRect() const override { return real_.ClipRect(); }
    void SetDeviceClipLimit(std::optional<Rect> device) override { real_.SetDeviceClipLimit(device); }
    void SetLogicalResolution(int ppi) override;
    int LogicalResolution() const override { return real_.LogicalResolution(); }
    void SetOrigin(Point logical) override { real_.SetOrigin(logical); }
    Point Origin() const override { return real_.Origin(); }
    DeviceCaps Device() const override { return real_.Device(); }

private:
    // The entry of the selected font, its metrics known.
    KeptFont& Selected();
    // The advance of the character code, written as bytes, measured when it is new; none when the font
    // stopped being additive or the character is one never kept.
    std::optional<int32_t> Advance(KeptFont& font, char32_t code, std::string_view bytes);
    // Measures the pair samples against the sums when a font is first met.
    void CheckPairs(KeptFont& font);

    Canvas& real_;
    KeptMetrics& into_;
    // The selected font's entry; null until a question about it is asked.
    KeptFont* font_ = nullptr;
};

}  // namespace vqx::platform
