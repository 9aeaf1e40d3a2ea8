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
        // 128..159 are the Windows set's signs, as the page linking to the member shows them
        {"\x80 \x93Q\x94 \x9F.HTM", "\xE2\x82\xAC \xE2\x80\x9CQ\xE2\x80\x9D \xC5\xB8.HTM"},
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
        {"BAD\x7FNAME", "control characters"},
        {"BAD\x81NAME", "control characters"},  // the places the Windows set leaves open
        {"BAD\x9DNAME", "control characters"},
    };
    for (const auto& [name, reason] : cases) {
        std::string why;
        EXPECT_FALSE(HostPathOf(name, &why)) << name;
        EXPECT_NE(why.find(reason), std::string::npos) << name << ": " << why;
    }
}

TEST(MemberNameOf, JoinsPartsWithBackslashesInTheWindowsSet)
{
    EXPECT_EQ(MemberNameOf("sub/dir/page.htm").value_or("?"), "sub\\dir\\page.htm");
    EXPECT_EQ(MemberNameOf("caf\xC3\xA9.htm").value_or("?"), "caf\xE9.htm");
    EXPECT_EQ(MemberNameOf("\xE2\x82\xAC \xE2\x80\x99.htm").value_or("?"), "\x80 \x92.htm");
    // Every name extracting writes packs back to the bytes it came from.
    const std::string member = "A\\\x80\x85\x8A\x99\x9C\xA0\xE9\xFF.HTM";
    EXPECT_EQ(MemberNameOf(HostPathOf(member).value_or("?")).value_or("?"), member);

    const char* refused[] = {
        "\xE2\x82",           // cut short
        "\xC3",
        "\xC0\xAF",           // "/" spelt overlong
        "\xE0\x80\xAE",       // "." spelt overlong
        "\xED\xA0\x80",       // a surrogate
        "\xE2\x84\x83",       // a character the set has no byte for
        "\xF0\x9F\x98\x80",
        "del\x7F", "c1\xC2\x81", "ctrl\x01",  // controls, which extracting would refuse
        "a/../b",
    };
    for (const char* name : refused) {
        std::string why;
        EXPECT_FALSE(MemberNameOf(name, &why)) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
    EXPECT_FALSE(MemberNameOf(std::string(256, 'a')));
}

}  // namespace
