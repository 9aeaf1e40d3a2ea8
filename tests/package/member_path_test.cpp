/*
 * Checks the two conversions between member names and paths on the host. HostPathOf turns a
 * backslashed Latin-1 name into a UTF-8 path and refuses one that would leave the target folder;
 * MemberNameOf goes the other way and refuses what a member name cannot hold. Both return an empty
 * optional on refusal and can put the reason into a string.
 */
#include "package/member_path.h"

#include <string>

#include <gtest/gtest.h>

using namespace vqx::package;

namespace {

TEST(HostPathOf, KeepsNamesInsideTheFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"INDEX.HTML", "INDEX.HTML"},
        {"SUB\\DIR\\PAGE.HTM", "SUB/DIR/PAGE.HTM"},
        {"A\\..\\B.HTM", "B.HTM"},          // climbs back, but stays inside
        {"A\\.\\\\B.HTM", "A/B.HTM"},
        {"CAF\xC9.HTM", "CAF\xC3\x89.HTM"},  // Latin-1 becomes UTF-8
        {"A/B.HTM", "A/B.HTM"},
    };
    for (const auto& [name, expected] : cases) {
        auto path = HostPathOf(name);
        ASSERT_TRUE(path) << name;
        EXPECT_EQ(path->string(), expected) << name;
    }
}

TEST(HostPathOf, RefusesNamesThatLeaveTheFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\WINDOWS\\EVIL.DLL", "drive letter"},
        {"C:EVIL", "drive letter"},
        {"\\ETC\\PASSWD", "absolute"},
        {"/etc/passwd", "absolute"},
        {"..\\UP.TXT", "climbs out"},
        {"A\\..\\..\\UP.TXT", "climbs out"},
        {"A\\..", "names no file"},
        {"", "names no file"},
        {"BAD\x01NAME", "control characters"},
        {"BAD\nNAME", "control characters"},
    };
    for (const auto& [name, reason] : cases) {
        std::string why;
        EXPECT_FALSE(HostPathOf(name, &why)) << name;
        // Searching for a part of the message leaves its full wording free to change.
        EXPECT_NE(why.find(reason), std::string::npos) << name << ": " << why;
    }
}

TEST(MemberNameOf, JoinsPartsWithBackslashesInLatin1)
{
    EXPECT_EQ(MemberNameOf("sub/dir/page.htm").value_or("?"), "sub\\dir\\page.htm");
    EXPECT_EQ(MemberNameOf("caf\xC3\xA9.htm").value_or("?"), "caf\xE9.htm");
    std::string why;
    EXPECT_FALSE(MemberNameOf("\xE2\x82\xAC.htm", &why));  // the euro sign is no Latin-1 character
    // 0xC3 opens a two-byte UTF-8 sequence, and the second byte is absent.
    EXPECT_FALSE(MemberNameOf("\xC3", &why));
    // One character more than the 255 that PackageWriter accepts.
    EXPECT_FALSE(MemberNameOf(std::string(256, 'a'), &why));
    // Any ".." part is refused here, even one that stays inside, whereas HostPathOf resolves
    // "A\..\B.HTM" to B.HTM.
    EXPECT_FALSE(MemberNameOf("a/../b", &why));
}

}  // namespace
