#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "html/resources/url_target.h"
#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/font.h"

namespace vqx::html {

class DocFont;

// What a font run caches of its font's metrics on the measuring canvas.
struct RunMetrics {
    int16_t lineHeight = 0;  // character height plus external leading
    int16_t charHeight = 0;
    int16_t overhang = 0;
    int16_t descent = 0;
};

// Hands out one shared copy of a font for as long as the same font is asked for again. A page's
// sections follow one another in mostly the same font (a page of line breaks is a million sections in
// one font), and inside them text goes back and forth between a few fonts (the text's, a link's, bold),
// so that their runs share a few font objects instead of holding a copy each.
class FontShare {
public:
    std::shared_ptr<const DocFont> Share(const DocFont& font);
    // The same, with the font's metrics on screen, measured once for as long as the font stays among
    // the recent ones. For a share that serves one canvas whose resolution stays as it is (one parse).
    std::shared_ptr<const DocFont> Share(const DocFont& font, platform::Canvas& screen, RunMetrics& metrics);

private:
    struct Entry {
        std::shared_ptr<const DocFont> font;
        RunMetrics metrics;
        const platform::Canvas* measuredOn = nullptr;
    };
    // The entry of font, made when there is none and moved to the front.
    Entry& Find(const DocFont& font);

    // The fonts shared last, the latest first.
    std::array<Entry, 4> recent_;
};

// The values of the document that every font is derived from; the viewer copies them from its
// DefFontName, DefPreFontName, DefFontSize, DefFontColor and DefHotSpotColor. The document provides
// them as this record.
struct FontDefaults {
    std::string FontName = "Times New Roman";
    std::string PreFontName = "Courier New";
    int16_t FontSize = 12;  // points; the viewer never stores less than 6
    platform::Color FontColor = platform::Color::System(platform::SystemColor::ButtonText);
    platform::Color HotSpotColor = platform::Color::Rgb(0, 0, 255);
    // The fonts that the defaults made out of the runs' fonts, shared as the builder shares them.
    mutable FontShare DefaultedFonts;
};

// HTML size steps 1 to 7 as nominal sizes, for proportional and for fixed-pitch (preformatted) text.
inline constexpr std::array<int16_t, 7> kProportionalSizes = {8, 10, 12, 14, 18, 24, 36};
inline constexpr std::array<int16_t, 7> kFixedPitchSizes = {7, 8, 10, 12, 15, 20, 30};
inline constexpr int kBaseFontStep = 3;
inline constexpr int16_t kBaseNominalSize = 12;
inline constexpr int16_t kPreformattedNominalSize = 10;

// The nominal size of a step, the step clamped to 1..7.
int16_t NominalSizeOfStep(int step, bool fixedPitch);
// The step whose proportional size is nominalSize; none when that size is not in the column (BIG and
// SMALL then leave the font as it is).
std::optional<int> ProportionalStepOf(int nominalSize);
// Subscript and superscript text is three quarters of the size it was made from.
int16_t ScriptNominalSize(int nominalSize);

// A font of the document: a platform font whose real size always follows from a nominal size on a
// 12-point scale and the document's FontSize, and whose face is the document's proportional or
// fixed-pitch face.
class DocFont : public platform::Font {
public:
    DocFont() = default;
    DocFont(const DocFont& other) = default;

    int16_t NominalSize = 0;
    bool IsFixed = false;

    // From another DocFont, NominalSize and IsFixed first; then face, size, style and colour.
    void Assign(const platform::Font& source) override;
    void SetNominalSize(const FontDefaults& document, int16_t nominalSize);
    // The document's face and scaled size, and colour (palette-relative); the style set is kept.
    void ApplyDefaults(const FontDefaults& document, platform::Color color);

