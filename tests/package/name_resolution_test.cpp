#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/package.h"
#include "tests/package/package_fixture.h"

using namespace vqx;
using namespace vqx::package;
using vqx::package::testing::PackageTest;

namespace {

class NameResolutionTest : public PackageTest {
protected:
    void SetUp() override
    {
        PackageTest::SetUp();
        path_ = Make("doc.vqx", [](PackageWriter& w) {
            w.Settings.BaseFolder = "\\WEB\\DOCS\\";
            for (const char* name : {"INDEX.HTML", "PAGE.HTM", "IMAGES\\A B.GIF", "SUB\\PAGE2.HTM", "SUB\\PIC.GIF",
                                     "A\\P.HTM", "B\\P.HTM", "A\\X.GIF", "B\\X.GIF", "A\\Y.GIF", "R.GIF", "A\\R.GIF",
                                     "%41BC", "A%4", "XA", "C:\\LOGO.BMP", "DEEP\\ER\\Z.HTM", "DEEP\\Q.GIF"})
                w.AddMember(name, name);
        });
    }
    void Open(Package& pkg, MemberLookup lookup = MemberLookup::Index)
    {
        pkg.Lookup = lookup;
        pkg.Open(path_, false, {});
    }
    std::string path_;
};

TEST_F(NameResolutionTest, ReferencesResolveToMemberNames)
{
    struct Case {
        const char* reference;
        bool found;
        const char* name;  // what Name holds afterwards
    };
    const Case cases[] = {
        {"index.html", true, "INDEX.HTML"},
        {"INDEX.HTML", true, "INDEX.HTML"},
        {"Index.Html", true, "INDEX.HTML"},
        {"file:///C|/WEB/DOCS/PAGE.HTM", true, "PAGE.HTM"},  // drive removed, source folder stripped
        {"C:\\WEB\\DOCS\\PAGE.HTM", true, "PAGE.HTM"},
        {"images/a%20b.gif", true, "IMAGES\\A B.GIF"},
        {"%41BC", true, "%41BC"},   // a "%" in first position is never decoded
        {"A%4", true, "A%4"},       // nor one with fewer than two characters after it
        {"X%2541", true, "XA"},     // two rounds of decoding
        {"SUB/../PAGE.HTM", true, "PAGE.HTM"},
        {"\\WEB\\DOCS\\SUB\\..\\INDEX.HTML", true, "INDEX.HTML"},
        {"c:\\logo.bmp", false, "\\LOGO.BMP"},  // the drive letter goes, so a full-path member is not reached
        {"NOPE.HTM", false, "NOPE.HTM"},
        {"\\WEB\\DOCS\\NOPE\\..\\GONE.HTM", false, "GONE.HTM"},  // the last candidate tried
    };
    for (MemberLookup lookup : {MemberLookup::Index, MemberLookup::LinearScan}) {
        for (const Case& c : cases) {
            Package pkg;
            Open(pkg, lookup);
            std::string name = c.reference;
            EXPECT_EQ(pkg.ResolveMemberName(name), c.found) << c.reference;
            EXPECT_EQ(name, c.name) << c.reference;
        }
    }
}

TEST_F(NameResolutionTest, SourceFolderIsComparedExactly)
{
    Package pkg;
    Open(pkg);
    pkg.Settings.BaseFolder = "\\web\\docs\\";  // names are upper-cased before the comparison
    std::string name = "file:///C|/WEB/DOCS/PAGE.HTM";
    EXPECT_FALSE(pkg.ResolveMemberName(name));
    EXPECT_EQ(name, "\\WEB\\DOCS\\PAGE.HTM");
}

TEST_F(NameResolutionTest, FoldersFoundMostRecentlyAreTriedFirst)
{
    Package pkg;
    Open(pkg);
    auto resolve = [&pkg](std::string name) {
        return pkg.ResolveMemberName(name) ? name : "(not found) " + name;
    };
    // A picture that is no member of its own is found beside the page found before it.
    EXPECT_EQ(resolve("SUB/PAGE2.HTM"), "SUB\\PAGE2.HTM");
    EXPECT_EQ(resolve("PIC.GIF"), "SUB\\PIC.GIF");

    EXPECT_EQ(resolve("A\\P.HTM"), "A\\P.HTM");
    EXPECT_EQ(resolve("B\\P.HTM"), "B\\P.HTM");
    EXPECT_EQ(resolve("X.GIF"), "B\\X.GIF");  // B was added last
    EXPECT_EQ(resolve("Y.GIF"), "A\\Y.GIF");  // found in A, which moves to the end
    EXPECT_EQ(resolve("X.GIF"), "A\\X.GIF");
    EXPECT_EQ(resolve("R.GIF"), "R.GIF");     // a member as given is always found as given
    EXPECT_EQ(resolve("DEEP/ER/Z.HTM"), "DEEP\\ER\\Z.HTM");
    EXPECT_EQ(resolve("../Q.GIF"), "DEEP\\Q.GIF");  // relative to the folder of the last page

    const std::vector<std::string> expected = {"", "SUB\\", "B\\", "A\\", "DEEP\\ER\\", "DEEP\\"};
    ASSERT_EQ(pkg.FolderList().Count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pkg.FolderList()[i], expected[i]) << i;

    // A failed search leaves the candidate built from the first folder, then the source-folder step's.
    std::string missing = "MISSING.GIF";
    EXPECT_FALSE(pkg.ResolveMemberName(missing));
    EXPECT_EQ(missing, "MISSING.GIF");
    EXPECT_EQ(pkg.FolderList().Count(), expected.size());

    // Opening again starts with the root folder alone.
    pkg.OpenPackage(path_);
    EXPECT_EQ(pkg.FolderList().Count(), 1u);
}

}  // namespace
