#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/notifier.h"
#include "platform/settings.h"
#include "platform/shell.h"

// Where the program runs and how it hands links that leave the document to the desktop.
namespace vqx::app {

// What the program learns about its surroundings once, before its window exists; it never changes
// afterwards.
struct LaunchEnvironment {
    std::filesystem::path ExecutablePath;  // the running executable, as the system reports it
    std::filesystem::path ProgramFolder;   // the executable's folder
    std::filesystem::path StartFolder;     // the current folder the reader started the program from
    bool IsWin31 = false;
    bool RunningFromUNC = false;  // started from a network path: the program folder is not made current
};

// The executable's own path as the system reports it (not argv[0], which the caller chooses).
std::filesystem::path OwnExecutablePath();

// Records the environment for executable; the desktop's facts come from the platform settings.
LaunchEnvironment DetectEnvironment(const std::filesystem::path& executable,
                                    const platform::PlatformSettings& settings = {});

// Makes ProgramFolder the current folder, unless the program runs from a network path. A failure to
// change it raises base::Exception.
void EnterProgramFolder(const LaunchEnvironment& environment);

inline constexpr const char* kCantLoadBrowser = "Can't load your browser.";
inline constexpr const char* kLinkNotAvailable = "That link is not available";
inline constexpr const char* kAskAuthorForPassword = "Please contact the author for the password.";

// Opens link targets and addresses through the desktop's shell.
class Launcher {
public:
    Launcher(const LaunchEnvironment& environment, platform::Shell& shell, platform::Notifier& notifier)
        : environment_(environment), shell_(shell), notifier_(notifier) {}

    // Asks the shell to open Target: a web or mail address with its handler, a file with the program
    // its type is associated with. A target with a space starts the program named before the space with
    // the words after it as its arguments; no command interpreter ever sees them. With SwitchFolder,
    // relative names are taken from the program folder, which is also the started program's current
    // folder. True when the shell did it.
    bool LaunchDocument(std::string_view Target, bool SwitchFolder);

    // Opens Address in the reader's browser; tells the reader when that fails.
    void OpenInBrowser(std::string_view Address);

    void ShowInfo(const std::string& Text) { notifier_.ShowInformation(Text); }

    // Whether LaunchDocument would start a program of Target's naming, with arguments.
    static bool StartsProgram(std::string_view Target) { return Target.find(' ') != std::string_view::npos; }

    // "Can't find file " and the target, with the network-path explanation when it applies.
    std::string CantFindFileMessage(std::string_view URL) const;

    const LaunchEnvironment& Environment() const { return environment_; }

private:
    LaunchEnvironment environment_;
    platform::Shell& shell_;
    platform::Notifier& notifier_;
};

// Whether Target begins with a scheme ("http:", "mailto:", ...): a letter, then letters, digits, "+",
// "-" or ".", then a colon. One letter before the colon is a drive, not a scheme.
bool HasAddressScheme(std::string_view Target);

}  // namespace vqx::app
