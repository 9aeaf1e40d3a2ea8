#include "base/dos_name.h"

#include <string>

#include <gtest/gtest.h>

using namespace vqx::base;

namespace {

struct Case {
    const char* input;
    const char* expected;
};

TEST(PercentDecode, DecodesUntilTheFirstEscapeThatCannotBe)
{
    const Case cases[] = {
        {"a%20b", "a b"},
        {"a%2541", "aA"},           // the decoded "%" is decoded again with the "41" behind it
        {"%41bc", "%41bc"},         // a "%" in first position is never decoded
        {"b%41%", "bA%"},           // fewer than two characters after the last "%"
        {"A%4", "A%4"},
        {"x%zz%41", "x%zz%41"},     // a bad escape ends the decoding, also of later good ones
        {"x%4a%4A", "xJJ"},         // either case
        {"x%2", "x%2"},
        {"none", "none"},
    };
    for (const Case& c : cases) {
        std::string text = c.input;
        PercentDecode(text);
        EXPECT_EQ(text, c.expected) << c.input;
    }
    // A link is cut at 255 characters, not bytes: a name of 200 accented letters stays whole.
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "\u00E9";
    std::string text = accented + "%41";
    PercentDecode(text);
    EXPECT_EQ(text, accented + "A");
}

TEST(UrlToDosName, TurnsUrlsIntoBackslashNames)
{
    const Case cases[] = {
        // Letters keep their case: the host's file system tells names apart by it.
        {"file:///X|/Docs/A%20B.htm", "X:\\Docs\\A B.htm"},
        {"Page.htm", "Page.htm"},
        {"File://Host/Share/A.HTM", "Host\\Share\\A.HTM"},  // the scheme in any case
        {"FILE:///home/Ann/Pictures/pic.gif", "home\\Ann\\Pictures\\pic.gif"},
        {"/home/Ann/Pictures/pic.gif", "\\home\\Ann\\Pictures\\pic.gif"},
        {"images/a%20b.gif", "images\\a b.gif"},
        {"../UP/X.GIF", "..\\UP\\X.GIF"},
        {"http://www.example.com/", "http:\\\\www.example.com\\"},
        {"A\xC4/B", "A\xC4\\B"},
        {"a%2Fb", "a\\b"},        // a decoded "/" counts as one
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlToDosName(c.input), c.expected) << c.input;
}

TEST(UrlToDosName, CutsResultsAt255Characters)
{
    EXPECT_EQ(UrlToDosName(std::string(300, 'a')).size(), 255u);
    EXPECT_EQ(UrlToDosNameWithRoot("/" + std::string(250, 'a'), "D:\\Site").size(), 255u);
}

TEST(UrlToDosNameWithRoot, PutsRootedNamesUnderTheRoot)
{
    EXPECT_EQ(UrlToDosNameWithRoot("/img/x.gif", "D:\\Site"), "D:\\Site\\img\\x.gif");
    EXPECT_EQ(UrlToDosNameWithRoot("img/x.gif", "D:\\Site"), "img\\x.gif");
    EXPECT_EQ(UrlToDosNameWithRoot("", "D:\\Site"), "");
}

TEST(TrimControls, TrimsBothEndsOnly)
{
    EXPECT_EQ(TrimControls(" \t\r\n a b \x01\x1F "), "a b");
    EXPECT_EQ(TrimControls("\x7F" "a"), "\x7F" "a");  // 127 is no control for this purpose
    EXPECT_EQ(TrimControls("   "), "");
}

}  // namespace
