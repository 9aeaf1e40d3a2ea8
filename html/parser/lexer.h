#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/stream.h"
#include "base/string_list.h"
#include "html/parser/parse_error.h"
#include "html/resources/attribute.h"
#include "html/resources/symbols.h"

namespace vqx::html {

// Where the lexer's characters come from. skInclude is entered by an include directive and left, back
// to the source that held the directive, when the included text is used up.
enum LexerSource { skFile, skBuffer, skStrings, skStream, skInclude };

// The include event: Command is the directive's name ("include"), Params one line per parameter in the
// form NAME="value". The handler puts the text to read in place of the directive into Buffer; the lexer
// keeps its own copy, so the handler need not keep it alive.
using IncludeHandler =
    std::function<void(const std::string& Command, base::StringList<> Params, std::string& Buffer)>;

// Rewrites a quoted HREF or SRC value of an A, IMG, FRAME or BGSOUND tag (value in, replacement out).
using LinkPathHookType = std::function<std::string(const std::string& value)>;

// Whether a byte of UTF-8 text begins a character rather than continuing one: tokens are counted in
// characters and cut only where one ends.
inline bool StartsCharacter(uint8_t byte) { return (byte & 0xC0) != 0x80; }
inline bool StartsCharacter(char byte) { return StartsCharacter(static_cast<uint8_t>(byte)); }

// Turns an HTML source into symbols for the document builder. One lexer belongs to one parse from its
// start to its end: the builder sets the source and the events, primes it with NextChar and NextSymbol,
// and reads CurSym, TokenText, HeadingLevel and TagAttributes after each step. Texts are UTF-8: a
// page's bytes are decoded when its source is set, and the markup, all ASCII, is read byte by byte;
// a character of several bytes passes through as its bytes. The source is not owned and
// must outlive the parse.
class Lexer {
public:
    // Every source gives this character when it has no more; one inside a source ends the document.
    static constexpr uint8_t kEndMarker = 26;
    // In characters.
    static constexpr size_t kMaxTextRun = 100;
    static constexpr size_t kMaxTagName = 150;
    static constexpr size_t kMaxValue = 255;

    Lexer() = default;
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // Choosing a source starts reading from its beginning; a file or stream is read whole then, to be
    // decoded. A file that cannot be opened raises base::FileOpenError.
    void SetFileSource(const std::string& path);
    void SetBufferSource(const char* first, const char* last);
    void SetStringsSource(const base::StringList<>& lines);
    void SetStreamSource(base::Stream& stream);  // positions the stream at 0

    // Set by the owner of the parse before it starts.
    LinkPathHookType LinkPathHook;
    IncludeHandler OnInclude;

    // Modes the document builder switches.
    bool PreMode = false;           // text runs keep spaces and line ends
    bool ScriptMode = false;        // a script body is read: "<!" starts no comment
    bool ParagraphPending = false;  // cleared by the next symbol that puts something on the page

    char CurChar() const { return static_cast<char>(curChar_); }
    char CurUpper() const { return static_cast<char>(curUpper_); }
    Symbol CurSym() const { return curSym_; }
    const std::string& TokenText() const { return tokenText_; }
    int32_t HeadingLevel() const { return headingLevel_; }
    AttributeList& TagAttributes() { return tagAttributes_; }
    const AttributeList& TagAttributes() const { return tagAttributes_; }
    LexerSource SourceKind() const { return sourceKind_; }
    // Where the last tag, comment or declaration began: the line (from 1) and the column (from 1, in
    // characters of the page as read) of its "<". Text an include directive brings in counts as the
    // directive's own place.
    int32_t TagLine() const { return tagLine_; }
    int32_t TagColumn() const { return tagColumn_; }

    // The next raw character of the current source, no normalisation.
    uint8_t ReadSourceChar()
    {
        if (pos_ < end_)
            return *pos_++;
        return RefillSourceChar();
    }
    // The next character with line ends and tabs normalised.
    void GetChar()
    {
        uint8_t c;
        if (hasPushedBack_) {
            c = pushedBack_;
            hasPushedBack_ = false;
        } else {
            c = ReadSourceChar();
        }
        if (c == 13 || c == 10)
            c = ReadLineEnd(c);
        else if (c == '\t')
            c = ' ';
        curChar_ = c;
        curUpper_ = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
        if (c == kEndMarker && inComment_)
            RaiseOpenComment();
    }
    // GetChar, with comments and declarations removed and include directives expanded.
    void NextChar()
    {
        GetChar();
        if (curUpper_ == '<' && !ScriptMode)
            CheckMarkup();
    }
    void SkipBlanks();

