/*
 * Reads the frame structure of a page. One pass collects the title, base, META entries and the
 * tree of FRAMESET and FRAME tags; a shorter one only tells whether a FRAMESET comes before body
 * content. ParseFrameDocument and IsFrameDocument each make a reader for a single read, give it
 * the source, and let Run prime the lexer and call the pass. The routines share the lexer's
 * current symbol: a nested read leaves the symbol it stopped at current, and the calling loop
 * decides whether to step past it.
 */
#include "html/parser/frame_document.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "html/parser/title_text.h"

namespace vqx::html {

namespace {

constexpr size_t kMaxScript = 32500;
// FRAMESETs read one inside the other recurse; past this depth a FRAMESET start opens nothing (its end
// tag is taken away with it), so that a hostile page cannot exhaust the stack. Frames deeper than a
// few levels are never shown anyway.
constexpr int kMaxSetDepth = 32;

// The tags that mark a page as having ordinary content, at which both passes stop looking for
// frames. Text and tags not listed here do not stop them.
bool IsBodySymbol(Symbol sym)
{
    switch (sym) {
    case symBody: case symP: case symH: case symHr: case symOl: case symUl: case symDir: case symMenu:
    case symDl: case symAddress: case symBlockquote: case symPre: case symImg: case symTable: case symForm:
        return true;
    default:
        return false;
    }
}

// A missing attribute and one with empty text give the same result.
std::string TextOf(const AttributeList& attributes, Symbol symbol)
{
    const Attribute* a = attributes.Find(symbol);
    return a ? a->Text : std::string();
}

// Copies the attributes themselves, not the pointers to them, so that a node keeps its values
// after the lexer has moved on to later tags.
std::vector<Attribute> CopyOf(const AttributeList& attributes)
{
    std::vector<Attribute> copy;
    copy.reserve(attributes.Count());
    for (const auto& a : attributes)
        copy.push_back(*a);
    return copy;
}

class FrameDocumentReader {
public:
    FrameDocumentReader(const FrameDocumentHandlers& handlers, bool withSound) : handlers_(handlers)
    {
        // The lexer calls these two itself, so they must be in place before Run reads the first
        // character.
        lexer_.OnInclude = handlers.OnInclude;
        lexer_.LinkPathHook = handlers.LinkPathHook;
        if (!withSound)
            handlers_.OnSoundRequest = nullptr;
    }

    void SetSource(const DocumentSource& source)
    {
        switch (source.Kind) {
        case skFile: lexer_.SetFileSource(source.Path); break;
        case skStrings: lexer_.SetStringsSource(*source.Strings); break;
        case skStream: lexer_.SetStreamSource(*source.Stream); break;
        // A null buffer counts as empty whatever its Length, so start and end are then the same
        // pointer.
        default: lexer_.SetBufferSource(source.Buffer, source.Buffer + (source.Buffer ? source.Length : 0)); break;
        }
        // Run depends on this to decide what to do with a ParseError, so the source has to be set
        // first.
        isFile_ = source.Kind == skFile;
    }

    // Runs a read, absorbing the open-comment error of a file as its parse would.
    template <typename F>
    void Run(F read)
    {
        try {
            lexer_.NextChar();
            lexer_.NextSymbol();
            read();
        } catch (const ParseError&) {
            // What the pass had stored before the error stays with the caller, because the pass
            // writes into the caller's variables.
            if (!isFile_)
                throw;
        }
    }

    void ReadDocument(FrameDocument& doc)
    {
        while (Sym() != symEof && !IsBodySymbol(Sym())) {
            switch (Sym()) {
            case symTitle:
                ReadTitle(doc);
                continue;  // the tag that ended the title is looked at as it stands
            case symBase:
                for (const auto& a : Attributes()) {
                    if (a->Symbol == symHref)
                        doc.Base = a->Text;
                    else if (a->Symbol == symTarget)
                        doc.BaseTarget = a->Text;
                }
                break;
            case symBgsound: ReadSound(); break;
            case symMeta:
                doc.Metas.push_back(MetaTag{TextOf(Attributes(), symHttpEquiv), TextOf(Attributes(), symName),
                                            TextOf(Attributes(), symContent)});
                break;
            case symFrameset:
                doc.HasFrameSet = true;
                doc.TopSets.emplace_back();
                ReadFrameSet(doc, doc.TopSets.back(), 1);
                break;
            case symNoframes: SkipNoFrames(); break;
            case symScript: ReadScript(handlers_.OnScript); break;
            default: break;
            }
            Next();
        }
    }

    bool FindFrameSet()
    {
        while (Sym() != symEof) {
            if (IsBodySymbol(Sym()))
                return false;
            // Returns at the first FRAMESET without reading its contents.
            if (Sym() == symFrameset)
                return true;
            // The script is read and dropped, so that a FRAMESET tag written inside its text is
            // not taken for one of the page.
            if (Sym() == symScript)
                ReadScript(nullptr);
            Next();
        }
        return false;
    }

private:
    void Next() { lexer_.NextSymbol(); }
    Symbol Sym() const { return lexer_.CurSym(); }
    AttributeList& Attributes() { return lexer_.TagAttributes(); }

    void ReadTitle(FrameDocument& doc)
    {
        doc.Title = ReadTitleText(lexer_);
    }

