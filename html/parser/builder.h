#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/string_list.h"
#include "html/layout/document.h"
#include "html/layout/fonts.h"
#include "html/layout/section.h"
#include "html/parser/lexer.h"
#include "html/resources/url_target.h"
#include "platform/font.h"

namespace vqx::html {

class Cell;
class Document;
class Form;
class ListBoxControl;
class TextAreaControl;
class Section;
class TextSection;

// BGSOUND: the sound to play in the background, how many times (-1 for ever), and whether a sound
// already playing is to be stopped first.
using SoundHandler = std::function<void(const std::string& SRC, int16_t Loop, bool Terminate)>;
// META: its HTTP-EQUIV, NAME and CONTENT texts, each empty when the tag has none.
using MetaTagHandler =
    std::function<void(const std::string& HttpEq, const std::string& Name, const std::string& Content)>;

// The handlers of one parse, given by the viewer that runs it with itself bound in as the sender of its
// own events. Any of them may be left unassigned.
struct ParseHandlers {
    IncludeHandler OnInclude;
    SoundHandler OnSoundRequest;
    MetaTagHandler OnMeta;
    // Applied by the lexer to the quoted link and image names of the page.
    LinkPathHookType LinkPathHook;
};

// What the head of the page said; the viewer copies it right after the parse.
struct DocumentHead {
    std::string DocTitle;
    std::string DocBase;
    std::string DocBaseTarget;
};

// Each entry is an anchor name in upper case with the section that holds the anchor.
using AnchorNameList = base::StringList<Section*>;

// The entry points. Each fills the document (which the caller has cleared) and the anchor-name list.
// ParseFile and ParseTextFile keep what was built when the page ends inside a comment; the others pass
// the ParseError on, after the document has been given everything built up to it.
DocumentHead ParseStream(Document& document, AnchorNameList& anchorNames, base::Stream& stream,
                         const ParseHandlers& handlers = {});
DocumentHead ParseBuffer(Document& document, AnchorNameList& anchorNames, const char* buffer, int32_t length,
                         const ParseHandlers& handlers = {});
DocumentHead ParseStrings(Document& document, AnchorNameList& anchorNames, const base::StringList<>& lines,
                          const ParseHandlers& handlers = {});
DocumentHead ParseFile(Document& document, AnchorNameList& anchorNames, const std::string& fileName,
                       const ParseHandlers& handlers = {});
// A plain-text file, each of its lines one preformatted line; no handler is used.
DocumentHead ParseTextFile(Document& document, AnchorNameList& anchorNames, const std::string& fileName);

// A set of symbols at which a block routine hands control back to its caller.
using SymbolSet = std::bitset<256>;

// The state of one parse: the document being filled, the open fonts, link, justification and styles
// (the styles and script kind, which the text sections read, are the inherited BuilderState).
// The block routines live in builder.cpp, those of text-level content in inline_content.cpp. One
// builder serves one parse and is thrown away after it.
class DocumentBuilder : public BuilderState {
public:
    static constexpr int kMaxOpenFonts = 25;
    // Lists, block quotes, divisions and tables each read their content in a routine of their own,
    // one inside the other. Below this depth, tags that would open one more are read as if they stood
    // at this depth, so that a hostile page cannot exhaust the stack; no real page comes near it.
    static constexpr int kMaxNesting = 64;

    DocumentBuilder(Document& document, AnchorNameList& anchorNames, const ParseHandlers& handlers);
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;
    ~DocumentBuilder();

    Lexer& Lex() { return lexer_; }

    // Primes the lexer on the source already set and reads the whole page. Whatever happens, the
    // section being filled is handed to the document and the fonts are freed.
    void RunHtml();
    void RunPlainText();

