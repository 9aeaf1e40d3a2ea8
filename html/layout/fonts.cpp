/*
 * Turns nominal sizes and the document's defaults into fonts, measures them on a canvas, and keeps
 * a section's runs in text order. A run either shares an unchanging font or owns one whose change
 * handler refreshes its metrics; EditFont leads from the first state to the second, SetFont back.
 * Because that handler points at the run, moving a run has to bind it again, which the list relies
 * on when its block grows. Position lookups are binary searches, so runs must be added in
 * ascending StartPos.
 */
#include "html/layout/fonts.h"

#include <algorithm>
#include <memory>

#include "base/mul_div.h"

namespace vqx::html {

int16_t NominalSizeOfStep(int step, bool fixedPitch)
{
    const auto& column = fixedPitch ? kFixedPitchSizes : kProportionalSizes;
    // Step 3 gives 12, or 10 in fixed pitch; step 9 counts as 7.
    return column[static_cast<size_t>(std::clamp(step, 1, 7) - 1)];
}

std::optional<int> ProportionalStepOf(int nominalSize)
{
    for (size_t i = 0; i < kProportionalSizes.size(); ++i)
        if (kProportionalSizes[i] == nominalSize)
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

int16_t ScriptNominalSize(int nominalSize) { return static_cast<int16_t>(base::MulDiv(nominalSize, 3, 4)); }

namespace {

int ScaledSize(const FontDefaults& document, int nominalSize)
{
    // With a FontSize of 10, nominal 24 becomes 20.
    return base::MulDiv(document.FontSize, nominalSize, 12);
}

RunMetrics MeasureRun(platform::Canvas& screen, const platform::FontDescription& font)
{
    // A copy, so that the canvas gets its own font back after the measuring.
    platform::FontDescription previous = screen.Font();
    screen.SetFont(font);
    platform::TextMetrics metrics = screen.Metrics();
    screen.SetFont(previous);
    RunMetrics run;
    run.charHeight = static_cast<int16_t>(metrics.height);
    run.lineHeight = static_cast<int16_t>(metrics.height + metrics.externalLeading);
    run.descent = static_cast<int16_t>(metrics.descent);
    run.overhang = static_cast<int16_t>(metrics.overhang);
    return run;
}

}  // namespace

FontShare::Entry& FontShare::Find(const DocFont& font)
{
    size_t found = 0;
    // Filled entries lie before the empty ones, so the first empty entry ends the search.
    while (found < recent_.size() && recent_[found].font && !recent_[found].font->SameAs(font))
        ++found;
    if (found == recent_.size() || !recent_[found].font) {
        // With all four entries taken, the last one, unused for longest, gives way. Runs that
        // still hold its font keep it alive.
        found = std::min(found, recent_.size() - 1);
        recent_[found] = Entry{std::make_shared<const DocFont>(font), {}, nullptr};
    }
    // Moves the entry to the front and the ones before it back by one: found = 2 turns A B C D
    // into C A B D. The returned reference therefore holds only until the next Find.
    std::rotate(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(found),
                recent_.begin() + static_cast<std::ptrdiff_t>(found) + 1);
    return recent_[0];
}

std::shared_ptr<const DocFont> FontShare::Share(const DocFont& font) { return Find(font).font; }

std::shared_ptr<const DocFont> FontShare::Share(const DocFont& font, platform::Canvas& screen, RunMetrics& metrics)
{
    Entry& entry = Find(font);
    // An entry made by the other Share has no canvas yet and is measured here on first need; a
    // different canvas measures it again.
    if (entry.measuredOn != &screen) {
        entry.metrics = MeasureRun(screen, entry.font->Properties());
        entry.measuredOn = &screen;
    }
    metrics = entry.metrics;
    return entry.font;
}

void DocFont::Assign(const platform::Font& source)
{
    // A plain platform font carries no nominal size or pitch, so this font keeps its own.
    if (auto* doc = dynamic_cast<const DocFont*>(&source)) {
        NominalSize = doc->NominalSize;
        IsFixed = doc->IsFixed;
    }
    platform::Font::Assign(source);
}

void DocFont::SetNominalSize(const FontDefaults& document, int16_t nominalSize)
{
    NominalSize = nominalSize;
    SetSize(ScaledSize(document, nominalSize));
}

void DocFont::ApplyDefaults(const FontDefaults& document, platform::Color color)
{
    // One change notice for face, size and colour together, so the run reads its metrics once.
    platform::FontDescription values = Properties();
    values.face = IsFixed ? document.PreFontName : document.FontName;
    values.size = ScaledSize(document, NominalSize);
    values.color = color.PaletteRelative();
    platform::Font::Assign(platform::Font(std::move(values)));
}

FontRun::FontRun(std::unique_ptr<DocFont> font, int startPos, platform::Canvas& screen)
    : StartPos(startPos), owned_(true), font_(font ? std::move(font) : std::make_unique<DocFont>()), screen_(&screen)
{
    // Replaces any handler before the font can change; font_ and screen_ are already set, as both
    // calls need them.
    Follow();
    RefreshMetrics();
}

FontRun::FontRun(const DocFont& font, int startPos, platform::Canvas& screen)
    : StartPos(startPos), owned_(true), font_(std::make_shared<DocFont>(font)), screen_(&screen)
{
    Follow();
    RefreshMetrics();
}

FontRun::FontRun(std::shared_ptr<const DocFont> font, int startPos, platform::Canvas& screen)
    : StartPos(startPos), screen_(&screen)
{
    SetFont(std::move(font));
}

FontRun::FontRun(std::shared_ptr<const DocFont> font, const RunMetrics& metrics, int startPos,
                 platform::Canvas& screen)
    : StartPos(startPos), screen_(&screen)
{
    SetFont(std::move(font), metrics);
}

// An owned font's handler still captures the old run, so Follow points it at the new place. The
// source is left without a font, which is also how a list recognises its empty place.
FontRun::FontRun(FontRun&& other) noexcept
    : StartPos(other.StartPos), ScriptKind(other.ScriptKind), owned_(other.owned_), metrics_(other.metrics_),
      font_(std::move(other.font_)), link_(other.link_), screen_(other.screen_)
{
    other.owned_ = false;
    if (owned_)
        Follow();
}

std::unique_ptr<FontRun> FontRun::Clone(const FontRun& source)
{
    // Copies the font even where the source shares it, so the clone owns its font and measures it
    // again. The link stays a bare pointer, so its target must outlive the clone too.
    auto run = std::make_unique<FontRun>(source.Font(), source.StartPos, *source.screen_);
    run->ScriptKind = source.ScriptKind;
    run->ShareLink(source);
    return run;
}

const UrlTarget& FontRun::Link() const
{
    static const UrlTarget kNoLink;
    return link_ ? *link_ : kNoLink;
}

DocFont& FontRun::EditFont()
{
    // Other runs may hold the shared object, so they keep it and this run changes a copy. The
    // metrics still fit, as the copy starts out equal.
    if (!owned_) {
        font_ = std::make_shared<DocFont>(*font_);
        owned_ = true;
        Follow();
    }
    return *font_;
}

void FontRun::SetFont(std::shared_ptr<const DocFont> font)
{
    // A shared font is never changed through the run: EditFont copies it first.
    font_ = std::const_pointer_cast<DocFont>(font ? std::move(font) : std::make_shared<const DocFont>());
    owned_ = false;
    RefreshMetrics();
}

void FontRun::SetFont(std::shared_ptr<const DocFont> font, const RunMetrics& metrics)
{
    // Unlike the overload above, this takes font as it is: it must not be null, or Font() has
    // nothing to refer to and a list would take the run for its empty place. The metrics are not
    // checked against the font either.
    font_ = std::const_pointer_cast<DocFont>(std::move(font));
    owned_ = false;
    metrics_ = metrics;
}

void FontRun::Follow()
{
    font_->SetOnChange([this] { RefreshMetrics(); });
}

void FontRun::RefreshMetrics() { metrics_ = MeasureRun(*screen_, font_->Properties()); }

void FontRun::ApplyDocumentDefaults(const FontDefaults& document)
{
    // Works on a copy, as the font may be shared. Afterwards the run shares its font even if it
    // owned one, so a reference from EditFont is no longer valid. The link must be set beforehand,
    // since it decides the colour.
    DocFont font(*font_);
    font.ApplyDefaults(document, IsLink() ? document.HotSpotColor : document.FontColor);
    SetFont(document.DefaultedFonts.Share(font));
}

int FontRun::ScriptOffset() const
{
    // A line height of 16 raises superscript by 5; a descent of 3 lowers subscript by 2.
    switch (ScriptKind) {
    case Script::Superscript:
        return -(metrics_.lineHeight / 3);
    case Script::Subscript:
        return metrics_.descent / 2 + 1;
    case Script::Normal:
        break;
    }
    return 0;
}

// Moving first_ takes its font and so empties the other list; rest_ must be cleared as well, or
// both destructors would free the block.
FontRunList::FontRunList(FontRunList&& other) noexcept : first_(std::move(other.first_)), rest_(other.rest_)
{
    other.rest_ = nullptr;
}

FontRunList::~FontRunList() { FreeRest(); }

void FontRunList::FreeRest()
{
    if (!rest_)
        return;
    // The block is raw memory holding a header and runs, so each is destroyed by hand before the
    // memory goes back.
    std::destroy_n(rest_->Runs(), rest_->count);
    rest_->~Rest();
    ::operator delete(rest_);
    rest_ = nullptr;
}

void FontRunList::Clear()
{
    // Runs cannot be assigned, so the first is destroyed and an empty one built in its place.
    first_.~FontRun();
    ::new (static_cast<void*>(&first_)) FontRun();
    FreeRest();
}

FontRun* FontRunList::At(size_t index) const
{
    if (index >= Count())
        return nullptr;
    return index == 0 ? &first_ : &rest_->Runs()[index - 1];
}

FontRun& FontRunList::Add(std::unique_ptr<FontRun> run)
{
    // Only the run's contents move into the list; the object passed in dies here, so callers go on
    // with the returned reference. StartPos is not checked against the last run.
    if (Empty())
        return PlaceFirst(std::move(*run));
    return Append(std::move(*run));
}

FontRun& FontRunList::Append(FontRun&& run)
{
    // Room goes 4, 8, 16 and so on. Growing moves the further runs and ends references to them,
    // while the first run stays put.
    if (!rest_ || rest_->count == rest_->capacity) {
        // A paragraph's few links and emphases fit the first block; longer runs of them double it.
        const uint32_t capacity = rest_ ? rest_->capacity * 2 : 4;
        void* block = ::operator new(sizeof(Rest) + capacity * sizeof(FontRun));
        Rest* grown = ::new (block) Rest{0, capacity};
        if (rest_) {
            // Moving a run cannot fail: the runs go over whole, and their owned fonts follow them.
            std::uninitialized_move_n(rest_->Runs(), rest_->count, grown->Runs());
            // Taken over before FreeRest destroys the emptied runs and the old header.
            grown->count = rest_->count;
            FreeRest();
        }
        rest_ = grown;
    }
    FontRun* placed = ::new (static_cast<void*>(rest_->Runs() + rest_->count)) FontRun(std::move(run));
    ++rest_->count;
    return *placed;
}

size_t FontRunList::RunsStartingBy(int pos) const
{
    // With starts 0, 5, 9, position 4 gives 1 and position 5 gives 2. The result is also the index
    // of the next run, which CharsToNextRun uses.
    if (Empty() || first_.StartPos > pos)
        return 0;
    if (!rest_)
        return 1;
    const FontRun* runs = rest_->Runs();
    const FontRun* after =
        std::upper_bound(runs, runs + rest_->count, pos, [](int p, const FontRun& run) { return p < run.StartPos; });
    return 1 + static_cast<size_t>(after - runs);
}

FontRunList::FontPosition FontRunList::FontAt(int pos) const
{
    RunPosition found = RunAt(pos);
    // An empty list gives a null font and no overhang.
    if (!found.run)
        return {};
    return {&found.run->Font(), found.run->Overhang()};
}

int FontRunList::CharsToNextRun(int pos, int length) const
{
    const size_t next = RunsStartingBy(pos);
    // With starts 0, 5, 9 and length 12, position 6 gives 3 and position 10 gives 2.
    return next < Count() ? (*this)[next].StartPos - pos : length - pos;
}

void FontRunList::UpdateRunFonts(const FontDefaults& document)
{
    for (size_t i = 0, count = Count(); i < count; ++i)
        (*this)[i].ApplyDocumentDefaults(document);
}

FontRunList FontRunList::Clone(const FontRunList& source)
{
    FontRunList copy;
    // Going in source order keeps the starts ascending.
    for (size_t i = 0, count = source.Count(); i < count; ++i)
        copy.Add(FontRun::Clone(source[i]));
    return copy;
}

}  // namespace vqx::html
