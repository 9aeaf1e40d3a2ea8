/*
 * Checks how Launcher turns a target string into one request to the shell: open an address, open a
 * file, or start a program with arguments. A recording shell and a recording notifier take the
 * desktop's place, so a test reads back the request made and the messages shown. Further tests
 * cover the scheme check, the text for a file that can't be found, the change into the program's
 * folder and the path of the running executable.
 */
#include "app/launch.h"

#include <gtest/gtest.h>

#include "base/exception.h"
#include "platform/testing/recording_services.h"
#include "tests/support/message_of.h"
#include "tests/support/scratch_folder.h"

namespace vqx::app {
namespace {

using platform::testing::RecordingNotifier;
using platform::testing::RecordingShell;
using Kind = RecordingShell::Kind;

// One row of the table: the target and folder switch handed to LaunchDocument, then the request
// the shell should receive. workingFolder matters only in rows that start a program; the others
// leave it empty.
struct LaunchCase {
    const char* target;
    bool switchFolder;
    Kind kind;
    const char* hostTarget;
    std::vector<std::string> arguments;
    const char* workingFolder;
};

class LaunchTest : public ::testing::TestWithParam<LaunchCase> {};

// The executable is given as /opt/docs/viewer, which is why relative targets in the table resolve
// under /opt/docs.
LaunchEnvironment Environment(bool fromNetwork = false)
{
    platform::PlatformSettings settings;
    settings.runningFromNetworkPath = fromNetwork;
    return DetectEnvironment("/opt/docs/viewer", settings);
}

TEST_P(LaunchTest, TargetReachesTheShellAsOneNameOrAsAProgramWithItsArguments)
{
    const LaunchCase& c = GetParam();
    RecordingShell shell;
    RecordingNotifier notifier;
    Launcher launcher(Environment(), shell, notifier);
    ASSERT_TRUE(launcher.LaunchDocument(c.target, c.switchFolder));
    // An ASSERT rather than an EXPECT, because requests[0] below must not be read when nothing was
    // recorded.
    ASSERT_EQ(shell.requests.size(), 1u);
    const auto& request = shell.requests[0];
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(request.target, c.hostTarget);
    EXPECT_EQ(request.arguments, c.arguments);
    // The working folder is compared for started programs only, since addresses and files are
    // opened by a handler the shell finds.
    if (c.kind == Kind::StartProgram) {
        EXPECT_EQ(request.workingFolder, std::filesystem::path(c.workingFolder));
    }
    EXPECT_TRUE(notifier.messages.empty());
}

// Rows with a path part get backslashes turned into slashes and the program's folder put in front,
// as in tools\show.sh, while a bare program name such as editor stays as it is. Runs of spaces
// separate arguments without making empty ones: "rm  -rf" gives "a.txt;rm" and "-rf".
INSTANTIATE_TEST_SUITE_P(
    Targets, LaunchTest,
    ::testing::Values(
        LaunchCase{"http://www.example.org/a?b=c", false, Kind::OpenAddress, "http://www.example.org/a?b=c", {}, ""},
        LaunchCase{"mailto:someone@example.org", true, Kind::OpenAddress, "mailto:someone@example.org", {}, ""},
        // A file that is no member is looked for in the program's folder.
        LaunchCase{"readme.txt", true, Kind::OpenFile, "/opt/docs/readme.txt", {}, ""},
        LaunchCase{"notes\\a.txt", true, Kind::OpenFile, "/opt/docs/notes/a.txt", {}, ""},
        // A drive letter is no scheme: the file is the same path on this host.
        LaunchCase{"C:\\DOCS\\MISSING.HTM", true, Kind::OpenFile, "/DOCS/MISSING.HTM", {}, ""},
        // A space starts a program with words as arguments; quotes and semicolons are just characters.
        LaunchCase{"NOTEPAD.EXE README.TXT", true, Kind::StartProgram, "NOTEPAD.EXE", {"README.TXT"}, "/opt/docs"},
        LaunchCase{"editor a.txt;rm  -rf \"x\"", true, Kind::StartProgram, "editor", {"a.txt;rm", "-rf", "\"x\""},
                   "/opt/docs"},
        LaunchCase{"tools\\show.sh page", true, Kind::StartProgram, "/opt/docs/tools/show.sh", {"page"},
                   "/opt/docs"}));

TEST(Launch, ParametersAreCutAtTwoHundredFiftyCharacters)
{
    RecordingShell shell;
    RecordingNotifier notifier;
    Launcher launcher(Environment(), shell, notifier);
    // The limit applies to the parameters without the program name: of the 300 characters after
    // "prog ", 250 arrive, still as one argument.
    ASSERT_TRUE(launcher.LaunchDocument("prog " + std::string(300, 'x'), true));
    ASSERT_EQ(shell.requests.at(0).arguments.size(), 1u);
    EXPECT_EQ(shell.requests[0].arguments[0].size(), 250u);
}

TEST(Launch, ShellFailureIsFalseAndTheBrowserFailureIsTold)
{
    RecordingShell shell;
    RecordingNotifier notifier;
    Launcher launcher(Environment(), shell, notifier);
    // A queued outcome answers one request. LaunchDocument reports this failure through its result
    // alone, so the notifier must stay empty.
    shell.outcomes.push_back(platform::Error{"no handler"});
    EXPECT_FALSE(launcher.LaunchDocument("http://example.org/", false));
    EXPECT_TRUE(notifier.messages.empty());

    shell.outcomes.push_back(platform::Error{"no handler"});
    // OpenInBrowser meets the same shell error but tells the reader itself.
    launcher.OpenInBrowser("http://example.org/");
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "Can't load your browser.");

