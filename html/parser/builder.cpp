/*
 * Builds a document out of the symbols and characters its lexer reads. Text gathers in
 * CurrentSection, and FlushSection moves a finished section into CurrentCell, so the block
 * constructs here flush before they add anything of their own. ParseBody, ParseList and
 * ParseDivision call one another for nested constructs and hand flowing content to ParseCommon,
 * while preformatted and plain text is read character by character. Fonts lie on a stack whose
 * bottom entry is the document's own. StartParse must come before reading and EndParse after it,
 * also when reading throws. The functions at the end set the lexer's source, run the builder and
 * return its Head.
 */
#include "html/parser/builder.h"

#include <algorithm>
#include <initializer_list>

#include "base/short_text.h"
#include "html/layout/block_elements.h"
#include "html/layout/document.h"
#include "html/layout/text_section.h"

namespace vqx::html {

namespace {

SymbolSet MakeSet(std::initializer_list<Symbol> symbols)
{
    SymbolSet set;
    for (Symbol s : symbols)
        set.set(s);
    return set;
}

const SymbolSet kListSet = MakeSet(
    {symOlEnd, symUlEnd, symDirEnd, symMenuEnd, symDlEnd, symBlockquoteEnd, symEof});
// Leaves out symEof, so that ConsumeFlattenedEnd does not take the end of input for an end tag;
// ParseList tests for it separately.
const SymbolSet kListEnds =
    MakeSet({symOlEnd, symUlEnd, symDirEnd, symMenuEnd, symDlEnd, symBlockquoteEnd});
const SymbolSet kDivisionSet = MakeSet({symCenterEnd, symDivEnd});
// A division inside a list item ends where the next item begins, so that the list keeps its items.
const SymbolSet kItemStarts = MakeSet({symLi, symDd, symDt});

// Everything that may stand in flowing text, wherever a block construct leaves off.
const SymbolSet kFlowingContent = MakeSet({
    symText, symP, symPEnd, symBr, symH, symHEnd, symPre, symTable, symPage, symImg, symA, symAEnd,
    symB, symBEnd, symI, symIEnd, symEm, symEmEnd, symStrong, symStrongEnd, symU, symUEnd, symCite, symCiteEnd,
    symVar, symVarEnd, symS, symSEnd, symStrike, symStrikeEnd, symSub, symSubEnd, symSup, symSupEnd,
    symTt, symTtEnd, symCode, symCodeEnd, symKbd, symKbdEnd, symSamp, symSampEnd,
    symAddress, symAddressEnd, symFont, symFontEnd, symBasefont, symBig, symBigEnd, symSmall, symSmallEnd,
    symForm, symFormEnd, symInput, symSelect, symTextarea, symTextareaEnd, symMap, symScript,
});

// Entry 0 serves levels outside 1 to 6, so level 1 gives 24, level 6 gives 8 and level 9 gives 12.
constexpr int kHeadingSizes[7] = {12, 24, 18, 15, 12, 10, 8};

}  // namespace

DocumentBuilder::DocumentBuilder(Document& document, AnchorNameList& anchorNames, const ParseHandlers& handlers)
    : BuilderState(document.ScreenCanvas()),
      TheDocument(document),
      CurrentCell(&document),
      AnchorNames(anchorNames),
      handlers_(handlers)
{
    Links = document.Links();
    TextOnly = document.TextOnly;
}

DocumentBuilder::~DocumentBuilder() = default;

// Puts the builder into the state a parse starts from. The first section is made last, as it takes
// the top font and the current link, which must be set by then.
void DocumentBuilder::StartParse()
{
    CurrentCell = &TheDocument;
    lexer_.OnInclude = handlers_.OnInclude;
    lexer_.LinkPathHook = handlers_.LinkPathHook;
    lexer_.PreMode = false;
    lexer_.ScriptMode = false;
    lexer_.ParagraphPending = false;

    // The stack never grows past its room, so that the top font stays where it is while it is in use.
    openFonts_.clear();
    openFonts_.reserve(kMaxOpenFonts);
    DocFont& base = openFonts_.emplace_back();
    base.SetName(TheDocument.FontName);
    base.SetColor(TheDocument.FontColor);
    base.SetNominalSize(TheDocument, kBaseNominalSize);

    CurrentUrl.Clear();
    InLink = false;
    BaseFontStep = kBaseFontStep;
    Head = {};
    Justify = 1;
    StyleFlags = {};
    CurrentScriptKind = Script::Normal;
    CurrentSection = NewTextSection(0, 1);
}

void DocumentBuilder::EndParse()
{
    if (CurrentSection) {
        if (CurrentCell)
            AddToCell(std::move(CurrentSection));
        CurrentSection.reset();
    }
    openFonts_.clear();
    CurrentUrl.Clear();
}

void DocumentBuilder::RunHtml()
{
    StartParse();
    try {
        // NextChar loads the first character and Next the first symbol, as ParseBody expects a
        // symbol to be waiting. The empty set leaves the end of the body or of the input as the
        // ways out.
        lexer_.NextChar();
        Next();
        ParseBody(0, SymbolSet());
    } catch (...) {
        // What was read before the error still reaches the document, since EndParse adds the open
        // section; the error then goes on to the caller.
        EndParse();
        throw;
    }
    EndParse();
}

void DocumentBuilder::RunPlainText()
{
    StartParse();
    try {
        lexer_.NextChar();
        ParsePlainText();
    } catch (...) {
        EndParse();
        throw;
    }
    EndParse();
}

// ---- Sections and fonts ----

void DocumentBuilder::AddToCell(std::unique_ptr<Section> section)
{
    CurrentCell->Add(std::move(section));
}

void DocumentBuilder::FlushSection()
{
    // Without a cell the section is dropped. CurrentSection is null afterwards in either case, so
    // text that follows needs EnsureSection or a new section.
    if (CurrentSection && CurrentCell)
        AddToCell(std::move(CurrentSection));
    CurrentSection.reset();
}

void DocumentBuilder::EnsureSection(int level)
{
    if (!CurrentSection)
        CurrentSection = NewTextSection(level, Justify);
}

std::unique_ptr<TextSection> DocumentBuilder::NewTextSection(int level, uint8_t justify)
{
    return std::make_unique<TextSection>(*this, level, TopFont(), CurrentUrl.IsLink() ? &CurrentUrl : nullptr,
                                         justify);
}

std::unique_ptr<TextSection> DocumentBuilder::NewPreformattedLine(int level)
{
    return std::make_unique<PreformattedLine>(*this, level, TopFont(), CurrentUrl.IsLink() ? &CurrentUrl : nullptr,
                                              1);
}

void DocumentBuilder::ApplyFont()
{
    if (CurrentSection)
        CurrentSection->ChangeFont(*this, TheDocument, TopFont());
}

bool DocumentBuilder::PushFont()
{
    if (OpenFontCount() >= kMaxOpenFonts)
        return false;
    // The new font starts as a copy of the one below, so nested styles add up and PopFont brings
    // the old look back.
    const DocFont& top = openFonts_.back();
    openFonts_.emplace_back(top);
    return true;
}

void DocumentBuilder::MakeTopFontFixedPitch()
{
    DocFont& font = TopFont();
    font.IsFixed = true;
    font.SetName(TheDocument.PreFontName);
    font.SetNominalSize(TheDocument, kPreformattedNominalSize);
}

void DocumentBuilder::PopFont()
{
    if (OpenFontCount() > 1)
        openFonts_.pop_back();
}

uint8_t DocumentBuilder::ParagraphAlignment() const
{
    if (lexer_.CurSym() != symPEnd)
        if (uint8_t j = AlignmentOf(lexer_.TagAttributes(), 10))
            return j;
    return Justify;
}

// ---- Block structure ----

DocumentBuilder::NestingScope::NestingScope(DocumentBuilder& builder) : builder_(builder)
{
    // Counts the depth of open lists and divisions. The destructor counts down again, so early
    // returns and exceptions keep the depth right.
    ++builder_.nesting_;
}

DocumentBuilder::NestingScope::~NestingScope()
{
    // Starts flattened at the limit belong to the construct that ends here; an end tag they still
    // wait for must close what is open outside it.
    if (builder_.AtNestingLimit()) {
        builder_.flattenedLists_ = 0;
        builder_.flattenedDivisions_ = 0;
    }
    --builder_.nesting_;
}

// At the nesting limit a list or division gets no parser call of its own, and its content flows
// into the enclosing construct. It is counted so that its end tag can be told from that of the
// enclosing one.
void DocumentBuilder::FlattenStart(Symbol sym)
{
    FlushSection();
    if (sym == symCenter || sym == symDiv)
        ++flattenedDivisions_;
    else
        ++flattenedLists_;
    Next();
}

bool DocumentBuilder::ConsumeFlattenedEnd()
{
    Symbol sym = Sym();
    // Two lists flattened inside an open one make the count 2: the first two list end tags are
    // taken here, and the third closes the open list. The end tag need not be of the same kind as
    // the start.
    if (kListEnds.test(sym) && flattenedLists_ > 0)
        --flattenedLists_;
    else if (kDivisionSet.test(sym) && flattenedDivisions_ > 0)
        --flattenedDivisions_;
    else
        return false;
    FlushSection();
    Next();
    return true;
}

// Works through symbols until the end of body or input, which it reads past, or until one in
// terms, which stays current so that the caller sees what ended it. Flowing content is tested
// before terms, and what fits nowhere is skipped.
void DocumentBuilder::ParseBody(int level, const SymbolSet& terms)
{
    while (Sym() != symEof && Sym() != symBodyEnd) {
        if (ConsumeFlattenedEnd())
            continue;
        Symbol sym = Sym();
        switch (sym) {
        case symTitle:
            ParseTitle();
            break;
        case symBody:
            ParseBodyTag(level);
            Next();
            break;
        case symBase:
            ParseBase();
            Next();
            break;
        case symBgsound:
            ParseSound();
            Next();
            break;
        case symMeta:
            ParseMeta();
            Next();
            break;
        case symHr:
            ParseRule();
            break;
        case symOl:
        case symUl:
        case symDir:
        case symMenu:
        case symDl:
        case symBlockquote:
            if (AtNestingLimit()) {
                FlattenStart(sym);
                break;
            }
            if (sym == symBlockquote)
                FlushSection();
            ParseList(1, sym, terms);
            // ParseList leaves the symbol that ended it current, so it is passed here;
            // ParseDivision below takes its own end tag.
            Next();
            break;
        case symCenter:
        case symDiv:
            ParseDivision(level, terms);
            break;
        default:
            if (kFlowingContent.test(sym))
                ParseCommon(level);
            else if (terms.test(sym))
                return;
            else
                Next();
        }
    }
    Next();
}

// Handles one piece of flowing content and leaves the next symbol current. The cases that return
// have already read on, while the others rely on the Next at the end, so a new case must do one or
// the other, not both.
void DocumentBuilder::ParseCommon(int level)
{
    Symbol sym = Sym();
    switch (sym) {
    case symText:
        EnsureSection(level);
        CurrentSection->AddText(lexer_.TokenText());
        break;
    case symP:
    case symPEnd:
        ParseParagraph(level);
        return;
    case symBr:
        ParseBreak(level);
        break;
    case symH:
        ParseHeading(level);
        break;
    case symHEnd:
        ParseHeadingEnd();
        break;
    case symPre:
        ParsePre(level);
        return;
    case symTable:
        ParseTable(level);
        return;
    case symPage:
        ParsePageBreak();
        return;
    case symTextareaEnd:
        break;
    default:
        ParseInline(level, sym, false);
        break;
    }
    Next();
}

void DocumentBuilder::ParseParagraph(int level)
{
    FlushSection();
    // While a paragraph is still pending no further space is added.
    if (!lexer_.ParagraphPending && CurrentCell)
        AddToCell(std::make_unique<ParagraphSpace>());
    lexer_.SkipBlanks();
    uint8_t justify = ParagraphAlignment();
    lexer_.ParagraphPending = true;
    Next();
    // A run of P start and end tags makes one paragraph, and the last tag decides the alignment:
    // an end tag followed by a P with centre alignment gives a centred paragraph.
    while (Sym() == symP || Sym() == symPEnd) {
        justify = ParagraphAlignment();
        lexer_.SkipBlanks();
        lexer_.ParagraphPending = true;
        Next();
    }
    CurrentSection = NewTextSection(level, justify);
}

void DocumentBuilder::ParseBreak(int level)
{
    // The new line takes the alignment of the section it continues, which may differ from Justify.
    // EnsureNotEmpty comes before the flush, so that an empty line is kept and shows as a blank
    // one.
    uint8_t justify = CurrentSection ? CurrentSection->EnsureNotEmpty() : Justify;
    FlushSection();
    CurrentSection = NewTextSection(level, justify);
    CurrentSection->SetClear(Attributes());
}

void DocumentBuilder::ParseHeading(int level)
{
    if (OpenFontCount() >= kMaxOpenFonts)
        return;
    int n = lexer_.HeadingLevel();
    FlushSection();
    PushFont();
    DocFont& font = TopFont();
    font.SetNominalSize(TheDocument, static_cast<int16_t>(kHeadingSizes[n >= 1 && n <= 6 ? n : 0]));
    if (n > 0)
        font.SetStyle(font.Style().With(platform::FontStyle::Bold));
    if (CurrentCell)
        AddToCell(std::make_unique<HeadingSpace>(n));
    // The heading tag is still the current symbol, so its attributes can be read; ParseCommon
    // moves on afterwards.
    CurrentSection = NewTextSection(level, ParagraphAlignment());
}

void DocumentBuilder::ParseHeadingEnd()
{
    if (OpenFontCount() > 1) {
        FlushSection();
        if (CurrentCell)
            AddToCell(std::make_unique<HeadingSpace>(lexer_.HeadingLevel()));
        CurrentSection.reset();
        PopFont();
    }
}

void DocumentBuilder::ParseRule()
{
    FlushSection();
    if (CurrentCell)
        AddToCell(std::make_unique<HorizontalRule>(Attributes()));
    CurrentSection.reset();
    Next();
}

void DocumentBuilder::ParsePageBreak()
{
    FlushSection();
    if (CurrentCell)
        AddToCell(std::make_unique<PageBreak>());
    Next();
}

// Parses one list up to its end tag, which stays current for the caller. level is the depth of its
// items, and terms holds the symbols that end constructs outside, passed on to what is nested
// here.
void DocumentBuilder::ParseList(int level, Symbol listSym, const SymbolSet& terms)
{
    int32_t counter = 1;
    char numberStyle = '1';
    bool bulleted = listSym != symOl;
    bool noBullet = false;
    if (listSym == symOl) {
        // A negative START is ignored and counting begins at 1; START 5 numbers the items 5, 6, 7.
        // TYPE counts by its first character.
        if (const Attribute* start = Attributes().Find(symStart); start && start->Value >= 0)
            counter = start->Value;
        if (const Attribute* type = Attributes().Find(symType); type && !type->Text.empty())
            numberStyle = type->Text[0];
    } else if (listSym == symUl) {
        noBullet = Attributes().Find(symPlain) != nullptr;
    }

    int itemLevel = level;
    FlushSection();
    Next();
    if (kListEnds.test(Sym()))
        return;

    NestingScope nested(*this);
    const UrlTarget* link = nullptr;
    // The LI section while nothing else has taken its place. An item whose content starts with a
    // division or a heading keeps its marker on a line of its own, as one that starts with a table does;
    // an empty section would be dropped, and its bullet or number with it.
    const Section* item = nullptr;
    const auto keepMarker = [&] {
        if (CurrentSection && CurrentSection.get() == item)
            CurrentSection->EnsureNotEmpty();
    };
    while (!kListEnds.test(Sym()) && Sym() != symEof) {
        if (ConsumeFlattenedEnd())
            continue;
        Symbol sym = Sym();
        link = CurrentUrl.IsLink() ? &CurrentUrl : nullptr;
        switch (sym) {
        case symLi:
            FlushSection();
            if (bulleted) {
                auto item = std::make_unique<BulletItem>(*this, level, TopFont(), link);
                item->Plain = listSym == symUl && noBullet;
                CurrentSection = std::move(item);
            } else {
                CurrentSection = std::make_unique<NumberedItem>(*this, level, counter, numberStyle, TopFont(), link);
                // A START at the top of the range numbers the items after it alike.
                if (counter < INT32_MAX)
                    ++counter;
            }
            // keepMarker just compares this pointer and works through CurrentSection, as the item
            // may have been flushed and given away since.
            item = CurrentSection.get();
            itemLevel = level;
            lexer_.SkipBlanks();
            Next();
            // A P right after LI is passed over, so that no paragraph space comes between the
            // marker and its text.
            if (Sym() == symP)
                Next();
            break;
        case symDd:
        case symDt:
            FlushSection();
            // A term stands one level further out than its definition: at level 1 a DT gets 0 and
            // a DD gets 1. The flowing content that follows uses the same level.
            itemLevel = sym == symDt ? level - 1 : level;
            CurrentSection = std::make_unique<DefinitionItem>(*this, itemLevel, TopFont(), link);
            Next();
            break;
        case symOl:
        case symUl:
        case symDir:
        case symMenu:
        case symDl:
        case symBlockquote:
            if (AtNestingLimit()) {
                FlattenStart(sym);
                break;
            }
            if (sym == symBlockquote)
                FlushSection();
            ParseList(level + 1, sym, terms);
            Next();
            break;
        case symHr:
            ParseRule();
            break;
        case symCenter:
        case symDiv:
            keepMarker();
            // With the item starts among the terms, an LI inside an unclosed division ends it and
            // comes back to this loop as the next item.
            ParseDivision(itemLevel, terms | kListSet | kItemStarts);
            break;
        case symH:
            keepMarker();
            ParseCommon(itemLevel);
            break;
        case symTable:
            if (CurrentSection)
                CurrentSection->EnsureNotEmpty();
            ParseTable(itemLevel);
            break;
        default:
            if (kFlowingContent.test(sym))
                ParseCommon(itemLevel);
            else if (terms.test(sym))
                return;
            else
                Next();
        }
    }
    FlushSection();
}

void DocumentBuilder::ParseDivision(int level, const SymbolSet& terms)
{
    if (AtNestingLimit()) {
        FlattenStart(Sym());
        return;
    }
    NestingScope nested(*this);
    // The alignment holds only inside the division; it is put back before the section that follows
    // is made, which takes it over. A DIV without an alignment keeps the surrounding one.
    uint8_t saved = Justify;
    FlushSection();
    if (Sym() == symCenter)
        Justify = 2;
    else if (uint8_t j = AlignmentOf(Attributes(), 10))
        Justify = j;
    CurrentSection = NewTextSection(level, Justify);
    Next();
    ParseBody(level, terms | kDivisionSet);
    FlushSection();
    Justify = saved;
    CurrentSection = NewTextSection(level, Justify);
    // An end tag of either kind closes either division. Another symbol that ended the body belongs
    // to a construct outside and is left for it.
    if (Sym() == symCenterEnd || Sym() == symDivEnd)
        Next();
}

namespace {

// A line of preformatted text on its way to its section, handed over in pieces of a little over
// kMaxPiece characters, whatever it came from (characters, entities, a "<" that opens no tag), so that
// the section's character limit applies to a line of entities too. A piece ends only where a
// character does.
struct PreformattedPiece {
    // A piece is full above this number, so one fed character by character takes 201 before the
    // next sets off the hand-over. The text of an entity joins whole.
    static constexpr size_t kMaxPiece = 200;

