#pragma once

#include "tools/vqx/commands.h"

// The commands that lay pages out: vqx render and vqx text.
namespace vqx::tool {

int RunRender(const CommandArgs& args);
int RunText(const CommandArgs& args);

}  // namespace vqx::tool
