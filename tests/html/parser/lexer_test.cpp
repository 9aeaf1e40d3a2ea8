/*
 * Runs the lexer over small pages and compares the symbols it gives with a written form of them.
 * Most tests go through Dump, which sets a buffer source, loads the first character with NextChar
 * and then calls NextSymbol until symEof, while Describe turns the lexer's current state into text
 * after each step. Tests of state between symbols, such as kept attributes, a pending paragraph or
 * a tag's position, drive a lexer by hand in that same order. Hooks and handlers are set before
 * reading starts, as they act while symbols are read. Later tests read one page from a buffer, a
 * stream, a list of lines, a file and an include, and expect the same outcome from each source
 * that can hold it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "base/short_text.h"
#include "base/stream.h"
#include "base/string_list.h"
#include "base/windows1252.h"
#include "html/parser/lexer.h"
#include "html/parser/page_charset.h"
#include "html/resources/vocabulary.h"
#include "tests/support/encoded_text.h"
#include "tests/support/scratch_folder.h"

using namespace vqx;
using namespace vqx::html;

namespace {

// One symbol as the dumps below write it: a text in quotes, a tag by its symbol name without "sym",
// an H tag with its level, and a tag that collects attributes with them in brackets as NAME "text" value.
std::string Describe(const Lexer& lexer)
{
    const Symbol sym = lexer.CurSym();
    if (sym == symText)
        return "\"" + lexer.TokenText() + "\"";
    // Symbol names start with the three letters "sym", so symTable is written as Table.
    std::string out = SymbolName(sym).substr(3);
    // Level 0 stands for no level and is left out, so "<h2>" gives H2 while "<h>" gives plain H.
    if ((sym == symH || sym == symHEnd) && lexer.HeadingLevel() > 0)
        out += std::to_string(lexer.HeadingLevel());
    // The cast keeps a byte above 127 from turning into a negative number where char is signed.
    if (sym == symOtherChar)
        out += "(" + std::to_string(static_cast<unsigned char>(lexer.TokenText()[0])) + ")";
    // The lexer keeps the attributes of the last tag that collects them. Without the test on the
    // symbol, a B after an IMG would be written with the IMG's attributes.
    if (CollectsAttributes(sym) && !lexer.TagAttributes().Empty()) {
        out += "[";
        bool first = true;
        for (const auto& attribute : lexer.TagAttributes()) {
            if (!first)
                out += ", ";
            first = false;
            out += SymbolName(attribute->Symbol).substr(3) + " \"" + attribute->Text + "\" " +
                   std::to_string(attribute->Value);
        }
        out += "]";
    }
    return out;
}

// Primes the lexer as a parse does and describes every symbol up to the end of the source.
std::string DumpSymbols(Lexer& lexer, size_t limit = 100000)
{
    // NextSymbol starts from the current character, so NextChar has to load the first one before
    // it. The limit ends the loop if symEof does not come, which makes such a test fail on a cut
    // dump instead of hanging.
    std::string out;
    lexer.NextChar();
    lexer.NextSymbol();
    for (size_t n = 0; lexer.CurSym() != symEof && n < limit; ++n) {
        if (!out.empty())
            out += " ";
        out += Describe(lexer);
        lexer.NextSymbol();
    }
    return out;
}

// PreMode is set before the first symbol is read, so it holds for the whole source. Both ends of
// the source are passed, so a zero byte in it does not end it. The lexer is gone before the source
// can be.
std::string Dump(const std::string& source, bool preMode = false)
{
    Lexer lexer;
    lexer.PreMode = preMode;
    lexer.SetBufferSource(source.data(), source.data() + source.size());
    return DumpSymbols(lexer);
}

std::string Repeated(std::string_view text, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// One row of a table: name only labels a failure, and the two others are strings and not literals
// because some rows build them by repetition.
struct LexCase {
    const char* name;
    std::string source;
    std::string expected;
};

void RunCases(const std::vector<LexCase>& cases)
{
    for (const LexCase& c : cases)
        EXPECT_EQ(Dump(c.source), c.expected) << c.name << ": " << c.source;
}

TEST(LexerTest, TagsAndTheirNames)
{
    // In "a <= b" the "<" is followed by no name, so it becomes a text of its own and the run
    // around it is split in three, the blank staying with "a". A tag cut off by the end of the
    // source, as in "<b x='1", still gives its symbol and raises nothing, unlike an open comment.
    RunCases({
        {"a < that starts no tag is text", "a <= b", "\"a \" \"<\" \"= b\""},
        {"< at the very end", "a<", "\"a\" \"<\""},
        {"> alone is text", "a>b", "\"a>b\""},
        {"end tag with a blank after the slash", "</ b>x", "UnknownTag \"x\""},
        {"blank before > of a start tag", "<b >x</b >", "B \"x\" BEnd"},
        {"case does not matter", "<TaBlE></tAbLe>", "Table TableEnd"},
        {"unknown tags and their ends", "<blink>x</blink>", "UnknownTag \"x\" UnknownTag"},
        {"end tag of a tag without end symbol", "<br></br></li>", "Br UnknownTag UnknownTag"},
        {"heading level and attribute", "<h2 align=center>T</h2>", "H2[Align \"center\" 0] \"T\" HEnd2"},
        {"heading without a level", "<h>x", "H \"x\""},
        {"H7: level 0, digit dropped with the tag", "<h7 align=left>x", "H \"x\""},
        {"level after blanks", "<H 3>x", "H3 \"x\""},
        {"digits end the name", "<b2>x", "B \"x\""},
        {"overlong tag name", "<" + std::string(200, 'b') + ">x", "UnknownTag \"x\""},
        {"a name of 150 letters is still compared", "<" + std::string(150, 'x') + "b>x", "UnknownTag \"x\""},
        {"the tag ends at the end of the source", "<b x='1", "B"},
        {"SELECTED and WRAP are tags too", "<selected><wrap cols=3>", "Selected Wrap[Cols \"3\" 3]"},
        {"FRAMESET and FRAME", "<frameset rows=\"50%,*\"><frame src=a.htm>",
         "Frameset[Rows \"50%,*\" 0] Frame[Src \"a.htm\" 0]"},
        {"end tags of the last tag with one", "</tr></strike></s>", "TrEnd StrikeEnd SEnd"},
    });
}

// The number after each text is the attribute's Value. It is 50 for "50%", 2 for "+2" and -1 for
// "-1", but 0 for a text that is not wholly a number, such as "10PX" or "5%0". BORDER without a
// value counts as 1, where SELECTED without one gives 0.
TEST(LexerTest, AttributeValues)
{
    // A bare value that starts as a number is gathered in its own way: its unit comes out in upper
    // case and a "%" after a blank is joined to it, while other bare values keep their case.
    // 2147483647 is the largest signed 32-bit number; one more gives 0 and not a wrapped value,
    // though the text keeps its digits. Junk in a tag ends the reading of attributes, so the
    // second SRC there is lost.
    RunCases({
        {"BORDER without value", "<table border>", "Table[Border \"\" 1]"},
        {"BORDER=0", "<table border=0>", "Table[Border \"0\" 0]"},
        {"bare value keeps case", "<ol type=a><ol type=A>", "Ol[Type \"a\" 0] Ol[Type \"A\" 0]"},
        {"quoted value keeps case", "<ol type=\"a\"><ol type='A'>", "Ol[Type \"a\" 0] Ol[Type \"A\" 0]"},
        {"number with unit", "<td width=10px>", "Td[Width \"10PX\" 0]"},
        {"percentage", "<td width=50%>", "Td[Width \"50%\" 50]"},
        {"percentage after a blank", "<td width=50 %>", "Td[Width \"50%\" 50]"},
        {"signed sizes", "<font size=+2><font size=-1>", "Font[Size \"+2\" 2] Font[Size \"-1\" -1]"},
        {"a sign alone", "<font size=->", "Font[Size \"-\" 0]"},
        {"colour as a bare value", "<font color=#ff0000>", "Font[Color \"#ff0000\" 0]"},
        {"quoted number", "<td width=\" 50% \" height='5%0'>", "Td[Width \"50%\" 50, Height \"5%0\" 0]"},
        {"entities and line ends in quotes", "<a href=\" x&amp;y\r\nz \">", "A[Href \"x&yz\" 0]"},
        {"other quote inside quotes", "<img alt=\"it's\">", "Img[Alt \"it's\" 0]"},
        {"blanks around =", "<img src = \"a\" alt= b\r\nwidth =3>", "Img[Src \"a\" 0, Alt \"b\" 0, Width \"3\" 3]"},
        {"unknown attributes are kept", "<img foo=1 src=x data-x=\"y\">",
         "Img[OtherAttribute \"1\" 1, Src \"x\" 0, OtherAttribute \"y\" 0]"},
        {"hyphenated name", "<meta http-equiv=\"refresh\" content=\"5; URL=a.htm\">",
         "Meta[HttpEquiv \"refresh\" 0, Content \"5; URL=a.htm\" 0]"},
        {"attribute shared with a tag", "<option selected value=\"2\">", "Option[Selected \"\" 0, Value \"2\" 2]"},
        {"TEXT attribute", "<body text=black>", "Body[Text \"black\" 0]"},
        {"a value that stops at >", "<a href=x.htm>t", "A[Href \"x.htm\" 0] \"t\""},
        {"empty bare value", "<a href=>t", "A[Href \"\" 0] \"t\""},
        {"bare value takes quotes and = in", "<a href=a\"b=c>", "A[Href \"a\"b=c\" 0]"},
        {"no entities in bare values", "<a href=a&amp;b>", "A[Href \"a&amp;b\" 0]"},
        {"junk before the end of the tag", "<img src=a ! \"x\" src=b>", "Img[Src \"a\" 0]"},
        {"unterminated quote runs to the end", "<img alt=\"abc", "Img[Alt \"abc\" 0]"},
        {"value cut at 255", "<img alt=\"" + std::string(300, 'v') + "\">",
         "Img[Alt \"" + std::string(255, 'v') + "\" 0]"},
        {"number cut at 255", "<img width=" + std::string(300, '1') + ">",
         "Img[Width \"" + std::string(255, '1') + "\" 0]"},
        {"32-bit numbers only", "<img width=2147483647 height=2147483648>",
         "Img[Width \"2147483647\" 2147483647, Height \"2147483648\" 0]"},
    });
}

// A reference is a text symbol of its own, which is why the runs around it are split: "&copy 1999"
// gives the sign and then " 1999". One that cannot be resolved comes out as it was written, so no
// text of the page is lost.
TEST(LexerTest, EntitiesAndNumericReferences)
{
    // The limits show in where a text is cut. A decimal reference takes seven digits, leading
    // zeros included, so "&#0000065;" just fits and "&#12345678;" leaves "8;" behind; a
    // hexadecimal one takes six. 1114112 is one past the last character, U+10FFFF, and 57343 is
    // the last surrogate, so both become U+FFFD. Number 129 has no character in Windows' set and
    // stays U+0081, while 150 becomes an en dash.
    RunCases({
        {"named with ;", "&amp;&lt;&gt;&quot;", "\"&\" \"<\" \">\" \"\"\""},
        {"amp without ;", "&amp x", "\"&\" \" x\""},
        {"a named entity before a blank keeps the blank", "&copy 1999", "\"\u00A9\" \" 1999\""},
        {"exact case", "&Auml;&auml;&AUML;", "\"\u00C4\" \"\u00E4\" \"&AUML;\""},
        {"unknown name", "&foo;bar", "\"&foo;\" \"bar\""},
        {"no name", "& b&;", "\"&\" \" b\" \"&;\""},
        {"nine characters are no entity", "&abcdefghij;", "\"&abcdefghi\" \"j;\""},
        {"eight are compared", "&thetasym;&abcdefgh;", "\"\u03D1\" \"&abcdefgh;\""},
        {"digits belong to names", "&sup2;&frac12;", "\"\u00B2\" \"\u00BD\""},
        {"decimal", "&#65;&#65", "\"A\" \"A\""},
        {"tab becomes a space", "&#9;", "\" \""},
        {"line feed is kept", "&#10;", "\"\n\""},
        {"control codes stay literal", "&#31;&#1", "\"&#31;\" \"&#1\""},
        {"codes of no character", "&#0;&#xD800;&#57343;&#x110000;&#1114112;",
         "\"\uFFFD\" \"\uFFFD\" \"\uFFFD\" \"\uFFFD\" \"\uFFFD\""},
        {"the first and last characters past Latin-1", "&#256;&#1114111;&#x10FFFF;",
         "\"\u0100\" \"\U0010FFFF\" \"\U0010FFFF\""},
        {"leading zeros", "&#0000065;", "\"A\""},
        {"an eighth digit stops the reference", "&#12345678;", "\"&#1234567\" \"8;\""},
        {"no digits", "&#;&#x;&#xg", "\"&#;\" \"&#x;\" \"&#x\" \"g\""},
        {"hexadecimal, x in either case", "&#x41;&#X6a;&#xE9", "\"A\" \"j\" \"\u00E9\""},
        {"a seventh hexadecimal digit stops the reference", "&#x1234567;", "\"&#x123456\" \"7;\""},
        {"the characters Windows' set adds to Latin-1, by name",
         "&ndash;&mdash;&lsquo;&rsquo;&sbquo;&ldquo;&rdquo;&bdquo;&dagger;&Dagger;&bull;&hellip;&permil;"
         "&lsaquo;&rsaquo;&euro;&trade;&OElig;&oelig;&Scaron;&scaron;&Yuml;&fnof;&circ;&tilde;",
         "\"\u2013\" \"\u2014\" \"\u2018\" \"\u2019\" \"\u201A\" \"\u201C\" \"\u201D\" \"\u201E\" "
         "\"\u2020\" \"\u2021\" \"\u2022\" \"\u2026\" \"\u2030\" \"\u2039\" \"\u203A\" \"\u20AC\" "
         "\"\u2122\" \"\u0152\" \"\u0153\" \"\u0160\" \"\u0161\" \"\u0178\" \"\u0192\" \"\u02C6\" \"\u02DC\""},
        // 128..159 are Windows' characters there, as the pages that wrote them meant.
        {"by number, 150 among them", "&#8211;&#x2019;&#X201C;&#8364;&#x153;&#150;&#128;&#129;",
         "\"\u2013\" \"\u2019\" \"\u201C\" \"\u20AC\" \"\u0153\" \"\u2013\" \"\u20AC\" \"\u0081\""},
        {"characters of every script, by number and by name",
         "&#8800;&#x2260;&hearts;&alpha;&Omega;&rArr;&#x4E2D;&#128512;&NDASH;",
         "\"\u2260\" \"\u2260\" \"\u2665\" \"\u03B1\" \"\u03A9\" \"\u21D2\" \"\u4E2D\" \"\U0001F600\" \"&NDASH;\""},
        {"entity at the end", "&amp", "\"&\""},
        // A query in a link's text or value keeps its names; the names pages of the era knew stand bare.
        {"later names need their semicolon", "a?x=1&Alpha=2&sum=3&copy 1&trade 2&Alpha;",
         "\"a?x=1\" \"&Alpha\" \"=2\" \"&sum\" \"=3\" \"\u00A9\" \" 1\" \"\u2122\" \" 2\" \"\u0391\""},
        {"and keep a link whole", "<a href=\"q?id=1&image=2&amp;b=3\">", "A[Href \"q?id=1&image=2&b=3\" 0]"},
        {"a page in Windows' set is read in it", "caf\xE9 \x93q\x94", "\"caf\u00E9 \u201Cq\u201D\""},
    });
}

// A text run holds at most 100 characters, counted after blanks are collapsed and not in bytes.
// 250 letters therefore give runs of 100, 100 and 50.
TEST(LexerTest, TextRunsAndCharacters)
{
    // With 99 letters and three blanks, the single blank left of the three is the hundredth
    // character and ends the run, so "y" starts the next. In the row with a control character the
    // literal is split because "b" would otherwise be read as one more hexadecimal digit of the
    // escape.
    RunCases({
        {"blanks and line ends collapse", "a  \r\n\t  b", "\"a b\""},
        {"leading blank", "  a", "\" a\""},
        {"control characters stand alone", "a\x01" "b", "\"a\" OtherChar(1) \"b\""},
        {"end marker ends the page", "a\x1a<b>b", "\"a\""},
        {"long runs are split at 100", std::string(250, 'x'),
         "\"" + std::string(100, 'x') + "\" \"" + std::string(100, 'x') + "\" \"" + std::string(50, 'x') + "\""},
        {"a blank may end a full run", std::string(99, 'x') + "   y",
         "\"" + std::string(99, 'x') + " \" \"y\""},
        {"a run stops before & and <", "ab&lt;cd<i>e\x7f\xff", "\"ab\" \"<\" \"cd\" I \"e\x7f\u00FF\""},
        // 100 characters of two bytes each, then 50.
        {"runs are counted in characters", std::string(150, '\xE9'),
         "\"" + Repeated("\u00E9", 100) + "\" \"" + Repeated("\u00E9", 50) + "\""},
        {"in characters of every length", "<meta charset=utf-8>" + Repeated("\u4E2D", 99) + "\U0001F600\u00E9",
         "Meta[OtherAttribute \"utf-8\" 0] \"" + Repeated("\u4E2D", 99) + "\U0001F600\" \"\u00E9\""},
        {"a full run ends at a word's middle", std::string(98, 'x') + " yz",
         "\"" + std::string(98, 'x') + " y\" \"z\""},
    });
    // Source with embedded NUL bytes needs explicit sizes.
    const std::string withNul("a\r\n\0b", 5);
    // The line end collapses to a blank that stays with the "a", and the zero byte is a symbol of
    // its own, not the end of the source.
    EXPECT_EQ(Dump(withNul), "\"a \" OtherChar(0) \"b\"");
    // A "<" before a zero byte opens no tag, so it is text, and the byte after it is still
    // reported by itself.
    const std::string lessNul("<\0b", 3);
    EXPECT_EQ(Dump(lessNul), "\"<\" OtherChar(0) \"b\"");
}

// Text, values and names are taken from the source many bytes at a time; what ends them must end them
// wherever it falls in the source, at the start of a stretch, in it or at its end.
TEST(LexerTest, WhatEndsARunEndsItAtAnyPlace)
{
    // The expected dump depends on how many letters stand on either side, so it is built by a
    // function. It is a plain function pointer, which a lambda converts to only if it captures
    // nothing.
    struct Case {
        const char* name;
        bool preMode;
        std::string inserted;
        // The symbols around the inserted text, given the x before and after it.
        std::string (*expected)(const std::string& before, const std::string& after);
    };
    // In preformatted text the two blanks stay and the CR LF becomes one carriage return, while
    // elsewhere the same bytes shrink to one blank. The quoted HREF holds an entity, a line end
    // and a comment, and just the "&" is left of them.
    const Case cases[] = {
        {"a blank", false, " ", [](const std::string& b, const std::string& a) { return "\"" + b + " " + a + "\""; }},
        {"blanks and line ends", false, "  \r\n\t ",
         [](const std::string& b, const std::string& a) { return "\"" + b + " " + a + "\""; }},
        {"bytes above 126", false, "\x7f\x80\xff",
         [](const std::string& b, const std::string& a) { return "\"" + b + "\x7f\u20AC\u00FF" + a + "\""; }},
        {"a control character", false, "\x1f",
         [](const std::string& b, const std::string& a) { return "\"" + b + "\" OtherChar(31) \"" + a + "\""; }},
        {"an entity", false, "&amp;",
         [](const std::string& b, const std::string& a) { return "\"" + b + "\" \"&\" \"" + a + "\""; }},
        {"a blank before an entity", false, " &amp;",
         [](const std::string& b, const std::string& a) { return "\"" + b + " \" \"&\" \"" + a + "\""; }},
        {"a < that opens no tag", false, "<1",
         [](const std::string& b, const std::string& a) { return "\"" + b + "\" \"<\" \"1" + a + "\""; }},
        {"a blank before a tag", false, " <b>",
         [](const std::string& b, const std::string& a) { return "\"" + b + " \" B \"" + a + "\""; }},
        {"blanks kept in preformatted text", true, "  \r\n",
         [](const std::string& b, const std::string& a) { return "\"" + b + "  \r" + a + "\""; }},
        {"a control character in preformatted text", true, "\x1f",
         [](const std::string& b, const std::string& a) { return "\"" + b + "\" OtherChar(31) \"" + a + "\""; }},
        {"a quoted value's entity, line end and comment", false, "<a href=\"&amp;\r\n<!-- c -->\">",
         [](const std::string& b, const std::string& a) { return "\"" + b + "\" A[Href \"&\" 0] \"" + a + "\""; }},
        {"a tab ends a bare value", false, "<a href=v\tw>",
         [](const std::string& b, const std::string& a) { return "\"" + b + "\" A[Href \"v\" 0, OtherAttribute \"\" 0] \"" + a + "\""; }},
    };
    // The letters before and after add up to 40, far below the 100 at which a run is split, so
    // whatever split shows in the dump comes from the inserted text. Starting at 1 and stopping at
    // 39 leaves at least one letter on both sides, since the expected dumps have a text there.
    for (const Case& c : cases)
        for (size_t at = 1; at < 40; ++at) {
            const std::string before(at, 'x');
            const std::string after(40 - at, 'y');
            EXPECT_EQ(Dump(before + c.inserted + after, c.preMode), c.expected(before, after)) << c.name << " after " << at;
        }
    // A quoted value and a bare one whose first stretch ends at every place; a comment inside either is
    // taken out.
    for (size_t at = 0; at < 40; ++at) {
        // Here the place may be 0, so the entity or the comment can also be the very first thing
        // in the value. The other side keeps at least one letter.
        const std::string v(at, 'v');
        const std::string w(40 - at, 'w');
        EXPECT_EQ(Dump("<a href=\"" + v + "&lt;" + w + "\">"), "A[Href \"" + v + "<" + w + "\" 0]") << at;
        // A bare value keeps "&lt;" as written, where the quoted one above turns it into "<".
        EXPECT_EQ(Dump("<a href=" + v + "&lt;" + w + ">"), "A[Href \"" + v + "&lt;" + w + "\" 0]") << at;
        EXPECT_EQ(Dump("<a href=\"" + v + "<!-- c -->" + w + "\">"), "A[Href \"" + v + w + "\" 0]") << at;
        EXPECT_EQ(Dump("<a href=" + v + "<!-- c -->" + w + ">"), "A[Href \"" + v + w + "\" 0]") << at;
    }
}

TEST(LexerTest, LineEndsAndTabsInPreformattedText)
{
    // Every kind of line end becomes one carriage return; tabs become spaces.
    EXPECT_EQ(Dump("a\r\nb\n\rc\rd\ne\tf  g", true), "\"a\rb\rc\rd\re f  g\"");
    // Line-end characters pair up from the left, and only two different ones make a pair. CR LF CR
    // LF is thus two line ends, and so are LF LF and CR CR.
    EXPECT_EQ(Dump("a\r\n\r\nb\n\nc\r\rd", true), "\"a\r\rb\r\rc\r\rd\"");
    EXPECT_EQ(Dump("a\n\r\nb", true), "\"a\r\rb\"");  // LF CR, then a lone LF
}

TEST(LexerTest, CommentsAndDeclarations)
{
    // The closing hyphens may not be those that open the comment: "<!-->" is still open and runs
    // to the next "-->", while "<!---->" has two of its own. Blanks and line ends may stand
    // between the hyphens and the ">". A comment does not end a text symbol, so the blanks on both
    // sides of one collapse into a single blank.
    RunCases({
        {"declaration", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">x", "\"x\""},
        {"comment", "a<!-- <b>not bold</b> -->b", "\"ab\""},
        {"empty comment", "<!---->x", "\"x\""},
        {"<!--> does not close", "<!-->x-->y", "\"y\""},
        {"blanks before >", "<!-- a -- \r\n >b", "\"b\""},
        {"more hyphens", "<!-- a ----->b", "\"b\""},
        {"single hyphens inside", "<!-- a - b -> c -->d", "\"d\""},
        {"a run of comments", "<!-- a --><!-- b --><!x>c", "\"c\""},
        {"short declarations", "<!>a<!->b", "\"ab\""},
        {"comment inside a tag", "<img <!-- x --> src=a>", "Img[Src \"a\" 0]"},
        {"comment ends a text run, blank kept", "a <!-- x --> b", "\"a b\""},
    });
}

TEST(LexerTest, EndOfSourceInsideACommentIsAnError)
{
    // Code 26 ends the page even inside a comment, so the row that holds it counts as open
    // although a "-->" follows.
    for (const std::string source : {"a<!-- never closed", "<!-- a -- b", "<!DOCTYPE", "<!", "<!-",
                                      "x<!-- a \x1a -->", "<!-- a --"}) {
        Lexer lexer;
        lexer.SetBufferSource(source.data(), source.data() + source.size());
        // The error is caught by hand because its message is compared too. The line after
        // DumpSymbols is reached only if nothing was thrown.
        try {
            DumpSymbols(lexer);
            ADD_FAILURE() << "no error for " << source;
        } catch (const ParseError& e) {
            EXPECT_EQ(e.Message(), "Open Comment at End of HTML File") << source;
        }
    }
}

TEST(LexerTest, TagAttributesAreKeptFromTheLastCollectingTag)
{
    const std::string source = "<img src=a.gif><b class=x><i><td width=5>"
                               "<table border cellpadding=\"7, a value longer than a short string\"><td><p align=right>";
    Lexer lexer;
    lexer.SetBufferSource(source.data(), source.data() + source.size());
    lexer.NextChar();
    lexer.NextSymbol();
    ASSERT_EQ(lexer.CurSym(), symImg);
    // B does not collect, so the list must still be the one IMG left.
    lexer.NextSymbol();
    ASSERT_EQ(lexer.CurSym(), symB);
    ASSERT_EQ(lexer.TagAttributes().Count(), 1u);  // B's CLASS was read and dropped
    EXPECT_EQ(lexer.TagAttributes()[0].Text, "a.gif");
    lexer.NextSymbol();
    ASSERT_EQ(lexer.TagAttributes().Count(), 1u);
    lexer.NextSymbol();
    ASSERT_EQ(lexer.CurSym(), symTd);
    EXPECT_EQ(lexer.TagAttributes()[0].Symbol, symWidth);
    // Each tag has only its own attributes, with nothing left of the values of the tags before.
    lexer.NextSymbol();
    ASSERT_EQ(lexer.TagAttributes().Count(), 2u);
    EXPECT_EQ(lexer.TagAttributes()[0].Symbol, symBorder);
    EXPECT_EQ(lexer.TagAttributes()[0].Value, 1);
    // The first attribute of the tag before was WIDTH with the text "5"; if any of it were carried
    // over, it would show here.
    EXPECT_EQ(lexer.TagAttributes()[0].Text, "");
    EXPECT_EQ(lexer.TagAttributes()[1].Text, "7, a value longer than a short string");
    lexer.NextSymbol();
    // The second TD has no attributes, and this empties the list instead of leaving the TABLE's
    // two in it.
    EXPECT_EQ(lexer.TagAttributes().Count(), 0u);
    lexer.NextSymbol();
    ASSERT_EQ(lexer.TagAttributes().Count(), 1u);
    EXPECT_EQ(lexer.TagAttributes()[0].Symbol, symAlign);
    EXPECT_EQ(lexer.TagAttributes()[0].Text, "right");
    // ALIGN is no number, so its value is 0 and not one left by an earlier tag.
    EXPECT_EQ(lexer.TagAttributes()[0].Value, 0);
    lexer.NextSymbol();
    EXPECT_EQ(lexer.CurSym(), symEof);
    lexer.NextSymbol();  // the end stays the end
    EXPECT_EQ(lexer.CurSym(), symEof);
}

TEST(LexerTest, ParagraphPendingIsClearedByWhatPutsSomethingOnThePage)
{
    // Each source is read for one symbol only, and stillPending says whether the flag set
    // beforehand has survived it.
    struct Case {
        const char* source;
        bool stillPending;
    };
    const Case cases[] = {
        {"<b>", true}, {"<p>", true}, {"</p>", true}, {"<font size=2>", true}, {"<li>", true},
        {"<!-- x --><a name=x>", true}, {"\x01", true},
        {"<br>", false}, {"<h1>", false}, {"<hr>", false}, {"<img src=x>", false}, {"x", false},
        {"&amp;", false}, {"<table>", false}, {"<input>", false}, {"<textarea>", false}, {"<select>", false},
        {"< ", false},  // a "<" as text is text
    };
    for (const Case& c : cases) {
        std::string source = c.source;
        Lexer lexer;
        lexer.SetBufferSource(source.data(), source.data() + source.size());
        lexer.NextChar();
        // The flag is set after NextChar and before NextSymbol, so what clears it can only be the
        // reading of that one symbol. In the row that starts with a comment, the comment is
        // skipped and the symbol read is the A.
        lexer.ParagraphPending = true;
        lexer.NextSymbol();
        EXPECT_EQ(lexer.ParagraphPending, c.stillPending) << c.source;
    }
}

TEST(LexerTest, LinkPathHookRewritesQuotedLinksOfLinkTags)
{
    // The page pairs links the hook must see with ones it must not: the bare HREF, the BACKGROUND
    // of a TD, the ACTION of a FORM and the HREF of an AREA stay as written, and so does the NAME
    // of an A.
    const std::string source =
        "<a href=\"x.htm\" name=\"n\"><img src='p.gif'><frame src=\"f.htm\"><bgsound src=\"s.wav\">"
        "<a href=bare.htm><td background=\"b.gif\"><form action=\"act\"><area href=\"m.htm\">";
    Lexer lexer;
    std::vector<std::string> seen;
    // The hook records what it is given besides changing it. The list then shows that it was not
    // called at all for the other values, which the symbols alone would not prove if its result
    // were merely dropped.
    lexer.LinkPathHook = [&seen](const std::string& value) {
        seen.push_back(value);
        return "dir/" + value;
    };
    lexer.SetBufferSource(source.data(), source.data() + source.size());
    EXPECT_EQ(DumpSymbols(lexer),
              "A[Href \"dir/x.htm\" 0, Name \"n\" 0] Img[Src \"dir/p.gif\" 0] Frame[Src \"dir/f.htm\" 0] "
              "Bgsound[Src \"dir/s.wav\" 0] A[Href \"bare.htm\" 0] Td[Background \"b.gif\" 0] "
              "Form[Action \"act\" 0] Area[Href \"m.htm\" 0]");
    EXPECT_EQ(seen, (std::vector<std::string>{"x.htm", "p.gif", "f.htm", "s.wav"}));
}

// --- Include directives ---

struct IncludeCall {
    // The command as the handler received it, in the case of the page.
    std::string command;
    std::vector<std::string> params;
};

// Answers the directives of the source from a list: the first call gets the first reply, the
// second call the second, and calls beyond the list get an empty text. The position is taken from
// the size of calls, so a test has to clear calls before the next dump or the replies start
// further on.
std::string DumpWithIncludes(const std::string& source, std::vector<IncludeCall>& calls,
                             const std::vector<std::string>& replies)
{
    Lexer lexer;
    lexer.OnInclude = [&](const std::string& command, base::StringList<> params, std::string& buffer) {
        IncludeCall call{command, {}};
        for (const auto& entry : params)
            call.params.push_back(entry.text);
        // This runs before the call is recorded, while the size of calls is still the index of the
        // current one.
        buffer = calls.size() < replies.size() ? replies[calls.size()] : "";
        calls.push_back(call);
    };
    // The hook is set so that a directive's FILE parameter would come out with "hooked/" in front
    // if links in directives were rewritten.
    lexer.LinkPathHook = [](const std::string& value) { return "hooked/" + value; };
    lexer.SetBufferSource(source.data(), source.data() + source.size());
    return DumpSymbols(lexer);
}

TEST(LexerTest, IncludeDirectivesReadTheHandlersTextInTheirPlace)
{
    std::vector<IncludeCall> calls;
    // The reply is read as markup at the place of the directive, so its tags become symbols
    // between the "a" and the "b" of the page.
    EXPECT_EQ(DumpWithIncludes("a<!--#include file=\"head.htm\" -->b", calls, {"<b>x</b>"}), "\"a\" B \"x\" BEnd \"b\"");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, "include");
    EXPECT_EQ(calls[0].params, (std::vector<std::string>{"FILE=\"head.htm\""}));  // no link hook on directives

    calls.clear();
    // An empty reply leaves nothing in the place of the directive, and reading goes on with the
    // ".".
    EXPECT_EQ(DumpWithIncludes("<!--#Exec cmd='ls -l' Arg=x width=5\r\n-->.", calls, {""}), "\".\"");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, "Exec");  // the command keeps its case, parameter names are upper case
    // Parameters reach the handler in one form, the name in upper case and the value in double
    // quotes, whether the page used single quotes, none, or a line end after the last one.
    EXPECT_EQ(calls[0].params, (std::vector<std::string>{"CMD=\"ls -l\"", "ARG=\"x\"", "WIDTH=\"5\""}));

    // A bare value runs over the comment's end; the directive then closes at the next one.
    calls.clear();
    EXPECT_EQ(DumpWithIncludes("<!--#include file=a.htm-->rest -->z", calls, {"!"}), "\"!z\"");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params, (std::vector<std::string>{"FILE=\"a.htm--\""}));

    calls.clear();
    // Entities in a reply are resolved as they are in a page. The end of the reply does not end a
    // text run, so its "]" and the page's "z" come out as one text.
    EXPECT_EQ(DumpWithIncludes("<!--#echo-->z", calls, {"[&amp;]"}), "\"[\" \"&\" \"]z\"");
    EXPECT_EQ(calls.size(), 1u);
}

TEST(LexerTest, IncludedTextIsNotSearchedForDirectives)
{
    std::vector<IncludeCall> calls;
    // The included text holds a directive: it is a plain comment there, and the handler runs once.
    EXPECT_EQ(DumpWithIncludes("<!--#include file=\"a\"-->!", calls, {"x<!--#include file=b-->y", "never"}),
              "\"xy!\"");
    EXPECT_EQ(calls.size(), 1u);
    // A comment opened in the included text goes on into the page.
    calls.clear();
    EXPECT_EQ(DumpWithIncludes("<!--#include file=\"a\"--> c -->d", calls, {"x<!-- "}), "\"xd\"");
    // Two directives in a row.
    calls.clear();
    EXPECT_EQ(DumpWithIncludes("<!--#a--><!--#b-->.", calls, {"1", "2"}), "\"12.\"");
    EXPECT_EQ(calls.size(), 2u);
    // A directive inside a directive's parameters is a comment, not a second directive.
    calls.clear();
    // The inner comment is taken out of the quoted value, which leaves X empty. The reading of
    // parameters then goes on, Y is found, and the first reply is the one used.
    EXPECT_EQ(DumpWithIncludes("<!--#a x=\"<!--#b-->\" y=1 -->.", calls, {"1", "2"}), "\"1.\"");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params, (std::vector<std::string>{"X=\"\"", "Y=\"1\""}));
}

TEST(LexerTest, DirectivesWithoutHandlerAreCommentsAndMustClose)
{
    EXPECT_EQ(Dump("a<!--#include file=\"x\"-->b"), "\"ab\"");

    // A directive that the source ends in raises an error before the handler is called, with the
    // parameter in quotes or bare, so calls stays empty.
    std::vector<IncludeCall> calls;
    EXPECT_THROW(DumpWithIncludes("<!--#include file=\"x", calls, {"never"}), ParseError);
    EXPECT_THROW(DumpWithIncludes("<!--#include file=x", calls, {"never"}), ParseError);
    EXPECT_TRUE(calls.empty());
}

// --- Text-area and script bodies ---

// Reads a body the way the builder does after the start tag: texts joined per line, then the symbol
// that ended the body.
std::string ReadBody(const std::string& source, bool script, std::vector<std::string>& lines)
{
    Lexer lexer;
    lexer.SetBufferSource(source.data(), source.data() + source.size());
    lexer.NextChar();
    lexer.NextSymbol();
    // The mode is turned on after the start tag has been read as an ordinary symbol, and it holds
    // for the body alone.
    lexer.ScriptMode = script;
    std::string line;
    auto next = [&] { script ? lexer.NextScriptSymbol() : lexer.NextTextAreaSymbol(); };
    const Symbol end = script ? symScriptEnd : symTextareaEnd;
    // symEol closes a line and any other symbol adds its text to the line being built, so texts
    // the lexer splits within a line are joined again. The end of the source also stops the loop,
    // for a body that is not closed.
    for (next(); lexer.CurSym() != end && lexer.CurSym() != symEof; next()) {
        if (lexer.CurSym() == symEol) {
            lines.push_back(line);
            line.clear();
        } else {
            line += lexer.TokenText();
        }
    }
    // What follows the last line end is stored even if empty, so a body gives at least one line.
    lines.push_back(line);
    std::string ended = SymbolName(lexer.CurSym()) + " " + lexer.TokenText();
    // Markup after the body is to be read in the ordinary way, so the mode goes off before the
    // next symbol is read.
    lexer.ScriptMode = false;
    if (!script) {  // the builder skips the rest of the end tag
        // A text area's end symbol stops short of the ">", as in "</TEXTAREA", while a script's
        // takes it in, so only the former needs skipping. The test for the end marker keeps the
        // loop from running on when the area was not closed.
        while (lexer.CurChar() != '>' && lexer.CurChar() != Lexer::kEndMarker)
            lexer.NextChar();
        lexer.NextChar();
    }
    lexer.NextSymbol();
    return ended + " | " + Describe(lexer);
}

TEST(LexerTest, TextAreaBodyKeepsTagsAsText)
{
    // The line end right after the start tag counts, which is why the first line is empty. Tags
    // stay as text in the body, but "&amp;" is resolved and the tab becomes a blank.
    std::vector<std::string> lines;
    EXPECT_EQ(ReadBody("<textarea name=t>\r\nline <b>bold</b> &amp; x\r\n\tdone</TEXTAREA >after", false, lines),
              "symTextareaEnd </TEXTAREA | \"after\"");
    EXPECT_EQ(lines, (std::vector<std::string>{"", "line <b>bold</b> & x", " done"}));

    lines.clear();
    // "</textareas>" only begins like the end tag, so it belongs to the body. The end is reported
    // in the case the page wrote it.
    EXPECT_EQ(ReadBody("<textarea>a</textareas>b</TextArea>c", false, lines), "symTextareaEnd </TextArea | \"c\"");
    EXPECT_EQ(lines, (std::vector<std::string>{"a</textareas>b"}));

    lines.clear();
    // A text area left open ends with the source and raises nothing; its last line end still
    // starts a second, empty line.
    EXPECT_EQ(ReadBody("<textarea>never closed\r\n", false, lines), "symEof  | Eof");
    EXPECT_EQ(lines, (std::vector<std::string>{"never closed", ""}));
}

TEST(LexerTest, ScriptBodyKeepsCommentsAndTags)
{
    // Unlike a text area, a script keeps "&amp;" unresolved, and a comment inside it is part of
    // its text. "</scripts>" does not end it.
    std::vector<std::string> lines;
    EXPECT_EQ(ReadBody("<script language=\"JavaScript\">\r\nif (a<b) s = \"<!-- x -->&amp;\";\r\n"
                       "w(\"<b>\", '</scripts>')</SCRIPT>after",
                       true, lines),
              "symScriptEnd </SCRIPT> | \"after\"");
    EXPECT_EQ(lines, (std::vector<std::string>{"", "if (a<b) s = \"<!-- x -->&amp;\";", "w(\"<b>\", '</scripts>')"}));

}

// Blanks before the end tag's ">" still end the script; anything else there leaves the tag in it.
TEST(LexerTest, ScriptEndTagMayHaveBlanksBeforeItsBracket)
{
    struct Case {
        const char* page;
        const char* ended;
        std::vector<std::string> lines;
    };
    // The blank, tab and blank before the bracket come out as three spaces. If the source ends
    // before the ">", the half tag is given back as text of the script and the body ends with the
    // source.
    const Case cases[] = {
        {"<script>x</script >y", "symScriptEnd </script > | \"y\"", {"x"}},
        {"<script>x</SCRIPT \t >y", "symScriptEnd </SCRIPT   > | \"y\"", {"x"}},
        {"<script>x</script z>y", "symEof  | Eof", {"x</script z>y"}},
        {"<script>x</script ", "symEof  | Eof", {"x</script "}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        EXPECT_EQ(ReadBody(c.page, true, lines), c.ended) << c.page;
        EXPECT_EQ(lines, c.lines) << c.page;
    }
}

// --- The five sources ---

// Hands out a stream's bytes a few at a time, as a slow device would.
class FragmentingStream : public base::MemoryStream {
public:
    using MemoryStream::MemoryStream;
    // The most it gives goes 1, 2 and on to 7, then from 1 again, and not more than was asked for.
    // It is not 0, so a short read is not mistaken for the end of the stream. Pieces this small
    // cut through tags, entities and characters of several bytes.
    size_t Read(void* buffer, size_t count) override
    {
        step_ = step_ % 7 + 1;
        return MemoryStream::Read(buffer, std::min(count, step_));
    }

private:
    size_t step_ = 0;
};

// Lines end in CR LF because SplitLines cuts there, so the list of lines stands for the same page
// as the bytes do.
std::string SamplePage()
{
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r\n"
        "<HTML><HEAD><TITLE>Sources &amp; symbols</TITLE></HEAD>\r\n"
        "<BODY BGCOLOR=#FFFFFF TEXT=\"black\">\r\n"
        "<!-- a comment\r\nover two lines -->\r\n"
        "<H1 ALIGN=center>Caf&eacute;</H1>\r\n"
        "<P>Text\twith a tab, &lt;tags&gt; &#169; and &unknown;.\r\n"
        "<TABLE BORDER WIDTH=80%><TR><TD VALIGN=top>cell</TD></TR></TABLE>\r\n"
        "<PRE>\r\n  keep   spaces\r\n</PRE>\r\n";
    // Lines longer than a short text must come through whole from every source.
    page += "<P>" + std::string(300, 'w') + " end of a long line\r\n";
    // The numbered links let a test check that the page was read to its end, since page39.htm is
    // the last of them.
    for (int i = 0; i < 40; ++i)
        page += "<A HREF=\"page" + std::to_string(i) + ".htm\">link " + std::to_string(i) + "</A><BR>\r\n";
    page += "</BODY></HTML>\r\n";
    return page;
}

// Only CR LF ends a line; a lone CR or LF stays inside its entry. A CR LF at the very end adds no
// empty line, so "a\r\nb\r\n" gives two entries. When no more is found, end is the size of the
// text and start goes past it, which stops the loop.
base::StringList<> SplitLines(const std::string& text)
{
    base::StringList<> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.Add(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Runs check on a lexer set to each kind of source of the page but an include, named by the second
// argument.
template <typename Check>
void ForEachSource(const std::string& page, Check check)
{
    {
        Lexer lexer;
        lexer.SetBufferSource(page.data(), page.data() + page.size());
        check(lexer, "buffer");
    }
    {
        // The stream is declared before the lexer that reads it, so it is destroyed after it. The
        // list of lines and the folder below follow the same order.
        FragmentingStream stream(page);
        Lexer lexer;
        lexer.SetStreamSource(stream);
        check(lexer, "stream");
    }
    {
        const base::StringList<> lines = SplitLines(page);
        Lexer lexer;
        lexer.SetStringsSource(lines);
        check(lexer, "strings");
    }
    {
        const vqx::test_support::ScratchFolder scratch;
        const std::filesystem::path path = scratch.Write("page.htm", page);
        Lexer lexer;
        lexer.SetFileSource(path.string());
        check(lexer, "file");
    }
}

// The texts of a page's symbols run together, as the builder puts them on the page.
std::string TextOf(Lexer& lexer)
{
    std::string text;
    lexer.NextChar();
    for (lexer.NextSymbol(); lexer.CurSym() != symEof; lexer.NextSymbol())
        if (lexer.CurSym() == symText)
            text += lexer.TokenText();
    // The line end between a page's head and its P gives a blank text of its own, so the ends are
    // trimmed before the text is compared.
    return base::TrimSpaces(text) == text ? text : std::string(base::TrimSpaces(text));
}

TEST(LexerTest, AllFiveSourcesGiveTheSameSymbols)
{
    const std::string page = SamplePage();
    // The buffer source sets the measure that the other four are held to.
    const std::string expected = Dump(page);
    // These two checks make sure the measure itself is sound: the long line was split at 100
    // letters and the last link was reached. Without them, two dumps cut short in the same way
    // would pass as equal.
    ASSERT_NE(expected.find("\"" + std::string(100, 'w') + "\""), std::string::npos);
    ASSERT_NE(expected.find("A[Href \"page39.htm\" 0]"), std::string::npos);

    {
        base::StringList<> lines = SplitLines(page);
        Lexer lexer;
        lexer.SetStringsSource(lines);
        EXPECT_EQ(DumpSymbols(lexer), expected) << "strings";
    }
    {
        base::MemoryStream stream(page);
        stream.SetPosition(17);  // the lexer reads from the start whatever the position
        Lexer lexer;
        lexer.SetStreamSource(stream);
        EXPECT_EQ(DumpSymbols(lexer), expected) << "stream";
    }
    {
        FragmentingStream stream(page);
        Lexer lexer;
        lexer.SetStreamSource(stream);
        EXPECT_EQ(DumpSymbols(lexer), expected) << "stream with short reads";
    }
    {
        const vqx::test_support::ScratchFolder scratch;
        const std::filesystem::path path = scratch.Write("page.htm", page);
        Lexer lexer;
        lexer.SetFileSource(path.string());
        EXPECT_EQ(DumpSymbols(lexer), expected) << "file";
    }
    {
        const std::string directive = "<!--#include file=\"page.htm\"-->";
        Lexer lexer;
        // The page is the text of an include here, so the source holds nothing but the directive.
        lexer.OnInclude = [&page](const std::string&, base::StringList<>, std::string& buffer) {
            buffer = page;
        };
        lexer.SetBufferSource(directive.data(), directive.data() + directive.size());
        EXPECT_EQ(DumpSymbols(lexer), expected) << "include";
        EXPECT_EQ(lexer.SourceKind(), skBuffer);  // back on the page once the included text is used up
    }
}

// A page is read in the set its byte-order mark or a META in its first kilobyte names, else in Windows'
// set, whatever its source. The pages are written at test time by ICU's encoder.
TEST(LexerTest, APageIsReadInTheSetItDeclares)
{
    const std::string cyrillic = "\u041F\u0440\u0438\u0432\u0435\u0442", japanese = "\u65E5\u672C\u8A9E\u30C6\u30AD";
    const std::string chinese = "\u7E41\u9AD4\u4E2D\u6587", mixed = "caf\u00E9 \u2013 \u20AC \u2260 \u03B1";
    // This many blanks inside a comment push the META after it out of the stretch that is searched
    // for a declaration.
    const std::string far(kCharsetDeclarationReach, ' ');
    // The head is plain bytes put in front as they are, while the text is first encoded in the set
    // writtenIn names. In the rows that declare nothing valid the two disagree on purpose.
    const struct {
        std::string head;
        const char* writtenIn;
        std::string text;
        bool declared;  // otherwise the bytes are read in Windows' set
    } cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", "utf-8", mixed, true},
        {"<HEAD><META HTTP-EQUIV=Content-Type CONTENT='text/html; CHARSET=UTF-8'></HEAD>", "utf-8", mixed, true},
        {"<meta charset=utf-8>", "utf-8", mixed, true},
        {"<meta charset = \"utf8\" >", "utf-8", mixed, true},
        {"<meta charset=koi8-r>", "koi8-r", cyrillic, true},
        {"<meta http-equiv=content-type content=\"text/html;charset='shift_jis'\">", "shift_jis", japanese, true},
        {"<meta charset=big5>", "big5", chinese, true},
        // Latin-1 as browsers read it: Windows' set, whose characters at 128..159 it lacks.
        {"<meta charset=iso-8859-1>", "windows-1252", "caf\u00E9 \u201Cq\u201D \u20AC", true},
        {"<p title=\"charset=utf-8\">", "utf-8", mixed, false},  // only a META declares
        {"<meta name=description content=\"charset=koi8-r\">", "koi8-r", cyrillic, false},
        {"", "utf-8", mixed, false},
        {"<!--" + far + "--><meta charset=utf-8>", "utf-8", mixed, false},  // too far in
        {"<!-- <meta charset=koi8-r> --><meta charset=utf-8>", "utf-8", mixed, true},
        {"<meta charset=no-such-set><meta charset=koi8-r>", "koi8-r", cyrillic, true},
        // Markup readable as ASCII is no UTF-16: a page that says so means UTF-8.
        {"<meta charset=utf-16>", "utf-8", mixed, true},
        // A byte-order mark outweighs a META.
        {"\xEF\xBB\xBF<meta charset=koi8-r>", "utf-8", mixed, true},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> bytes = test_support::EncodedText(c.text, c.writtenIn);
        ASSERT_TRUE(bytes) << c.writtenIn;
        // Where the page declares nothing that counts, the right result is not the text but its
        // bytes read one by one in Windows' set.
        const std::string expected = c.declared ? c.text : base::Windows1252ToUtf8(*bytes);
        const std::string page = c.head + "\r\n<p>" + *bytes;
        ForEachSource(page, [&](Lexer& lexer, const char* source) {
            EXPECT_EQ(TextOf(lexer), expected) << c.head << ", " << source;
        });
    }
    // Every set a page may declare, each with a text of its own script.
    const std::string greek = "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", hebrew = "\u05E9\u05DC\u05D5\u05DD";
    const std::string arabic = "\u0645\u0631\u062D\u0628\u0627", thai = "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35";
    // The gb2312 and gbk rows drop the first six bytes of the Chinese text, two characters of
    // three bytes in UTF-8, and keep U+4E2D U+6587. U+9555, added for gbk, is a character GB2312
    // does not have.
    const std::pair<const char*, std::string> sets[] = {
        {"windows-1250", "P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD"}, {"windows-1251", cyrillic},
        {"windows-1253", greek}, {"windows-1254", "\u00C7a\u011Fr\u0131 \u0131\u015F\u0131k"},
        {"windows-1255", hebrew}, {"windows-1256", arabic}, {"windows-1257", "\u0104\u017Euolas \u0117jo"},
        {"windows-1258", "\u0110\u00F4 \u01A0 \u01B0"}, {"iso-8859-2", "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105"},
        {"iso-8859-3", "\u0108u \u015Di \u011Dojas"}, {"iso-8859-4", "\u0136\u012Blis \u0157"},
        {"iso-8859-5", cyrillic}, {"iso-8859-6", arabic}, {"iso-8859-7", greek}, {"iso-8859-8", hebrew},
        {"iso-8859-9", "\u00C7a\u011Fr\u0131"}, {"iso-8859-10", "S\u00E1mi \u014B"}, {"iso-8859-11", thai},
        {"iso-8859-13", "\u0104\u017Euolas"}, {"iso-8859-14", "\u0174yn \u0177"}, {"iso-8859-15", "\u20AC \u0153 \u0160"},
        {"koi8-r", cyrillic}, {"shift_jis", japanese}, {"euc-jp", japanese}, {"gb2312", chinese.substr(6)},
        {"gbk", chinese.substr(6) + " \u9555"}, {"big5", chinese}, {"utf-8", mixed},
    };
    for (const auto& [label, text] : sets) {
        const std::optional<std::string> bytes = test_support::EncodedText(text, label);
        ASSERT_TRUE(bytes) << label;
        const std::string page = std::string("<meta charset=\"") + label + "\"><p>" + *bytes;
        Lexer lexer;
        lexer.SetBufferSource(page.data(), page.data() + page.size());
        EXPECT_EQ(TextOf(lexer), text) << label;
    }

    // UTF-16 by its byte-order mark alone, the markup in it as well.
    for (const char* writtenIn : {"utf-16le", "utf-16be"}) {
        // The META inside names koi8-r, so the page comes out right only if the mark outweighs it.
        const std::optional<std::string> bytes =
            test_support::EncodedText("\uFEFF<meta charset=koi8-r><p>" + mixed + "<b>" + cyrillic + "</b>", writtenIn);
        ASSERT_TRUE(bytes) << writtenIn;
        ForEachSource(*bytes, [&](Lexer& lexer, const char* source) {
            if (std::string_view(source) != "strings") {  // a list of lines is no UTF-16
                EXPECT_EQ(TextOf(lexer), mixed + cyrillic) << writtenIn << ", " << source;
            }
        });
    }
}

// The declaration is looked for as browsers look before they know a page's set: in tags, not in what
// a comment or another tag's value holds, and only where it is whole.
TEST(LexerTest, TheDeclarationIsFoundWhereBrowsersFindIt)
{
    // The declaration built with this starts 20 characters before the end of the reach and is 23
    // long, so its closing quote and bracket fall outside.
    const std::string far(kCharsetDeclarationReach - 20, ' ');
    // MarkLength is the number of bytes the byte-order mark takes at the start: 3 for UTF-8, 2 for
    // UTF-16, and 0 where the set comes from a META or from nothing.
    const struct {
        std::string head;
        std::string encoding;
        size_t markLength;
    } cases[] = {
        {"\xEF\xBB\xBF<meta charset=koi8-r>", "utf-8", 3},
        {"\xFF\xFE<\0", "utf-16le", 2},
        {"\xFE\xFF\0<", "utf-16be", 2},
        {"<META CHARSET=KOI8-R>", "koi8-r", 0},
        {"<meta/charset='gbk'/>", "gbk", 0},
        {"<meta charset=\"koi8-r\" charset=big5>", "koi8-r", 0},  // the first of a name counts
        {"<meta charset=big5><meta charset=koi8-r>", "big5", 0},
        {"<meta content='text/html; charset=koi8-r' http-equiv=' Content-Type '>", "koi8-r", 0},
        {"<meta http-equiv=refresh content='0; charset=koi8-r'>", "windows-1252", 0},
        {"<meta content='text/html; charset = \"koi8-r\"' http-equiv=content-type>", "koi8-r", 0},
        {"<p title='<meta charset=koi8-r>'>", "windows-1252", 0},
        {"<!-- <meta charset=koi8-r> -->", "windows-1252", 0},
        {"<meta charset=\"koi8-r", "windows-1252", 0},  // a quoted label the page never closes
        {far + "<meta charset=\"koi8-r\">", "windows-1252", 0},  // it would end past the reach
        {"<metal charset=koi8-r>", "windows-1252", 0},
        {"<meta charset=ebcdic-cp-us><meta charset=utf-8>", "utf-8", 0},
    };
    // The search is called directly on the bytes here, without a lexer, so these rows test what it
    // finds apart from how the page is then decoded.
    for (const auto& c : cases) {
        const PageEncoding encoding = EncodingOfPage(c.head);
        EXPECT_EQ(encoding.Encoding, c.encoding) << c.head;
        EXPECT_EQ(encoding.MarkLength, c.markLength) << c.head;
    }
}

// Bytes the declared set cannot read become U+FFFD and the text after them stays, in every source.
TEST(LexerTest, BytesThatAreNoCharacterBecomeReplacementCharacters)
{
    const std::string r = "\uFFFD";
    // How many marks come out depends on the bytes: the cut-off E2 82 gives one, while C0 AF gives
    // two, as neither byte can start or go on a character. The last page holds a lone surrogate
    // and ends in half a unit, and each gives one. Literals are split where the next letter would
    // be taken for a hexadecimal digit.
    const std::pair<std::string, std::string> cases[] = {
        {"<meta charset=utf-8>a\xFF" "b\xE2\x82 c\xC0\xAF" "d", "a" + r + "b" + r + " c" + r + r + "d"},
        // The converter's own substitute for these is U+001A, which would end the page.
        {"<meta charset=shift_jis>a\xA0" "b\x85\x40" "c", "a" + r + "b" + r + "c"},
        {"<meta charset=euc-jp>a\x8E", "a" + r},
        {"\xFF\xFE" + std::string("a\0\0\xD8" "b\0c", 7), "a" + r + "b" + r},
    };
    for (const auto& [page, expected] : cases)
        ForEachSource(page, [&](Lexer& lexer, const char* source) {
            // The test on the first byte tells the UTF-16 page, which starts with its mark, from
            // the others, which start with a tag. Only that page is left out for the list of
            // lines.
            if (std::string_view(source) != "strings" || page[0] == '<') {
                EXPECT_EQ(TextOf(lexer), expected) << page << ", " << source;
            }
        });
}

TEST(LexerTest, SourcesEndAtTheEndMarker)
{
    // A code 26 ends every kind of source where it stands.
    const std::string page = "<b>one</b>\r\ntwo\x1a three";
    base::StringList<> lines = SplitLines(page);
    Lexer fromLines;
    fromLines.SetStringsSource(lines);
    // The entries of the list hold no line end, so the blank before "two" shows that the lexer
    // puts one between them. Nothing after code 26 is read.
    EXPECT_EQ(DumpSymbols(fromLines), "B \"one\" BEnd \" two\"");
    base::MemoryStream stream(page);
    Lexer fromStream;
    fromStream.SetStreamSource(stream);
    EXPECT_EQ(DumpSymbols(fromStream), "B \"one\" BEnd \" two\"");
}

TEST(LexerTest, MissingFileRaises)
{
    Lexer lexer;
    const vqx::test_support::ScratchFolder scratch;
    // The error comes from setting the source, before any character is asked for.
    EXPECT_THROW(lexer.SetFileSource((scratch / "no" / "such" / "page.htm").string()), base::FileOpenError);
}

}  // namespace

// Editors and the document check point at a tag by the line and column of its "<", whatever the line
// ends, comments, long values and text before it, and however the source hands its bytes over.
TEST(LexerTest, TagsKnowTheLineAndColumnTheyStartAt)
{
    const std::string page = "<html>\r\n<body bgcolor=\"#ffffff\">text <b>bold</b>\n<!-- a\r\nnote -->\r"
                             "<a href=\"x.htm\">x</a>\n\n   <img src=a.gif>" + std::string(300, 'w') + "<br>";
    const std::string expected = "Html 1:1, Body 2:1, B 2:30, BEnd 2:37, A 5:1, AEnd 5:18, Img 7:4, Br 7:319";
    const auto positions = [](Lexer& lexer) {
        std::string out;
        lexer.NextChar();
        for (lexer.NextSymbol(); lexer.CurSym() != symEof; lexer.NextSymbol()) {
            // The position is that of a tag, so texts are passed over.
            if (lexer.CurSym() == symText)
                continue;
            out += (out.empty() ? "" : ", ") + SymbolName(lexer.CurSym()).substr(3) + " " +
                   std::to_string(lexer.TagLine()) + ":" + std::to_string(lexer.TagColumn());
        }
        return out;
    };
    {
        Lexer lexer;
        lexer.SetBufferSource(page.data(), page.data() + page.size());
        EXPECT_EQ(positions(lexer), expected) << "buffer";
    }
    {
        FragmentingStream stream(page);
        Lexer lexer;
        lexer.SetStreamSource(stream);
        EXPECT_EQ(positions(lexer), expected) << "stream with short reads";
    }
    {
        // SplitLines cuts at CR LF only, so the lone LF and CR stay inside the entries. The lexer
        // has to count those as well as the breaks between entries to reach the same lines.
        base::StringList<> lines = SplitLines(page);
        Lexer lexer;
        lexer.SetStringsSource(lines);
        EXPECT_EQ(positions(lexer), expected) << "strings";
    }

    // Columns count characters, in a page of Windows' set as in one of UTF-8.
    for (const auto& [text, expected] : {std::pair<std::string, std::string>{"caf\xE9 <b>x</b>\n\x93<i>", "B 1:6, BEnd 1:10, I 2:2"},
                                         {"<meta charset=utf-8>\n\u4E2D\u6587 <b>\U0001F600</b>\n\u00E9<i>",
                                          "Meta 1:1, B 2:4, BEnd 2:8, I 3:2"}}) {
        // In the UTF-8 page the second B stands at column 4, after two characters of three bytes
        // and a blank. The one after it takes four bytes but one column, so the end tag is at 4 +
        // 3 + 1, column 8.
        Lexer lexer;
        lexer.SetBufferSource(text.data(), text.data() + text.size());
        EXPECT_EQ(positions(lexer), expected) << text;
    }

    // A comment that never closes is pointed at by its own start.
    const std::string open = "<p>one\n  two <!-- never closed\n<p>";
    Lexer lexer;
    lexer.SetBufferSource(open.data(), open.data() + open.size());
    EXPECT_THROW(DumpSymbols(lexer), ParseError);
    EXPECT_EQ(std::to_string(lexer.TagLine()) + ":" + std::to_string(lexer.TagColumn()), "2:7");
}
