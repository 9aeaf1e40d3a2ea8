// Drawing, hit testing, search and copying of a laid-out text section.
#include <algorithm>
#include <string>
#include <vector>

#include "base/short_text.h"
#include "base/unicode_chars.h"
#include "base/utf8.h"

#include "html/layout/block_elements.h"
#include "html/layout/document.h"
#include "html/layout/text_section.h"

namespace vqx::html {

namespace {

constexpr platform::Color kGrey = platform::Color::Rgb(160, 160, 160);

// Valid for 0 to 29, the reach of the two tables; NumberText passes 1 to 20. 14 gives "x" and
// "iv", so "xiv".
std::string Roman(int n, bool upper)
{
    static const char* const kTens[] = {"", "x", "xx"};
    static const char* const kOnes[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
    std::string text = std::string(kTens[n / 10]) + kOnes[n % 10];
    return upper ? base::AsciiUpper(text) : text;
}

// Backgrounds on which bullets are drawn filled in colour.
bool IsLightListBackground(const Document& document)
{
    // The button face counts as light whatever it resolves to, the window colour only where it
    // resolves to white. Other colours must be exactly white or silver.
    platform::Color background = document.Background;
    if (background.IsSystem()) {
        if (background.SystemIndex() == platform::SystemColor::ButtonFace)
            return true;
        return background.SystemIndex() == platform::SystemColor::Window && document.ToRgb(background) == platform::kWhite;
    }
    platform::Color rgb = background.RgbOnly();
    return rgb == platform::kWhite || rgb == platform::kSilver;
}

}  // namespace

// Builds the marker text from the item's number and style. Letters stop at the 26th and numerals
// at 20, so in style 'a' item 3 gives "c." and item 30 gives "z."; in style 'I' item 14 gives
// "XIV.". Zero and negative numbers come out in decimal whatever the style.
std::string NumberedItem::NumberText() const
{
    int n = ItemNumber;
    char style = NumberStyle;
    std::string text;
    if ((style == 'a' || style == 'A') && n >= 1)
        text = static_cast<char>((style == 'a' ? 'a' : 'A') + std::min(n - 1, 25));
    else if ((style == 'i' || style == 'I') && n >= 1)
        text = Roman(std::min(n, 20), style == 'I');
    else
        text = std::to_string(n);  // decimal, also for numbers the letters and numerals cannot show
    text += '.';
    return text.substr(0, 7);
}

// ---- drawing

void TextSection::DrawMarker(platform::Canvas& canvas, int16_t x, int32_t y, const TextLine& line)
{
    const html::Document& document = *Document;
    // The marker hangs left of the first line's indent. y is the bottom of the line's text box in
    // document coordinates, so the scroll offset comes off when drawing.
    int mx = x + FirstLineIndent;
    if (ListKind == kListNumbered) {
        std::string number = NumberText();
        canvas.SetFont(MarkerFont()->Properties());
        canvas.SetBackgroundMode(platform::BackgroundMode::Transparent);
        // Measured after SetFont, as the width depends on the marker's font. Numbers end 5 left of
        // the text and so line up on the right: with mx 40 and width 12 the number starts at 23.
        int width = canvas.TextExtent(number).width;
        canvas.TextOut({mx - width - 5, y - line.Descent - document.ScrollY}, number);
    } else if (ListKind == kListBulleted && !IsPlain()) {
        int cx = mx - 8;
        int cy = y - line.TextHeight / 2 - document.ScrollY;
        platform::Brush oldBrush = canvas.GetBrush();
        platform::Pen oldPen = canvas.GetPen();
        if (IsLightListBackground(document)) {
            static constexpr platform::Color kLevelColors[3] = {platform::Color::Rgb(255, 0, 0),
                                                                platform::Color::Rgb(0, 0, 128),
                                                                platform::Color::Rgb(128, 0, 0)};
            // Three colours repeat over levels 0 to 5, so level 4 takes entry 1, the dark blue.
            // Outside this range the brush and pen already on the canvas are used.
            if (ListLevel >= 0 && ListLevel <= 5) {
                platform::Color c = kLevelColors[ListLevel % 3];
                canvas.SetBrush({c, platform::BrushStyle::Solid});
                canvas.SetPen({c, oldPen.width, platform::PenStyle::Solid});
            }
        } else {
            canvas.SetBrush({oldBrush.color, platform::BrushStyle::Clear});
            canvas.SetPen({document.FontColor, oldPen.width, platform::PenStyle::Solid});
        }
        canvas.Ellipse({cx - 2, cy - 2, cx + 3, cy + 3});
        canvas.SetBrush(oldBrush);
        canvas.SetPen(oldPen);
    }
}

// Draws one line from left to right, xp being where the next picture, form control or stretch of
// text starts. y is the bottom of the text box in document coordinates, and the baseline lies
// line.Descent above it.
void TextSection::DrawLine(platform::Canvas& canvas, IndentMap& indents, int16_t x, int32_t y, TextLine& line,
                           int32_t selBegin, int32_t selEnd)
{
    const html::Document& document = *Document;
    const int32_t scrollY = document.ScrollY;
    const bool printing = document.Printing;
    const int32_t lineTop = y - line.TextHeight;
    int xp = x + line.LineX;
    // Kept for the mouse: LinkAt and PositionAt measure from DrawX. DrawY stays in document
    // coordinates, without the scroll offset taken off.
    line.DrawX = static_cast<int16_t>(xp);
    line.DrawY = lineTop;

    const int32_t end = line.Start + line.Count;
    for (int32_t i = line.Start; i < end;) {
        FontRun& run = *Fonts.RunAt(i).run;
        const int overhang = run.Overhang();
        if (IsImageAt(i)) {
            InlineImage* image = Images.ImageAt(i);
            // A picture in the line moves xp on by its box width. A floating one stands at the
            // flow's left edge plus its own FloatX and leaves xp alone.
            if (!image->Floats()) {
                image->Draw(canvas, static_cast<int16_t>(xp), lineTop, y - line.Descent, run);
                xp += image->BoxWidth;
            } else {
                int32_t top = image->PlacedAtLineStart ? lineTop - line.SpaceAbove : y + line.SpaceBelow;
                image->Draw(canvas, static_cast<int16_t>(indents.LeftEdge + image->FloatX), top,
                            y - line.Descent, run);
            }
            ++i;
            continue;
        }
        if (IsControlAt(i)) {
            FormControl* control = Controls.FindControl(i);
            if (!printing)
                control->Placed = true;
            // With y 120, a height of 20 and a descent of 4, a control on the baseline starts at
            // 96 and any other at 100, before scrolling.
            int32_t top = (control->OnBaseline ? y - control->Height() - line.Descent : y - control->Height()) - scrollY;
            if (!printing)
                control->ShowAt(static_cast<int16_t>(xp), top);
            if (printing || document.ControlsArePictures())
                control->Draw(canvas, static_cast<int16_t>(xp), top);
            xp += control->Width();
            ++i;
            continue;
        }

        int32_t stop = StretchEnd(i, end);
        // The first character decides for the whole piece, which holds because the cuts below keep
        // a piece on one side of each selection boundary. A stretch 0 to 10 with 4 to 7 selected
        // is drawn as 0 to 4, 4 to 7 and 7 to 10.
        const bool selected = selEnd > selBegin && !printing && i >= selBegin && i < selEnd;
        // A selection boundary inside the stretch ends it there.
        if (selEnd > selBegin && !printing) {
            if (i < selBegin && selBegin < stop)
                stop = selBegin;
            if (i < selEnd && selEnd < stop)
                stop = selEnd;
        }
        platform::FontDescription fontDescription = run.Font().Properties();
        if (selected) {
            canvas.SetBackgroundMode(platform::BackgroundMode::Opaque);
            canvas.SetBackgroundColor(fontDescription.color);
            fontDescription.color = document.Background;
        } else {
            canvas.SetBackgroundMode(platform::BackgroundMode::Transparent);
            if (printing) {
                if (canvas.Device().ColorCount() <= 2) {
                    fontDescription.color = platform::kBlack;
                } else {
                    // Text too pale to read on paper is printed grey.
                    platform::Color rgb = document.ToRgb(fontDescription.color);
                    // Blue is not tested, so pure yellow (255, 255, 0) turns grey just as white
                    // does.
                    if (rgb.Red() >= 224 && rgb.Green() >= 224)
                        fontDescription.color = kGrey;
                }
            }
        }
        canvas.SetFont(fontDescription);
        std::string_view piece = std::string_view(Text).substr(static_cast<size_t>(i), static_cast<size_t>(stop - i));
        if (IsPreformatted()) {
            platform::Rect clip{x, lineTop - scrollY, x + indents.ClipWidth, y - scrollY};
            canvas.TextOutClipped(clip, {xp - overhang / 2, y - line.Descent - scrollY}, piece);
        } else {
            canvas.TextOut({xp - overhang / 2, y - line.Descent + run.ScriptOffset() - scrollY}, piece);
        }
        // Measured with the font just set. The overhang is left out of the advance, so the next
        // piece overlaps it: at xp 100 with an extent of 50 and an overhang of 4, the text starts
        // at 98 and the next xp is 146.
        xp += canvas.TextExtent(piece).width - overhang;
        i = stop;
    }
    // Comes last because the ring round a picture's area reads the position that drawing the
    // picture has just recorded.
    DrawFocusRing(canvas, line, x + line.LineX, y);
}

void TextSection::DrawFocusRing(platform::Canvas& canvas, const TextLine& line, int lineX, int32_t baseY)
{
    const html::Document& document = *Document;
    // Document positions become offsets into this section, cut to the line. With FirstPos 100, a
    // focus from 110 to 130 and a line of 10 characters from offset 5, from is 10 and to is 15. An
    // empty range draws nothing.
    const int32_t from = std::max(document.FocusFrom - FirstPos, line.Start);
    const int32_t to = std::min(document.FocusTo - FirstPos, line.Start + line.Count);
    if (document.Printing || from >= to)
        return;
    canvas.SetPen(platform::Pen{document.ToRgb(Fonts.RunAt(from).run->Font().Properties().color), 1,
                                platform::PenStyle::Dot});
    canvas.SetBrush(platform::Brush{platform::kWhite, platform::BrushStyle::Clear});
    if (document.FocusArea >= 0) {
        // An area of a mapped picture: the ring goes round the area's shape, where the picture was
        // just drawn.
        const InlineImage* image = Images.ImageAt(from);
        if (!image)
            return;
        for (const auto& map : document.Maps) {
            if (map->MapName != image->MapName || document.FocusArea >= static_cast<int>(map->AreaUrls.Count()))
                continue;
            const AreaRegion& area = map->AreaUrls.ObjectAt(static_cast<size_t>(document.FocusArea));
            const int32_t top = image->DrawY - document.ScrollY;
            canvas.Rectangle(platform::Rect{image->DrawX + area.TopLeft().X, static_cast<int>(top + area.TopLeft().Y),
                                            image->DrawX + area.BottomRight().X,
                                            static_cast<int>(top + area.BottomRight().Y)});
            return;
        }
        return;
    }
    // The ring holds the line's pictures as well as its text, and leaves out the spaces that end it.
    const int left = lineX + WidthOf(canvas, line.Start, from - line.Start, false);
    const int right = lineX + WidthOf(canvas, line.Start, to - line.Start, to - from > 1);
    const int32_t top = baseY - line.TextHeight - line.SpaceAbove - document.ScrollY;
    const int32_t bottom = baseY + line.SpaceBelow - document.ScrollY;
    canvas.Rectangle(platform::Rect{left - 1, static_cast<int>(top), right + 1, static_cast<int>(bottom) + 1});
}

// Draws the section's lines from y, its top in document coordinates, and returns where the next
// section starts. The result comes from FlowHeight alone, so it is the same when drawing is
// skipped or breaks off at a page end.
int32_t TextSection::Draw(platform::Canvas& canvas, const platform::Rect& clipRect, IndentMap& indents, int16_t x,
                          int32_t y)
{
    const int32_t result = y + FlowHeight;
    if (!Document)
        return result;
    html::Document& document = *Document;
    const int32_t scrollY = document.ScrollY;
    if (y + PaintHeight - scrollY < clipRect.top || y - scrollY >= clipRect.bottom)
        return result;

    canvas.SetTextAlign(platform::TextAlign::Baseline);
    const int32_t selBegin = document.SelFrom - FirstPos;
    const int32_t selEnd = document.SelTo - FirstPos;
    // On the screen a tall section draws only the lines at the clip, and one more on either side for
    // ink that reaches past a line's box. A line with pictures or form controls is drawn wherever it
    // is, as drawing is what records where its pictures are for the mouse, shows and moves its
    // controls and keeps its animations running.
    const int32_t clipTop = scrollY + clipRect.top, clipBottom = scrollY + clipRect.bottom;
    // An index past the last line gives false, so the loop can ask about line k + 1 without a test
    // of its own.
    const auto meetsClip = [&](size_t k, int32_t top) {
        return k < Lines.Count() && top < clipBottom && top + Lines[k].LinePaintHeight > clipTop;
    };
    const bool holdsObjects = !Images.Empty() || !Controls.Empty();
    bool previousMet = false;
    for (size_t k = 0; k < Lines.Count(); ++k) {
        TextLine& line = Lines[k];
        if (document.Printing) {
            if (y + line.LinePaintHeight > document.PageEnd) {
                // A line that would be cut by the page end starts the next page, unless it is taller
                // than a page anyway.
                if (line.LinePaintHeight < clipRect.Height()) {
                    document.PageEnd = std::min(document.PageEnd, y);
                    break;
                }
            } else if (scrollY + clipRect.top >= y + line.LinePaintHeight) {
                y += line.Total();  // printed on an earlier page
                continue;
            }
        } else {
            const bool met = meetsClip(k, y);
            const bool near = met || previousMet || meetsClip(k + 1, y + line.Total());
            previousMet = met;
            if (!near && !(holdsObjects && HoldsObjectIn(line))) {
                // The mouse finds characters by where their line was last drawn, so a line left out
                // still records where it stands.
                line.DrawX = static_cast<int16_t>(x + line.LineX);
                line.DrawY = y + line.SpaceAbove;
                y += line.Total();
                continue;
            }
        }
        // DrawMarker and DrawLine expect the bottom of the text box, so the space above and the
        // text height are added first and the space below after drawing.
        y += line.SpaceAbove + line.TextHeight;
        if (k == 0 && ListKind != kListNone)
            DrawMarker(canvas, x, y, line);
        DrawLine(canvas, indents, x, y, line, selBegin, selEnd);
        y += line.SpaceBelow;
    }
    return result;
}

bool TextSection::HoldsObjectIn(const TextLine& line) const
{
    // The array has no terminating zero, so the view over it needs the explicit length.
    static constexpr char kObjectChars[] = {kImageChar, kControlChar};
    const std::string_view chars =
        std::string_view(Text).substr(static_cast<size_t>(line.Start), static_cast<size_t>(line.Count));
    return chars.find_first_of(std::string_view(kObjectChars, sizeof kObjectChars)) != std::string_view::npos;
}

// ---- selection

void TextSection::CopySelection()
{
    if (!Document || !Document->TextCollector)
        return;
    SelectionCounter& collector = *Document->TextCollector;
    const int32_t selBegin = Document->SelFrom - FirstPos;
    const int32_t selEnd = Document->SelTo - FirstPos;
    for (const auto& line : Lines) {
        int32_t a = line.Start;
        if (line.Count == 0 || a >= selEnd || a + line.Count <= selBegin)
            continue;
        // from and to count from the line start. A line of 10 characters at offset 20 with 24 to
        // 40 selected gives 4 to 10: its last six characters and, as it is copied to its end, a
        // line end.
        int32_t from = std::max(int32_t{0}, selBegin - a);
        int32_t to = std::min(int32_t{line.Count}, selEnd - a);
        if (from == 0)
            for (int n = line.LineX / kListIndentStep; n > 0; --n)
                collector.Add("   ");
        collector.Add(std::string_view(Text).substr(static_cast<size_t>(a + from), static_cast<size_t>(to - from)));
        if (to == line.Count)
            collector.AddLine({});
    }
}

// ---- hit testing

const TextLine* TextSection::LineAtY(int32_t y, int32_t& charsAbove, int32_t& lineTop) const
{
    // y counts from the section's top. Both outputs grow with each line passed, so they describe
    // the line returned; a y below the last line gives null and the totals.
    charsAbove = 0;
    lineTop = 0;
    for (const auto& line : Lines) {
        if (y < lineTop + line.Total())
            return &line;
        lineTop += line.Total();
        charsAbove += line.Count;
    }
    return nullptr;
}

// Finds the first picture whose box holds the point. DrawX and DrawY date from the last drawing,
// so a picture must have been drawn to be found. The outputs are set only on a hit.
bool TextSection::ImageTest(int16_t x, int32_t docY, InlineImage*& image, int16_t& imgX, int16_t& imgY) const
{
    for (const auto& candidate : Images) {
        int ix = x - candidate->DrawX;
        int32_t iy = docY - candidate->DrawY;
        int border = candidate->LinkBorder ? 2 : 0;
        if (ix >= 0 && ix < candidate->BoxWidth - border && iy >= 0 && iy < candidate->BoxHeight - border) {
            image = candidate.get();
            imgX = static_cast<int16_t>(ix);
            imgY = static_cast<int16_t>(iy);
            return true;
        }
    }
    return false;
}

bool TextSection::ImageAt(int16_t x, int32_t y, InlineImage*& image, int16_t& imgX, int16_t& imgY)
{
    return !Images.Empty() && ImageTest(x, y + TopY, image, imgX, imgY);
}

// True means that either link or control has been set, not both. A picture under the point decides
// before the text does.
bool TextSection::LinkAt(platform::Canvas& canvas, int16_t x, int32_t y, UrlTarget& link,
                         ImageInputControl*& control)
{
    InlineImage* image = nullptr;
    int16_t ix = 0, iy = 0;
    if (!Images.Empty() && ImageTest(x, y + TopY, image, ix, iy)) {
        // The image decides alone, whatever text of a link lies around it.
        if (ImageInputControl* input = image->InputControl) {
            input->HoverX = ix;
            input->HoverY = iy;
            control = input;
            return true;
        }
        // A map counts before a link round the picture: a point outside its areas is no link at
        // all. The surrounding link applies only if no map has the name.
        if (image->UseMap && Document) {
            for (const auto& map : Document->Maps) {
                if (map->MapName != image->MapName)
                    continue;
                std::optional<UrlTarget> hit = map->HitTest(ix, iy);
                if (!hit)
                    return false;
                link = *hit;
                return true;
            }
        }
        const FontRun& run = *Fonts.RunAt(image->Pos).run;
        if (!run.IsLink())
            return false;
        link = run.Link();
        // A point 12 across and 7 down adds "?12,7" to the caller's link; the run's own link is
        // unchanged.
        if (image->IsMap) {
            // Appended piece by piece: GCC 12 warns wrongly about the chained concatenation.
            link.Url += '?';
            link.Url += std::to_string(ix);
            link.Url += ',';
            link.Url += std::to_string(iy);
        }
        return true;
    }

    int32_t charsAbove = 0, lineTop = 0;
    const TextLine* line = LineAtY(y, charsAbove, lineTop);
    if (!line || x < line->DrawX)
        return false;
    // n characters fit left of the point, so the one at index n lies under it. n equal to the
    // count means the point is right of the text.
    int32_t n = FitCharacters(canvas, nullptr, line->Start, line->Count, x - line->DrawX);
    if (n >= line->Count)
        return false;
    const FontRun& run = *Fonts.RunAt(line->Start + n).run;
    if (!run.IsLink())
        return false;
    link = run.Link();
    return true;
}

// Turns a point into a document position and places the caret; y and caretY count from the
// section's top. Below the last line the result is -1 and the outputs are left alone. inText turns
// false left of the line and when the position comes out at its end.
int32_t TextSection::PositionAt(platform::Canvas& canvas, int16_t x, int32_t y, int16_t& caretX, int32_t& caretY,
                                int16_t& caretHeight, Cell*&, bool& inText)
{
    int32_t charsAbove = 0, lineTop = 0;
    const TextLine* line = LineAtY(y, charsAbove, lineTop);
    if (!line)
        return -1;
    inText = true;
    caretHeight = line->TextHeight;
    caretY = lineTop + line->SpaceAbove;
    if (x < line->DrawX) {
        inText = false;
        caretX = line->DrawX;
        return FirstPos + charsAbove;
    }
    int room = x - line->DrawX;
    int32_t n = line->Count > 0 ? FitCharacters(canvas, nullptr, line->Start, line->Count, room) : 0;
    // The caret never stands between a character and the marks shown on it: it goes before them all
    // or after them all.
    const int32_t lineEnd = line->Start + line->Count;
    const auto markAt = [&](int32_t i) {
        return i < lineEnd && base::IsCombiningMark(base::CharAt(Text, static_cast<size_t>(i)).code);
    };
    while (n > 0 && markAt(line->Start + n))
        n = static_cast<int32_t>(base::PreviousCharStart(Text, static_cast<size_t>(line->Start + n))) - line->Start;
    int width = WidthOf(canvas, line->Start, n, false);
    caretX = static_cast<int16_t>(line->DrawX + width);
    if (n < line->Count) {
        // A click in the right half of a character puts the caret after it.
        int32_t end = CharEnd(line->Start + n);
        while (markAt(end))
            end = CharEnd(end);
        const int32_t length = end - (line->Start + n);
        // With 40 of text before the character, a width of 10 and room 44, the caret stays at 40.
        // With room 46 it moves to 50, and n passes the character and its marks together.
        int next = WidthOf(canvas, line->Start + n, length, false);
        if (width + next / 2 < room) {
            caretX = static_cast<int16_t>(caretX + next);
            n += length;
        }
    }
    if (n >= line->Count)
        inText = false;
    return FirstPos + charsAbove + n;
}

// x starts from LineX, without the section's own left edge, while y includes TopY. The offset
// shrinks by each line passed: with lines of 10 and 8 characters, offset 13 becomes 3 on the
// second.
bool TextSection::PointOfPosition(platform::Canvas& canvas, int32_t pos, int16_t& x, int32_t& y)
{
    if (CharCount == 0 || pos < FirstPos || pos > FirstPos + CharCount)
        return false;
    int32_t offset = pos - FirstPos;
    int32_t top = TopY;
    for (const auto& line : Lines) {
        if (offset < line.Count) {
            x = static_cast<int16_t>(line.LineX + WidthOf(canvas, line.Start, offset, false));
            y = top;
            return true;
        }
        top += line.Total();
        offset -= line.Count;
    }
    return false;
}

bool TextSection::CharAt(int32_t pos, char32_t& ch, Section*& owner)
{
    if (pos < FirstPos || pos >= FirstPos + CharCount)
        return false;
    ch = base::CharAt(Text, base::CharStart(Text, static_cast<size_t>(pos - FirstPos))).code;
    owner = this;
    return true;
}

// Moves a position on by count characters, which may be more bytes than that. For the look into
// Text a position outside the section is drawn in to the nearest end, but the distance is added to
// pos as given.
int32_t TextSection::AfterChars(int32_t pos, size_t count) const
{
    const auto offset = static_cast<size_t>(std::clamp(pos - FirstPos, int32_t{0}, CharCount));
    return pos + static_cast<int32_t>(base::PrefixOfChars(std::string_view(Text).substr(offset), count));
}

int32_t TextSection::PreviousCharPos(int32_t pos) const
{
    const int32_t offset = std::clamp(pos - FirstPos, int32_t{0}, CharCount);
    return offset == 0 ? pos : FirstPos + static_cast<int32_t>(base::PreviousCharStart(Text, static_cast<size_t>(offset)));
}

// Returns the document position of the first match at or after from, or -1. A match must lie
// wholly within this section's text.
int32_t TextSection::FindText(int32_t from, std::string_view pattern, bool matchCase)
{
    if (CharCount == 0 || from >= FirstPos + CharCount || pattern.empty())
        return -1;
    const std::string_view text(Text);
    size_t start = static_cast<size_t>(std::max(int32_t{0}, from - FirstPos));
    if (base::CharStart(text, start) != start)
        start = static_cast<size_t>(CharEnd(static_cast<int32_t>(base::CharStart(text, start))));
    // Texts are compared as characters, so that a character matches whether it came as a sequence or
    // as the stray byte that stands for it; without case, both sides folded, which keeps every
    // character one character.
    if (!matchCase)
        pattern = base::FirstChars(pattern, 255);
    const auto fold = [matchCase](char32_t c) { return matchCase ? c : base::FoldCaseChar(c); };
    std::vector<char32_t> wanted;
    for (size_t i = 0; i < pattern.size();)
        wanted.push_back(fold(base::NextChar(pattern, i)));
    // Each character takes at least one byte, so with fewer bytes left than characters wanted no
    // match can follow. The break below keeps candidate from passing the end, where the unsigned
    // difference would wrap round.
    for (size_t candidate = start; text.size() - candidate >= wanted.size();) {
        size_t i = candidate;
        size_t matched = 0;
        while (matched < wanted.size() && i < text.size() && fold(base::NextChar(text, i)) == wanted[matched])
            ++matched;
        if (matched == wanted.size())
            return FirstPos + static_cast<int32_t>(candidate);
        candidate = static_cast<size_t>(CharEnd(static_cast<int32_t>(candidate)));
        if (candidate >= text.size())
            break;
    }
    return -1;
}

}  // namespace vqx::html
