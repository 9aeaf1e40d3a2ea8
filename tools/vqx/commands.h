#pragma once

#include <string>
#include <vector>

// One function per command of the tool. Each returns the exit code: 0 done, 1 failed (after one clear
// message on stderr); bad usage raises UsageError, which the dispatcher turns into exit code 2.
namespace vqx::tool {

using CommandArgs = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;    // the words after "vqx NAME"
    const char* summary;  // one line for --help
    int (*run)(const CommandArgs& args);
};

// The commands, in the order --help lists them.
const std::vector<Command>& Commands();

int RunCompress(const CommandArgs& args);
int RunExpand(const CommandArgs& args);

}  // namespace vqx::tool
