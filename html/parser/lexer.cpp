#include "html/parser/lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/exception.h"
#include "base/short_text.h"
#include "base/text_encoding.h"
#include "base/utf8.h"
#include "base/windows1252.h"
#include "html/parser/page_charset.h"
#include "html/resources/decimal.h"
#include "html/resources/vocabulary.h"

namespace vqx::html {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

bool IsLetter(uint8_t upper) { return upper >= 'A' && upper <= 'Z'; }
uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The character a numeric reference stands for: a tab is a space; the codes 128..159 are Windows'
// characters there, as pages of the era meant them (&#150; a dash); a line feed and every other code
// of a character is that character. NUL, a surrogate and a code past the last character stand for
// no character and show as U+FFFD. Nothing for the other control codes, which stay as written.
std::optional<char32_t> ReferencedCharacter(int32_t code)
{
    if (code == 9)
        return U' ';
    if (code >= 128 && code <= 159)
        return base::Windows1252ToUnicode(static_cast<unsigned char>(code));
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return U'\uFFFD';
    if (code == 10 || code >= 32)
        return static_cast<char32_t>(code);
    return std::nullopt;
}

// The symbols that put something on the page end a pending paragraph: a paragraph tag followed only by
// other tags gives one paragraph space.
bool EndsPendingParagraph(Symbol symbol)
{
    switch (symbol) {
    case symBr: case symH: case symHr: case symImg: case symText: case symTable: case symInput:
    case symTextarea: case symSelect:
        return true;
    default:
        return false;
    }
}

// The characters that a text run takes as they are, outside and inside preformatted text: no control
// character, no markup, and a blank only where blanks are kept.
constexpr std::array<bool, 256> PlainCharacters(bool keepBlanks)
{
    std::array<bool, 256> plain{};
    for (int c = ' '; c < 256; ++c)
        plain[static_cast<size_t>(c)] = c != '<' && c != '&' && (keepBlanks || c != ' ');
    return plain;
}
constexpr std::array<bool, 256> kPlainText = PlainCharacters(false);
constexpr std::array<bool, 256> kPlainInPre = PlainCharacters(true);

// Where the part of p..stop ends that a text run takes as it stands: each character plain, or outside
// preformatted text a single blank between two plain characters, which collapses to itself. Text is
// most of a page, so the bytes are looked at sixteen at a time where the processor allows it.
const uint8_t* PlainRunEnd(const uint8_t* p, const uint8_t* stop, bool preMode)
{
#if defined(__SSE2__)
    const __m128i control = _mm_set1_epi8(31);
    const __m128i open = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i blank = _mm_set1_epi8(' ');
    // The bytes that are neither plain nor a blank: control characters, "<" and "&".
    auto markup = [&](__m128i v) {
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, control), v);
        return _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, amp)));
    };
    // Outside preformatted text a blank ends the run unless a plain character follows it, so the byte
    // after the sixteen must be there to be looked at.
    const ptrdiff_t needed = preMode ? 16 : 17;
    while (stop - p >= needed) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i ends = markup(v);
        if (!preMode) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i notPlain = _mm_or_si128(markup(next), _mm_cmpeq_epi8(next, blank));
            ends = _mm_or_si128(ends, _mm_and_si128(_mm_cmpeq_epi8(v, blank), notPlain));
        }
        if (const int mask = _mm_movemask_epi8(ends))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    const std::array<bool, 256>& plain = preMode ? kPlainInPre : kPlainText;
    for (;;) {
        if (p < stop && plain[*p])
            ++p;
        else if (p + 1 < stop && *p == ' ' && kPlainText[p[1]])
            p += 2;
        else
            return p;
    }
}

// Tokens are set with assign(count, char) rather than from a literal: GCC 12 at -O3 warns falsely
// (-Wrestrict) on assigning a literal to a member string here.

void AppendCapped(std::string& text, std::string_view more, size_t cap)
{
    if (text.size() < cap)
        text.append(more.substr(0, cap - text.size()));
}

// An attribute's value keeps kMaxValue characters: its bytes are taken up to as many as that many
// characters can need, and cut where the last character ends once the value is read.
constexpr size_t kMaxValueBytes = 4 * Lexer::kMaxValue;

