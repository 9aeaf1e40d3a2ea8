#pragma once

#include <QRawFont>
#include <memory>
#include <span>
#include <vector>

namespace vqx::platform::qt {

// Qt shapes every string it measures or draws. Where none of the substitution or positioning lookups
// that shaping applies can start on a character's glyph, and the character itself is one whose
// neighbours never join, reorder or move it, the character's advance in any string is its own, and the
// canvas can add advances up from a table instead of asking Qt to shape each string.

// The glyphs of a face on which an applied lookup of its GSUB or GPOS table can start. The OpenType
// layout tables are read only as far as that needs: every lookup that a feature shaping turns on
// refers to, and the coverage table that decides where each of its subtables starts to act. Anything
// that cannot be read counts as acting on every glyph.
class ShapedGlyphs {
public:
    // Read once per face (family, style and the face's own header) and shared.
    static std::shared_ptr<const ShapedGlyphs> Of(const QRawFont& face);

    bool Has(uint32_t glyph) const { return all_ || (glyph < glyphs_.size() && glyphs_[glyph]); }
    // Whether the tables could not be read, so that every glyph counts as changed.
    bool ActsOnAll() const { return all_; }

private:
    explicit ShapedGlyphs(const QRawFont& face);

    bool all_ = false;
    std::vector<bool> glyphs_;
};

// Whether a character keeps its own advance in any string, in a face whose lookups leave its glyph
// alone: no control that Qt treats specially, no mark, no letter of a script whose letters change shape
// or order with their neighbours (Arabic, Hebrew, the Indic scripts, Thai...), no jamo that joins into a
// syllable. The Latin-1 characters are asked apart, by the table of the face's own.
bool KeepsItsOwnAdvance(char32_t c);

// A letter of each script whose characters KeepsItsOwnAdvance takes.
std::span<const char32_t> OneOfEachScriptKept();

// Whether a character belongs to no script of its own (punctuation, symbols, spaces): Qt gives it the
// script of its neighbours, and with that script a face to borrow it from when the chosen one lacks it.
bool TakesItsNeighboursScript(char32_t c);

}  // namespace vqx::platform::qt