    void ReadSound()
    {
        const Attribute* src = Attributes().Find(symSrc);
        if (!handlers_.OnSoundRequest || !src)
            return;
        const Attribute* loop = Attributes().Find(symLoop);
        // Without LOOP the sound plays once. The clamp keeps the cast below from wrapping: a LOOP
        // of 100000 becomes 32767.
        const int32_t count = loop ? std::clamp<int32_t>(loop->Value, INT16_MIN, INT16_MAX) : 1;
        handlers_.OnSoundRequest(src->Text, static_cast<int16_t>(count), false);
    }

    // The body is read in script mode up to its end tag, which stays the current symbol.
    void ReadScript(const ScriptHandler& handler)
    {
        // Taken before the first script symbol is read, while the SCRIPT tag is still the current
        // one.
        const std::string language = TextOf(Attributes(), symLanguage);
        std::string script;
        lexer_.ScriptMode = true;
        try {
            lexer_.NextScriptSymbol();
            while (Sym() != symScriptEnd && Sym() != symEof) {
                if (handler) {
                    std::string_view text = Sym() == symEol ? std::string_view("\r\n") : std::string_view(lexer_.TokenText());
                    // A line end counts as two characters. With 32497 collected it still fits,
                    // giving 32499; with 32498 the sum reaches the limit and it is left out.
                    if (script.size() + text.size() < kMaxScript)
                        script.append(text);
                }
                lexer_.NextScriptSymbol();
            }
        } catch (...) {
            // Script mode is switched off on the error path too, and the error goes on to Run.
            lexer_.ScriptMode = false;
            throw;
        }
        lexer_.ScriptMode = false;
        if (handler)
            handler(language, script);
    }

    void SkipNoFrames()
    {
        while (Sym() != symNoframesEnd && Sym() != symEof)
            Next();
    }

    // Fills the set from the current FRAMESET tag and its contents, calling itself for inner sets.
    // It returns with the matching end tag, or the end of the page, as the current symbol.
    void ReadFrameSet(FrameDocument& doc, FrameNode& set, int depth)
    {
        set.IsSet = true;
        set.Attributes = CopyOf(Attributes());
        Next();
        // Counts the starts that opened nothing, so that their end tags do not close this set. Two
        // such starts make it 2, the next two end tags bring it back to 0, and the third ends the
        // set. Frames between them become children of this set.
        int flattened = 0;
        while (Sym() != symEof) {
            if (Sym() == symFramesetEnd) {
                if (flattened == 0)
                    break;
                --flattened;
            } else if (Sym() == symFrame) {
                FrameNode frame;
                frame.Attributes = CopyOf(Attributes());
                set.Children.push_back(std::move(frame));
            } else if (Sym() == symFrameset) {
                if (depth >= kMaxSetDepth) {
                    ++flattened;
                } else {
                    set.Children.emplace_back();
                    // The reference to the new child stays valid during the call, since the inner
                    // read adds only to the child's own list.
                    ReadFrameSet(doc, set.Children.back(), depth + 1);
                }
            } else if (Sym() == symNoframes) {
                SkipNoFrames();
            } else if (Sym() == symScript) {
                ReadScript(handlers_.OnScript);
            }
            // The nested reads above can stop at the end of the page, and then there is nothing to
            // step past.
            if (Sym() == symEof)
                break;
            Next();
        }
        // BASE is not read inside a set, so an outer set and its inner ones get the same values:
        // those of the BASE tags before the outermost FRAMESET.
        set.Base = doc.Base;
        set.BaseTarget = doc.BaseTarget;
    }

    FrameDocumentHandlers handlers_;
    Lexer lexer_;
    bool isFile_ = false;
};

}  // namespace

DocumentSource DocumentSource::File(const std::string& path)
{
    DocumentSource s;
    s.Kind = skFile;
    s.Path = path;
    return s;
}

// Only the pointer is kept, so the buffer has to outlive the read; the same goes for the strings
// and the stream below.
DocumentSource DocumentSource::Memory(const char* buffer, int32_t length)
{
    DocumentSource s;
    s.Kind = skBuffer;
    s.Buffer = buffer;
    s.Length = length;
    return s;
}

DocumentSource DocumentSource::Lines(const base::StringList<>& strings)
{
    DocumentSource s;
    s.Kind = skStrings;
    s.Strings = &strings;
    return s;
}

DocumentSource DocumentSource::FromStream(base::Stream& stream)
{
    DocumentSource s;
    s.Kind = skStream;
    s.Stream = &stream;
    return s;
}

FrameDocument ParseFrameDocument(const DocumentSource& source, const FrameDocumentHandlers& handlers)
{
    FrameDocument doc;
    FrameDocumentReader reader(handlers, true);
    reader.SetSource(source);
    reader.Run([&] { reader.ReadDocument(doc); });
    return doc;
}

bool IsFrameDocument(const DocumentSource& source, const FrameDocumentHandlers& handlers)
{
    // Stays false when the read of a file ends in an absorbed error before a FRAMESET was met.
    bool found = false;
    FrameDocumentReader reader(handlers, false);
    reader.SetSource(source);
    reader.Run([&] { found = reader.FindFrameSet(); });
    return found;
}

}  // namespace vqx::html