    // Whether the piece is to be handed over before more joins it.
    bool FullBefore(std::string_view more) const { return chars > kMaxPiece && !more.empty() && StartsCharacter(more[0]); }
    void Append(std::string_view more)
    {
        text += more;
        for (char c : more)
            chars += StartsCharacter(c) ? 1 : 0;
    }
    void Clear()
    {
        text.clear();
        chars = 0;
    }

    std::string text;
    size_t chars = 0;
};

}  // namespace

// Reads characters directly and asks for a symbol only at an ampersand or an opening angle
// bracket. Each line becomes a section of its own.
void DocumentBuilder::ParsePre(int level)
{
    constexpr char kLineEnd = 13;

    FlushSection();
    // At the stack limit the top font itself becomes the fixed-pitch one; the pop at the end then
    // takes it away with whatever it was.
    PushFont();
    MakeTopFontFixedPitch();

    CurrentSection = NewPreformattedLine(level);
    PreformattedPiece line;
    lexer_.PreMode = true;
    auto appendLine = [&] {
        CurrentSection->AddText(line.text);
        line.Clear();
    };
    auto append = [&](std::string_view text) {
        if (line.FullBefore(text))
            appendLine();
        line.Append(text);
    };
    auto newLine = [&] {
        appendLine();
        FlushSection();
        CurrentSection = NewPreformattedLine(level);
    };

    for (bool done = false; !done;) {
        char c = lexer_.CurUpper();
        if (c == '&') {
            Next();
            append(lexer_.TokenText());
        } else if (c == '<') {
            Next();
            Symbol sym = Sym();
            switch (sym) {
            case symP:
            case symBr:
                newLine();
                // A line end straight after the tag belongs to the same break; left in place it
                // would make a second, empty line.
                if (lexer_.CurChar() == kLineEnd)
                    lexer_.NextChar();
                break;
            case symPreEnd:
            case symTdEnd:
            case symThEnd:
                done = true;
                break;
            case symPage:
                appendLine();
                FlushSection();
                if (CurrentCell)
                    AddToCell(std::make_unique<PageBreak>());
                CurrentSection = NewPreformattedLine(level);
                break;
            case symText:
                // A "<" that opens no tag is text like any other character.
                append(lexer_.TokenText());
                break;
            default:
                if (HandlesInPre(sym)) {
                    // The text so far goes to the section first, so that it keeps the font and
                    // link it was read under before the tag changes them.
                    appendLine();
                    ParseInline(level, sym, true);
                }
                break;
            }
        } else if (lexer_.CurChar() == kLineEnd) {
            newLine();
            lexer_.NextChar();
        } else if (static_cast<uint8_t>(lexer_.CurChar()) == Lexer::kEndMarker) {
            done = true;
        } else {
            char ch = lexer_.CurChar();
            append(std::string_view(&ch, 1));
            lexer_.NextChar();
        }
    }
    appendLine();
    FlushSection();
    // Switched off before Next, so that the symbol after the preformatted text is read in the
    // ordinary way.
    lexer_.PreMode = false;
    PopFont();
    Next();
}

// Works like ParsePre, except that tags and entities have no meaning: what stands before the end
// marker is text.
void DocumentBuilder::ParsePlainText()
{
    constexpr char kLineEnd = 13;

    FlushSection();
    PushFont();
    MakeTopFontFixedPitch();
    CurrentSection = NewPreformattedLine(0);
    lexer_.PreMode = true;

    PreformattedPiece line;
    for (;;) {
        const char c = lexer_.CurChar();
        if (static_cast<uint8_t>(c) == Lexer::kEndMarker)
            break;
        if (c == kLineEnd) {
            CurrentSection->AddText(line.text);
            line.Clear();
            FlushSection();
            CurrentSection = NewPreformattedLine(0);
        } else {
            const std::string_view more(&c, 1);
            if (line.FullBefore(more)) {
                CurrentSection->AddText(line.text);
                line.Clear();
            }
            line.Append(more);
        }
        lexer_.NextChar();
    }
    CurrentSection->AddText(line.text);
    FlushSection();
    lexer_.PreMode = false;
    PopFont();
    Next();
}

// ---- Entry points ----

namespace {

// Shared by the entry points for HTML. The source is set before the try block, so an error in
// setting it reaches the caller even where parse errors are absorbed.
template <typename SetSource>
DocumentHead Run(Document& document, AnchorNameList& anchorNames, const ParseHandlers& handlers,
                 SetSource&& setSource, bool absorbParseError)
{
    DocumentBuilder builder(document, anchorNames, handlers);
    setSource(builder.Lex());
    try {
        builder.RunHtml();
    } catch (const ParseError&) {
        if (!absorbParseError)
            throw;
    }
    return builder.Head;
}

}  // namespace

DocumentHead ParseStream(Document& document, AnchorNameList& anchorNames, base::Stream& stream,
                         const ParseHandlers& handlers)
{
    return Run(document, anchorNames, handlers, [&](Lexer& lexer) { lexer.SetStreamSource(stream); }, false);
}

DocumentHead ParseBuffer(Document& document, AnchorNameList& anchorNames, const char* buffer, int32_t length,
                         const ParseHandlers& handlers)
{
    size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    return Run(document, anchorNames, handlers,
               [&](Lexer& lexer) { lexer.SetBufferSource(buffer, buffer + size); }, false);
}

DocumentHead ParseStrings(Document& document, AnchorNameList& anchorNames, const base::StringList<>& lines,
                          const ParseHandlers& handlers)
{
    return Run(document, anchorNames, handlers, [&](Lexer& lexer) { lexer.SetStringsSource(lines); }, false);
}

DocumentHead ParseFile(Document& document, AnchorNameList& anchorNames, const std::string& fileName,
                       const ParseHandlers& handlers)
{
    // A parse error in a file ends the reading quietly and keeps the part already read, while the
    // other HTML sources pass the error to their caller.
    return Run(document, anchorNames, handlers, [&](Lexer& lexer) { lexer.SetFileSource(fileName); }, true);
}

DocumentHead ParseTextFile(Document& document, AnchorNameList& anchorNames, const std::string& fileName)
{
    DocumentBuilder builder(document, anchorNames, ParseHandlers{});
    builder.Lex().SetFileSource(fileName);
    try {
        // Parse errors are dropped as for an HTML file; the document keeps the text before them.
        builder.RunPlainText();
    } catch (const ParseError&) {
    }
    return builder.Head;
}

}  // namespace vqx::html