void CutValue(std::string& text)
{
    if (text.size() > Lexer::kMaxValue)
        text.resize(base::PrefixOfChars(text, Lexer::kMaxValue));
}

// The characters that begin in bytes. Every byte of text passes here, so eight are looked at a time: a
// byte that continues a character is 10xxxxxx, its top bit set and the one below it clear.
size_t CharacterStarts(const uint8_t* first, const uint8_t* last)
{
    const size_t count = static_cast<size_t>(last - first);
    size_t continuations = 0;
    for (; last - first >= 8; first += 8) {
        uint64_t bytes;
        std::memcpy(&bytes, first, sizeof bytes);
        // One bit a byte, summed by a multiplication that adds the eight bytes into the top one.
        const uint64_t marked = (bytes & ~(bytes << 1) & 0x8080808080808080ull) >> 7;
        continuations += static_cast<size_t>((marked * 0x0101010101010101ull) >> 56);
    }
    for (; first < last; ++first)
        continuations += StartsCharacter(*first) ? 0 : 1;
    return count - continuations;
}

}  // namespace

// --- Sources ---

void Lexer::StartSource(LexerSource kind)
{
    sourceKind_ = kind;
    savedSourceKind_ = kind;
    pos_ = end_ = nullptr;
    bufferBase_ = lineStart_ = markupOffset_ = 0;
    columnTo_ = lineContinuations_ = 0;
    bufferStart_ = nullptr;
    line_ = 1;
    tagLine_ = tagColumn_ = 0;
    hasPushedBack_ = false;
    ascii_ = savedAscii_ = false;
    lines_ = nullptr;
    nextLine_ = 0;
}

namespace {

// The stream from its start to its end.
std::string ReadWhole(base::Stream& stream)
{
    stream.SetPosition(0);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(std::max<int64_t>(stream.Size(), 0)));
    char chunk[4096];
    // A stream may hand out fewer bytes than asked before its end; only a read that gives nothing
    // means the end.
    while (const size_t n = stream.Read(chunk, sizeof chunk))
        bytes.append(chunk, n);
    return bytes;
}

}  // namespace

void Lexer::ReadPage(std::string_view page)
{
    const PageTextView view = PageText(page, decoded_);
    const std::string_view text = view.Text;
    ascii_ = savedAscii_ = view.Ascii;
    pos_ = bufferStart_ = reinterpret_cast<const uint8_t*>(text.data());
    end_ = pos_ + text.size();
}

void Lexer::SetFileSource(const std::string& path)
{
    base::FileStream file(path, base::FileMode::OpenRead);
    StartSource(skFile);
    pageBytes_ = ReadWhole(file);
    ReadPage(pageBytes_);
}

void Lexer::SetBufferSource(const char* first, const char* last)
{
    StartSource(skBuffer);
    ReadPage(std::string_view(first, static_cast<size_t>(last - first)));
}

void Lexer::SetStringsSource(const base::StringList<>& lines)
{
    StartSource(skStrings);
    lines_ = &lines;
    std::string head;
    for (size_t i = 0; i < lines.Count() && head.size() < kCharsetDeclarationReach; ++i)
        head.append(lines[i]).push_back(static_cast<char>(kCr));
    const PageEncoding encoding = EncodingOfPage(head);
    bool asWritten = true;
    for (size_t i = 0; i < lines.Count() && asWritten; ++i)
        asWritten = base::DecodesToItself(lines[i], encoding.Encoding);
    if (asWritten && encoding.MarkLength == 0) {
        ascii_ = savedAscii_ = encoding.Encoding == base::kWindows1252;
        return;
    }
    // Line ends are ASCII in every set a page can declare in its head, so each line decodes alone.
    decodedLines_.Clear();
    for (size_t i = 0; i < lines.Count(); ++i)
        decodedLines_.Add(base::DecodeToUtf8(std::string_view(lines[i]).substr(i == 0 ? encoding.MarkLength : 0),
                                             encoding.Encoding));
    lines_ = &decodedLines_;
}

