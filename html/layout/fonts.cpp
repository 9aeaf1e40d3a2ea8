#include "html/layout/fonts.h"

#include <algorithm>

#include "base/mul_div.h"

namespace vqx::html {

int16_t NominalSizeOfStep(int step, bool fixedPitch)
{
    const auto& column = fixedPitch ? kFixedPitchSizes : kProportionalSizes;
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
    return base::MulDiv(document.FontSize, nominalSize, 12);
}

}  // namespace

std::shared_ptr<const DocFont> FontShare::Share(const DocFont& font)
{
    if (!last_ || !last_->SameAs(font))
        last_ = std::make_shared<const DocFont>(font);
    return last_;
}

void DocFont::Assign(const platform::Font& source)
{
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
    platform::FontSpec values = Properties();
    values.face = IsFixed ? document.PreFontName : document.FontName;
    values.size = ScaledSize(document, NominalSize);
    values.color = color.PaletteRelative();
    platform::Font::Assign(platform::Font(std::move(values)));
}

FontRun::FontRun(std::unique_ptr<DocFont> font, int startPos, platform::Canvas& screen)
    : StartPos(startPos), owned_(true), font_(font ? std::move(font) : std::make_unique<DocFont>()), screen_(&screen)
{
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

FontRun::FontRun(FontRun&& other) noexcept
    : StartPos(other.StartPos), ScriptKind(other.ScriptKind), owned_(other.owned_), lineHeight_(other.lineHeight_),
      charHeight_(other.charHeight_), overhang_(other.overhang_), descent_(other.descent_),
      font_(std::move(other.font_)), link_(std::move(other.link_)), screen_(other.screen_)
{
    other.owned_ = false;
    if (owned_)
        Follow();
}

std::unique_ptr<FontRun> FontRun::Clone(const FontRun& source)
{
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

void FontRun::SetLink(std::string_view url, std::string_view target)
{
    if (url.empty())
        link_.reset();
    else
        link_ = std::make_shared<const UrlTarget>(UrlTarget{std::string(url), std::string(target)});
}

DocFont& FontRun::EditFont()
{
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

void FontRun::Follow()
{
    font_->SetOnChange([this] { RefreshMetrics(); });
}

void FontRun::RefreshMetrics()
{
    platform::FontSpec previous = screen_->Font();
    screen_->SetFont(font_->Properties());
    platform::TextMetrics metrics = screen_->Metrics();
    screen_->SetFont(previous);
    charHeight_ = static_cast<int16_t>(metrics.height);
    lineHeight_ = static_cast<int16_t>(metrics.height + metrics.externalLeading);
    descent_ = static_cast<int16_t>(metrics.descent);
    overhang_ = static_cast<int16_t>(metrics.overhang);
}

void FontRun::ApplyDocumentDefaults(const FontDefaults& document)
{
    DocFont font(*font_);
    font.ApplyDefaults(document, IsLink() ? document.HotSpotColor : document.FontColor);
    SetFont(document.DefaultedFonts.Share(font));
}

int FontRun::ScriptOffset() const
{
    switch (ScriptKind) {
    case Script::Superscript:
        return -(lineHeight_ / 3);
    case Script::Subscript:
        return descent_ / 2 + 1;
    case Script::Normal:
        break;
    }
    return 0;
}

FontRunList::FontRunList(FontRunList&& other) noexcept
    : first_(std::move(other.first_)), rest_(std::move(other.rest_))
{
}

FontRunList::~FontRunList() = default;

void FontRunList::Clear()
{
    first_.~FontRun();
    ::new (static_cast<void*>(&first_)) FontRun();
    rest_.reset();
}

FontRun* FontRunList::At(size_t index) const
{
    if (Empty())
        return nullptr;
    if (index == 0)
        return &first_;
    return rest_ && index - 1 < rest_->size() ? (*rest_)[index - 1].get() : nullptr;
}

FontRun& FontRunList::Add(std::unique_ptr<FontRun> run)
{
    if (Empty())
        return PlaceFirst(std::move(*run));
    if (!rest_)
        rest_ = std::make_unique<std::vector<std::unique_ptr<FontRun>>>();
    rest_->push_back(std::move(run));
    return *rest_->back();
}

FontRunList::RunPosition FontRunList::RunAt(int pos) const
{
    if (Empty())
        return {};
    // Walk to the first run that starts at or after pos; the run in effect is that one when it starts
    // exactly at pos, else the one before it.
    const size_t count = Count();
    size_t i = 0;
    while (i < count && (*this)[i].StartPos < pos)
        ++i;
    if (i == count || (*this)[i].StartPos > pos)
        i = i > 0 ? i - 1 : 0;
    return {At(i), static_cast<int>(i)};
}

FontRunList::FontPosition FontRunList::FontAt(int pos) const
{
    RunPosition found = RunAt(pos);
    if (!found.run)
        return {};
    return {&found.run->Font(), found.run->Overhang()};
}

int FontRunList::CharsToNextRun(int pos, int length) const
{
    for (size_t i = 0, count = Count(); i < count; ++i)
        if ((*this)[i].StartPos > pos)
            return (*this)[i].StartPos - pos;
    return length - pos;
}

void FontRunList::UpdateRunFonts(const FontDefaults& document)
{
    for (size_t i = 0, count = Count(); i < count; ++i)
        (*this)[i].ApplyDocumentDefaults(document);
}

FontRunList FontRunList::Clone(const FontRunList& source)
{
    FontRunList copy;
    for (size_t i = 0, count = source.Count(); i < count; ++i)
        copy.Add(FontRun::Clone(source[i]));
    return copy;
}

}  // namespace vqx::html
