// What the tool prints of a page's own text: every character in UTF-8, a stray byte as the Windows
// character it stands for, or as an escape that a terminal cannot mistake for a command.
#include <string>

#include <gtest/gtest.h>

#include "tools/vqx/package_input.h"

namespace {

TEST(TerminalText, CharactersBecomeUtf8AndControlsStayVisible)
{
    struct Case {
        const char* name;
        std::string page;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text", "A page.", "A page."},
        {"Windows quotes, dash and euro", "\x93q\x94 \x96 \x80", "\u201Cq\u201D \u2013 \u20AC"},
        {"Latin-1 letters", "caf\xE9 \xFC", "caf\u00E9 \u00FC"},
        {"line feeds are kept", "one\ntwo\n", "one\ntwo\n"},
        {"other controls are escaped", "a\tb\rc\x1B[2Jd\x7F", "a\\x09b\\x0Dc\\x1B[2Jd\\x7F"},
        {"the bytes the character set leaves open", "\x81\x8D\x8F\x90\x9D", "\\x81\\x8D\\x8F\\x90\\x9D"},
        {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
        {"UTF-8 of several scripts as it stands", "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u4E2D\u6587 \U0001F600",
         "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u4E2D\u6587 \U0001F600"},
        {"UTF-8 beside stray bytes", "caf\u00E9 caf\xE9 \x93", "caf\u00E9 caf\u00E9 \u201C"},
        {"a sequence cut short is two stray bytes", "\xE4\xB8", "\u00E4\u00B8"},
        {"control characters written in UTF-8", "a\xC2\x85" "b\xC2\x9D" "c", "a\\x85b\\x9Dc"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vqx::tool::TerminalText(c.page), c.shown);
    }
}

}  // namespace