void Lexer::SetStreamSource(base::Stream& stream)
{
    StartSource(skStream);
    pageBytes_ = ReadWhole(stream);
    ReadPage(pageBytes_);
}

// Called when the current buffer is used up: fills the next one from the source, or gives the end marker.
uint8_t Lexer::RefillSourceChar()
{
    if (sourceKind_ != skInclude) {
        bufferBase_ += static_cast<size_t>(end_ - bufferStart_);
        bufferStart_ = end_;
    }
    switch (sourceKind_) {
    case skBuffer:
    case skFile:
    case skStream:
        return kEndMarker;
    case skStrings: {
        if (!lines_ || nextLine_ >= lines_->Count())
            return kEndMarker;
        // Each line ends with a carriage return, so line ends survive as the builder expects them.
        lineBuffer_ = (*lines_)[nextLine_++];
        lineBuffer_.push_back(static_cast<char>(kCr));
        pos_ = bufferStart_ = reinterpret_cast<const uint8_t*>(lineBuffer_.data());
        end_ = pos_ + lineBuffer_.size();
        return *pos_++;
    }
    case skInclude:
        sourceKind_ = savedSourceKind_;
        ascii_ = savedAscii_;
        pos_ = savedPos_;
        end_ = savedEnd_;
        bufferBase_ = savedBufferBase_;
        bufferStart_ = savedBufferStart_;
        return ReadSourceChar();
    }
    return kEndMarker;
}

// --- Characters ---

// CR LF, LF CR, and a lone CR or LF are all one line end.
uint8_t Lexer::ReadLineEnd(uint8_t first)
{
    uint8_t next = ReadSourceChar();
    if (!((first == kCr && next == kLf) || (first == kLf && next == kCr)))
        PushBack(next);
    if (sourceKind_ != skInclude) {
        ++line_;
        lineStart_ = SourceOffset();
    }
    return kCr;
}

void Lexer::MarkTag()
{
    if (sourceKind_ == skInclude)
        return;
    tagLine_ = line_;
    // Just past the "<" the offset, counted from 1, is its column. The look-ahead for a comment has
    // taken or given back at most one character since; a "<" met where no comment can start (right
    // after a script) is the current character, just taken.
    const size_t now = SourceOffset();
    const size_t offset = now + 1 >= markupOffset_ && now <= markupOffset_ + 1 && markupOffset_ > lineStart_
                              ? markupOffset_
                              : now;
    tagColumn_ = static_cast<int32_t>(offset - lineStart_ - LineContinuationsBefore(offset));
}

size_t Lexer::LineContinuationsBefore(size_t offset)
{
    if (ascii_)
        return 0;
    if (columnTo_ < lineStart_ || columnTo_ > offset) {
        columnTo_ = lineStart_;
        lineContinuations_ = 0;
    }
    // Only the current buffer is at hand; a line that began in an earlier one counts from its start.
    const size_t bufferEnd = bufferBase_ + static_cast<size_t>(end_ - bufferStart_);
    if (const size_t from = std::max(columnTo_, bufferBase_), to = std::min(offset, bufferEnd); from < to) {
        const uint8_t* first = bufferStart_ + (from - bufferBase_);
        lineContinuations_ += (to - from) - CharacterStarts(first, first + (to - from));
    }
    columnTo_ = offset;
    return lineContinuations_;
}

void Lexer::RaiseOpenComment()
{
    throw ParseError("Open Comment at End of HTML File");
}

void Lexer::CheckMarkup()
{
    do {
        // Taken before the look-ahead below: at the end of a source a character given back was never
        // read from it.
        markupOffset_ = SourceOffset();
        // GetChar has just taken any character given back, so the one after the "<" is looked at in
        // the buffer where it can be; given back, it would keep the tag's name from being read from
        // the buffer at once.
        if (pos_ < end_) {
            if (*pos_ != '!')
                return;
            ++pos_;
        } else if (uint8_t peeked = ReadSourceChar(); peeked != '!') {
            PushBack(peeked);  // the "<" stays current
            return;
        }
        // A run of comments is skipped as one: the character after the last ">" becomes current.
        MarkTag();
        SkipMarkup();
        GetChar();
    } while (curUpper_ == '<');
}

