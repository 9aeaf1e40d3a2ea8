/*
 * Checks how a page holding a FRAMESET is told from a page of content and how it is read into a
 * tree of sets and frames. Tests on page text go through IsFrames and Read, which wrap a string as
 * a memory source, while others open files, since a file source can fail or end in ways of its
 * own. The tree is then walked by hand through TopSets and Children, with TextOf picking an
 * attribute's text out of a node.
 */
#include "html/parser/frame_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include "tests/support/encoded_text.h"
#include "tests/support/scratch_folder.h"

namespace vqx::html {
namespace {

// The source is given by pointer and length, so a UTF-16 page, whose bytes include zeros, is
// passed whole. The string has to stay alive for the length of the call.
FrameDocument Read(const std::string& html, const FrameDocumentHandlers& handlers = {})
{
    return ParseFrameDocument(DocumentSource::Memory(html.data(), static_cast<int32_t>(html.size())), handlers);
}

bool IsFrames(const std::string& html)
{
    return IsFrameDocument(DocumentSource::Memory(html.data(), static_cast<int32_t>(html.size())));
}

std::string TextOf(const std::vector<Attribute>& attributes, Symbol symbol)
{
    for (const Attribute& a : attributes)
        if (a.Symbol == symbol)
            return a.Text;
    return "<none>";
}

std::string Data(const std::string& name) { return std::string(VQX_SOURCE_DIR) + "/tests/data/html/" + name; }

// A frame document is decoded as any page is: by its byte-order mark or META, and only then told
// from a page of content; its title and frames' names come out as UTF-8.
TEST(FrameDocument, IsReadInTheSetItDeclares)
{
    const std::string cyrillic = "\u041A\u043D\u0438\u0433\u0430";
    const std::optional<std::string> koi8 = test_support::EncodedText(
        "<meta charset=koi8-r><title>" + cyrillic + "</title><frameset cols=*><frame src='" + cyrillic + ".htm'>",
        "koi8-r");
    // This page has no META, so its byte-order mark is all that declares the set.
    const std::optional<std::string> utf16 = test_support::EncodedText(
        "\uFEFF<title>" + cyrillic + "</title><frameset cols=*><frame src='" + cyrillic + ".htm'>", "utf-16le");
    // Both conversions must have worked before the optionals are dereferenced in the loop.
    ASSERT_TRUE(koi8 && utf16);
    for (const std::string& page : {*koi8, *utf16}) {
        EXPECT_TRUE(IsFrames(page));
        const FrameDocument doc = Read(page);
        EXPECT_EQ(doc.Title, cyrillic);
        ASSERT_EQ(doc.TopSets.size(), 1u);
        ASSERT_EQ(doc.TopSets[0].Children.size(), 1u);
        EXPECT_EQ(TextOf(doc.TopSets[0].Children[0].Attributes, symSrc), cyrillic + ".htm");
    }
}

TEST(FrameDocument, GivesTheHeadAndTheTreeOfSetsAndFrames)
{
    // The handlers append to one string, so the final comparison covers their arguments, how often
    // they were called and the order between the sound and the script.
    std::string events;
    FrameDocumentHandlers handlers;
    handlers.OnSoundRequest = [&](const std::string& src, int16_t loop, bool) {
        events += "sound " + src + " " + std::to_string(loop) + ";";
    };
    handlers.OnScript = [&](const std::string& language, const std::string& script) {
        events += "script " + language + ":" + script + ";";
    };
    // The outer set ends up with two children, top.htm and the inner set of two frames. The
    // script's "a<b" must reach its handler without the "<" opening a tag, and the BODY after the
    // set must not turn the page back into one of content.
    FrameDocument doc = Read(
        "<html><head><title>Two &amp; three</title><base href='http://x/a/' target=main>"
        "<meta http-equiv=Refresh content='5; url=next.htm'><bgsound src=tune.wav loop=3>"
        "<script language=js>a<b</script></head>"
        "<frameset rows='20%,*' border=0><frame name=top src='top.htm#here' noresize>"
        "<noframes><frame src=hidden.htm></noframes>"
        "<frameset cols='100,*'><frame src=left.htm scrolling=no marginwidth=3><frame src=right.htm></frameset>"
        "</frameset><body><p>after",
        handlers);
    EXPECT_TRUE(doc.HasFrameSet);
    EXPECT_EQ(doc.Title, "Two & three");
    EXPECT_EQ(doc.Base, "http://x/a/");
    EXPECT_EQ(doc.BaseTarget, "main");
    ASSERT_EQ(doc.Metas.size(), 1u);
    EXPECT_EQ(doc.Metas[0].HttpEq, "Refresh");
    EXPECT_EQ(doc.Metas[0].Content, "5; url=next.htm");
    EXPECT_EQ(events, "sound tune.wav 3;script js:a<b;");

    ASSERT_EQ(doc.TopSets.size(), 1u);
    const FrameNode& top = doc.TopSets[0];
    EXPECT_EQ(TextOf(top.Attributes, symRows), "20%,*");
    // The target of BASE is also carried by the set's node, not just by the document.
    EXPECT_EQ(top.BaseTarget, "main");
    // The FRAME inside NOFRAMES is not a frame of the set.
    ASSERT_EQ(top.Children.size(), 2u);
    EXPECT_FALSE(top.Children[0].IsSet);
    EXPECT_EQ(TextOf(top.Children[0].Attributes, symSrc), "top.htm#here");
    EXPECT_EQ(TextOf(top.Children[0].Attributes, symNoresize), "");
    const FrameNode& inner = top.Children[1];
    ASSERT_TRUE(inner.IsSet);
    EXPECT_EQ(TextOf(inner.Attributes, symCols), "100,*");
    ASSERT_EQ(inner.Children.size(), 2u);
    EXPECT_EQ(TextOf(inner.Children[0].Attributes, symScrolling), "no");
    EXPECT_EQ(TextOf(inner.Children[1].Attributes, symSrc), "right.htm");
}

TEST(FrameDocument, BodyContentBeforeTheFrameSetMakesAnOrdinaryDocument)
{
    struct Case {
        const char* html;
        bool frames;
    };
    // P and IMG count as content when they stand before the set, but bare text does not, so "just
    // text <frameset>" is still a frame document. An empty page has no set and is not one.
    const Case cases[] = {
        {"<title>T</title><frameset cols='*,*'><frame src=a></frameset>", true},
        {"<p>first<frameset cols='*,*'><frame src=a></frameset>", false},
        {"<img src=a.gif><frameset>", false},
        // A script's body is not content, even when it looks like a paragraph.
        {"<script><p>x</script><frameset>", true},
        {"", false},
        {"just text <frameset>", true},
    };
    // The quick test and the full parse are asked about the same page and have to agree.
    for (const Case& c : cases) {
        EXPECT_EQ(IsFrames(c.html), c.frames) << c.html;
        EXPECT_EQ(Read(c.html).HasFrameSet, c.frames) << c.html;
    }
}

TEST(FrameDocument, ReadsTheFrameSetPagesOfTheTestData)
{
    // A FRAME after the set's end tag is no part of it.
    FrameDocument doc = ParseFrameDocument(DocumentSource::File(Data("tidy-legacy-cases/case-427675@1.html")));
    ASSERT_EQ(doc.TopSets.size(), 1u);
    ASSERT_EQ(doc.TopSets[0].Children.size(), 1u);
    EXPECT_EQ(TextOf(doc.TopSets[0].Children[0].Attributes, symName), "name");

    // Sets one inside the other, frames in the inner one; what NOFRAMES holds is skipped.
    doc = ParseFrameDocument(DocumentSource::File(Data("tidy-legacy-cases/case-1002509@2.html")));
    EXPECT_EQ(doc.Title, "multiple frameset");
    // A second FRAMESET at the top fills the same set again: it stands as a top set of its own.
    ASSERT_EQ(doc.TopSets.size(), 2u);
    EXPECT_TRUE(doc.TopSets[1].Children.empty());
    ASSERT_EQ(doc.TopSets[0].Children.size(), 1u);
    const FrameNode& inner = doc.TopSets[0].Children[0];
    ASSERT_TRUE(inner.IsSet);
    ASSERT_EQ(inner.Children.size(), 2u);
    EXPECT_EQ(TextOf(inner.Children[1].Attributes, symSrc), "bb.htm");

    EXPECT_FALSE(IsFrameDocument(DocumentSource::File(Data("tidy-legacy-cases/case-427671@1.html"))));
    // A missing file raises an error; it is not answered with false as a page without frames would
    // be.
    EXPECT_THROW(IsFrameDocument(DocumentSource::File(Data("no-such-page.html"))), base::FileOpenError);
}

TEST(FrameDocument, AHostileDepthOfSetsIsReadWithoutRecursingWithoutEnd)
{
    // As many end tags follow as there were start tags, so the nesting is back at the top when the
    // last FRAMESET comes, and it has to be a top set. How deep the first tree is kept is not
    // checked here. The at(0) below throws if the second set lost its frame, where plain indexing
    // would read past the end.
    std::string html;
    for (int i = 0; i < 5000; ++i)
        html += "<frameset rows='*,*'>";
    html += "<frame src=deep.htm>";
    for (int i = 0; i < 5000; ++i)
        html += "</frameset>";
    html += "<frameset cols=50%><frame src=second.htm></frameset>";
    FrameDocument doc = Read(html);
    // The end tags of the sets not opened are taken away with them: the second set is its own.
    ASSERT_EQ(doc.TopSets.size(), 2u);
    EXPECT_EQ(TextOf(doc.TopSets[1].Children.at(0).Attributes, symSrc), "second.htm");
}

TEST(FrameDocument, AnOpenCommentFailsAMemorySourceButEndsAFileQuietly)
{
    // The same bytes are read twice. From memory the open comment raises ParseError; from a file
    // the parse ends there and what was read before it, the title and the set, is kept.
    const std::string html = "<title>Kept</title><frameset><frame src=a><!-- never closed";
    EXPECT_THROW(Read(html), ParseError);
    const vqx::test_support::ScratchFolder scratch;
    const std::filesystem::path file = scratch.Write("frames.htm", html);
    FrameDocument doc = ParseFrameDocument(DocumentSource::File(file.string()));
    EXPECT_EQ(doc.Title, "Kept");
    EXPECT_TRUE(doc.HasFrameSet);
}

}  // namespace
}  // namespace vqx::html