    // The same face, size, style, colour, nominal size and pitch. The fonts of a page mostly differ in
    // size, style or colour, which are compared before the face.
    bool SameAs(const DocFont& other) const
    {
        const platform::FontDescription& a = Properties();
        const platform::FontDescription& b = other.Properties();
        return NominalSize == other.NominalSize && IsFixed == other.IsFixed && a.size == b.size &&
               a.style == b.style && a.color == b.color && a == b;
    }
};

enum class Script : uint8_t { Normal = 0, Subscript = 1, Superscript = 2 };

// A font in effect from one character index of a section's text on, with the font's metrics cached so
// that line breaking and drawing measure strings without reading metrics again. The metrics are read
// through the measuring canvas of the screen, and read again after every change of the font.
//
// Runs in the same font may share one font object, which then never changes: a run that is to change
// its font takes a copy of its own first (EditFont), and follows the copy's changes from then on.
class FontRun {
public:
    // Takes ownership of font and follows its changes. The canvas must outlive the run.
    FontRun(std::unique_ptr<DocFont> font, int startPos, platform::Canvas& screen);
    // A run with a copy of font of its own, made with its sharing count in one allocation.
    FontRun(const DocFont& font, int startPos, platform::Canvas& screen);
    // A run in a font that other runs may share.
    FontRun(std::shared_ptr<const DocFont> font, int startPos, platform::Canvas& screen);
    // The same, with the font's metrics on screen already known.
    FontRun(std::shared_ptr<const DocFont> font, const RunMetrics& metrics, int startPos, platform::Canvas& screen);
    // A run moves with its font: an owned font reports its changes to the run's new place.
    FontRun(FontRun&& other) noexcept;
    FontRun(const FontRun&) = delete;
    FontRun& operator=(const FontRun&) = delete;
    FontRun& operator=(FontRun&&) = delete;

    // An independent copy: same start, script kind, font and link.
    static std::unique_ptr<FontRun> Clone(const FontRun& source);

    int StartPos = 0;
    Script ScriptKind = Script::Normal;
    // The link the run belongs to; an empty target outside links. Runs of one link share it.
    const UrlTarget& Link() const;
    // The run keeps a pointer only: link stays where it is for as long as the run (in a document's
    // LinkTargets). A link without a URL is none.
    void SetLink(const UrlTarget* link) { link_ = link && link->IsLink() ? link : nullptr; }
    void ShareLink(const FontRun& other) { link_ = other.link_; }
    void ClearLink() { link_ = nullptr; }

    const DocFont& Font() const { return *font_; }
    // The run's own font, to be changed: a shared one is copied first. Every change of it refreshes
    // the run's metrics.
    DocFont& EditFont();
    // Draws the run in a shared font from now on.
    void SetFont(std::shared_ptr<const DocFont> font);
    void SetFont(std::shared_ptr<const DocFont> font, const RunMetrics& metrics);
    // The font as it stands now, to be shared; a font the run may still change is copied.
    std::shared_ptr<const DocFont> SharedFont() const
    {
        return owned_ ? std::make_shared<const DocFont>(*font_) : font_;
    }
    int LineHeight() const { return metrics_.lineHeight; }  // character height plus external leading
    int CharHeight() const { return metrics_.charHeight; }
    int Overhang() const { return metrics_.overhang; }
    int Descent() const { return metrics_.descent; }
    bool IsLink() const { return link_ != nullptr; }
    platform::Canvas& Screen() const { return *screen_; }

    void RefreshMetrics();
    // The document's defaults, in its link colour when the run is part of a link, else its text colour.
    void ApplyDocumentDefaults(const FontDefaults& document);
    // How far the run's text is moved down from the baseline: raised by a third of the line height as
    // superscript, lowered by half the descent and a pixel as subscript.
    int ScriptOffset() const;

private:
    void Follow();

    // The small fields first, beside StartPos and ScriptKind, so that a run takes 48 bytes: a page of
    // line breaks holds one run per line.
    bool owned_ = false;
    RunMetrics metrics_;
    // Shared with other runs unless owned_; only an owned font has the run as its change handler.
    std::shared_ptr<DocFont> font_;
    // Only a run inside a link has one; the document's link targets hold it.
    const UrlTarget* link_ = nullptr;
    platform::Canvas* screen_ = nullptr;

