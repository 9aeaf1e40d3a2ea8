#pragma once

#include "tools/vqx/commands.h"

// The commands that lay pages out: vqx render, text, dump and print.
namespace vqx::tool {

int RunRender(const CommandArgs& args);
int RunText(const CommandArgs& args);
int RunDump(const CommandArgs& args);
int RunPrint(const CommandArgs& args);

}  // namespace vqx::tool