    DocumentHead Head;

private:
    // Block structure.
    void StartParse();
    void EndParse();
    void ParseBody(int level, const SymbolSet& terms);
    void ParseCommon(int level);
    void ParseParagraph(int level);
    void ParseBreak(int level);
    void ParseHeading(int level);
    void ParseHeadingEnd();
    void ParseRule();
    void ParsePageBreak();
    void ParseList(int level, Symbol listSym, const SymbolSet& terms);
    void ParseDivision(int level, const SymbolSet& terms);
    void ParsePre(int level);
    void ParsePlainText();

    // Tables (table_builder.cpp).
    struct TableState;
    void ParseTable(int level);
    // Hands the cell being filled to its row; any other list being filled is dropped.
    void FinishCell(TableState& state);
    // What every cell and the caption start from: no open link, the table's fonts and styles.
    void RestoreTableFonts(int savedFontCount, platform::FontStyles savedStyle);

    // Text-level content.
    bool HandlesInPre(Symbol sym) const;
    void ParseInline(int level, Symbol sym, bool preMode);
    void ParseStyle(int level, Symbol sym);
    void ParseFixedPitch();
    void ParseFixedPitchEnd();
    void ParseAddress(int level);
    void ParseAddressEnd();
    bool ParseFont(Symbol sym, bool preMode);
    bool ParseBigSmall(Symbol sym);
    void StartLink(int level);
    void EndLink();
    void ParseMap();
    void ParseImage(int level);
    void ParseScript();
    void ParseSound();
    void ParseMeta();
    void ParseTitle();
    void ParseBase();
    void ParseBodyTag(int level);

    // Forms (form_builder.cpp).
    void ParseForm();
    void ParseFormEnd();
    void ParseControl(int level, Symbol sym);
    void ParseSelect(ListBoxControl& control);
    void ParseTextArea(TextAreaControl& control);

    // Sections and fonts.
    void FlushSection();
    void EnsureSection(int level);
    std::unique_ptr<TextSection> NewTextSection(int level, uint8_t justify);
    std::unique_ptr<TextSection> NewPreformattedLine(int level);
    void AddToCell(std::unique_ptr<Section> section);
    void ApplyFont();
    bool PushFont();
    void PopFont();
    // The face, size and pitch of preformatted text and of TT, CODE, KBD and SAMP.
    void MakeTopFontFixedPitch();
    DocFont& TopFont() { return openFonts_.back(); }
    int OpenFontCount() const { return static_cast<int>(openFonts_.size()); }
    uint8_t ParagraphAlignment() const;

    // One more level of block nesting for as long as it lives; see kMaxNesting.
    class NestingScope {
    public:
        explicit NestingScope(DocumentBuilder& builder);
        NestingScope(const NestingScope&) = delete;
        NestingScope& operator=(const NestingScope&) = delete;
        ~NestingScope();

    private:
        DocumentBuilder& builder_;
    };
    bool AtNestingLimit() const { return nesting_ >= kMaxNesting; }
    // At the nesting limit a list or division start opens nothing; it is counted, so that its end tag
    // is taken away again instead of closing the construct around it.
    void FlattenStart(Symbol sym);
    bool ConsumeFlattenedEnd();

    void Next() { lexer_.NextSymbol(); }
    Symbol Sym() const { return lexer_.CurSym(); }
    AttributeList& Attributes() { return lexer_.TagAttributes(); }

    Lexer lexer_;
    Document& TheDocument;
    Cell* CurrentCell;
    std::unique_ptr<TextSection> CurrentSection;
    AnchorNameList& AnchorNames;
    std::vector<DocFont> openFonts_;
    UrlTarget CurrentUrl;
    bool InLink = false;
    // The form that controls join; a control outside any FORM makes one without attributes.
    Form* OpenForm = nullptr;
    uint8_t Justify = 1;
    int BaseFontStep = kBaseFontStep;
    ParseHandlers handlers_;
    int nesting_ = 0;
    int flattenedLists_ = 0;
    int flattenedDivisions_ = 0;
};

}  // namespace vqx::html
