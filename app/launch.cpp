/*
 * Finds out where the program runs and turns a link target into one call on the desktop's shell.
 * The start folder is recorded before the program folder becomes the current one, so
 * DetectEnvironment has to run before EnterProgramFolder. LaunchDocument sorts a target by its
 * form: one with a space starts a program, one with a scheme is opened as an address, and the rest
 * is opened as a file. Failures to find or enter the program's folder raise base::Exception, while
 * failed launches come back as false.
 */
#include "app/launch.h"

#include <system_error>
#include <vector>

#include "base/exception.h"
#include "platform/host_path.h"

namespace vqx::app {

namespace {

// The parameters a link may pass to the program it starts, as many as the old shell took.
constexpr size_t kMaxParameters = 250;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only the space character separates words, and runs of spaces yield no empty words: "a  b " gives
// "a" and "b". Quotes have no special meaning, so a quoted name with a space becomes two words.
std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        words.emplace_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

}  // namespace

std::filesystem::path OwnExecutablePath()
{
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw base::Exception("Cannot find the program's own file: " + ec.message());
    return path;
}

LaunchEnvironment DetectEnvironment(const std::filesystem::path& executable, const platform::PlatformSettings& settings)
{
    LaunchEnvironment environment;
    environment.ExecutablePath = std::filesystem::absolute(executable).lexically_normal();
    environment.ProgramFolder = environment.ExecutablePath.parent_path();
    std::error_code ec;
    // The current folder may have been deleted or be unreadable; the program folder then stands in
    // for it rather than stopping the start-up.
    environment.StartFolder = std::filesystem::current_path(ec);
    if (ec)
        environment.StartFolder = environment.ProgramFolder;
    environment.IsWin31 = settings.isWindows31;
    environment.RunningFromUNC = settings.runningFromNetworkPath;
    return environment;
}

void EnterProgramFolder(const LaunchEnvironment& environment)
{
    if (environment.RunningFromUNC)
        return;
    std::error_code ec;
    std::filesystem::current_path(environment.ProgramFolder, ec);
    if (ec)
        throw base::Exception("Cannot change to the folder " + environment.ProgramFolder.string() + ": " +
                              ec.message());
}

bool HasAddressScheme(std::string_view Target)
{
    size_t colon = Target.find(':');
    // The bound of 2 keeps drives out: in "C:\a.txt" the colon is at 1, in "mailto:x" at 6. It
    // also means Target[0] exists when it is read.
    if (colon == std::string_view::npos || colon < 2 || !IsAsciiLetter(Target[0]))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = Target[i];
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool Launcher::LaunchDocument(std::string_view Target, bool SwitchFolder)
{
    try {
        const size_t space = Target.find(' ');
        const std::string_view file = Target.substr(0, space);
        // The limit counts characters, not words, and is applied before splitting, so a long list
        // may end in the middle of a word.
        const std::string_view parameters =
            space == std::string_view::npos ? std::string_view() : Target.substr(space + 1).substr(0, kMaxParameters);
        // current_path() throws when the folder is gone; the handler below turns that into false.
        const std::filesystem::path folder =
            SwitchFolder && !environment_.RunningFromUNC ? environment_.ProgramFolder : std::filesystem::current_path();

        if (StartsProgram(Target)) {
            // A bare program name is looked up on the search path, as the shell did; a name with a
            // folder part is a file relative to the folder.
            std::filesystem::path program = file.find_first_of("\\/:") == std::string_view::npos
                                                ? platform::HostPathFromDosName(file)
                                                : platform::HostPathFromDosName(file, folder);
            return shell_.StartProgram(program, SplitWords(parameters), folder).Ok();
        }
        // Without a space, file is the whole target from here on.
        if (HasAddressScheme(file))
            return shell_.OpenAddress(std::string(file)).Ok();
        return shell_.OpenFile(platform::HostPathFromDosName(file, folder)).Ok();
    } catch (const std::exception&) {
        return false;
    }
}

void Launcher::OpenInBrowser(std::string_view Address)
{
    // With false, a relative name is taken from the current folder.
    if (!LaunchDocument(Address, false))
        ShowInfo(kCantLoadBrowser);
}

std::string Launcher::CantFindFileMessage(std::string_view URL) const
{
    std::string message = "Can't find file " + std::string(URL) + "\n";
    if (environment_.RunningFromUNC)
        message += "\nThis may be because the program is running from a network drive that has not been "
                   "mapped to a drive letter.\n";
    return message;
}

}  // namespace vqx::app