void Lexer::SkipBlanks()
{
    while (curChar_ == ' ' || curChar_ == kCr)
        NextChar();
}

// Starts after "<!": a comment, an include directive inside a comment, or a declaration.
void Lexer::SkipMarkup()
{
    const bool outer = inComment_;
    inComment_ = true;
    GetChar();
    if (curChar_ == '-') {
        GetChar();
        if (curChar_ == '-') {
            GetChar();
            if (OnInclude && curChar_ == '#' && sourceKind_ != skInclude && !inDirective_)
                ProcessInclude();
            else
                SkipComment();
        } else {
            SkipDeclaration();
        }
    } else {
        SkipDeclaration();
    }
    inComment_ = outer;
}

// Starts on the first character after "<!--". Two or more hyphens close the comment when a ">" follows
// them, also with blanks between.
void Lexer::SkipComment()
{
    for (;;) {
        while (curChar_ != '-')
            GetChar();
        GetChar();
        if (curChar_ != '-')
            continue;
        while (curChar_ == '-')
            GetChar();
        while (curChar_ == ' ' || curChar_ == kCr)
            GetChar();
        if (curChar_ == '>')
            return;
    }
}

void Lexer::SkipDeclaration()
{
    while (curUpper_ != '>')
        GetChar();
}

// Starts on the "#" after "<!--". The included text is read as if it stood in place of the directive;
// it is not itself searched for directives.
void Lexer::ProcessInclude()
{
    inDirective_ = true;
    std::string command;
    GetChar();
    while (IsLetter(curUpper_)) {
        if (command.size() < kMaxValue)
            command.push_back(static_cast<char>(curChar_));
        GetChar();
    }
    base::StringList<> params;
    ReadAttr attr;
    while (ReadAttribute(symUnknownTag, attr))
        params.Add(attr.name + "=\"" + attr.text + "\"");
    SkipComment();
    inDirective_ = false;

    std::string buffer;
    OnInclude(command, std::move(params), buffer);
    if (buffer.empty())
        return;
    // Engine text: a stray byte is the Windows character it always stood for.
    includeText_ = base::DecodesToItself(buffer, base::kUtf8) ? std::move(buffer) : base::ToWellFormedUtf8(buffer);
    savedSourceKind_ = sourceKind_;
    savedPos_ = pos_;
    savedEnd_ = end_;
    savedBufferBase_ = bufferBase_;
    savedBufferStart_ = bufferStart_;
    sourceKind_ = skInclude;
    ascii_ = false;
    pos_ = reinterpret_cast<const uint8_t*>(includeText_.data());
    end_ = pos_ + includeText_.size();
}

// NextChar for the common case inside a text run: a next character in the buffer that no rule of
// GetChar or NextChar changes (printable, not "<") is taken directly.
void Lexer::AdvancePlain()
{
    if (!hasPushedBack_ && pos_ < end_ && *pos_ >= ' ' && *pos_ != '<') {
        const uint8_t c = *pos_++;
        curChar_ = c;
        curUpper_ = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
        return;
    }
    NextChar();
}

// --- Symbols ---

void Lexer::NextSymbol()
{
    tokenText_.clear();
    if (curChar_ == kEndMarker) {
        curSym_ = symEof;
    } else if (curUpper_ == '<') {
        MarkTag();
        ReadTag();
    } else if (curUpper_ == '&') {
        ReadEntity();
    } else if (!ReadText()) {
        curSym_ = symOtherChar;
        tokenText_.push_back(static_cast<char>(curChar_));
        NextChar();
    }
    if (ParagraphPending && EndsPendingParagraph(curSym_))
        ParagraphPending = false;
}

