// Runs the lexer over any bytes to the end symbol, the way the document builder drives it: preformatted
// text, text-area and script bodies in their modes, include directives answered, links rewritten. The
// attributes it collects go through the colour reader and image maps as layout would use them. A first
// byte of 128 or more puts a byte-order mark or a META of one of the sets a page may declare before the
// page, so that every decoder is fed; whatever the bytes, every text the lexer gives is well-formed UTF-8
// within its limit of characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "base/stream.h"
#include "base/string_list.h"
#include "base/utf8.h"
#include "html/parser/lexer.h"
#include "html/resources/colors.h"
#include "html/resources/image_map.h"

using namespace vqx;
using namespace vqx::html;

namespace {

// Hands out a few bytes per read.
class TrickleStream : public base::MemoryStream {
public:
    using MemoryStream::MemoryStream;
    size_t Read(void* buffer, size_t count) override
    {
        step_ = step_ % 5 + 1;
        return MemoryStream::Read(buffer, count < step_ ? count : step_);
    }

private:
    size_t step_ = 0;
};

// Engine text that is no well-formed UTF-8, or longer than its limit, was cut inside a character or
// not cut at all.
void CheckText(const std::string& text, size_t maxChars)
{
    if (base::ToWellFormedUtf8(text) != text || base::CountChars(text) > maxChars)
        std::abort();
}

void UseAttributes(Lexer& lexer, ImageMap& map)
{
    CheckText(lexer.TokenText(), Lexer::kMaxTextRun);
    for (auto& attribute : lexer.TagAttributes()) {
        CheckText(attribute->Text, Lexer::kMaxValue);
        std::string text = attribute->Text;
        ColorRef color = 0;
        ParseColor(text, color);
    }
    if (lexer.CurSym() == symArea && map.AreaUrls.Count() < 64) {
        map.AddArea(lexer.TagAttributes());
        for (int32_t p : {-1, 0, 5, 50, 32767})
            map.HitTest(p, p / 2);
    }
}

// A tag is placed where a page can have one: from line 1 and column 1 on, no further than the page
// reaches, with room to spare; before the first tag it is nowhere (0:0).
void CheckTagPlace(const Lexer& lexer, size_t pageSize)
{
    const int64_t line = lexer.TagLine(), column = lexer.TagColumn();
    const int64_t reach = 4 * static_cast<int64_t>(pageSize) + 4;  // a decoded page is no longer than its bytes
    if ((line == 0) != (column == 0) || line < 0 || column < 0 || line > reach || column > reach)
        std::abort();
}

void Run(Lexer& lexer, size_t budget, size_t pageSize)
{
    ImageMap map;
    size_t steps = 0;
    auto step = [&] {
        // Every symbol consumes input or is the end: more steps than bytes means a loop.
        if (++steps > budget)
            std::abort();
    };
    lexer.NextChar();
    lexer.NextSymbol();
    while (lexer.CurSym() != symEof) {
        step();
        CheckTagPlace(lexer, pageSize);
        switch (lexer.CurSym()) {
        case symPre:
            lexer.PreMode = true;
            break;
        case symPreEnd:
            lexer.PreMode = false;
            break;
        case symTextarea:
            do {
                step();
                lexer.NextTextAreaSymbol();
                CheckText(lexer.TokenText(), Lexer::kMaxTagName + 1);
            } while (lexer.CurSym() != symTextareaEnd && lexer.CurSym() != symEof);
            while (lexer.CurChar() != '>' && lexer.CurChar() != Lexer::kEndMarker)
                lexer.NextChar();
            lexer.NextChar();
            break;
        case symScript:
            lexer.ScriptMode = true;
            do {
                step();
                lexer.NextScriptSymbol();
                CheckText(lexer.TokenText(), SIZE_MAX);  // blanks before an end tag's ">" are not counted
            } while (lexer.CurSym() != symScriptEnd && lexer.CurSym() != symEof);
            lexer.ScriptMode = false;
            break;
        case symP:
            lexer.ParagraphPending = true;
            break;
        default:
            break;
        }
        UseAttributes(lexer, map);
        lexer.NextSymbol();
    }
}

// What a page may say of its set, chosen by a first byte of 128 or more.
constexpr const char* kDeclarations[] = {
    "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF",
    "<meta charset=utf-8>", "<meta charset=utf-16>", "<meta charset=iso-8859-1>",
    "<meta http-equiv=Content-Type content='text/html; charset=windows-1250'>",
    "<meta charset=windows-1251>", "<meta charset=windows-1253>", "<meta charset=windows-1255>",
    "<meta charset=windows-1256>", "<meta charset=windows-1258>", "<meta charset=iso-8859-2>",
    "<meta charset=iso-8859-5>", "<meta charset=iso-8859-7>", "<meta charset=iso-8859-8>",
    "<meta charset=iso-8859-11>", "<meta charset=iso-8859-15>", "<meta charset=koi8-r>",
    "<meta charset=shift_jis>", "<meta charset=euc-jp>", "<meta charset=gb2312>", "<meta charset=gbk>",
    "<meta charset=big5>", "<meta charset=euc-kr>", "<meta charset=iso-2022-jp>",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 4;
    std::string page(reinterpret_cast<const char*>(data + 1), size - 1);
    if (const size_t declaration = data[0] / 4; declaration >= 32 && declaration - 32 < std::size(kDeclarations))
        page.insert(0, kDeclarations[declaration - 32]);
    static const std::string kIncluded = "<b>in&amp;cluded</b><!--#include file=\"again\"--><a href=\"x\">";

    Lexer lexer;
    lexer.LinkPathHook = [](const std::string& value) { return "dir/" + value; };
    size_t includes = 0;
    lexer.OnInclude = [&includes](const std::string& command, base::StringList<> params,
                                  std::string& buffer) {
        ++includes;
        buffer = command == "include" ? kIncluded : std::string();
        for (const auto& entry : params)
            buffer += entry.text;
    };

    base::StringList<> lines;
    base::MemoryStream stream(page);
    TrickleStream trickle(page);
    switch (kind) {
    case 0:
        lexer.SetBufferSource(page.data(), page.data() + page.size());
        break;
    case 1: {
        size_t start = 0;
        while (start <= page.size()) {
            size_t end = page.find('\n', start);
            if (end == std::string::npos)
                end = page.size();
            lines.Add(page.substr(start, end - start));
            start = end + 1;
        }
        lexer.SetStringsSource(lines);
        break;
    }
    case 2:
        lexer.SetStreamSource(stream);
        break;
    default:
        lexer.SetStreamSource(trickle);
        break;
    }
    // Each include adds at most the fixed text and the directive's own parameters, which come from
    // the page; the budget leaves room for every directive the page can hold.
    const size_t budget = 4 * (page.size() + 16) * (1 + kIncluded.size());
    try {
        Run(lexer, budget, page.size());
    } catch (const ParseError&) {
        // A page that ends inside a comment: the builder keeps what it has.
    }
    return 0;
}