    // The empty place of a list without runs: no font, no canvas.
    friend class FontRunList;
    FontRun() = default;
};

// The font runs of one text section in ascending StartPos, no two at the same index; the first starts
// at 0. Most sections have one run only (a page of line breaks is a section per line), so the first run
// lives in the list itself; the further runs are held by value in one block, which moves them when it
// grows: a run is found again by its index, not by an address kept across an Add.
class FontRunList {
public:
    struct RunPosition {
        FontRun* run = nullptr;  // none only when the list is empty
        int index = -1;
    };
    struct FontPosition {
        const DocFont* font = nullptr;
        int overhang = 0;
    };

    FontRunList() = default;
    FontRunList(FontRunList&& other) noexcept;
    FontRunList& operator=(FontRunList&&) = delete;
    ~FontRunList();

    size_t Count() const { return Empty() ? 0 : 1 + (rest_ ? rest_->count : 0); }
    bool Empty() const { return first_.font_ == nullptr; }
    FontRun& operator[](size_t index) { return index == 0 ? first_ : rest_->Runs()[index - 1]; }
    const FontRun& operator[](size_t index) const { return index == 0 ? first_ : rest_->Runs()[index - 1]; }
    FontRun* At(size_t index) const;
    FontRun& Last() { return (*this)[Count() - 1]; }
    const FontRun& Last() const { return (*this)[Count() - 1]; }
    FontRun& Add(std::unique_ptr<FontRun> run);
    void Clear();
    // Adds a run made from args in place.
    template <typename... Args>
    FontRun& Emplace(Args&&... args)
    {
        if (Empty())
            return PlaceFirst(std::forward<Args>(args)...);
        return Append(FontRun(std::forward<Args>(args)...));
    }

    // The run in effect at character index pos: the one with the greatest StartPos not above pos (the
    // first run for an index before it).
    RunPosition RunAt(int pos) const
    {
        if (!rest_)
            return Empty() ? RunPosition{} : RunPosition{&first_, 0};
        const size_t starting = RunsStartingBy(pos);
        const size_t i = starting > 0 ? starting - 1 : 0;
        return {i == 0 ? &first_ : &rest_->Runs()[i - 1], static_cast<int>(i)};
    }
    // The same, looking first at the run of index hint and the one after it, where a walk along the
    // text finds it.
    RunPosition RunAt(int pos, size_t hint) const
    {
        const size_t count = Count();
        for (size_t i = hint; i < count && i <= hint + 1; ++i)
            if ((*this)[i].StartPos <= pos && (i + 1 == count || (*this)[i + 1].StartPos > pos))
                return {At(i), static_cast<int>(i)};
        return RunAt(pos);
    }
    FontPosition FontAt(int pos) const;
    // Characters from pos to the start of the next run after pos; to length when none begins after it.
    int CharsToNextRun(int pos, int length) const;
    void UpdateRunFonts(const FontDefaults& document);
    static FontRunList Clone(const FontRunList& source);

private:
    // The run is made before the empty place is given up, so that a run that fails to be made leaves
    // the list as it was.
    template <typename... Args>
    FontRun& PlaceFirst(Args&&... args)
    {
        FontRun run(std::forward<Args>(args)...);
        first_.~FontRun();
        return *::new (static_cast<void*>(&first_)) FontRun(std::move(run));
    }

    // The runs after the first: this header, then room for capacity runs, count of them made.
    struct Rest {
        uint32_t count = 0;
        uint32_t capacity = 0;
        FontRun* Runs() { return reinterpret_cast<FontRun*>(this + 1); }
    };
    static_assert(sizeof(Rest) % alignof(FontRun) == 0);

    FontRun& Append(FontRun&& run);
    // How many runs start at or before pos.
    size_t RunsStartingBy(int pos) const;
    void FreeRest();

    // Without a font while the list is empty.
    mutable FontRun first_;
    Rest* rest_ = nullptr;
};

}  // namespace vqx::html