// Starts on "<".
void Lexer::ReadTag()
{
    NextChar();
    bool endTag = false;
    if (curChar_ == '/') {
        endTag = true;
        NextChar();
    } else if (!IsLetter(curUpper_)) {
        curSym_ = symText;  // a "<" that starts no tag is text; what follows it stays current
        tokenText_.assign(1, '<');
        return;
    }

    curSym_ = symUnknownTag;
    // A name longer than any tag's is an unknown tag, whatever its first letters say.
    std::array<char, kLongestTagName> name;
    size_t length = 0;
    bool fits = true;
    ReadLetters(false, [&](uint8_t upper) {
        if (length < name.size())
            name[length++] = static_cast<char>(upper);
        else
            fits = false;
    });
    if (const TagEntry* entry = fits ? FindTag(std::string_view(name.data(), length)) : nullptr)
        curSym_ = endTag ? entry->EndSymbol : entry->StartSymbol;
    const bool styleSheet = !endTag && fits && std::string_view(name.data(), length) == "STYLE";

    // H1 to H6 are one tag with a level; any other digit is dropped with the rest of the tag.
    SkipBlanks();
    headingLevel_ = 0;
    if ((curSym_ == symH || curSym_ == symHEnd) && curChar_ >= '1' && curChar_ <= '6') {
        headingLevel_ = curChar_ - '0';
        NextChar();
    }

    const bool collect = CollectsAttributes(curSym_);
    if (collect)
        ClearAttributes();
    while (ReadAttribute(curSym_, attr_))
        if (collect)
            KeepAttribute();

    while (curChar_ != '>' && curChar_ != kEndMarker)
        NextChar();
    if (styleSheet && curChar_ == '>')
        SkipStyleSheet();
    if (curChar_ == '>')
        NextChar();
}

// Starts on the ">" of a STYLE tag and ends on the ">" of its end tag (or at the end of the source): a
// style sheet, which pages began to carry in their HEAD, is no page text. The whole element is one
// unknown tag. As in a script, "<!--" there opens no comment, so a sheet hidden in one ends at its
// end tag all the same.
void Lexer::SkipStyleSheet()
{
    const bool script = ScriptMode;
    ScriptMode = true;
    NextChar();
    while (curChar_ != kEndMarker) {
        if (curChar_ != '<') {
            NextChar();
            continue;
        }
        NextChar();
        if (curChar_ != '/')
            continue;
        NextChar();
        std::string name;
        ReadLetters(false, [&](uint8_t upper) {
            if (name.size() < 6)
                name.push_back(static_cast<char>(upper));
        });
        if (name == "STYLE") {
            SkipBlanks();
            if (curChar_ == '>')
                break;
        }
    }
    ScriptMode = script;
}

// Letters and hyphens are never changed by GetChar and open no markup, so those that follow in the
// buffer are taken from it directly.
template <typename Take>
void Lexer::ReadLetters(bool hyphens, Take&& take)
{
    const auto inName = [hyphens](uint8_t upper) { return IsLetter(upper) || (hyphens && upper == '-'); };
    while (inName(curUpper_)) {
        take(curUpper_);
        if (!hasPushedBack_) {
            const uint8_t* p = pos_;
            for (; p < end_ && inName(Upper(*p)); ++p)
                take(Upper(*p));
            pos_ = p;
        }
        NextChar();
    }
}

template <typename Plain>
void Lexer::TakeFromBuffer(std::string& text, Plain plain)
{
    if (hasPushedBack_)
        return;
    const uint8_t* p = pos_;
    while (p < end_ && plain(*p))
        ++p;
    AppendCapped(text, std::string_view(reinterpret_cast<const char*>(pos_), static_cast<size_t>(p - pos_)), kMaxValueBytes);
    pos_ = p;
}

// The attributes of the tag before go back to the spares, whose texts keep their room for the next tags.
void Lexer::ClearAttributes()
{
    while (!tagAttributes_.Empty())
        spareAttributes_.push_back(tagAttributes_.Extract(tagAttributes_.Count() - 1));
}

void Lexer::KeepAttribute()
{
    if (spareAttributes_.empty()) {
        tagAttributes_.Emplace(attr_.symbol, attr_.value, attr_.text);
        return;
    }
    std::unique_ptr<Attribute> kept = std::move(spareAttributes_.back());
    spareAttributes_.pop_back();
    kept->Symbol = attr_.symbol;
    kept->Value = attr_.value;
    kept->Text.assign(attr_.text);
    tagAttributes_.Add(std::move(kept));
}

