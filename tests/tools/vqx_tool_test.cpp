// The package commands of vqx as a user runs them: exit codes, messages, files made and refused.
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "base/stream.h"
#include "package/package_writer.h"
#include "tests/html/gif_writer.h"
#include "tests/support/cache_home.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using namespace vqx;

namespace {

using Result = test_support::ProgramResult;

// Answers the bytes of the file unchanged. A file that cannot be opened gives an empty string, so
// an absent file and an empty one look the same here; tests that care about the difference ask
// fs::exists.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class VqxTool : public ::testing::Test {
protected:
    // Runs the built vqx with the words, in the test's folder.
    Result Run(const std::vector<std::string>& words)
    {
        return test_support::RunProgram(VQX_BINARY_DIR "/tools/vqx/vqx", words, dir_);
    }

    // Makes the folders on the way to the file and replaces any content it had. The stream is a
    // temporary, so it is flushed and closed at the end of the statement and a command run next
    // sees the whole file.
    void WriteFile(const std::string& name, const std::string& content)
    {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    std::string ReadFile(const std::string& name) { return Slurp(dir_ / name); }

    // A package with the names given, made by the writer; content of each member is its name.
    void MakePackage(const std::string& file, const std::vector<std::string>& names,
                     const std::function<void(package::PackageWriter&)>& more = {})
    {
        // The hook runs after the plain members are added and before Finish, so it can add members
        // with faults, change the settings or alter the layout while the package is still open.
        // Without a hook the package names no home page of its own.
        base::FileStream out((dir_ / file).string(), base::FileMode::Create);
        package::PackageWriter writer(out);
        for (const std::string& name : names)
            writer.AddMember(name, "content of " + name);
        if (more)
            more(writer);
        writer.Finish();
    }

    vqx::test_support::ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.Path();
    vqx::test_support::CacheHome cacheHome_{scratch_ / "cache-home"};
};

TEST_F(VqxTool, PackThenInfoListCatRoundTrip)
{
    WriteFile("src/index.html", "<a href=\"sub/page.htm\">go</a>");
    WriteFile("src/sub/page.htm", "<p>page</p>");
    WriteFile("src/sub/pic.gif", "GIF89a pretend");
    // The blanks around the equals sign do not become part of the password: the cat below succeeds
    // with plain "s3cret". The two switches are spelt differently on purpose of coverage, 0 and
    // yes, and info shows both as no or yes.
    WriteFile("src/document.ini", "; the author's settings\nPassword = s3cret\nShowFont=0\nRestrict=yes\n");
    Result r = Run({"pack", "src", "-o", "doc.vqx", "--AuthorURL", "http://example.org/"});
    ASSERT_EQ(r.code, 0) << r.err;

    r = Run({"info", "doc.vqx"});
    ASSERT_EQ(r.code, 0) << r.err;
    // No setting or option names a home page, so pack has chosen index.html by itself. The
    // expected strings rely on info padding each name to 19 columns: HomePage has 8 letters and 11
    // blanks, ShowExitButton 14 letters and 5 blanks.
    EXPECT_NE(r.out.find("HomePage           index.html"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("AuthorURL          http://example.org/"), std::string::npos);
    EXPECT_NE(r.out.find("Password           set"), std::string::npos);
    EXPECT_EQ(r.out.find("s3cret"), std::string::npos);  // never the password itself
    EXPECT_NE(r.out.find("ShowFont           no"), std::string::npos);
    // What the author did not name: the menu and the other toolbar buttons show; the exit button of a
    // borderless window is the author's choice only.
    for (const std::string shown : {"ShowMenu", "ShowBack", "ShowForward", "ShowHome", "ShowRefresh", "ShowPrint"})
        EXPECT_NE(r.out.find(shown + std::string(19 - shown.size(), ' ') + "yes"), std::string::npos) << shown;
    EXPECT_NE(r.out.find("ShowExitButton     no"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Restrict           yes"), std::string::npos);

    r = Run({"list", "doc.vqx"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The packed names have backslashes where the folder had slashes, so src/sub/page.htm is
    // listed as sub\page.htm.
    const size_t index = r.out.find("index.html"), page = r.out.find("sub\\page.htm"), pic = r.out.find("sub\\pic.gif");
    ASSERT_NE(index, std::string::npos) << r.out;
    ASSERT_NE(page, std::string::npos);
    ASSERT_NE(pic, std::string::npos);
    EXPECT_EQ(r.out.find("document.ini"), std::string::npos);  // the settings file is no member
    EXPECT_NE(r.out.find("NON"), std::string::npos);           // the GIF image is stored
    EXPECT_NE(r.out.find("3 members"), std::string::npos);

    // Neither the case nor the direction of the slash has to match the stored sub\page.htm. The
    // password is needed here because the settings file set one; info and list above gave their
    // answers without it.
    r = Run({"cat", "doc.vqx", "SUB/Page.htm", "--password", "s3cret"});  // found as the viewer finds a link
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "<p>page</p>");
    r = Run({"cat", "doc.vqx", "missing.htm", "--password", "s3cret"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("missing.htm"), std::string::npos);

    EXPECT_EQ(Run({"verify", "doc.vqx"}).code, 0);
    // The package was made with the default key, so another key must make its members fail. The
    // check needs no password, as the successful run before shows.
    r = Run({"verify", "doc.vqx", "--key", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("File locked -- valid key required"), std::string::npos) << r.err;
}

// The Windows characters of a page, written as bytes or as numeric references, reach the terminal as
// what they stand for; control characters and the places the character set leaves open stay escapes.
TEST_F(VqxTool, TextWritesTheWindowsCharactersOfAPageInUtf8)
{
    // The literal is split after \x80 because a hexadecimal escape takes every hex digit that
    // follows and would swallow the 5. The references 150 and 133 are read as Windows-1252 codes,
    // an en dash and an ellipsis, and not as the control characters Unicode has there. Byte 81 has
    // no character in that set and comes out as an escape.
    WriteFile("src/index.html", "<p>\x93quoted\x94 &#150; \x80" "5\x99 &#133; caf\xE9 \x81</p>");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);
    Result r = Run({"text", "doc.vqx"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\u201Cquoted\u201D \u2013 \u20AC" "5\u2122 \u2026 caf\u00E9 \\x81"), std::string::npos)
        << r.out;
}

// A frame set has no text or layout of its own; its frames' pages give theirs, in the order the set
// names them.
TEST_F(VqxTool, TextAndDumpOfAFrameSetGiveItsFrames)
{
    WriteFile("src/index.html",
              "<frameset rows='50%,*'><frame name=up src=top.html><frame src=sub/low.html></frameset>");
    WriteFile("src/top.html", "<p>the upper frame");
    WriteFile("src/sub/low.html", "<p>the lower frame");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);
    // The second input is the same set read from its files, so both ways of loading have to give
    // the same text and the same boxes.
    for (const std::string input : {"doc.vqx", "src/index.html"}) {
        Result r = Run({"text", input});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "the upper frame\n\nthe lower frame\n") << input;

        r = Run({"dump", input, "--width", "400"});
        ASSERT_EQ(r.code, 0) << r.err;
        // Frame names are kept in capitals; the source of a frame read from a file is its full path.
        const size_t up = r.out.find("frame name=\"UP\" src=\"");
        // The search starts at the file's name because a package and a folder put different paths
        // before it. The two heights show the rows at work: of 300 in total, 50% gives the upper
        // frame 150, and the star gives the lower one the remaining 150, starting at y=150.
        const size_t upper = r.out.find("top.html\" x=0 y=0 w=400 h=150\n");
        const size_t low = r.out.find("low.html\" x=0 y=150 w=400 h=150\n");
        const size_t lower = r.out.find("line \"the lower frame\"");
        EXPECT_LT(upper, r.out.find("line \"the upper frame\"")) << input;
        // std::string::npos is the largest size_t, so a text that was not found breaks the rising
        // order unless it is the last one. Testing only the last for npos therefore proves that
        // all four were found.
        EXPECT_TRUE(up < upper && upper < low && low < lower && lower != std::string::npos) << input << "\n" << r.out;
    }
}

// A shell without a desktop session (cron, su, a container) has no runtime folder; the page commands
// say nothing about that, so that what they write on stderr is their own.
TEST_F(VqxTool, PageCommandsStayQuietWithoutADesktopSession)
{
    WriteFile("page.html", "<p>quiet");
    const Result r = [&] {
        const test_support::ScopedEnvironment session("XDG_RUNTIME_DIR", nullptr);
        return Run({"text", "page.html"});
    }();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "quiet\n");
    EXPECT_EQ(r.err, "");
}

// A word in a script the page's face has no tables for is drawn from the face the desktop's fallback
// finds, without a word from the toolkit about the first face.
TEST_F(VqxTool, PageCommandsSayNothingOfAFaceThatLacksAScript)
{
    WriteFile("page.html", "<meta charset=utf-8><p>\u0939\u093F\u0928\u094D\u0926\u0940 \u092A\u093E\u0920\u0964");
    for (const std::vector<std::string>& command : {std::vector<std::string>{"text", "page.html"},
                                                    {"render", "page.html", "-o", "page.png"},
                                                    {"print", "page.html", "-o", "page.pdf"}}) {
        const Result r = Run(command);
        EXPECT_EQ(r.code, 0) << command[0];
        EXPECT_EQ(r.err, "") << command[0];
    }
}

TEST_F(VqxTool, PackWithAnotherKeyAndBadSettings)
{
    WriteFile("src/index.htm", "home");
    ASSERT_EQ(Run({"pack", "src", "-o", "k.vqx", "--key", "77"}).code, 0);
    EXPECT_EQ(Run({"cat", "k.vqx", "index.htm"}).code, 1);
    Result r = Run({"cat", "k.vqx", "index.htm", "--key", "77"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "home");
    EXPECT_NE(Run({"info", "k.vqx"}).out.find("HomePage           index.htm"), std::string::npos);

    // A package written into the folder it packs is not packed into itself the next time.
    ASSERT_EQ(Run({"pack", "src", "-o", "src/self.vqx"}).code, 0);
    ASSERT_EQ(Run({"pack", "src", "-o", "src/self.vqx"}).code, 0);
    r = Run({"list", "src/self.vqx"});
    EXPECT_NE(r.out.find("1 members"), std::string::npos) << r.out;
    fs::remove(dir_ / "src/self.vqx");

    WriteFile("src/document.ini", "NoSuchSetting=1\n");
    r = Run({"pack", "src", "-o", "bad.vqx"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("NoSuchSetting"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "bad.vqx"));
    fs::remove(dir_ / "src/document.ini");

    // A file one byte larger than a member may be, sparse so that it costs no disk, is refused by its
    // size: it is never read into memory.
    constexpr uintmax_t kLargest = 256u << 20;
    WriteFile("src/huge.bin", "");
    fs::resize_file(dir_ / "src/huge.bin", kLargest + 1);
    r = Run({"pack", "src", "-o", "huge.vqx"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("\"huge.bin\" is too large to be a member (268435457 bytes)"), std::string::npos) << r.err;
    EXPECT_LT(r.peakKilobytes, 128 << 10);
    EXPECT_FALSE(fs::exists(dir_ / "huge.vqx"));
}

TEST_F(VqxTool, ExtractRefusesNamesOutsideTheFolderAndGoesOn)
{
    MakePackage("evil.vqx", {"OK.TXT", "C:\\EVIL.TXT", "\\ABS.TXT", "..\\UP.TXT", "SUB\\..\\..\\UP2.TXT",
                             "SUB\\DEEP.TXT", "CTRL\x1B[2J.TXT", "DEL\x7F.TXT", "OPEN\x9D.TXT", "\x93Q\x94.TXT"});
    Result r = Run({"extract", "evil.vqx", "-C", "out"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadFile("out/OK.TXT"), "content of OK.TXT");
    EXPECT_EQ(ReadFile("out/SUB/DEEP.TXT"), "content of SUB\\DEEP.TXT");
    EXPECT_EQ(ReadFile("out/\xE2\x80\x9CQ\xE2\x80\x9D.TXT"), "content of \x93Q\x94.TXT");  // curly quotes
    for (const char* refused : {"C:\\EVIL.TXT", "\\ABS.TXT", "..\\UP.TXT", "SUB\\..\\..\\UP2.TXT", "CTRL\\x1B[2J.TXT",
                                "DEL\\x7F.TXT", "OPEN\\x9D.TXT"})
        EXPECT_NE(r.err.find(std::string(refused) + ": refused"), std::string::npos) << refused << "\n" << r.err;
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos);  // control bytes are not sent to the terminal
    EXPECT_FALSE(fs::exists(dir_ / "UP.TXT"));
    EXPECT_FALSE(fs::exists(dir_ / "UP2.TXT"));
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "out"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 3u);
}

TEST_F(VqxTool, ExtractReplacesFilesOnlyWithForce)
{
    MakePackage("doc.vqx", {"A.TXT", "B.TXT"});
    WriteFile("out/A.TXT", "mine");
    // The existing A.TXT is kept and makes the run fail, while B.TXT, which is not in the way of
    // anything, is still extracted.
    Result r = Run({"extract", "doc.vqx", "-C", "out"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("exists"), std::string::npos);
    EXPECT_EQ(ReadFile("out/A.TXT"), "mine");
    EXPECT_EQ(ReadFile("out/B.TXT"), "content of B.TXT");

    // The member is found by a name in another case, but the file gets the name stored in the
    // package, so A.TXT is replaced and no a.txt is expected.
    r = Run({"extract", "doc.vqx", "-C", "out", "--force", "a.txt"});  // by name, as the viewer finds it
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile("out/A.TXT"), "content of A.TXT");

    // A link in the way is replaced, never written through.
    WriteFile("victim", "keep");
    // The first extraction left a regular B.TXT, and create_symlink fails if the name is taken.
    // Without --force the link counts as an existing file and the run fails; with it, the link
    // gives way to a regular file and the file it led to keeps its text.
    fs::remove(dir_ / "out/B.TXT");
    fs::create_symlink(dir_ / "victim", dir_ / "out/B.TXT");
    EXPECT_EQ(Run({"extract", "doc.vqx", "-C", "out", "B.TXT"}).code, 1);
    EXPECT_EQ(Run({"extract", "doc.vqx", "-C", "out", "--force", "B.TXT"}).code, 0);
    EXPECT_EQ(ReadFile("victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(dir_ / "out/B.TXT"));

    r = Run({"extract", "doc.vqx", "-C", "out", "NOPE.TXT"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("NOPE.TXT"), std::string::npos);
}

TEST_F(VqxTool, ExtractGoesThroughNoLinkOnTheWayAndNoFileWhereAFolderMustBe)
{
    MakePackage("doc.vqx", {"LINKED\\A.TXT", "DEEP\\LINKED\\B.TXT", "PLAIN\\C.TXT", "OK.TXT"});
    WriteFile("outside/keep", "keep");
    fs::create_directories(dir_ / "out/DEEP");
    fs::create_directory_symlink(dir_ / "outside", dir_ / "out/LINKED");
    fs::create_directory_symlink(dir_ / "outside", dir_ / "out/DEEP/LINKED");
    WriteFile("out/PLAIN", "a file");
    // Even --force replaces no link on the way: it only lets files of the member's own name go.
    const Result r = Run({"extract", "doc.vqx", "-C", "out", "--force"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("LINKED\\A.TXT: refused, \"out/LINKED\" is a symbolic link"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DEEP\\LINKED\\B.TXT: refused, \"out/DEEP/LINKED\" is a symbolic link"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("PLAIN\\C.TXT: refused, \"out/PLAIN\" is no folder"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("extracted 1 of 4 members"), std::string::npos) << r.out;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "outside"), fs::directory_iterator()), 1);
    EXPECT_EQ(ReadFile("out/PLAIN"), "a file");
    EXPECT_EQ(ReadFile("out/OK.TXT"), "content of OK.TXT");
}

TEST_F(VqxTool, AFolderSwappedForALinkWhileExtractingLeadsNothingOutside)
{
    // Thousands of members under one folder, which a second thread keeps exchanging with a link to a
    // folder outside holding files of the same names. Whatever the timing, nothing outside may change,
    // with or without --force, and no temporary file may be left there.
    constexpr int kMembers = 3000;
    std::vector<std::string> names;
    for (int i = 0; i < kMembers; ++i) {
        names.push_back("SUB\\F" + std::to_string(i) + ".TXT");
        WriteFile("outside/F" + std::to_string(i) + ".TXT", "keep");
    }
    MakePackage("doc.vqx", names);
    fs::create_directories(dir_ / "out/SUB");
    fs::create_directory_symlink(dir_ / "outside", dir_ / "out/LINK");
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        const std::string folder = (dir_ / "out/SUB").string(), link = (dir_ / "out/LINK").string();
        while (!stop) {
            if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    // What is outside that should not be: files changed and names added.
    auto changedOutside = [&] {
        std::vector<std::string> changed;
        for (const auto& entry : fs::directory_iterator(dir_ / "outside"))
            if (Slurp(entry.path()) != "keep")
                changed.push_back(entry.path().filename().string());
        return changed;
    };
    std::vector<Result> results;
    for (bool force : {false, true}) {
        std::vector<std::string> words = {"extract", "doc.vqx", "-C", "out"};
        if (force)
            words.push_back("--force");
        results.push_back(Run(words));
        const std::vector<std::string> changed = changedOutside();
        EXPECT_TRUE(changed.empty()) << changed.size() << " files outside changed or added "
                                     << (force ? "with" : "without") << " --force, " << changed.front();
    }
    stop = true;
    swapper.join();
    EXPECT_GT(swaps, 10);  // the swaps ran during the extractions, or the test shows nothing
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "outside"), fs::directory_iterator()), kMembers);
    // Links met on the way refuse their members by name, and the run goes on with the others.
    for (const Result& r : results) {
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(line.find(": refused, \"out/SUB\" "), std::string::npos) << line;
        EXPECT_NE(r.out.find("extracted "), std::string::npos) << r.out;
    }
}

TEST_F(VqxTool, VerifyNamesDamagedMembers)
{
    MakePackage("doc.vqx", {"GOOD.HTM"}, [](package::PackageWriter& w) {
        package::MemberOptions bad;
        bad.checkSumDelta = 3;
        const std::string data = "damaged member";
        w.AddMember("BAD.HTM", reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0, bad);
    });
    Result r = Run({"verify", "doc.vqx"});
    EXPECT_EQ(r.code, 1);
    // GOOD.HTM came first and opened with the key, so BAD.HTM is damaged rather than locked.
    EXPECT_NE(r.err.find("BAD.HTM: Bad checksum during expansion -- data may be invalid"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("GOOD.HTM"), std::string::npos);
    EXPECT_NE(r.out.find("2 members, 1 failed"), std::string::npos) << r.out;

    // The damaged member first: it is told apart once a later member has opened with the key.
    MakePackage("first.vqx", {}, [](package::PackageWriter& w) {
        package::MemberOptions bad;
        bad.checkSumDelta = 3;
        const std::string data = "damaged member";
        w.AddMember("BAD.HTM", reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0, bad);
        w.AddMember("GOOD.HTM", "content of GOOD.HTM");
    });
    r = Run({"verify", "first.vqx"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("BAD.HTM: Bad checksum during expansion -- data may be invalid"), std::string::npos) << r.err;
    // With a wrong key nothing opens, and every member may be either.
    r = Run({"verify", "first.vqx", "--key", "1234"});
    EXPECT_NE(r.err.find("BAD.HTM: File locked -- valid key required (or the data is damaged)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("GOOD.HTM: File locked -- valid key required (or the data is damaged)"), std::string::npos)
        << r.err;
}

TEST_F(VqxTool, VerifyHoldsTheDirectoryToTheRecordsAndTheHomePage)
{
    using Fill = std::function<void(package::PackageWriter&)>;
    struct Case {
        const char* what;
        Fill fill;
        const char* message;  // empty: all good
        size_t enlargeStoredSizeAt = 0;  // a record whose stored size is one more than it holds
    };
    const Case cases[] = {
        {"a sound package", [](package::PackageWriter& w) { w.Settings.HomePage = "INDEX.HTM"; }, ""},
        {"a stored size one too large", {}, "the member records run past the directory", 21 + 12},
        {"a directory name that is not the record's",
         [](package::PackageWriter& w) {
             package::MemberOptions renamed;
             renamed.directoryName = "OTHER.HTM";
             w.AddMember("PAGE.HTM", reinterpret_cast<const uint8_t*>("page"), 4, 0, renamed);
         },
         "OTHER.HTM: its record is named \"PAGE.HTM\""},
        {"fewer names than offsets", [](package::PackageWriter& w) { w.Layout.namesOmitted = 1; },
         "holds 1 member offsets but names only 0"},
        {"a home page that is no member", [](package::PackageWriter& w) { w.Settings.HomePage = "GONE.HTM"; },
         "the home page \"GONE.HTM\" is no member"},
        {"a locked member that fails its check",
         [](package::PackageWriter& w) {
             package::MemberOptions flipped;
             flipped.flipStoredByte = true;
             const std::string data(500, 'x');
             w.AddMember("BAD.HTM", reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0, flipped);
         },
         // INDEX.HTM opened with the key first, so the failure is damage.
         "BAD.HTM: Bad checksum during expansion -- data may be invalid"},
    };
    for (const Case& c : cases) {
        MakePackage("doc.vqx", {"INDEX.HTM"}, [&](package::PackageWriter& w) {
            if (c.fill)
                c.fill(w);
            if (w.Settings.HomePage.empty())
                w.Settings.HomePage = "index.htm";
        });
        if (c.enlargeStoredSizeAt) {
            std::string bytes = ReadFile("doc.vqx");
            ++bytes[c.enlargeStoredSizeAt];
            WriteFile("doc.vqx", bytes);
        }
        Result r = Run({"verify", "doc.vqx"});
        if (!*c.message) {
            EXPECT_EQ(r.code, 0) << c.what << ": " << r.err;
            continue;
        }
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out.find("all good"), std::string::npos) << c.what;
    }
}

TEST_F(VqxTool, EmbedAppendsToAPlainViewerOnly)
{
    MakePackage("doc.vqx", {"INDEX.HTML"});
    // The zeros are added as a counted string because a literal would end at the first of them.
    // The text has 18 bytes and the zeros 4, which is the file offset 22 that info reports for the
    // appended package.
    WriteFile("viewer", std::string("pretend executable") + std::string(4, '\0'));
    WriteFile("carrier", std::string("pretend executable with a document") + "\x10\0\0\0");
    Result r = Run({"embed", "doc.vqx", "--viewer", "viewer", "-o", "doc.exe"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run({"info", "doc.exe"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("appended to an executable at file offset 22"), std::string::npos) << r.out;
    r = Run({"cat", "doc.exe", "index.html"});
    EXPECT_EQ(r.out, "content of INDEX.HTML");

    r = Run({"embed", "doc.vqx", "--viewer", "carrier", "-o", "bad.exe"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("does not end in four zero bytes"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "bad.exe"));
    // An executable that already carries a document is not accepted as the document to embed.
    r = Run({"embed", "doc.exe", "--viewer", "viewer", "-o", "twice.exe"});
    EXPECT_EQ(r.code, 1);
}

TEST_F(VqxTool, UsageErrorsExitTwo)
{
    MakePackage("doc.vqx", {"A.TXT"});
    // The folder src does not exist in this test, yet the pack cases must exit with 2 and not 1:
    // the command line is judged before any input is opened. doc.vqx is sound, so a failure there
    // can come only from the words.
    const std::vector<std::vector<std::string>> cases = {
        {"list"},
        {"info", "doc.vqx", "extra"},
        {"cat", "doc.vqx"},
        {"list", "doc.vqx", "--bogus"},
        {"pack", "src"},
        {"pack", "src", "-o", "x.vqx", "--ShowMenu", "maybe"},
        {"embed", "doc.vqx", "-o", "x"},
        {"verify", "doc.vqx", "--key", "-5"},
    };
    for (const auto& words : cases) {
        Result r = Run(words);
        EXPECT_EQ(r.code, 2) << words[0] << " " << r.err;
        EXPECT_NE(r.err.find("Usage: vqx " + words[0]), std::string::npos) << r.err;
    }
}

TEST_F(VqxTool, BadPackagesFailWithOneMessage)
{
    MakePackage("doc.vqx", {"A.TXT", "B.TXT"});
    const std::string good = ReadFile("doc.vqx");
    WriteFile("empty.vqx", "");
    WriteFile("short.vqx", "ab");
    WriteFile("half.vqx", good.substr(0, good.size() / 2));
    std::string outside = good;
    outside[outside.size() - 1] = '\x7F';  // the trailer points far beyond the end
    WriteFile("outside.vqx", outside);
    WriteFile("text.vqx", "just some text that is no package at all");
    // What the reader is told after the command's name, or nothing to check for a file that is absent.
    const std::pair<const char*, const char*> files[] = {
        {"empty.vqx", "empty.vqx is not a VQX document"},
        {"short.vqx", "short.vqx is not a VQX document"},
        {"half.vqx", "half.vqx is damaged: it begins as a document does, but its trailer leads to no settings"},
        {"outside.vqx", "outside.vqx is damaged: it begins as a document does"},
        {"text.vqx", "text.vqx is not a VQX document"},
        {"absent.vqx", ""},
    };
    for (const auto& [file, told] : files) {
        for (const char* command : {"info", "list", "verify", "extract", "text", "print"}) {
            const std::string name = command;
            Result r = name == "extract" ? Run({command, file, "-C", "x"})
                       : name == "print" ? Run({command, file, "-o", "x.pdf"})
                                         : Run({command, file});
            EXPECT_EQ(r.code, 1) << command << " " << file << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << command << " " << file << ": " << r.err;
            EXPECT_EQ(r.err.rfind("vqx " + name + ": " + told, 0), 0u) << r.err;
        }
    }
}

TEST_F(VqxTool, OptionsMatchWithoutCaseAndAreNeverEchoedWithTheirValue)
{
    MakePackage("doc.vqx", {"A.TXT"});
    const std::vector<std::vector<std::string>> mistyped = {
        {"info", "doc.vqx", "--password=SECRET"},  // info takes no password
        {"list", "doc.vqx", "--passwort=SECRET"},
        {"list", "doc.vqx", "-pSECRET"},
        {"list", "doc.vqx", "--long=SECRET"},  // a flag takes no value
    };
    // The rejected word may hold a password typed into the wrong option, so the message must not
    // show its value, whichever way it was attached: after an equals sign or straight after a
    // short option.
    for (const auto& words : mistyped) {
        Result r = Run(words);
        EXPECT_EQ(r.code, 2) << words.back() << ": " << r.err;
        EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << r.err;
    }

    WriteFile("src/index.html", "home");
    WriteFile("src/page.htm", "page");
    // Two pages are packed so that the option shows: without it index.html would be the home page.
    // A value may follow as a word of its own or after an equals sign.
    ASSERT_EQ(Run({"pack", "src", "-o", "p.vqx", "--homepage", "page.htm", "--KEY", "77", "--ShowMenu=0"}).code, 0);
    Result r = Run({"info", "p.vqx", "--Key", "77"});
    EXPECT_NE(r.out.find("HomePage           page.htm"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ShowMenu           no"), std::string::npos) << r.out;
    EXPECT_EQ(Run({"cat", "p.vqx", "page.htm", "--key", "77"}).out, "page");
    EXPECT_EQ(Run({"extract", "p.vqx", "-c", "out"}).code, 2);  // short options keep their case
}

TEST_F(VqxTool, APasswordProtectedDocumentShowsItsContentOnlyWithThePassword)
{
    WriteFile("src/index.htm", "<p>the protected text</p>");
    WriteFile("src/document.ini", "Password=s\xC3\xA9same\n");  // typed in UTF-8, held in Latin-1
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);

    const std::vector<std::vector<std::string>> commands = {
        {"cat", "doc.vqx", "index.htm"},
        {"extract", "doc.vqx", "-C", "out"},
        {"text", "doc.vqx"},
        {"render", "doc.vqx", "-o", "page.png"},
        {"dump", "doc.vqx"},
    };
    for (const auto& command : commands) {
        // The command is run in three ways: with no password, with one that differs only in the
        // case of its first letter, and with the right one. The first message has to name the
        // option, as there is nobody to ask.
        Result r = Run(command);  // no terminal to ask on
        EXPECT_EQ(r.code, 1) << command[0] << ": " << r.err;
        EXPECT_NE(r.err.find("--password PW"), std::string::npos) << command[0] << ": " << r.err;
        EXPECT_EQ(r.out.find("protected text"), std::string::npos) << command[0];

        std::vector<std::string> wrong = command;
        wrong.insert(wrong.end(), {"--password", "S\xC3\xA9same"});  // case counts
        r = Run(wrong);
        EXPECT_EQ(r.code, 1) << command[0];
        EXPECT_NE(r.err.find("Invalid password"), std::string::npos) << command[0] << ": " << r.err;

        std::vector<std::string> right = command;
        right.insert(right.end(), {"--password", "s\xC3\xA9same"});
        // For extract, exit code 0 also shows that the two refused runs wrote nothing: an
        // index.htm left in "out" would stop this run, which has no --force. The files it makes
        // are checked after the loop.
        r = Run(right);
        EXPECT_EQ(r.code, 0) << command[0] << ": " << r.err;
    }
    EXPECT_EQ(Run({"cat", "doc.vqx", "index.htm", "--password=s\xC3\xA9same"}).out, "<p>the protected text</p>");
    EXPECT_NE(Run({"text", "doc.vqx", "--password", "s\xC3\xA9same"}).out.find("the protected text"),
              std::string::npos);
    EXPECT_EQ(ReadFile("out/index.htm"), "<p>the protected text</p>");
    EXPECT_TRUE(fs::exists(dir_ / "page.png"));
    const Result info = Run({"info", "doc.vqx"});
    EXPECT_NE(info.out.find("Password           set"), std::string::npos);
    // The last four letters are the same bytes in UTF-8 and in Latin-1, so the search finds the
    // password in either form.
    EXPECT_EQ(info.out.find("same"), std::string::npos);
}

// The package's names and settings are in the Windows set, as the viewer reads them: what the set adds
// to Latin-1 at 128..159 (the euro sign, curly quotes, dashes) is typed, held and shown as those
// characters, while the five bytes the set leaves open stay escaped.
TEST_F(VqxTool, NamesAndSettingsAreInTheWindowsSet)
{
    WriteFile("src/index.htm", "<p>the protected text</p>");
    WriteFile("src/\xE2\x80\x9CQ\xE2\x80\x9D.htm", "quoted");
    WriteFile("src/document.ini", "Password=\xE2\x82\xAC" "5\nAuthorPage=caf\xC3\xA9 \xE2\x80\x93 menu\n");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);
    EXPECT_EQ(Run({"cat", "doc.vqx", "index.htm", "--password", "\xE2\x82\xAC" "5"}).out, "<p>the protected text</p>");
    EXPECT_EQ(Run({"cat", "doc.vqx", "index.htm", "--password", "\xC2\x80" "5"}).code, 1);  // U+0080 is no euro sign
    EXPECT_EQ(Run({"cat", "doc.vqx", "\xE2\x80\x9CQ\xE2\x80\x9D.htm", "--password", "\xE2\x82\xAC" "5"}).out, "quoted");
    const Result info = Run({"info", "doc.vqx"});
    EXPECT_NE(info.out.find("AuthorPage         caf\xC3\xA9 \xE2\x80\x93 menu\n"), std::string::npos) << info.out;
    EXPECT_NE(Run({"list", "doc.vqx"}).out.find("\xE2\x80\x9CQ\xE2\x80\x9D.htm"),
              std::string::npos);

    MakePackage("open.vqx", {"OPEN\x9D.TXT"});
    EXPECT_NE(Run({"list", "open.vqx"}).out.find("OPEN\\x9D.TXT"), std::string::npos);
}

TEST_F(VqxTool, MemberNamesAreTypedInUtf8AndMayBeAsLongAsTheHostAllows)
{
    const std::string longName(251, 'L');  // with ".TXT": 255 bytes, the most a host file name holds
    // The two long names come to 255 and 250 bytes with their extensions. At 255 there is no room
    // to add even one byte, so a temporary file cannot get its name by lengthening the member's.
    MakePackage("doc.vqx", {"\xE9t\xE9.htm", longName + ".TXT", longName.substr(5) + ".TXT"});
    const std::string typed = "\xC3\xA9t\xC3\xA9.htm";  // été.htm as the terminal sends it
    Result r = Run({"cat", "doc.vqx", typed});
    EXPECT_EQ(r.code, 0) << r.err;
    // cat passes the stored bytes on unchanged, here in Latin-1, whereas text below turns the same
    // content into UTF-8.
    EXPECT_EQ(r.out, "content of \xE9t\xE9.htm");
    r = Run({"text", "doc.vqx", typed});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("content of \xC3\xA9t\xC3\xA9.htm"), std::string::npos) << r.out;
    r = Run({"render", "doc.vqx", typed, "-o", "page.png"});
    EXPECT_EQ(r.code, 0) << r.err;

    r = Run({"extract", "doc.vqx", "-C", "out"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile("out/" + typed), "content of \xE9t\xE9.htm");
    EXPECT_EQ(ReadFile("out/" + longName + ".TXT"), "content of " + longName + ".TXT");
    EXPECT_EQ(ReadFile("out/" + longName.substr(5) + ".TXT"), "content of " + longName.substr(5) + ".TXT");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_ / "out"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 3u);  // no temporary file stays behind
}

TEST_F(VqxTool, DumpShowsTheBoxesOfAPagesTablesAndTheirCells)
{
    WriteFile("table.html", "<p>before<table border=1 width=50%><tr><td colspan=2>wide caf\xE9<tr><td>a<td>b</table>");
    // The first row has one cell across both columns and the second row two cells, so the table
    // has 2 columns. The dump shows the wide cell as span=2x1 and marks the place it covers in
    // column 1 as spanned.
    const Result r = Run({"dump", "table.html", "--width", "400"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* expected : {"cell y=5 w=", "line \"before\"", "table top=", "cols=2", "border",
                                 "td 0 span=2x1", "spanned 1", "line \"wide caf\u00E9\"", "row 1"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_EQ(Run({"dump", "table.html", "--width", "wide"}).code, 2);
}

TEST_F(VqxTool, TextGivesTheWholePageBeyondWhatTheClipboardTakes)
{
    std::string page = "<html><body>";
    for (int i = 0; i < 2000; ++i)
        page += "<p>paragraph " + std::to_string(i) + " of a long page</p>";
    page += "<p>THE END</p></body></html>";
    WriteFile("long.html", page);
    const Result r = Run({"text", "long.html"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Each paragraph has 25 letters and blanks besides its number, so 2000 of them hold 56890
    // characters before any line feed. The limit lies well below that, and the last paragraph and
    // the closing line show that nothing was cut off.
    EXPECT_GT(r.out.size(), 40000u);
    EXPECT_NE(r.out.find("paragraph 1999 of a long page"), std::string::npos);
    EXPECT_NE(r.out.find("THE END"), std::string::npos);
}

}  // namespace

namespace {

// Turns the PDF into text with pdftotext, which must be on the search path, and ends every page
// with a form feed that the tests count. On failure the answer is empty, so the checks for
// expected words fail. The paths are quoted for the shell and must not hold a single quote.
std::string PdfText(const fs::path& pdf)
{
    const fs::path text = pdf.string() + ".txt";
    const std::string command = "pdftotext '" + pdf.string() + "' '" + text.string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return Slurp(text);
}

}  // namespace

TEST_F(VqxTool, PrintMakesOneBookOfThePagesThatTheHomePageLeadsTo)
{
    // The links form loops: b leads back to the home page, and c leads to b again. Following each
    // link to its end before the next gives home, b, d, c, since d hangs on b, the home page's
    // first link. Pages already printed are skipped, and lost.htm is left out because no link
    // leads to it.
    WriteFile("src/index.html", "<title>Home</title><p>Home page <a href=\"b.htm\">to b</a> <a href=\"sub/c.htm\">to c</a>");
    WriteFile("src/b.htm", "<p>Page bee <a href=\"d.htm\">to d</a> <a href=\"index.html\">home</a>");
    WriteFile("src/sub/c.htm", "<p>Page sea <a href=\"../b.htm\">to b</a>");
    WriteFile("src/d.htm", "<p>Page dee");
    WriteFile("src/lost.htm", "<p>Page nobody links to");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);

    Result r = Run({"print", "doc.vqx", "--all", "-o", "book.pdf"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string book = PdfText(dir_ / "book.pdf");
    const size_t home = book.find("Home page"), bee = book.find("Page bee"), dee = book.find("Page dee"),
                 sea = book.find("Page sea");
    ASSERT_NE(home, std::string::npos) << book;
    ASSERT_NE(bee, std::string::npos) << book;
    ASSERT_NE(dee, std::string::npos) << book;
    ASSERT_NE(sea, std::string::npos) << book;
    // In the order a reader meets them, each once, each on pages of its own.
    EXPECT_LT(home, bee);
    EXPECT_LT(bee, dee);
    EXPECT_LT(dee, sea);
    EXPECT_EQ(book.find("Page bee", bee + 1), std::string::npos);
    EXPECT_EQ(book.find("nobody"), std::string::npos);
    EXPECT_EQ(std::count(book.begin(), book.end(), '\f'), 4);

    // Pages named on the command line are printed in the order given, without the home page, and
    // names match without regard to case.
    r = Run({"print", "doc.vqx", "d.htm", "SUB\\C.HTM", "-o", "two.pdf"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string two = PdfText(dir_ / "two.pdf");
    EXPECT_LT(two.find("Page dee"), two.find("Page sea"));
    EXPECT_EQ(two.find("Home page"), std::string::npos);

    r = Run({"print", "doc.vqx", "missing.htm", "-o", "none.pdf"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("missing.htm"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "none.pdf"));
    // --all and a list of pages exclude each other, and the output file has no default; both are
    // errors of usage.
    EXPECT_EQ(Run({"print", "doc.vqx", "--all", "d.htm", "-o", "x.pdf"}).code, 2);
    EXPECT_EQ(Run({"print", "doc.vqx"}).code, 2);
}

TEST_F(VqxTool, PrintAllFollowsLinksToPlacesOnAPage)
{
    // A book whose contents link to sections: each page once, and the pages behind them too.
    WriteFile("src/index.html", "<p>Contents <a href=\"a.html#sec\">one</a> <a href=\"A.HTML#other\">two</a>"
                                " <a href=\"#here\">here</a>");
    WriteFile("src/a.html", "<p>Page one <a name=sec>sec</a> <a href=\"sub/b.htm#top\">on</a>");
    WriteFile("src/sub/b.htm", "<p>Page two <a href=\"../a.html#sec\">back</a>");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);

    Result r = Run({"print", "doc.vqx", "--all", "-o", "book.pdf"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string book = PdfText(dir_ / "book.pdf");
    const size_t one = book.find("Page one"), two = book.find("Page two");
    ASSERT_NE(one, std::string::npos) << book;
    ASSERT_NE(two, std::string::npos) << book;
    EXPECT_LT(book.find("Contents"), one);
    EXPECT_LT(one, two);
    EXPECT_EQ(book.find("Page one", one + 1), std::string::npos);
    EXPECT_EQ(std::count(book.begin(), book.end(), '\f'), 3);
}

TEST_F(VqxTool, PrintAndTextKeepToWhatTheAuthorAllows)
{
    struct Case {
        bool restrict, noCopy, noPrint;
        bool prints, copies;
    };
    const Case cases[] = {
        {false, true, true, true, true},  // without Restrict the other two count for nothing
        {true, false, false, true, true},
        {true, true, false, true, false},
        {true, false, true, false, true},
        {true, true, true, false, false},
    };
    for (const Case& c : cases) {
        MakePackage("doc.vqx", {}, [&](package::PackageWriter& w) {
            w.AddMember("INDEX.HTML", "<p>The page's words");
            w.Settings.HomePage = "INDEX.HTML";
            w.Settings.Password = "pw";
            w.Settings.Restrict = c.restrict;
            w.Settings.NoCopy = c.noCopy;
            w.Settings.NoPrint = c.noPrint;
        });
        const std::string what = std::to_string(c.restrict) + std::to_string(c.noCopy) + std::to_string(c.noPrint);
        fs::remove(dir_ / "doc.pdf");
        Result r = Run({"print", "doc.vqx", "-o", "doc.pdf", "--password", "pw"});
        EXPECT_EQ(r.code, c.prints ? 0 : 1) << what << r.err;
        EXPECT_EQ(fs::exists(dir_ / "doc.pdf"), c.prints) << what;
        if (!c.prints) {
            EXPECT_EQ(r.err, "vqx print: the author of doc.vqx does not allow it to be printed\n") << what;
        }
        if (!c.copies) {
            r = Run({"text", "doc.vqx"});  // without the password: refused before it is asked for
            EXPECT_EQ(r.err, "vqx text: the author of doc.vqx does not allow its text to be copied\n") << what;
        }
        r = Run({"text", "doc.vqx", "--password", "pw"});
        EXPECT_EQ(r.code, c.copies ? 0 : 1) << what << r.err;
        EXPECT_EQ(r.out, c.copies ? "The page's words\n" : "") << what;
    }
}

TEST_F(VqxTool, TitlesAreShownWithoutTheBlanksAroundThem)
{
    WriteFile("src/index.html", "<title>\r\n   Spaced title  \r\n</title><p>words to find");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);
    Result r = Run({"search", "doc.vqx", "find"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "1\tindex.html\tSpaced title\t1\twords to find");
    ASSERT_EQ(Run({"print", "doc.vqx", "-o", "doc.pdf"}).code, 0);
    const std::string command = "pdfinfo '" + (dir_ / "doc.pdf").string() + "' > '" + (dir_ / "info.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(ReadFile("info.txt").find("Title:           Spaced title\n"), std::string::npos) << ReadFile("info.txt");
}

TEST_F(VqxTool, PrintOfAFrameDocumentPrintsTheWholeSet)
{
    WriteFile("src/index.html", "<title>Framed</title><frameset rows='60,*'><frame src=banner.htm>"
                                "<frameset cols='150,*'><frame src=nav.htm><frame name=main src=main.htm></frameset>"
                                "</frameset>");
    WriteFile("src/banner.htm", "<p>Banner of the set");
    WriteFile("src/nav.htm", "<p>Contents <a href=\"ch1.htm\" target=main>Chapter one</a>");
    std::string main = "<p>Main first line";
    // Enough text to run over the end of a page, so that the test sees whether the main frame goes
    // on or is cut at the frame's height.
    for (int i = 0; i < 80; ++i)
        main += "<p>Paragraph " + std::to_string(i) + " of the main frame, long enough to wrap in its column.";
    WriteFile("src/main.htm", main + "<p>Main last line");
    WriteFile("src/ch1.htm", "<p>Chapter one text");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);

    Result r = Run({"print", "doc.vqx", "-o", "set.pdf"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string set = PdfText(dir_ / "set.pdf");
    // Every frame is on paper, the main frame to its last line over several pages.
    for (const char* text : {"Banner of the set", "Contents", "Main first line", "Paragraph 79", "Main last line"})
        EXPECT_NE(set.find(text), std::string::npos) << text << "\n" << set;
    EXPECT_GE(std::count(set.begin(), set.end(), '\f'), 2);
    // The chapter is only the target of a link in the contents frame. Printing the set alone does
    // not follow links; --all below does.
    EXPECT_EQ(set.find("Chapter one text"), std::string::npos);

    // A book goes on to the pages the frames lead to; the frames' own pages are not printed again.
    r = Run({"print", "doc.vqx", "--all", "-o", "book.pdf"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string book = PdfText(dir_ / "book.pdf");
    EXPECT_LT(book.find("Main last line"), book.find("Chapter one text"));
    EXPECT_EQ(book.find("Contents", book.find("Contents") + 1), std::string::npos);
    EXPECT_EQ(book.find("Main last line", book.find("Main last line") + 1), std::string::npos);
}

TEST_F(VqxTool, SearchListsTheMatchingPagesBestFirstAndExitsAsGrepDoes)
{
    WriteFile("src/index.html", "<TITLE>Start</TITLE><P>Read about <A HREF=\"keys.htm\">keys</A>.");
    WriteFile("src/keys.htm", "<TITLE>Keys</TITLE><P>F3 finds the next match; the keys of the viewer.");
    WriteFile("src/ete.htm", "<TITLE>Summer</TITLE><P>L'\xE9t\xE9 &#150; a page with \x93quotes\x94 and keys.");
    WriteFile("src/pic.gif", "GIF89a keys");
    WriteFile("src/document.ini", "Password = s3cret\n");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);

    // Fields are parted by tabs: rank, name, title, number of matches and an excerpt. keys.htm
    // counts 2, one in its title and one in its text. index.html counts 1, for the words of the
    // link but not for the file name in its address.
    Result r = Run({"search", "doc.vqx", "keys", "--password", "s3cret"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The title match first; then the others with one match each, by name; the picture is no page.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "1\tkeys.htm\tKeys\t2\tF3 finds the next match; the keys of the viewer.");
    EXPECT_NE(r.out.find("2\tete.htm\tSummer\t1\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3\tindex.html\tStart\t1\t"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("pic.gif"), std::string::npos);
    // Windows characters reach the terminal as UTF-8.
    EXPECT_NE(r.out.find("L'\u00e9t\u00e9 \u2013 a page with \u201cquotes\u201d"), std::string::npos) << r.out;

    // Case is ignored for accented letters too, but the accents themselves count: plain "ete"
    // finds nothing until --accents is given.
    r = Run({"search", "doc.vqx", "\u00c9T\u00c9", "--password", "s3cret"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Run({"search", "doc.vqx", "ete", "--password", "s3cret"}).code, 1);
    EXPECT_EQ(Run({"search", "doc.vqx", "ete", "--accents", "--password", "s3cret"}).code, 0);
    // All words must occur in a page, and a title counts as part of it: ete.htm has "keys" in its
    // text and "Summer" as its title. With --any one word is enough; "keys" alone matches three
    // pages, which --limit then cuts to one line.
    EXPECT_EQ(Run({"search", "doc.vqx", "keys", "summer", "--password", "s3cret"}).out.substr(0, 10), "1\tete.htm\t");
    r = Run({"search", "doc.vqx", "keys", "nowhere", "--any", "--limit", "1", "--password", "s3cret"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    r = Run({"search", "doc.vqx", "nowhere", "--password", "s3cret"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");

    // The document's password guards its text; bad usage exits 2.
    r = Run({"search", "doc.vqx", "keys"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Run({"search", "doc.vqx"}).code, 2);
    EXPECT_EQ(Run({"search", "doc.vqx", "keys", "--limit", "x"}).code, 2);
    EXPECT_EQ(Run({"search", "missing.vqx", "keys"}).code, 1);
}

TEST_F(VqxTool, SearchKeepsItsIndexInTheUsersCacheUnlessToldNot)
{
    WriteFile("src/index.html", "<TITLE>Start</TITLE><P>Read about keys.");
    WriteFile("src/keys.htm", "<TITLE>Keys</TITLE><P>The keys of the viewer.");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);
    const fs::path home = cacheHome_.Path();
    // The indexes kept; pack, which lays pages out to check them, may have kept font measures beside.
    auto kept = [&] {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(home / "vqx", error))
            if (entry.path().extension() == ".index")
                files.push_back(entry.path());
        return files;
    };

    const Result bare = Run({"search", "doc.vqx", "keys", "--no-cache"});
    ASSERT_EQ(bare.code, 0) << bare.err;
    EXPECT_TRUE(kept().empty());
    const Result first = Run({"search", "doc.vqx", "keys"});
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept()[0].extension(), ".index");
    const Result again = Run({"search", "doc.vqx", "keys"});
    EXPECT_EQ(first.out, bare.out);
    EXPECT_EQ(again.out, bare.out);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(Run({"search", "doc.vqx", "nowhere"}).code, 1);

    // The document made again with other text answers with its new text, from one file still.
    WriteFile("src/keys.htm", "<TITLE>Locks</TITLE><P>Nothing of that any more.");
    fs::remove(dir_ / "doc.vqx");
    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);
    EXPECT_EQ(Run({"search", "doc.vqx", "keys"}).out.substr(0, 12), "1\tindex.html");
    EXPECT_EQ(kept().size(), 1u);
    // A damaged file is built again, and the answer is the document's.
    fs::resize_file(kept()[0], 100);
    EXPECT_EQ(Run({"search", "doc.vqx", "viewer"}).code, 1);
    EXPECT_GT(fs::file_size(kept()[0]), 100u);
}

// ---------------------------------------------------------------- vqx check, pack's checks, init

namespace {

// A GIF of width × height pixels, all of colour 0.
std::string Gif(int width, int height)
{
    html::testing::GifDescription gif;
    gif.width = width;
    gif.height = height;
    html::testing::GifFrameDescription frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<size_t>(width * height), 0);
    gif.frames.push_back(frame);
    const std::vector<uint8_t> bytes = html::testing::WriteGif(gif);
    return std::string(bytes.begin(), bytes.end());
}

struct CheckCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string finding;  // the one line vqx check must print before its summary
};

}  // namespace

// Each folder has one fault and nothing else: the check prints exactly that line, where its tag starts,
// and fails on an error but not on a warning.
TEST_F(VqxTool, CheckFindsEachFaultOnceWhereItsTagStarts)
{
    const std::string pic = Gif(4, 4);
    const std::vector<CheckCase> cases = {
        {"link to a missing page", {{"index.html", "<p><a href=\"gone.html\">x</a>"}},
         "index.html:1:4: error: link to \"gone.html\", which is no member: the reader is told \"That link is not available\""},
        {"link to a place on a missing page", {{"index.html", "<p>\n  <a href=\"gone.html#x\">x</a>"}},
         "index.html:2:3: error: link to \"gone.html\", which is no member: the reader gets an empty page"},
        {"anchor of the page", {{"index.html", "<a name=\"here\"></a><a href=\"#nowhere\">x</a>"}},
         "index.html:1:20: error: \"#nowhere\" names no anchor of this page"},
        {"anchor of another page", {{"index.html", "<a href=\"b.html#top\">b</a>"}, {"b.html", "<a name=bottom>b</a>"}},
         "index.html:1:1: error: \"#top\" names no anchor of \"b.html\""},
        {"anchor in a sub-folder's page, linked relative to it",
         {{"index.html", "<a href=\"sub/b.html\">b</a>"}, {"sub/b.html", "<a href=\"../index.html#top\">up</a>"}},
         "sub/b.html:1:1: error: \"#top\" names no anchor of \"index.html\""},
        {"anchor named in another script", {{"index.html", "<meta charset=utf-8><a href=\"#нет\">x</a>"}},
         "index.html:1:21: error: \"#нет\" names no anchor of this page"},
        // The link in UTF-8 finds the member named in Windows' set, as the viewer finds it.
        {"anchor of a page whose name has an accent",
         {{"index.html", "<meta charset=utf-8><a href=\"café.html#bas\">b</a>"}, {"café.html", "<a name=haut>h</a>"}},
         "index.html:1:21: error: \"#bas\" names no anchor of \"café.html\""},
        {"missing picture", {{"index.html", "<p>text <img src=\"gone.gif\">"}},
         "index.html:1:9: error: picture \"gone.gif\" is no member"},
        {"missing background", {{"index.html", "<body background=\"gone.gif\">"}},
         "index.html:1:1: error: background \"gone.gif\" is no member"},
        {"image map of no MAP", {{"index.html", "<img src=\"a.gif\" usemap=\"#nav\"><map name=\"other\"></map>"}, {"a.gif", pic}},
         "index.html:1:1: error: image map \"#nav\" names no MAP of this page"},
        {"missing frame source",
         {{"index.html", "<frameset cols=\"50%,50%\"><frame src=\"a.html\"><frame src=\"gone.html\"></frameset>"},
          {"a.html", "a"}},
         "index.html:1:46: error: frame source \"gone.html\" is no member"},
        {"missing sound", {{"index.html", "<bgsound src=\"gone.wav\">"}},
         "index.html:1:1: error: sound \"gone.wav\" is no member"},
        {"home page that is no member", {{"index.html", "i"}, {"document.ini", "HomePage=nothere.html\n"}},
         "document.ini:1:1: error: the home page \"nothere.html\" is no member"},
        {"picture the GIF decoder refuses", {{"index.html", "<img src=\"bad.gif\">"}, {"bad.gif", "GIF89a\x04\x00garbage"}},
         "index.html:1:1: error: picture \"bad.gif\" cannot be decoded: the GIF decoder does not read it"},
        {"picture of no kind the viewer reads", {{"index.html", "<img src=\"a.png\">"}, {"a.png", "not a picture"}},
         "index.html:1:1: error: picture \"a.png\" cannot be decoded: it is no GIF, JPEG, PNG or BMP picture"},
        {"comment open at the end", {{"index.html", "<p>a\r\nb <!-- never closed\r\n<p>c"}},
         "index.html:2:3: error: Open Comment at End of HTML File"},
        {"table of too many columns, inside one that is kept",
         {{"index.html", "<p>before\n<table><tr><td><table><tr>" + [] {
               std::string cells;
               for (int i = 0; i < 31; ++i)
                   cells += "<td>x";
               return cells;
           }() + "</table></table>"}},
         "index.html:2:16: error: Table has too many Columns: the viewer leaves the table out"},
        {"page nothing leads to", {{"index.html", "i"}, {"extra.html", "e"}},
         "extra.html:1:1: warning: no link leads here from the home page"},
        {"member nothing refers to", {{"index.html", "i"}, {"a.gif", pic}},
         "a.gif:1:1: warning: nothing refers to this member"},
        {"names that differ only in case", {{"index.html", "<img src=\"a.gif\">"}, {"a.gif", pic}, {"A.GIF", pic}},
         "a.gif:1:1: warning: \"A.GIF\" and \"a.gif\" differ only in case: the viewer finds only the first"},
        {"link that starts a program", {{"index.html", "<a href=\"setup.exe\">install</a>"}},
         "index.html:1:1: warning: link to \"setup.exe\" starts a program on the reader's machine"},
        {"picture far larger than drawn", {{"index.html", "<img src=\"big.gif\" width=20>"}, {"big.gif", Gif(200, 100)}},
         "index.html:1:1: warning: picture \"big.gif\" is 200x100 but drawn 20x10: a smaller picture would load faster"},
        {"frame set that holds itself", {{"index.html", "<frameset rows=\"*\"><frame src=\"index.html\"></frameset>"}},
         "index.html:1:20: warning: frame stays empty when \"index.html\" is shown: frame documents nest 4 deep at most"},
    };
    for (const CheckCase& c : cases) {
        fs::remove_all(dir_ / "src");
        for (const auto& [name, content] : c.files)
            WriteFile("src/" + name, content);
        const Result r = Run({"check", "src"});
        const bool error = c.finding.find(": error: ") != std::string::npos;
        EXPECT_EQ(r.code, error ? 1 : 0) << c.name << "\n" << r.out << r.err;
        const size_t lineEnd = r.out.find('\n');
        EXPECT_EQ(r.out.substr(0, lineEnd), c.finding) << c.name;
        // The summary follows at once: the fault is the only finding.
        EXPECT_NE(r.out.find(error ? ", 1 error, 0 warnings\n" : ", 0 errors, 1 warning\n", lineEnd), std::string::npos)
            << c.name << "\n" << r.out;
    }
}

// What the check reads of a folder is what the package holds: the same findings either way; warnings
// fail only with --strict, outside links are listed only when asked, and bad usage is told apart.
TEST_F(VqxTool, CheckReadsAFolderAsItsPackage)
{
    WriteFile("src/index.html", "<a href=\"http://example.org/\">web</a>\n<a href=\"Sub/Page.HTM#Part\">in</a>");
    WriteFile("src/sub/page.htm", "<a name=part></a><img src=\"pic.gif\"> <a href=\"../index.html\">back</a>");
    WriteFile("src/sub/pic.gif", Gif(2, 2));
    WriteFile("src/spare.txt", "nothing links here");
    const Result folder = Run({"check", "src"});
    EXPECT_EQ(folder.code, 0) << folder.out << folder.err;
    EXPECT_EQ(folder.out, "spare.txt:1:1: warning: nothing refers to this member\n2 pages, 0 errors, 1 warning\n");
    EXPECT_EQ(Run({"check", "src", "--strict"}).code, 1);

    ASSERT_EQ(Run({"pack", "src", "-o", "doc.vqx"}).code, 0);
    EXPECT_EQ(Run({"check", "doc.vqx"}).out, folder.out);
    const Result external = Run({"check", "doc.vqx", "--external"});
    EXPECT_EQ(external.out, "index.html:1:1: note: outside link \"http://example.org/\"\n" + folder.out);
    EXPECT_EQ(external.code, 0);

    // Members the key does not open are findings, not the end of the check.
    const Result locked = Run({"check", "doc.vqx", "--key", "1"});
    EXPECT_EQ(locked.code, 1);
    EXPECT_NE(locked.out.find("index.html:1:1: error: the page cannot be expanded: File locked -- valid key required\n"),
              std::string::npos)
        << locked.out << locked.err;
    EXPECT_NE(locked.out.find("\n2 pages, 2 errors, "), std::string::npos) << locked.out;

    EXPECT_EQ(Run({"check"}).code, 2);
    EXPECT_EQ(Run({"check", "src", "--bogus"}).code, 2);
    const Result missing = Run({"check", "nothere.vqx"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("nothere.vqx"), std::string::npos) << missing.err;
}

// The examples ship clean, but for the tour's link to a missing page that shows the reader's message.
TEST_F(VqxTool, TheExamplesCheckCleanButForTheToursMissingPage)
{
    const std::string examples = VQX_SOURCE_DIR "/examples";
    Result r = Run({"check", examples + "/tour"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "reading.html:24:45: error: link to \"missing.html\", which is no member: the reader is told "
                     "\"That link is not available\"\n9 pages, 1 error, 0 warnings\n");
    EXPECT_EQ(Run({"check", VQX_BINARY_DIR "/examples/tour.vqx"}).out, r.out);
    r = Run({"check", examples + "/locked"});
    EXPECT_EQ(r.code, 0) << r.out;
}

// pack prints what the check finds and writes the package all the same; with --strict it writes nothing.
TEST_F(VqxTool, PackPrintsTheChecksAndStrictRefusesAPackageWithFindings)
{
    WriteFile("src/index.html", "<p>home</p>");
    Result r = Run({"pack", "src", "-o", "doc.vqx", "--HomePage", "nothere.html"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("document.ini:1:1: error: the home page \"nothere.html\" is no member\n"
                         "1 page, 1 error, 0 warnings\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "doc.vqx"));

    r = Run({"pack", "src", "-o", "strict.vqx", "--HomePage", "nothere.html", "--strict"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("strict.vqx not written"), std::string::npos) << r.err;
    WriteFile("src/unused.gif", Gif(1, 1));
    EXPECT_EQ(Run({"pack", "src", "-o", "strict.vqx", "--strict"}).code, 1);  // a warning is enough
    EXPECT_FALSE(fs::exists(dir_ / "strict.vqx"));

    fs::remove(dir_ / "src/unused.gif");
    r = Run({"pack", "src", "-o", "strict.vqx", "--strict"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("1 page, 0 errors, 0 warnings"), std::string::npos) << r.err;
}

// init writes every setting at the value a package gets without it: packing a folder with that file
// gives the settings of one without, and init leaves an author's file alone.
TEST_F(VqxTool, InitWritesEverySettingAtItsDefault)
{
    WriteFile("plain/index.html", "<p>home</p>");
    WriteFile("inited/index.html", "<p>home</p>");
    Result r = Run({"init", "inited"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string ini = ReadFile("inited/document.ini");
    for (const char* field : {"BaseFolder=", "HomePage=", "LogoFile=", "AuthorURL=", "AuthorPage=", "HelpPage=",
                              "Password=", "AskPasswordAtOpen=0", "Restrict=0", "StartMaximized=0", "CacheImages=0",
                              "Borderless=0", "ShowMenu=1", "ShowExitButton=0", "ShowBack=1", "ShowForward=1",
                              "ShowHome=1", "ShowRefresh=1", "ShowPrint=1", "ShowFont=1", "NoCopy=0", "NoPrint=0"})
        EXPECT_NE(ini.find(std::string("\n") + field + "\n"), std::string::npos) << field << "\n" << ini;
    ASSERT_EQ(Run({"pack", "plain", "-o", "plain.vqx"}).code, 0);
    ASSERT_EQ(Run({"pack", "inited", "-o", "inited.vqx"}).code, 0);
    EXPECT_EQ(Run({"info", "inited.vqx"}).out, Run({"info", "plain.vqx"}).out);

    WriteFile("inited/document.ini", "HomePage=mine.html\n");
    r = Run({"init", "inited"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("document.ini exists"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile("inited/document.ini"), "HomePage=mine.html\n");
    EXPECT_EQ(Run({"init"}).code, 2);
}

// The thumbnails file managers show: the top of the home page as an 800 × 600 window first shows it,
// scaled to SIZE across, its proportions kept.
TEST_F(VqxTool, ThumbnailShowsTheFirstScreenOfTheHomePageScaledToTheSize)
{
    // A red band across the top, then more than a screen of lines, or only the band.
    const std::string band =
        "<body leftmargin=0 topmargin=0><table width=100% cellspacing=0><tr><td bgcolor=red height=100>x</td></tr></table>";
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "<p>line " + std::to_string(i);
    WriteFile("long/index.html", band + lines);
    WriteFile("short/index.html", band);
    ASSERT_EQ(Run({"pack", "long", "-o", "long.vqx"}).code, 0);
    ASSERT_EQ(Run({"pack", "short", "-o", "short.vqx"}).code, 0);
    struct Case {
        std::vector<std::string> words;
        int width, height;
    };
    const std::vector<Case> cases = {
        {{"thumbnail", "long.vqx", "t.png"}, 256, 192},
        {{"thumbnail", "-s", "128", "long.vqx", "t.png"}, 128, 96},
        {{"thumbnail", "short.vqx", "t.png", "-s", "64"}, 64, 48},  // a short page in a whole screen
    };
    for (const Case& c : cases) {
        Result r = Run(c.words);
        ASSERT_EQ(r.code, 0) << r.err;
        QImage picture(QString::fromStdString((dir_ / "t.png").string()));
        ASSERT_FALSE(picture.isNull()) << c.words[1];
        EXPECT_EQ(picture.size(), QSize(c.width, c.height)) << c.words[1];
        // The band at the top and the white below it: the page's own top, not a blank or an icon.
        const QColor top = picture.pixelColor(picture.width() / 2, picture.height() / 24);
        EXPECT_GT(top.red(), 200) << c.words[1];
        EXPECT_LT(top.green(), 60) << c.words[1];
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() - 2), QColor(Qt::white)) << c.words[1];
    }
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"thumbnail", "-s", "0", "long.vqx", "t.png"}, {"thumbnail", "long.vqx"}}) {
        Result r = Run(words);
        EXPECT_EQ(r.code, 2) << r.err;
    }
}

// A document that asks for its password before showing anything gives the program's icon; one that
// asks at the first link shows its home page in the window to anyone, and so in its thumbnail.
TEST_F(VqxTool, ThumbnailOfADocumentLockedAtOpenIsTheProgramsIcon)
{
    WriteFile("src/index.html", "<body bgcolor=red><p>the protected text</p>");
    WriteFile("src/document.ini", "Password=secret\nAskPasswordAtOpen=1\n");
    ASSERT_EQ(Run({"pack", "src", "-o", "atopen.vqx"}).code, 0);
    WriteFile("src/document.ini", "Password=secret\nAskPasswordAtOpen=0\n");
    ASSERT_EQ(Run({"pack", "src", "-o", "atlink.vqx"}).code, 0);

    Result r = Run({"thumbnail", "atopen.vqx", "icon.png"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage icon(QString::fromStdString((dir_ / "icon.png").string()));
    const QImage expected(VQX_BINARY_DIR "/app/icons/hicolor/256x256/apps/vqxview.png");
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));

    r = Run({"thumbnail", "atlink.vqx", "page.png"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage page(QString::fromStdString((dir_ / "page.png").string()));
    EXPECT_EQ(page.size(), QSize(256, 192));
    EXPECT_GT(page.pixelColor(128, 96).red(), 200);
    EXPECT_LT(page.pixelColor(128, 96).green(), 60);
}

// File managers run the thumbnailer on whatever they list: a damaged document gives no picture and
// exit 1, at once and in little memory.
TEST_F(VqxTool, ThumbnailOfADamagedDocumentFailsQuicklyWithoutAPicture)
{
    WriteFile("src/index.html", "<p>" + std::string(20000, 'w'));
    ASSERT_EQ(Run({"pack", "src", "-o", "good.vqx"}).code, 0);
    const std::string good = ReadFile("good.vqx");
    std::string flipped = good;
    for (size_t i = 40; i < flipped.size() - 40; i += 7)
        flipped[i] = static_cast<char>(~flipped[i]);
    std::string lastBytes = good;  // the trailer pointing far past the end
    lastBytes.replace(lastBytes.size() - 4, 4, "\xff\xff\xff\x7f");
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"members flipped", flipped},
        {"trailer beyond the end", lastBytes},
        {"not a document", std::string(5000, 'z')},
    };
    for (const auto& [what, bytes] : damaged) {
        WriteFile("bad.vqx", bytes);
        const auto start = std::chrono::steady_clock::now();
        Result r = Run({"thumbnail", "bad.vqx", "bad.png"});
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.code, 1) << what << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "bad.png")) << what;
        EXPECT_LT(seconds, 5.0) << what;
        EXPECT_LT(r.peakKilobytes, 400 * 1024) << what;
    }
}
