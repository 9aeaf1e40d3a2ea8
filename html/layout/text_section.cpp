/*
 * Turns a paragraph's text, fonts and inline objects into positioned lines. While a section is
 * built, text is appended as UTF-8 bytes and each object as a one-byte placeholder, with font runs
 * and objects tied to the text by byte offset. Layout sizes the images first, then repeats three
 * steps: FitCharacters finds how many bytes fit, LineCount moves that end to a permitted break,
 * and CompleteLine sets the heights and X and stores the line. The steps share a LayoutState,
 * whose indent map also belongs to the caller, so floats placed for one line narrow the lines
 * after it. MeasureWidths gives the narrowest and widest useful widths without making lines.
 */
#include "html/layout/text_section.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "base/mul_div.h"
#include "base/short_text.h"
#include "base/utf8.h"
#include "html/layout/document.h"
#include "html/layout/line_breaks.h"

namespace vqx::html {

namespace {

// Used as the line width of preformatted text. It is a finite limit that still fits the int16_t
// fields of a line.
constexpr int kNoWrapWidth = 32000;

// Clamps before narrowing: 40000 becomes 32767, where a bare cast would wrap to -25536, and a
// negative width becomes 0.
int16_t ClampWidth(int width)
{
    return static_cast<int16_t>(std::clamp(width, 0, int{std::numeric_limits<int16_t>::max()}));
}

}  // namespace

// The state of one layout pass: the indent map, the Y of the line being made, the height of floats
// placed at its start, and the floats met inside it that go below it.
struct TextSection::LayoutState {
    IndentMap& indents;
    int32_t y = 0;
    // Holds for the current line only; CompleteLine sets it back to 0, as it empties
    // pendingFloats.
    int floatHeight = 0;
    // Borrowed pointers: the section's Images list keeps the objects.
    std::vector<InlineImage*> pendingFloats;
    // The font run last selected, where the search for the next one starts.
    size_t run = 0;
};

TextSection::TextSection(BuilderState& builder, int16_t level, const DocFont& font, const UrlTarget* link,
                         uint8_t justify)
{
    // A new section starts outside any subscript or superscript, so the builder's state is reset
    // for the font changes that follow.
    builder.CurrentScriptKind = Script::Normal;
    ForTextOnly = builder.TextOnly;
    // A text-only section has no font run, so Screen(), which reads the first run, must not be
    // used on it. ChangeFont and SetLink return early for the same builder state.
    if (!builder.TextOnly)
        StartRun(builder, font, link);
    ListLevel = level;
    ListIndent = static_cast<int16_t>(level * kListIndentStep);
    Justify = justify;
}

// Lines are left out, so the copy has to be laid out before it has any. Images are cloned for the
// new document, while form controls are not.
TextSection::TextSection(const TextSection& source, html::Document& newDocument)
    : Text(source.Text), Fonts(FontRunList::Clone(source.Fonts))
{
    CopyBaseFrom(source);
    CharCount = source.CharCount;
    for (const auto& image : source.Images)
        Images.Add(image->Clone(newDocument));
    // Both sections point at the same control objects, which is why CompleteLine leaves LineTop
    // alone while a document is printing.
    for (FormControl* control : source.Controls)
        Controls.Add(control);
    ListLevel = source.ListLevel;
    ListIndent = source.ListIndent;
    ListKind = source.ListKind;
    Justify = source.Justify;
    ClearMode = source.ClearMode;
    BreaksWithoutSpaces = source.BreaksWithoutSpaces;
    ForTextOnly = source.ForTextOnly;
}

TextSection::~TextSection() = default;

// The pointer is copied out with memcpy because storage_ is aligned for a TextLine, which may be
// less than a pointer needs.
std::vector<TextLine>* TextLineList::Many() const
{
    if (count_ != kMany)
        return nullptr;
    std::vector<TextLine>* many = nullptr;
    std::memcpy(&many, storage_, sizeof many);
    return many;
}

// The list has three states: empty, one line held in storage_, and kMany, where storage_ holds a
// vector's address. The second Add makes the vector, and the list never returns to the inline
// form.
void TextLineList::Add(const TextLine& line)
{
    if (count_ == 0) {
        std::memcpy(storage_, &line, sizeof line);
        count_ = 1;
        return;
    }
    if (count_ == 1) {
        auto many = std::make_unique<std::vector<TextLine>>();
        many->reserve(4);
        many->push_back(*Data());
        // From here the list owns the vector, and its destructor deletes it through Many().
        std::vector<TextLine>* raw = many.release();
        // This overwrites the bytes of the first line, so that line must already have been copied
        // into the vector.
        std::memcpy(storage_, &raw, sizeof raw);
        count_ = kMany;
    }
    Many()->push_back(line);
}

void TextLineList::Clear()
{
    // count_ stays kMany here: setting it to 0 would lose the vector's address and leak it.
    // Count() then reads 0 from the emptied vector.
    if (count_ == kMany)
        Many()->clear();
    else
        count_ = 0;
}

std::unique_ptr<Section> TextSection::Clone(html::Document& newDocument) const
{
    // Uses new directly because the copying constructor is protected, out of reach of
    // std::make_unique.
    return std::unique_ptr<Section>(new TextSection(*this, newDocument));
}

namespace {

// Extends the font by the builder's extra styles.
void AddBuilderStyles(const BuilderState& builder, DocFont& font)
{
    if (!builder.StyleFlags.Empty())
        font.SetStyle(font.Style().With(builder.StyleFlags));
}

}  // namespace

// Takes the canvas from the builder, since the section's own Screen() needs the very run being
// made here.
void TextSection::StartRun(BuilderState& builder, const DocFont& font, const UrlTarget* link)
{
    DocFont copy(font);
    AddBuilderStyles(builder, copy);
    RunMetrics metrics;
    std::shared_ptr<const DocFont> shared = builder.RunFonts.Share(copy, builder.Screen(), metrics);
    FontRun& run = Fonts.Emplace(std::move(shared), metrics, 0, builder.Screen());
    // The run refers to the target held in builder.Links, not to the caller's link.
    if (link)
        run.SetLink(&builder.Links->Keep(*link));
}

// ---- building

bool TextSection::IsFull() const
{
    // No text holds more characters than bytes, so only a long one is counted.
    return Text.size() > static_cast<size_t>(kMaxText) && base::CountChars(Text) > static_cast<size_t>(kMaxText);
}

void TextSection::AppendText(std::string_view s)
{
    // A paragraph comes in words and short runs: its text grows in few steps rather than from the
    // short string's room up.
    if (Text.size() + s.size() > Text.capacity())
        Text.reserve(std::max({Text.size() + s.size(), 2 * Text.capacity(), size_t{64}}));
    Text.append(s);
    // CharCount counts bytes, not characters: "é" adds 2. It is the offset at which the next run
    // or object will start.
    CharCount = static_cast<int32_t>(Text.size());
    // The flag is never cleared here, so once one piece has needed the rules later pieces are not
    // examined.
    if (!BreaksWithoutSpaces && !ForTextOnly && LineBreaks::NeedTheRules(s))
        BreaksWithoutSpaces = true;
}

int32_t TextSection::AddText(std::string_view s)
{
    // Fullness is checked before appending, so the call that crosses kMaxText is still taken
    // whole; later ones return the unchanged length.
    if (s.empty() || IsFull())
        return CharCount;
    // Drops one space at most: "a " followed by " b" gives "a b", and a section never starts with
    // the first space of its first text. Spaces further inside s are kept.
    if ((Text.empty() || Text.back() == ' ') && s.front() == ' ')
        s.remove_prefix(1);
    // Text that so far holds only floating images starts its words after them, as at a line start.
    if (!Text.empty() && !s.empty() && s.front() == ' ') {
        // Steps over leading floating images; reaching the end of Text means it holds nothing
        // else, and only then is the space dropped.
        size_t i = 0;
        while (i < Text.size() && Text[i] == kImageChar) {
            InlineImage* image = Images.ImageAt(static_cast<int32_t>(i));
            if (!image || !image->Floats())
                break;
            ++i;
        }
        if (i == Text.size())
            s.remove_prefix(1);
    }
    AppendText(s);
    return CharCount;
}

void TextSection::ChangeFont(BuilderState& builder, const FontDefaults& document, const DocFont& font)
{
    if (builder.TextOnly)
        return;
    DocFont changed(font);
    AddBuilderStyles(builder, changed);
    // The script size is derived after the builder's styles are added and before the font is
    // shared, so the metrics belong to the reduced size.
    if (builder.CurrentScriptKind != Script::Normal)
        changed.SetNominalSize(document, ScriptNominalSize(changed.NominalSize));
    RunMetrics metrics;
    std::shared_ptr<const DocFont> shared = builder.RunFonts.Share(changed, Screen(), metrics);
    FontRun* run = &Fonts.Last();
    // A run that has no text yet is given the new font instead of being left empty. With CharCount
    // 12, a last run starting at 12 is changed in place, while one starting at 0 is followed by a
    // new run at 12.
    if (run->StartPos == CharCount) {
        run->SetFont(std::move(shared), metrics);
    } else {
        FontRun next(std::move(shared), metrics, CharCount, Screen());
        // A font change inside a link stays inside the link.
        next.ShareLink(*run);
        // Points run at the new last run, so that the script kind below goes there and not to the
        // run before it.
        run = &Fonts.Emplace(std::move(next));
    }
    run->ScriptKind = builder.CurrentScriptKind;
}

void TextSection::SetLink(LinkKind kind, BuilderState& builder, const FontDefaults& document,
                          const UrlTarget* link, const DocFont& font)
{
    if (builder.TextOnly)
        return;
    // Must come first: afterwards the last run starts at CharCount, so changing its link cannot
    // touch text already added.
    ChangeFont(builder, document, font);
    FontRun& run = Fonts.Last();
    // ChangeFont carries the previous link over to a new run. Clearing it ends the link for
    // LinkKind::End and makes room for the new one for Start.
    run.ClearLink();
    if (kind == LinkKind::Start && link)
        run.SetLink(&builder.Links->Keep(*link));
}

void TextSection::SetClear(const AttributeList& attributes)
{
    const Attribute* clear = attributes.Find(symClear);
    if (!clear)
        return;
    std::string value = base::AsciiLower(std::string_view(clear->Text).substr(0, 15));
    // A value other than "left" or "right", such as "all" or an empty one, clears both sides. With
    // no attribute at all the mode stays as it was.
    ClearMode = value == "left" ? 1 : value == "right" ? 2 : 3;
}

uint8_t TextSection::EnsureNotEmpty()
{
    if (Text.empty()) {
        // Pushed directly because AddText drops a space at the start of an empty section. Without
        // it, Layout would return before making a line.
        Text.push_back(' ');
        CharCount = 1;
    }
    return Justify;
}

void TextSection::AddImageObject(std::unique_ptr<InlineImage> image)
{
    if (!image)
        return;
    // Pos must be taken before the placeholder is pushed, so that it is the offset of that very
    // byte; IsImageAt looks the image up by it.
    image->Pos = CharCount;
    Images.Add(std::move(image));
    Text.push_back(kImageChar);
    CharCount = static_cast<int32_t>(Text.size());
}

void TextSection::AddControlObject(FormControl* control)
{
    if (!control)
        return;
    // As with images, the position is that of the placeholder byte about to be appended.
    control->Pos = CharCount;
    Controls.Add(control);
    Text.push_back(kControlChar);
    CharCount = static_cast<int32_t>(Text.size());
}

// ---- measuring

bool TextSection::IsImageAt(int32_t i) const { return Text[static_cast<size_t>(i)] == kImageChar && Images.ImageAt(i); }

// The byte alone is not enough: a character of value 2 with no control registered at its place is
// treated as text.
bool TextSection::IsControlAt(int32_t i) const
{
    return Text[static_cast<size_t>(i)] == kControlChar && Controls.FindControl(i);
}

bool TextSection::IsBreakAt(int32_t i) const { return Text[static_cast<size_t>(i)] == ' ' || IsImageAt(i) || IsControlAt(i); }

int32_t TextSection::CharEnd(int32_t i) const
{
    return i + static_cast<int32_t>(base::CharAt(Text, static_cast<size_t>(i)).length);
}

// Leaves the run's font selected on the canvas, which Extent and FitText then measure with.
// Passing the returned index back as the next hint keeps a forward walk through the runs from
// searching afresh.
size_t TextSection::SelectRun(platform::Canvas& canvas, int32_t pos, int& overhang, size_t hint) const
{
    FontRunList::RunPosition found = Fonts.RunAt(pos, hint);
    canvas.SetFont(found.run->Font().Properties());
    overhang = found.run->Overhang();
    return static_cast<size_t>(found.index);
}

int TextSection::Extent(platform::Canvas& canvas, int32_t start, int32_t count) const
{
    if (count <= 0)
        return 0;
    return canvas.TextExtent(std::string_view(Text).substr(static_cast<size_t>(start), static_cast<size_t>(count))).width;
}

int32_t TextSection::StretchEnd(int32_t i, int32_t end) const
{
    return StretchEnd(i, end, static_cast<size_t>(Fonts.RunAt(i).index));
}

int32_t TextSection::StretchEnd(int32_t i, int32_t end, size_t run) const
{
    // The next run is the one after i's, unless i comes before the first.
    const size_t next = Fonts[run].StartPos > i ? run : run + 1;
    const int32_t toNextRun = next < Fonts.Count() ? Fonts[next].StartPos - i : CharCount - i;
    // The nearest limit wins: from i = 10 with the next run at 30, an image at 25 and end at 50,
    // the stretch ends at 25. At least one byte is always taken, so callers' loops advance.
    int32_t n = std::min({toNextRun, Images.DistanceToNext(i), Controls.CharsToNextControl(i), end - i});
    return i + std::max(n, int32_t{1});
}

int TextSection::WidthOf(platform::Canvas& canvas, int32_t start, int32_t count, bool ignoreTrailingSpaces)
{
    // Out-of-range requests are trimmed to the text instead of failing.
    start = std::clamp(start, int32_t{0}, CharCount);
    count = std::clamp(count, int32_t{0}, CharCount - start);
    if (ignoreTrailingSpaces)
        while (count > 1 && Text[static_cast<size_t>(start + count - 1)] == ' ')
            --count;
    int width = 0;
    int32_t end = start + count;
    size_t run = 0;
    for (int32_t i = start; i < end;) {
        if (IsImageAt(i)) {
            InlineImage* image = Images.ImageAt(i);
            if (!image->Floats())
                width += image->BoxWidth;
            ++i;
        } else if (IsControlAt(i)) {
            width += Controls.FindControl(i)->Width();
            ++i;
        } else {
            int overhang = 0;
            run = SelectRun(canvas, i, overhang, run);
            int32_t stop = StretchEnd(i, end, run);
            // The overhang is taken off once per stretch, as FitCharacters does, so that fitting
            // and measuring agree.
            width += Extent(canvas, i, stop - i) - overhang;
            i = stop;
        }
    }
    return width;
}

// ---- line layout

int32_t TextSection::ClearDistance(const IndentMap& indents, int32_t y) const
{
    // Gives how far the section must move down to pass the floats on the chosen side.
    if (ClearMode == 0)
        return 0;
    int32_t left = 0, right = 0;
    indents.ClearPositions(left, right);
    int32_t distance = 0;
    if (ClearMode == 1)
        distance = left - y - 1;
    else if (ClearMode == 2)
        distance = right - y - 1;
    else
        distance = std::max(left, right) - y - 1;
    // With the left side clear at 121 and y at 100 the distance is 20; when the floats already end
    // above y the value is negative and becomes 0.
    return std::max(distance, int32_t{0});
}

// Returns the count of bytes from pStart, which can be 0 when not even the first character fits;
// Layout guards against that.
int32_t TextSection::FitCharacters(platform::Canvas& canvas, LayoutState* state, int32_t pStart, int32_t max,
                                   int width)
{
    int xx = 0;
    int32_t r = 0;
    // True until text, a control or a non-floating image is met; while it holds, a float can still
    // stand beside this line.
    bool onlyFloats = true;
    size_t run = state ? state->run : 0;
    while (r < max) {
        int32_t i = pStart + r;
        int overhang = 0;
        run = SelectRun(canvas, i, overhang, run);
        if (state)
            state->run = run;
        int32_t step = 0;
        bool textStep = false;
        int32_t stretch = 0;
        int stretchWidth = 0;
        if (IsImageAt(i)) {
            InlineImage* image = Images.ImageAt(i);
            if (image->Floats()) {
                if (state && onlyFloats) {
                    image->PlaceFloat(state->y, state->indents);
                    // The caller read width before this float was placed, so its box and spacing
                    // are charged to the line here.
                    xx += image->BoxWidth + image->HSpace;
                    state->floatHeight = std::max(state->floatHeight, int{image->BoxHeight});
                } else if (state) {
                    // Content already stands on the line, so the float takes no width now and
                    // CompleteLine places it underneath.
                    state->pendingFloats.push_back(image);
                }
            } else {
                xx += image->BoxWidth;
                onlyFloats = false;
            }
            step = 1;
            // Leaving before r is advanced keeps an object that does not fit out of the count.
            if (xx > width)
                break;
        } else if (IsControlAt(i)) {
            xx += Controls.FindControl(i)->Width();
            onlyFloats = false;
            step = 1;
            if (xx > width)
                break;
        } else {
            textStep = true;
            stretch = StretchEnd(i, pStart + max, run) - i;
            // The most characters of the stretch whose extent, less the overhang, fits the rest of the line.
            const int room = width - xx;
            const std::string_view piece =
                std::string_view(Text).substr(static_cast<size_t>(i), static_cast<size_t>(stretch));
            // The stretch less its last character, read as the canvas reads the stretch.
            const std::string_view allButLast = piece.substr(0, base::PreviousCharStart(piece, piece.size()));
            if (stretch <= kLongStretch) {
                // Most stretches fit whole, and then one measure serves for the fit and for the width.
                stretchWidth = Extent(canvas, i, stretch) - overhang;
                // Fitting must allow for the overhang that measuring takes off: with room 100 and
                // overhang 2, an extent of 102 still fits. The last character is left out because
                // the whole stretch is already known to be too wide.
                step = stretchWidth <= room ? stretch
                                            : static_cast<int32_t>(canvas.FitText(allButLast, room + overhang));
            } else {
                // A long stretch (the rest of a paragraph in one font) seldom fits: measured whole for every
                // line, it would make the paragraph cost the square of its length where the canvas shapes
                // text as a run. Fitted first, it is measured whole only when all but its last character fit.
                step = static_cast<int32_t>(canvas.FitText(allButLast, room + overhang));
                if (step == static_cast<int32_t>(allButLast.size())) {
                    stretchWidth = Extent(canvas, i, stretch) - overhang;
                    if (stretchWidth <= room)
                        step = stretch;
                }
            }
        }
        if (r + step >= max)
            return max;
        r += step;
        if (textStep) {
            // A partly fitted stretch ends the search. Beyond this test the whole stretch fitted,
            // so stretchWidth has been measured in whichever branch was taken.
            if (step < stretch)
                break;
            xx += stretchWidth;
            onlyFloats = false;
        }
    }
    return r;
}

// Expects FitCharacters to have run for this line with the same state, since it uses the floats
// placed and queued there.
void TextSection::CompleteLine(platform::Canvas& canvas, LayoutState& state, int32_t pStart, int32_t count)
{
    TextLine line;
    line.Start = pStart;
    int32_t end = pStart + count;

    // A line of nothing but images and controls keeps TextHeight and Descent at 0, so the objects
    // alone set its height.
    bool objectsOnly = true;
    for (int32_t i = pStart; i < end && objectsOnly; ++i)
        objectsOnly = IsImageAt(i) || IsControlAt(i);
    int lastDescent = 0;
    if (!objectsOnly) {
        int runIndex = Fonts.RunAt(pStart, state.run).index;
        for (size_t k = static_cast<size_t>(runIndex); k < Fonts.Count() && Fonts[k].StartPos < end; ++k) {
            line.TextHeight = std::max(line.TextHeight, static_cast<int16_t>(Fonts[k].LineHeight()));
            line.Descent = std::max(line.Descent, static_cast<int16_t>(Fonts[k].Descent()));
            // Ends as the descent of the last run on the line, not the greatest; objects on the
            // baseline are raised by it.
            lastDescent = Fonts[k].Descent();
        }
    }

    // The extra room that objects need beyond the text height. Starting from 0, an object smaller
    // than the text adds none.
    int above = 0, below = 0;
    int t = line.TextHeight;
    for (const auto& image : Images) {
        if (image->Pos < pStart || image->Pos >= end || image->Floats())
            continue;
        int h = image->BoxHeight;
        switch (image->Align) {
        case ImageAlign::Top:
            below = std::max(below, h - t);
            break;
        case ImageAlign::Middle: {
            int excess = h - t;
            below = std::max(below, excess / 2);
            // The odd pixel goes above: an image 35 high on text 20 high has an excess of 15,
            // giving 7 below and 8 above.
            above = std::max(above, excess - excess / 2);
            break;
        }
        default:
            // The image stands on the baseline: height 40, last descent 4 and text height 16 need
            // 28 above.
            above = std::max(above, h + lastDescent - t);
            break;
        }
    }
    for (FormControl* control : Controls) {
        if (control->Pos < pStart || control->Pos >= end)
            continue;
        int h = control->Height();
        above = std::max(above, control->OnBaseline ? h + lastDescent - t : h - t);
        // A printed copy lays out the very controls of the screen; their line stays the screen's.
        if (!Document || !Document->Printing)
            control->LineTop = state.y;
    }

    IndentMap& indents = state.indents;
    int left = indents.LeftAt(state.y), right = indents.RightAt(state.y);
    // Only a centred or right-aligned line needs its width.
    if (Justify == kJustifyCenter)
        line.LineX = static_cast<int16_t>(std::max(left, (right + left - WidthOf(canvas, pStart, count, true)) / 2));
    else if (Justify == kJustifyRight)
        line.LineX = static_cast<int16_t>(right - WidthOf(canvas, pStart, count, true) - 1);
    else
        line.LineX = static_cast<int16_t>(left);

    line.SpaceAbove = static_cast<int16_t>(line.SpaceAbove + above);
    line.SpaceBelow = static_cast<int16_t>(below);
    line.Count = count;
    int32_t total = line.Total();
    FlowHeight += total;
    // Has to move on before the waiting floats are placed, as they go below this line.
    state.y += total;

    int paint = std::max(total, state.floatHeight);
    for (InlineImage* image : state.pendingFloats) {
        image->PlaceFloat(state.y, indents, false);
        // A waiting float begins under the line, so with a total of 20 and a float 50 high,
        // painting reaches 70 from the line's top.
        paint = std::max(paint, image->BoxHeight + total);
    }
    state.pendingFloats.clear();
    state.floatHeight = 0;
    line.LinePaintHeight = static_cast<int16_t>(std::min(paint, int{std::numeric_limits<int16_t>::max()}));
    Lines.Add(line);
}

// n must be at least 1, because the byte before it is read; Layout ensures that. The result is at
// least 1 as well, so Layout's loop advances.
int32_t TextSection::LineCount(int32_t pStart, int32_t max, int32_t n, const LineBreaks* breaks) const
{
    auto at = [&](int32_t k) { return Text[static_cast<size_t>(pStart + k)]; };
    auto followingSpaces = [&](int32_t k) {
        while (k < max && at(k) == ' ')
            ++k;
        return k;
    };
    // Whether the line may end after the byte k, between two characters of a script without spaces.
    auto breaksAfter = [&](int32_t k) { return breaks && breaks->At(pStart + k + 1); };
    if (n >= max)
        return max;
    // Spaces after the break stay on this line even when they do not fit, so the next one starts
    // with a word: "ab  cd" with n = 3 gives 4.
    if (at(n - 1) == ' ')
        return followingSpaces(n);
    if (IsImageAt(pStart + n) || IsControlAt(pStart + n))
        return n;  // the object begins the next line
    // Spaces, images and controls are single bytes, and a place between two characters is found at
    // the last byte of the first, so the bytes are walked whatever characters they make.
    int32_t k = n - 1;
    // Walks back to the last place the line may end: in "one two" with n = 5 it stops at the
    // space, byte 3, and the line takes 4 bytes.
    while (k > 0 && !IsBreakAt(pStart + k) && !breaksAfter(k))
        --k;
    if (k > 0 || breaksAfter(0))
        return k + 1;
    // One word wider than the line overflows on a line of its own.
    for (k = n; k < max && !IsBreakAt(pStart + k); ++k)
        if (breaksAfter(k))
            return k + 1;
    // For "abcdef gh" with n = 3, the scan reaches the space at 6 and the line takes 7 bytes. If
    // an image or control stopped the scan, it is left for the next line.
    return (k < max && at(k) == ' ') ? followingSpaces(k) : k;
}

int32_t TextSection::Layout(platform::Canvas& canvas, int32_t y, IndentMap& indents, int16_t& maxWidth,
                            int32_t& curs)
{
    TopY = y;
    FirstPos = curs;
    FlowHeight = 0;
    Lines.Clear();
    // Set before the margins are read below, so that they are those of this list level.
    indents.SetListLevel(y, ListLevel);

    int32_t clearDistance = ClearDistance(indents, y);
    if (Text.empty()) {
        // An empty section makes no line but still moves what follows past the floats.
        FlowHeight = PaintHeight = clearDistance;
        maxWidth = 0;
        return FlowHeight;
    }

    FirstLineIndent = indents.LeftAt(y);
    int widest = indents.Width;
    int available = indents.RightAt(y) - indents.LeftAt(y);
    // Sizes must be known before the line loop, since FitCharacters and CompleteLine read the
    // image boxes.
    for (const auto& image : Images) {
        if (Document)
            image->ComputeSize(*Document, canvas, *Fonts.RunAt(image->Pos).run, available);
        widest = std::max(widest, image->BoxWidth + ListIndent);
    }
    for (FormControl* control : Controls)
        if (control->HasPlatformControl())
            widest = std::max(widest, control->Width() + ListIndent);
    maxWidth = ClampWidth(widest);

    LayoutState state{indents, y, 0, {}, 0};
    std::optional<LineBreaks> breaks;
    if (BreaksWithoutSpaces && !IsPreformatted())
        breaks.emplace(Text);
    int32_t pStart = 0;
    while (pStart < CharCount) {
        int32_t max = CharCount - pStart;
        // The clear distance becomes a line of its own with Count 0, ahead of the text. Once it is
        // added Lines is no longer empty, so this happens once.
        if (Lines.Empty() && clearDistance > 0) {
            TextLine gap;
            gap.Start = pStart;
            gap.TextHeight = static_cast<int16_t>(std::min(clearDistance, int32_t{std::numeric_limits<int16_t>::max()}));
            gap.LinePaintHeight = gap.TextHeight;
            Lines.Add(gap);
            FlowHeight += clearDistance;
            state.y += clearDistance;
        }
        // Read anew for every line, because the margins depend on y and on the floats placed by
        // earlier lines.
        int width = IsPreformatted() ? kNoWrapWidth : indents.RightAt(state.y) - indents.LeftAt(state.y);
        // Takes at least one whole character, however narrow the width; with 0 the loop would
        // never end, and a single byte could split a character.
        int32_t n = std::max(FitCharacters(canvas, &state, pStart, max, width), CharEnd(pStart) - pStart);
        int32_t count = LineCount(pStart, max, n, breaks ? &*breaks : nullptr);
        CompleteLine(canvas, state, pStart, count);
        pStart += count;
    }
    curs = FirstPos + CharCount;

    // A list item reaches at least down to where the left side is clear, so the next section does
    // not start beside its left floats.
    if (ListLevel > 0)
        FlowHeight = std::max(FlowHeight, indents.LeftClearY() - TopY);
    // Floats may hang below the last line: they count for painting, while the returned flow height
    // lets later text run beside them.
    PaintHeight = std::max(indents.FloatBottom() - TopY, FlowHeight);
    return FlowHeight;
}

void TextSection::MeasureWidths(platform::Canvas& canvas, int16_t& minWidth, int16_t& maxWidth)
{
    minWidth = 0;
    maxWidth = 0;
    if (Text.empty())
        return;
    int floats = 0, narrowest = 0;
    for (const auto& image : Images) {
        if (Document)
            image->ComputeSize(*Document, canvas, *Fonts.RunAt(image->Pos).run, 0);
        // An image sized as a percentage follows the width it is given, so it sets no minimum
        // here.
        if (image->WidthIsPercent)
            continue;
        if (image->Floats())
            floats += image->BoxWidth + image->HSpace;
        else
            narrowest = std::max(narrowest, int{image->BoxWidth});
    }
    // The widest case is all the text on one line. WidthOf leaves floats out, so their sum is
    // added.
    maxWidth = ClampWidth(floats + WidthOf(canvas, 0, CharCount, false) + ListIndent);

    // Words end at spaces and images, and where a script without spaces may break its lines; a form
    // control belongs to the word around it.
    std::optional<LineBreaks> breaks;
    if (BreaksWithoutSpaces && !IsPreformatted())
        breaks.emplace(Text);
    int32_t i = 0;
    while (i < CharCount) {
        while (i < CharCount && (Text[static_cast<size_t>(i)] == ' ' || IsImageAt(i)))
            ++i;
        int32_t start = i;
        while (i < CharCount && Text[static_cast<size_t>(i)] != ' ' && !IsImageAt(i)) {
            // Advances before asking for a break, so each piece has at least one byte and At is
            // asked about the place after it.
            ++i;
            if (breaks && breaks->At(i))
                break;
        }
        if (i > start)
            narrowest = std::max(narrowest, WidthOf(canvas, start, i - start, false));
    }
    // The floats are assumed to stand beside the widest word: a word of 80, floats of 60 and an
    // indent of 35 give 175.
    minWidth = ClampWidth(narrowest + floats + ListIndent);
}

void TextSection::ApplyDefaultFonts()
{
    // Without a document there are no default fonts to take, so the runs keep theirs.
    if (Document)
        Fonts.UpdateRunFonts(*Document);
    ScaleHeight();
}

}  // namespace vqx::html
