#pragma once

#include <string_view>

#include "tools/vqx/commands.h"

// The commands that lay pages out: vqx render, text, dump, print and thumbnail.
namespace vqx::tool {

int RunRender(const CommandArgs& args);
int RunText(const CommandArgs& args);
int RunDump(const CommandArgs& args);
int RunPrint(const CommandArgs& args);
int RunThumbnail(const CommandArgs& args);

// The runner of a page command by its name, or null for any other name.
CommandRunner PageCommand(std::string_view name);

}  // namespace vqx::tool
