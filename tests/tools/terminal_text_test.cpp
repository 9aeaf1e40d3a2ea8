// What the tool prints of a page's own text: every byte either as the character it stands for, in
// UTF-8, or as an escape that a terminal cannot mistake for a command.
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
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vqx::tool::TerminalText(c.page), c.shown);
    }
}

}  // namespace