    void NextSymbol();
    // The bodies of TEXTAREA and SCRIPT, read line by line until their end tag.
    void NextTextAreaSymbol();
    void NextScriptSymbol();

private:
    struct ReadAttr {
        Symbol symbol = symOtherAttribute;
        int32_t value = 0;
        std::string name;
        std::string text;
    };

    uint8_t RefillSourceChar();
    uint8_t ReadLineEnd(uint8_t first);
    [[noreturn]] static void RaiseOpenComment();
    // On a "<" outside a script: looks at the next raw character for a comment or declaration.
    void CheckMarkup();
    void AdvancePlain();
    void StartSource(LexerSource kind);
    // Reads page, a whole page's bytes that outlive the parse, as engine text.
    void ReadPage(std::string_view page);
    // Characters of the current source taken so far, less one given back.
    size_t SourceOffset() const
    {
        return bufferBase_ + static_cast<size_t>(pos_ - bufferStart_) - (hasPushedBack_ ? 1 : 0);
    }
    // Takes the current "<" as the start of a tag or comment.
    void MarkTag();
    // The bytes of the current line before offset (a position of the current source) that continue a
    // character; tags of one line are met in order, so each byte is looked at once.
    size_t LineContinuationsBefore(size_t offset);
    void PushBack(uint8_t c)
    {
        pushedBack_ = c;
        hasPushedBack_ = true;
    }

    void SkipMarkup();
    void SkipStyleSheet();
    void SkipComment();
    void SkipDeclaration();
    void ProcessInclude();

    void ReadTag();
    // Hands take the letters (and hyphens, when asked) from the current character on, in upper case;
    // the first character after them is current.
    template <typename Take>
    void ReadLetters(bool hyphens, Take&& take);
    // Appends to an attribute's text (as far as its cap) the characters that follow the current one in
    // the buffer for as long as each is plain (one that GetChar and NextChar would take as it stands),
    // and moves past them all; the character after them is to be read next.
    template <typename Plain>
    void TakeFromBuffer(std::string& text, Plain plain);
    void ClearAttributes();
    // Adds attr_ to the tag's attributes.
    void KeepAttribute();
    bool ReadAttribute(Symbol tag, ReadAttr& attr);
    void ReadQuotedValue(Symbol tag, ReadAttr& attr);
    void ReadNumberValue(ReadAttr& attr);
    void ReadBareValue(ReadAttr& attr);
    void ReadEntity();
    bool ReadText();

    // The current character.
    uint8_t curChar_ = kEndMarker;
    uint8_t curUpper_ = kEndMarker;
    // One character of look-ahead given back. A flag beside it rather than 0 for none, so that a NUL
    // in the source is not lost.
    uint8_t pushedBack_ = 0;
    bool hasPushedBack_ = false;
    // Inside "<!" ... ">": the end of the source there is an error.
    bool inComment_ = false;
    // Reading a directive's parameters: a directive inside them is a plain comment.
    bool inDirective_ = false;

    Symbol curSym_ = symEof;
    std::string tokenText_;
    int32_t headingLevel_ = 0;
    AttributeList tagAttributes_;
    // Attributes of earlier tags, to be filled again rather than made anew for every tag.
    std::vector<std::unique_ptr<Attribute>> spareAttributes_;
    ReadAttr attr_;

    // The source. pos_..end_ is the part of the current buffer not read yet; each kind refills it.
    LexerSource sourceKind_ = skBuffer;
    LexerSource savedSourceKind_ = skBuffer;
    const uint8_t* pos_ = nullptr;
    const uint8_t* end_ = nullptr;
    const uint8_t* savedPos_ = nullptr;
    const uint8_t* savedEnd_ = nullptr;
    // What positions are counted from: the characters of the buffers before this one, where this one
    // starts, and the start of the current line.
    size_t bufferBase_ = 0;
    const uint8_t* bufferStart_ = nullptr;
    size_t savedBufferBase_ = 0;
    const uint8_t* savedBufferStart_ = nullptr;
    size_t lineStart_ = 0;
    size_t markupOffset_ = 0;  // just past the last "<" met
    int32_t line_ = 1;
    int32_t tagLine_ = 0;
    int32_t tagColumn_ = 0;
    // The text of the source (and of the one an include returns to) is ASCII alone: its characters are its
    // bytes, and none need counting.
    bool ascii_ = false;
    bool savedAscii_ = false;
    // Columns count characters: the bytes that continue one, from the line's start up to columnTo_.
    size_t columnTo_ = 0;
    size_t lineContinuations_ = 0;
    const base::StringList<>* lines_ = nullptr;
    size_t nextLine_ = 0;
    std::string lineBuffer_;
    std::string pageBytes_;  // a file's or stream's
    std::string decoded_;
    base::StringList<> decodedLines_;
    std::string includeText_;
};

}  // namespace vqx::html