// Reads one attribute of the tag whose symbol is tag; false when no attribute starts here.
bool Lexer::ReadAttribute(Symbol tag, ReadAttr& attr)
{
    attr.symbol = symOtherAttribute;
    SkipBlanks();
    if (!IsLetter(curUpper_))
        return false;
    attr.name.clear();
    ReadLetters(true, [&attr](uint8_t upper) {
        if (attr.name.size() < kMaxValue)
            attr.name.push_back(static_cast<char>(upper));
    });
    attr.symbol = FindAttribute(attr.name);

    SkipBlanks();
    attr.text.clear();
    attr.value = attr.symbol == symBorder ? 1 : 0;  // a bare BORDER means a border of 1
    if (curChar_ != '=')
        return true;
    NextChar();
    SkipBlanks();
    if (curChar_ == '"' || curChar_ == '\'')
        ReadQuotedValue(tag, attr);
    else if (curChar_ == '+' || curChar_ == '-' || IsDigit(curChar_))
        ReadNumberValue(attr);
    else
        ReadBareValue(attr);
    return true;
}

// Starts on the opening quote. Entities are expanded; line ends inside the quotes are dropped.
void Lexer::ReadQuotedValue(Symbol tag, ReadAttr& attr)
{
    const uint8_t quote = curChar_;
    // The entity reader works on the symbol and its text; the tag's own must survive it.
    const Symbol savedSym = curSym_;
    std::string savedText;
    savedText.swap(tokenText_);

    NextChar();
    while (curChar_ != quote && curChar_ != kEndMarker) {
        if (curChar_ == kCr) {
            NextChar();
        } else if (curUpper_ == '&') {
            ReadEntity();
            AppendCapped(attr.text, tokenText_, kMaxValueBytes);
        } else {
            if (attr.text.size() < kMaxValueBytes)
                attr.text.push_back(static_cast<char>(curChar_));
            // What follows up to the quote, an entity, markup or a control character goes in as it
            // stands: a link's name, most of the time, whole.
            TakeFromBuffer(attr.text, [quote](uint8_t c) { return c >= ' ' && c != quote && c != '&' && c != '<'; });
            NextChar();
        }
    }
    if (curChar_ == quote)
        NextChar();
    curSym_ = savedSym;
    tokenText_.swap(savedText);

    CutValue(attr.text);
    if (const std::string_view trimmed = base::TrimSpaces(attr.text); trimmed.size() != attr.text.size())
        attr.text = std::string(trimmed);
    std::string_view number = attr.text;
    if (!number.empty() && number.find('%') == number.size() - 1)
        number.remove_suffix(1);
    attr.value = ReadDecimal(number).value_or(0);

    if (LinkPathHook && IsLinkTag(tag) && (attr.symbol == symHref || attr.symbol == symSrc))
        attr.text = base::ShortText(LinkPathHook(attr.text));
}

// Starts on a sign or digit. SIZE=+2 gives "+2" and 2, WIDTH=50% "50%" and 50, WIDTH=10px "10PX" and 0.
void Lexer::ReadNumberValue(ReadAttr& attr)
{
    if (curChar_ == '+' || curChar_ == '-') {
        attr.text.push_back(static_cast<char>(curChar_));
        NextChar();
    }
    while (curChar_ != ' ' && curChar_ != kCr && curChar_ != kEndMarker && curChar_ != '%' && curChar_ != '>') {
        if (attr.text.size() < kMaxValueBytes)
            attr.text.push_back(static_cast<char>(curUpper_));
        NextChar();
    }
    SkipBlanks();
    CutValue(attr.text);
    attr.value = ReadDecimal(attr.text).value_or(0);
    if (curChar_ == '%') {
        if (base::CountChars(attr.text) < kMaxValue)
            attr.text.push_back('%');
        NextChar();
    }
}

