#include "package/content_requests.h"

#include <gtest/gtest.h>

#include "tests/package/package_fixture.h"

namespace vqx::package {
namespace {

class ContentRequestsTest : public testing::PackageTest {
protected:
    void SetUp() override
    {
        PackageTest::SetUp();
        const std::string path = Make("doc.vqx", [](PackageWriter& w) {
            for (const char* name : {"INDEX.HTML", "SUB\\PAGE.HTM", "SUB\\PIC.GIF", "PHOTO.JPG", "OTHER.HTM",
                                     "CAF\xC9\\R\xC9SUM\xC9.HTM", "CAF\xC9\\\x80.GIF", "\xC3\xA9T\xC3\xA9.HTM"})
                w.AddMember(name, std::string("content of ") + name);
        });
        package_.Open(path, false, {});
        ASSERT_TRUE(package_.IsOpen());
    }

    Package package_;
};

TEST_F(ContentRequestsTest, APageRequestExpandsTheMemberAndSetsTheFolderForItsLinks)
{
    ContentRequests requests(package_);
    EXPECT_EQ(requests.PageRequest("sub\\page.htm").Text(), "content of SUB\\PAGE.HTM");
    EXPECT_TRUE(requests.LastPageFound());
    EXPECT_EQ(requests.PageFolder(), "SUB\\");
    struct Case {
        const char* value;
        const char* rewritten;
    };
    for (const Case& c : {Case{"pic.gif", "SUB\\pic.gif"}, Case{"../index.html", "index.html"},
                          Case{"./other.htm", "SUB\\other.htm"}, Case{"tune.mid", "tune.mid"},
                          Case{"#top", "#top"}, Case{"asis:A.GIF", "A.GIF"}, Case{"HtTp://x.org/a.htm", "HtTp://x.org/a.htm"},
                          Case{"mailto:a@b.c", "mailto:a@b.c"}, Case{"", ""},
                          Case{"touch ~/notes/x", "touch ~/notes/x"},
                          Case{"bin/tool -o a/b.txt c%20d", "bin\\tool -o a/b.txt c%20d"},
                          Case{"my pages/page.htm", "SUB\\my pages\\page.htm"}}) {
        EXPECT_EQ(requests.RewriteLink(c.value), c.rewritten) << c.value;
    }
    // A missing page leaves the stream empty; its folder still counts, as it was the name asked for.
    EXPECT_EQ(requests.PageRequest("nothing\\here.htm").Size(), 0);
    EXPECT_FALSE(requests.LastPageFound());
}

TEST_F(ContentRequestsTest, AnImageAsAPageIsAWrapperAndItsPictureIsAskedForAsRequested)
{
    ContentRequests requests(package_);
    requests.PageRequest("SUB\\PAGE.HTM");
    EXPECT_EQ(requests.PageRequest("PHOTO.JPG").Text(),
              "\xEF\xBB\xBF<body bgcolor=\"#FFFFFF\"><center><img SRC=\"asis:PHOTO.JPG\"></center></body>");
    EXPECT_EQ(requests.PageFolder(), "SUB\\");
    EXPECT_EQ(requests.RewriteLink("asis:PHOTO.JPG"), "PHOTO.JPG");
    EXPECT_EQ(requests.ImageRequest("PHOTO.JPG").Text(), "content of PHOTO.JPG");
    EXPECT_EQ(requests.PageFolder(), "SUB\\");
}

// Links are engine text, UTF-8; the package names its members in bytes of Windows' set.
TEST_F(ContentRequestsTest, LinksInUtf8FindTheMembersNamedInWindowsSet)
{
    ContentRequests requests(package_);
    EXPECT_EQ(requests.PageRequest("CAF\u00C9\\R\u00C9SUM\u00C9.HTM").Text(), "content of CAF\xC9\\R\xC9SUM\xC9.HTM");
    EXPECT_TRUE(requests.LastPageFound());
    EXPECT_EQ(requests.PageFolder(), "CAF\u00C9\\");
    const std::string euro = requests.RewriteLink("\u20AC.GIF");
    EXPECT_EQ(euro, "CAF\u00C9\\\u20AC.GIF");
    EXPECT_EQ(requests.ImageRequest(euro).Text(), "content of CAF\xC9\\\x80.GIF");
    // A percent escape gives the member's own byte.
    EXPECT_EQ(requests.ImageRequest(requests.RewriteLink("%80.GIF")).Text(), "content of CAF\xC9\\\x80.GIF");
    // The set has no byte for this character, so no member is named by it.
    EXPECT_EQ(requests.PageRequest("\u4E2D.HTM").Size(), 0);
    EXPECT_FALSE(requests.LastPageFound());
    // A name whose Windows bytes read as UTF-8 (here "Ã©TÃ©") is found by those bytes when it was never
    // decoded.
    EXPECT_EQ(requests.PageRequest("\xC3\xA9T\xC3\xA9.HTM").Text(), "content of \xC3\xA9T\xC3\xA9.HTM");
    // An image shown as a page asks for itself by its name in engine text.
    EXPECT_NE(requests.PageRequest("\u20AC.GIF").Text().find("asis:\u20AC.GIF"), std::string::npos);
}

TEST(ContentNames, ImageAndViewableNamesGoByTheirExtension)
{
    struct Case {
        const char* name;
        bool image;
        bool viewable;
    };
    // "c.jpegx" passes although it only begins like a known extension. In "dir.gif\file" the dot
    // belongs to the folder, so the name has no extension.
    for (const Case& c : {Case{"a.GIF", true, true}, Case{"b.jpeg", true, true}, Case{"c.jpegx", true, true},
                          Case{"page.html", false, true}, Case{"PAGE.HTM", false, true}, Case{"x.txt", false, false},
                          Case{"dir.gif\\file", false, false}, Case{"noext", false, false}}) {
        EXPECT_EQ(IsImageName(c.name), c.image) << c.name;
        EXPECT_EQ(IsViewableName(c.name), c.viewable) << c.name;
    }
}

}  // namespace
}  // namespace vqx::package
