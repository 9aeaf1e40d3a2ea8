// Text-level content of the page: font styles and sizes, fixed-pitch phrases, addresses, links and
// anchors, image maps, scripts, background sounds and the head elements.

#include <algorithm>

#include "base/short_text.h"
#include "html/layout/document.h"
#include "html/layout/text_section.h"
#include "html/parser/builder.h"
#include "html/parser/title_text.h"
#include "html/resources/colors.h"
#include "html/resources/image_map.h"

namespace vqx::html {

namespace {

constexpr size_t kMaxFaceLength = 50;
constexpr size_t kMaxScript = 32500;

std::string TextOf(const AttributeList& attributes, Symbol symbol)
{
    const Attribute* a = attributes.Find(symbol);
    return a ? a->Text : std::string();
}

// A colour the page gives, for drawing: the palette-relative flag is added.
platform::Color DrawingColor(ColorRef color)
{
    return platform::Color(color).PaletteRelative();
}

// The tags that add a style to the text after them, and the end tags that take it away again.
struct StyleTag {
    Symbol start;
    Symbol end;
    platform::FontStyle style;
};

constexpr StyleTag kStyleTags[] = {
    {symB, symBEnd, platform::FontStyle::Bold},          {symStrong, symStrongEnd, platform::FontStyle::Bold},
    {symI, symIEnd, platform::FontStyle::Italic},        {symEm, symEmEnd, platform::FontStyle::Italic},
    {symCite, symCiteEnd, platform::FontStyle::Italic},  {symVar, symVarEnd, platform::FontStyle::Italic},
    {symU, symUEnd, platform::FontStyle::Underline},     {symS, symSEnd, platform::FontStyle::StrikeOut},
    {symStrike, symStrikeEnd, platform::FontStyle::StrikeOut},
};

// The entry of a style tag or its end tag; none for any other symbol.
const StyleTag* StyleTagOf(Symbol sym)
{
    for (const StyleTag& tag : kStyleTags)
        if (tag.start == sym || tag.end == sym)
            return &tag;
    return nullptr;
}

bool IsScriptKindTag(Symbol sym) { return sym == symSub || sym == symSubEnd || sym == symSup || sym == symSupEnd; }

}  // namespace

// The tags that keep their meaning inside preformatted text; every other tag is dropped there.
bool DocumentBuilder::HandlesInPre(Symbol sym) const
{
    if (StyleTagOf(sym))
        return true;
    switch (sym) {
    case symA:
    case symAEnd:
    case symFont:
    case symBasefont:
    case symFontEnd:
    case symMap:
    case symImg:
    case symScript:
        return true;
    default:
        return false;
    }
}

// One text-level symbol, which stays current: the caller moves on.
void DocumentBuilder::ParseInline(int level, Symbol sym, bool preMode)
{
    if (StyleTagOf(sym) || IsScriptKindTag(sym)) {
        ParseStyle(level, sym);
        return;
    }
    switch (sym) {
    case symTt:
    case symCode:
    case symKbd:
    case symSamp:
        ParseFixedPitch();
        break;
    case symTtEnd:
    case symCodeEnd:
    case symKbdEnd:
    case symSampEnd:
    case symFontEnd:
    case symBigEnd:
    case symSmallEnd:
        ParseFixedPitchEnd();
        break;
    case symAddress:
        ParseAddress(level);
        break;
    case symAddressEnd:
        ParseAddressEnd();
        break;
    case symFont:
    case symBasefont:
        if (ParseFont(sym, preMode))
            ApplyFont();
        break;
    case symBig:
    case symSmall:
        if (ParseBigSmall(sym))
            ApplyFont();
        break;
    case symA:
        StartLink(level);
        break;
    case symAEnd:
        EndLink();
        break;
    case symMap:
        ParseMap();
        break;
    case symImg:
        ParseImage(level);
        break;
    case symScript:
        ParseScript();
        break;
    case symForm:
        ParseForm();
        break;
    case symFormEnd:
        ParseFormEnd();
        break;
    case symInput:
    case symSelect:
    case symTextarea:
        ParseControl(level, sym);
        break;
    default:
        break;
    }
}

void DocumentBuilder::ParseStyle(int level, Symbol sym)
{
    if (const StyleTag* tag = StyleTagOf(sym))
        StyleFlags = sym == tag->end ? StyleFlags.Without(tag->style) : StyleFlags.With(tag->style);
    if (sym == symSub || sym == symSup) {
        EnsureSection(level);
        CurrentScriptKind = sym == symSub ? Script::Subscript : Script::Superscript;
    } else if (sym == symSubEnd || sym == symSupEnd) {
        CurrentScriptKind = Script::Normal;
    }
    ApplyFont();
}

void DocumentBuilder::ParseFixedPitch()
{
    if (PushFont())
        MakeTopFontFixedPitch();
    ApplyFont();
}

void DocumentBuilder::ParseFixedPitchEnd()
{
    PopFont();
    ApplyFont();
}

void DocumentBuilder::ParseAddress(int level)
{
    FlushSection();
    PushFont();
    DocFont& font = TopFont();
    font.SetStyle(font.Style().With(platform::FontStyle::Italic));
    CurrentSection = NewTextSection(level, Justify);
}

void DocumentBuilder::ParseAddressEnd()
{
    FlushSection();
    PopFont();
}

bool DocumentBuilder::ParseFont(Symbol sym, bool preMode)
{
    bool hasSize = false, hasColor = false, hasFace = false;
    int step = 0;
    ColorRef color = 0;
    std::string face;
    for (size_t i = 0; i < Attributes().Count(); ++i) {
        Attribute& a = Attributes()[i];
        if (a.Symbol == symSize) {
            // Any 32-bit SIZE is possible; the base step is added in 64 bits before the clamp.
            int64_t n = a.Value;
            if (a.Text.size() > 1 && (a.Text[0] == '+' || a.Text[0] == '-'))
                n += BaseFontStep;
            n = std::clamp<int64_t>(n, 1, 7);
            step = static_cast<int>(n);
            if (sym == symBasefont)
                BaseFontStep = step;
            hasSize = true;
        } else if (sym == symFont && a.Symbol == symColor) {
            if (ParseColor(a.Text, color))
                hasColor = true;
        } else if (sym == symFont && a.Symbol == symFace && !a.Text.empty()) {
            std::string_view text = base::FirstChars(a.Text, kMaxFaceLength);
            text = text.substr(0, text.find(','));
            face = std::string(base::TrimSpaces(text));
            hasFace = !face.empty();
        }
    }
    // A BASEFONT sets the page's base size only before anything has been shown; the step it names
    // counts for relative sizes in any case.
    if (sym == symBasefont && (CurrentCell != &TheDocument || TheDocument.Count() > 0))
        return false;
    if (!PushFont() || !(hasSize || hasColor || hasFace))
        return false;
    DocFont& font = TopFont();
    if (hasColor)
        font.SetColor(DrawingColor(color));
    if (hasSize)
        font.SetNominalSize(TheDocument, NominalSizeOfStep(step, preMode));
    if (hasFace)
        font.SetName(face);
    return true;
}

bool DocumentBuilder::ParseBigSmall(Symbol sym)
{
    std::optional<int> index = ProportionalStepOf(TopFont().NominalSize);
    if (!index)
        return false;
    int step = *index;
    if (sym == symBig) {
        if (step < 1 || step > 6)
            return false;
        ++step;
    } else {
        if (step < 2 || step > 7)
            return false;
        --step;
    }
    if (!PushFont())
        return false;
    TopFont().SetNominalSize(TheDocument, NominalSizeOfStep(step, false));
    return true;
}

void DocumentBuilder::StartLink(int level)
{
    for (size_t i = 0; i < Attributes().Count(); ++i) {
        const Attribute& a = Attributes()[i];
        if (a.Symbol == symName && !a.Text.empty()) {
            EnsureSection(level);
            AnchorNames.Add(base::AsciiUpper(a.Text), CurrentSection.get());
        } else if (a.Symbol == symHref) {
            if (InLink)
                EndLink();
            if (!a.Text.empty()) {
                CurrentUrl.Assign(a.Text, TextOf(Attributes(), symTarget));
                InLink = true;
                if (Links)
                    Links->StartNew();
                PushFont();
                DocFont& font = TopFont();
                font.SetStyle(font.Style().With(platform::FontStyle::Underline));
                font.SetColor(TheDocument.HotSpotColor.PaletteRelative());
                if (CurrentSection)
                    CurrentSection->SetLink(LinkKind::Start, *this, TheDocument, &CurrentUrl, TopFont());
            }
        }
    }
}

void DocumentBuilder::EndLink()
{
    if (InLink) {
        CurrentUrl.Clear();
        InLink = false;
        PopFont();
    }
    if (CurrentSection)
        CurrentSection->SetLink(LinkKind::End, *this, TheDocument, nullptr, TopFont());
}

void DocumentBuilder::ParseMap()
{
    auto map = std::make_unique<ImageMap>();
    if (const Attribute* name = Attributes().Find(symName))
        map->MapName = base::AsciiUpper(name->Text);
    Next();
    while (Sym() != symMapEnd && Sym() != symEof) {
        if (Sym() == symArea)
            map->AddArea(Attributes());
        Next();
    }
    // A map without its end tag is dropped.
    if (Sym() == symMapEnd)
        TheDocument.Maps.Add(std::move(map));
}

void DocumentBuilder::ParseScript()
{
    const ScriptHandler& handler = TheDocument.OnScript;
    if (handler) {
        lexer_.ScriptMode = true;
        std::string language = TextOf(Attributes(), symLanguage);
        std::string script;
        auto append = [&](std::string_view text) {
            // The buffer holds the text and its closing 0; a longer script is cut.
            if (script.size() + text.size() < kMaxScript)
                script.append(text);
        };
        try {
            lexer_.NextScriptSymbol();
            while (Sym() != symScriptEnd && Sym() != symEof) {
                append(Sym() == symEol ? std::string_view("\r\n") : std::string_view(lexer_.TokenText()));
                lexer_.NextScriptSymbol();
            }
        } catch (...) {
            lexer_.ScriptMode = false;
            throw;
        }
        lexer_.ScriptMode = false;
        handler(language, script);
    } else {
        lexer_.NextScriptSymbol();
        while (Sym() != symScriptEnd && Sym() != symEof)
            lexer_.NextScriptSymbol();
    }
}

void DocumentBuilder::ParseSound()
{
    const Attribute* src = Attributes().Find(symSrc);
    if (!handlers_.OnSoundRequest || !src)
        return;
    const Attribute* loop = Attributes().Find(symLoop);
    // The count is 16 bits; a larger one plays as often as 16 bits allow rather than wrapping (65535
    // would become -1, for ever).
    int32_t count = loop ? std::clamp<int32_t>(loop->Value, INT16_MIN, INT16_MAX) : 1;
    handlers_.OnSoundRequest(src->Text, static_cast<int16_t>(count), false);
}

void DocumentBuilder::ParseMeta()
{
    if (handlers_.OnMeta)
        handlers_.OnMeta(TextOf(Attributes(), symHttpEquiv), TextOf(Attributes(), symName),
                         TextOf(Attributes(), symContent));
}

void DocumentBuilder::ParseTitle()
{
    Head.DocTitle = ReadTitleText(lexer_);
}

void DocumentBuilder::ParseBase()
{
    for (size_t i = 0; i < Attributes().Count(); ++i) {
        const Attribute& a = Attributes()[i];
        if (a.Symbol == symHref)
            Head.DocBase = a.Text;
        else if (a.Symbol == symTarget)
            Head.DocBaseTarget = a.Text;
    }
}

void DocumentBuilder::ParseBodyTag(int level)
{
    if (!CurrentCell || CurrentCell->Count() > 0)
        return;
    // Text written before the BODY tag stays: it goes to the document in the fonts it had, and only
    // what follows takes the BODY's colours.
    Section* replaced = nullptr;
    if (CurrentSection && CurrentSection->CharCount > 0)
        FlushSection();
    else
        replaced = CurrentSection.get();
    CurrentSection.reset();
    for (size_t i = 0; i < Attributes().Count(); ++i) {
        Attribute& a = Attributes()[i];
        ColorRef color = 0;
        switch (a.Symbol) {
        case symBackground:
            TheDocument.SetBackgroundBitmap(a.Text);
            break;
        case symText:
            if (ParseColor(a.Text, color)) {
                TopFont().SetColor(DrawingColor(color));
                TheDocument.FontColor = DrawingColor(color);
            }
            break;
        case symBgcolor:
            if (ParseColor(a.Text, color))
                TheDocument.SetBackground(DrawingColor(color));
            break;
        case symLink:
            if (ParseColor(a.Text, color))
                TheDocument.HotSpotColor = DrawingColor(color);
            break;
        default:
            break;
        }
    }
    CurrentSection = std::make_unique<TextSection>(*this, level, openFonts_.front(), nullptr, Justify);
    // An anchor named before the BODY tag was recorded with the section just replaced; it moves to the
    // new one, which stands where the old one would have.
    for (size_t i = 0; replaced && i < AnchorNames.Count(); ++i)
        if (AnchorNames.ObjectAt(i) == replaced)
            AnchorNames.ObjectAt(i) = CurrentSection.get();
}

}  // namespace vqx::html
