/*
 * Finds the command named by the first word in a table given by the caller, runs it and turns its
 * outcome into the process's exit code. Help and version requests are answered before the table is
 * consulted. A command with no function of its own, or one whose function returns
 * kRunInPageProgram, is handed to a second executable that replaces this process and gets the same
 * argv. Errors thrown on either path end as one message on stderr and exit code 1, or 2 for bad
 * usage.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/exception.h"
#include "tools/vqx/args.h"
#include "tools/vqx/commands.h"

namespace vqx::tool {

namespace {

constexpr const char* kPageProgram = "vqx-pages";

void PrintHelp(const std::vector<Command>& commands, std::FILE* out)
{
    std::fprintf(out,
                 "Usage: vqx COMMAND [ARGUMENTS]\n"
                 "Reads, checks and makes VQX View documents and the compressed items inside them.\n\n"
                 "Commands:\n");
    // The usage line is indented 13 columns to stand under the summary: 2 spaces, the name padded
    // to 10, and 1 space.
    for (const Command& c : commands)
        std::fprintf(out, "  %-10s %s\n             vqx %s %s\n", c.name, c.summary, c.name, c.usage);
    std::fprintf(out,
                 "\nOptions:\n"
                 "  --help     show this help\n"
                 "  --version  show the version\n\n"
                 "PAGE is a member name; without one, the document's home page. A document with a password is\n"
                 "shown only with --password PW, or after asking for it on the terminal.\n\n"
                 "Exit codes: 0 done, 1 failed (with a message on stderr), 2 bad usage.\n"
                 "vqx help COMMAND or vqx COMMAND --help shows one command's usage.\n");
}

void PrintUsage(const Command& command, std::FILE* out)
{
    std::fprintf(out, "Usage: vqx %s %s\n%s\n", command.name, command.usage, command.summary);
}

// The result points into the caller's vector, so it holds only while that vector is unchanged;
// null means no such command.
const Command* FindCommand(const std::vector<Command>& commands, const std::string& name)
{
    for (const Command& command : commands)
        if (name == command.name)
            return &command;
    return nullptr;
}

// Where the page program is looked for, from this executable's own place: beside it (a build tree), or
// where an installation puts helper programs.
std::vector<std::filesystem::path> PageProgramPlaces(std::filesystem::path& self)
{
    std::error_code ec;
    // The kernel's link names the running executable whatever the current directory or PATH.
    self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw base::Exception("Cannot find the page program: this program's own path is unknown (" + ec.message() +
                              ")");
    const std::filesystem::path here = self.parent_path();
    // Normalising folds any ".." by text alone, without touching the disk, so a place that does
    // not exist still gives a readable path for the error message.
    return {here / kPageProgram, (here / VQX_PAGE_PROGRAM_DIR / kPageProgram).lexically_normal()};
}

// Replaces this process with the page program. Returns only by raising.
[[noreturn]] void RunInPageProgram(char** argv)
{
    std::filesystem::path self;
    const std::vector<std::filesystem::path> places = PageProgramPlaces(self);
    int error = ENOENT;
    for (const std::filesystem::path& program : places) {
        // execv discards whatever stdio still holds in its buffers, so output already printed must
        // be flushed first.
        std::fflush(nullptr);
        ::execv(program.c_str(), argv);
        // Saved at once, since later calls may overwrite errno.
        error = errno;
        // Only a missing file moves on to the next place; a program that is there but cannot be
        // started, for example for lack of permission, is reported as such.
        if (error != ENOENT)
            throw base::Exception("Cannot start the page program " + program.string() + ": " + std::strerror(error));
    }
    throw base::Exception(std::string("The page program ") + kPageProgram + " is missing: it belongs beside " +
                          self.string() + " or in " + places[1].parent_path().string());
}

}  // namespace

const char* ProgramVersion() { return VQX_VERSION; }

// Resolving the path also tests that it exists; an empty path means the program is in neither
// place. Throws if this executable's own path cannot be read.
std::filesystem::path PageProgram()
{
    std::filesystem::path self;
    for (const std::filesystem::path& program : PageProgramPlaces(self)) {
        std::error_code ec;
        if (std::filesystem::path found = std::filesystem::canonical(program, ec); !ec)
            return found;
    }
    return {};
}

int RunCommandLine(const std::vector<Command>& commands, int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        PrintHelp(commands, stderr);
        return 2;
    }
    // Must come before the general help test, which would also take "help" and drop the command's
    // name.
    if (words[0] == "help" && words.size() > 1) {
        const Command* command = FindCommand(commands, words[1]);
        if (!command) {
            std::fprintf(stderr, "vqx help: unknown command \"%s\"; see vqx --help\n", words[1].c_str());
            return 2;
        }
        PrintUsage(*command, stdout);
        return 0;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintHelp(commands, stdout);
        return 0;
    }
    if (words[0] == "--version") {
        std::printf("vqx %s\n", ProgramVersion());
        return 0;
    }
    if (const Command* found = FindCommand(commands, words[0])) {
        const Command& command = *found;
        CommandArgs args(words.begin() + 1, words.end());
        // A help word anywhere among the arguments wins, and the command is not run.
        for (const std::string& word : args)
            if (word == "--help" || word == "-h") {
                PrintUsage(command, stdout);
                return 0;
            }
        try {
            if (!command.run)
                RunInPageProgram(argv);
            const int status = command.run(args);
            // The function may decide this only after looking at its arguments; the page program
            // then starts afresh from the full argv.
            if (status == kRunInPageProgram)
                RunInPageProgram(argv);
            return status;
        } catch (const UsageError& e) {
            std::fprintf(stderr, "vqx %s: %s\nUsage: vqx %s %s\n", command.name, e.what(), command.name,
                         command.usage);
            return 2;
        } catch (const std::bad_alloc&) {
            // std::bad_alloc is itself a std::exception, so its handler has to stand before the
            // general one.
            std::fprintf(stderr, "vqx %s: out of memory\n", command.name);
            return 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vqx %s: %s\n", command.name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "vqx: unknown command \"%s\"; see vqx --help\n", words[0].c_str());
    return 2;
}

}  // namespace vqx::tool
