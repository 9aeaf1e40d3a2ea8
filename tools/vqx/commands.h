#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One function per command of the tool. Each returns the exit code: 0 done, 1 failed (after one clear
// message on stderr); bad usage raises UsageError, which the dispatcher turns into exit code 2.
namespace vqx::tool {

using CommandArgs = std::vector<std::string>;
using CommandRunner = int (*)(const CommandArgs& args);

struct Command {
    const char* name;
    const char* usage;    // the words after "vqx NAME"
    const char* summary;  // one line for --help
    // Empty for the commands that lay pages out. They stand on Qt, and loading Qt's libraries costs
    // more than a whole `vqx list` or `vqx expand` of a small item, so the tool leaves them to its page
    // program (vqx-pages), which fills them in.
    CommandRunner run;
};

// What a runner returns to have the page program run the command instead, with the same words: vqx
// answers some page commands itself when it can, having written nothing.
inline constexpr int kRunInPageProgram = -1;

// The program's version, as --version prints it.
const char* ProgramVersion();
// The page program's file as this program would run it, links resolved; empty when there is none.
std::filesystem::path PageProgram();

// Every command, in the order --help lists them.
const std::vector<Command>& Commands();

// Runs one command line (argv as main gets it) against commands: help, version, the command's exit
// code, 2 for bad usage, 1 for a failure with its message. A command without a runner, or whose runner
// returns kRunInPageProgram, is handed to the page program with the same words, which then replaces
// this process.
int RunCommandLine(const std::vector<Command>& commands, int argc, char** argv);

int RunCompress(const CommandArgs& args);
int RunExpand(const CommandArgs& args);

}  // namespace vqx::tool