    // No error is queued for this call, so it succeeds and the message count stays at the one from
    // before.
    launcher.OpenInBrowser("http://example.org/");
    EXPECT_EQ(notifier.messages.size(), 1u) << "a browser that opens says nothing";
}

TEST(Launch, CantFindFileExplainsANetworkPath)
{
    RecordingShell shell;
    RecordingNotifier notifier;
    EXPECT_EQ(Launcher(Environment(false), shell, notifier).CantFindFileMessage("x.doc"), "Can't find file x.doc\n");
    EXPECT_EQ(Launcher(Environment(true), shell, notifier).CantFindFileMessage("x.doc"),
              "Can't find file x.doc\n\nThis may be because the program is running from a network drive that has "
              "not been mapped to a drive letter.\n");
}

TEST(Launch, SchemesAreTwoOrMoreCharactersBeforeTheColon)
{
    EXPECT_TRUE(HasAddressScheme("http://x"));
    EXPECT_TRUE(HasAddressScheme("svn+ssh://x"));
    // A single letter before the colon is taken as a drive, which is what the minimum of two
    // characters is for.
    EXPECT_FALSE(HasAddressScheme("C:\\x"));
    EXPECT_FALSE(HasAddressScheme("page.htm"));
    // A scheme can't begin with a digit, and in the next line the space before the colon rules one
    // out.
    EXPECT_FALSE(HasAddressScheme("1x:y"));
    EXPECT_FALSE(HasAddressScheme("a b:c"));
}

TEST(Launch, ProgramFolderBecomesCurrentUnlessFromANetworkPath)
{
    // The current folder belongs to the whole process, so it is saved here and put back for
    // whatever runs afterwards.
    const auto before = std::filesystem::current_path();
    const auto folder = std::filesystem::temp_directory_path();
    platform::PlatformSettings settings;
    EnterProgramFolder(DetectEnvironment(folder / "viewer", settings));
    // Compared with the canonical path because the temporary folder may be reached through a
    // symbolic link, while current_path reports the resolved one.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder));
    // Going back first lets the next check show that a network path leaves the current folder
    // alone; otherwise the folder entered above would hide a difference.
    std::filesystem::current_path(before);

    settings.runningFromNetworkPath = true;
    EnterProgramFolder(DetectEnvironment(folder / "viewer", settings));
    EXPECT_EQ(std::filesystem::current_path(), before);

    settings.runningFromNetworkPath = false;
    const vqx::test_support::ScratchFolder scratch;
    // This folder is never created, so entering it must raise with the system's reason and leave
    // the current folder as it was.
    const auto missing = scratch / "no" / "such";
    EXPECT_EQ(test_support::MessageOf<base::Exception>(
                  [&] { EnterProgramFolder(DetectEnvironment(missing / "viewer", settings)); }),
              "Cannot change to the folder " + missing.string() + ": No such file or directory");
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(Launch, OwnExecutableIsThisTest)
{
    // Tied to the name of the test binary: renaming that build target means changing this string
    // too.
    EXPECT_EQ(OwnExecutablePath().filename(), "vqx_app_tests");
}

}  // namespace
}  // namespace vqx::app
