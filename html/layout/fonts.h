#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/owning_list.h"
#include "html/resources/url_target.h"
#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/font.h"

namespace vqx::html {

// The values of the document that every font is derived from; the viewer copies them from its
// DefFontName, DefPreFontName, DefFontSize, DefFontColor and DefHotSpotColor. The document provides
// them as this record.
struct FontDefaults {
    std::string FontName = "Times New Roman";
    std::string PreFontName = "Courier New";
    int16_t FontSize = 12;  // points; the viewer never stores less than 6
    platform::Color FontColor = platform::Color::System(platform::SystemColor::ButtonText);
    platform::Color HotSpotColor = platform::Color::Rgb(0, 0, 255);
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
};

enum class Script : uint8_t { Normal = 0, Subscript = 1, Superscript = 2 };

// A font in effect from one character index of a section's text on, with the font's metrics cached so
// that line breaking and drawing measure strings without reading metrics again. The metrics are read
// through the measuring canvas of the screen, and read again after every change of the font.
class FontRun {
public:
    // Takes ownership of font and follows its changes. The canvas must outlive the run.
    FontRun(std::unique_ptr<DocFont> font, int startPos, platform::Canvas& screen);
    FontRun(const FontRun&) = delete;
    FontRun& operator=(const FontRun&) = delete;

    // An independent copy: same start, script kind, font and link.
    static std::unique_ptr<FontRun> Clone(const FontRun& source);

    int StartPos = 0;
    Script ScriptKind = Script::Normal;
    UrlTarget Link;

    DocFont& Font() { return *font_; }
    const DocFont& Font() const { return *font_; }
    int LineHeight() const { return lineHeight_; }  // character height plus external leading
    int CharHeight() const { return charHeight_; }
    int Overhang() const { return overhang_; }
    int Descent() const { return descent_; }
    bool IsLink() const { return Link.IsLink(); }

    void RefreshMetrics();
    // The document's defaults, in its link colour when the run is part of a link, else its text colour.
    void ApplyDocumentDefaults(const FontDefaults& document);
    // How far the run's text is moved down from the baseline: raised by a third of the line height as
    // superscript, lowered by half the descent and a pixel as subscript.
    int ScriptOffset() const;

private:
    void Follow();

    std::unique_ptr<DocFont> font_;
    platform::Canvas& screen_;
    int lineHeight_ = 0;
    int charHeight_ = 0;
    int overhang_ = 0;
    int descent_ = 0;
};

// The font runs of one text section in ascending StartPos, no two at the same index; the first starts
// at 0.
class FontRunList : public base::OwningList<FontRun> {
public:
    struct RunPosition {
        FontRun* run = nullptr;  // none only when the list is empty
        int index = -1;
    };
    struct FontPosition {
        DocFont* font = nullptr;
        int overhang = 0;
    };

    // The run in effect at character index pos: the one with the greatest StartPos not above pos (the
    // first run for an index before it).
    RunPosition RunAt(int pos) const;
    FontPosition FontAt(int pos) const;
    // Characters from pos to the start of the next run after pos; to length when none begins after it.
    int CharsToNextRun(int pos, int length) const;
    void UpdateRunFonts(const FontDefaults& document);
    static FontRunList Clone(const FontRunList& source);
};

}  // namespace vqx::html