// A value without quotes: case kept, no entities, up to a blank or the end of the tag.
void Lexer::ReadBareValue(ReadAttr& attr)
{
    while (curChar_ != ' ' && curChar_ != kCr && curChar_ != kEndMarker && curChar_ != '>') {
        if (attr.text.size() < kMaxValueBytes)
            attr.text.push_back(static_cast<char>(curChar_));
        TakeFromBuffer(attr.text, [](uint8_t c) { return c > ' ' && c != '>' && c != '<'; });
        NextChar();
    }
    CutValue(attr.text);
}

// Starts on "&". Always gives symText: the character named, or the reference as written when it names
// none.
void Lexer::ReadEntity()
{
    curSym_ = symText;
    NextChar();
    if (curChar_ == '#') {
        NextChar();
        // "&#x" starts a hexadecimal reference; the x keeps its case should the reference stay text.
        tokenText_.assign(1, '&').append(1, '#');
        const bool hex = curUpper_ == 'X';
        if (hex) {
            tokenText_.push_back(static_cast<char>(curChar_));
            NextChar();
        }
        const auto digitValue = [hex](uint8_t c) -> int {
            if (IsDigit(c))
                return c - '0';
            const uint8_t upper = Upper(c);
            return hex && upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
        };
        // Room for the last character's code, 1114111 or 10FFFF.
        char digits[7];
        const size_t maxDigits = hex ? 6 : 7;
        size_t count = 0;
        int32_t code = 0;
        while (digitValue(curChar_) >= 0) {
            if (count == maxDigits) {  // a digit too many: no reference; it stays current
                tokenText_.append(digits, count);
                return;
            }
            code = code * (hex ? 16 : 10) + digitValue(curChar_);
            digits[count++] = static_cast<char>(curChar_);
            NextChar();
        }
        const bool semicolon = curChar_ == ';';
        if (semicolon)
            NextChar();
        if (count > 0) {
            if (std::optional<char32_t> c = ReferencedCharacter(code)) {
                tokenText_.clear();
                base::AppendUtf8(tokenText_, *c);
                return;
            }
        }
        tokenText_.append(digits, count);
        if (semicolon)
            tokenText_.push_back(';');
        return;
    }

    char name[kLongestEntityName + 1];
    size_t count = 0;
    while (IsDigit(curUpper_) || IsLetter(curUpper_)) {
        name[count++] = static_cast<char>(curChar_);
        NextChar();
        if (count == sizeof name) {  // longer than any entity: kept as written, ";" and all
            tokenText_.assign(1, '&').append(name, count);
            return;
        }
    }
    const bool semicolon = curChar_ == ';';
    if (semicolon)
        NextChar();
    if (const int code = FindEntity(std::string_view(name, count), semicolon); code >= 0) {
        tokenText_.clear();
        base::AppendUtf8(tokenText_, static_cast<char32_t>(code));
        return;
    }
    tokenText_.assign(1, '&').append(name, count);
    if (semicolon)
        tokenText_.push_back(';');
}

// A run of text up to a control character, "&" or "<". Outside preformatted text any run of blanks
// and line ends becomes one space.
bool Lexer::ReadText()
{
    // Characters are counted only once the run holds as many bytes as it may hold characters: short of
    // that it cannot be full, and most runs between two tags never get there.
    size_t chars = 0;
    bool counted = false;
    const auto full = [&] {
        if (!counted && tokenText_.size() >= kMaxTextRun) {
            const auto* text = reinterpret_cast<const uint8_t*>(tokenText_.data());
            chars = ascii_ ? tokenText_.size() : CharacterStarts(text, text + tokenText_.size());
            counted = true;
        }
        return counted && chars >= kMaxTextRun;
    };
    for (;;) {
        const uint8_t c = curChar_;
        if (StartsCharacter(c) && full())
            break;
        if ((c < 32 && c != kCr) || c == '&' || c == '<')
            break;
        if (!PreMode && (c == ' ' || c == kCr)) {
            tokenText_.push_back(' ');
            chars += counted ? 1 : 0;
            SkipBlanks();
        } else {
            tokenText_.push_back(static_cast<char>(c));
            chars += counted && StartsCharacter(c) ? 1 : 0;
            // The characters of the buffer that would each go in the same way, and that GetChar would
            // leave as they are, go in at once; so does a single blank between two of them, which
            // collapses to itself. No more bytes than characters are wanted are looked at: the run is
            // cut where a character ends all the same, the loop taking the rest of it.
            if (!hasPushedBack_) {
                // Uncounted, the run has no more characters than bytes.
                const size_t room = kMaxTextRun - std::min(kMaxTextRun, counted ? chars : tokenText_.size());
                const uint8_t* stop = pos_ + std::min(static_cast<size_t>(end_ - pos_), room);
                const uint8_t* p = PlainRunEnd(pos_, stop, PreMode);
                tokenText_.append(reinterpret_cast<const char*>(pos_), static_cast<size_t>(p - pos_));
                if (counted)
                    chars += ascii_ ? static_cast<size_t>(p - pos_) : CharacterStarts(pos_, p);
                pos_ = p;
            }
            AdvancePlain();
        }
    }
    if (tokenText_.empty())
        return false;
    curSym_ = symText;
    return true;
}

// --- Text-area and script bodies ---

void Lexer::NextTextAreaSymbol()
{
    tokenText_.clear();
    if (curChar_ == kEndMarker) {
        curSym_ = symEof;
        return;
    }
    if (curChar_ == kCr) {
        curSym_ = symEol;
        NextChar();
        return;
    }
    if (curChar_ == '<') {
        // Every tag but the end of the text area is part of the text. The rest of the end tag, up to
        // its ">", is the builder's to skip.
        tokenText_.assign(1, '<');
        NextChar();
        for (size_t chars = 1; curChar_ != ' ' && curChar_ != kCr && curChar_ != '>' && curChar_ != kEndMarker &&
                               (chars < kMaxTagName || !StartsCharacter(curChar_));) {
            chars += StartsCharacter(curChar_) ? 1 : 0;
            tokenText_.push_back(static_cast<char>(curChar_));
            NextChar();
        }
        curSym_ = base::SameTextAscii(tokenText_, "</textarea") ? symTextareaEnd : symUnknownTag;
        return;
    }
    if (curChar_ == '&') {
        ReadEntity();
        return;
    }
    for (size_t chars = 0; (chars < kMaxTextRun || !StartsCharacter(curChar_)) && curChar_ != kCr &&
                           curChar_ != kEndMarker && curChar_ != '&' && curChar_ != '<';) {
        chars += StartsCharacter(curChar_) ? 1 : 0;
        tokenText_.push_back(static_cast<char>(curChar_));
        NextChar();
    }
    curSym_ = symText;
}

void Lexer::NextScriptSymbol()
{
    tokenText_.clear();
    if (curChar_ == kEndMarker) {
        curSym_ = symEof;
        return;
    }
    if (curChar_ == kCr) {
        curSym_ = symEol;
        NextChar();
        return;
    }
    if (curChar_ == '<') {
        // Long enough to see "</script>"; anything else, "<" included, stays script text.
        tokenText_.assign(1, '<');
        NextChar();
        for (int i = 0; i < 7 && (curUpper_ == '/' || IsLetter(curUpper_)); ++i) {
            tokenText_.push_back(static_cast<char>(curChar_));
            NextChar();
        }
        // Blanks may stand before the ">" of the end tag; elsewhere they stay script text.
        bool scriptEnd = false;
        if (base::SameTextAscii(tokenText_, "</script")) {
            while (curChar_ == ' ') {
                tokenText_.push_back(' ');
                NextChar();
            }
            scriptEnd = curChar_ == '>';
        }
        if (curChar_ == '>') {
            tokenText_.push_back('>');
            NextChar();
        }
        curSym_ = scriptEnd ? symScriptEnd : symUnknownTag;
        return;
    }
    for (size_t chars = 0; (chars < kMaxTextRun || !StartsCharacter(curChar_)) && curChar_ != kCr &&
                           curChar_ != kEndMarker && curChar_ != '<';) {
        chars += StartsCharacter(curChar_) ? 1 : 0;
        tokenText_.push_back(static_cast<char>(curChar_));
        NextChar();
    }
    curSym_ = symText;
}

}  // namespace vqx::html
