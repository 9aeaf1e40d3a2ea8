#pragma once

#include <string_view>

#include "tools/vqx/commands.h"

// The commands that stand on the engine: vqx render, text, dump, print and thumbnail lay pages out, vqx
// check and pack read every page and picture of a document as the viewer would.
namespace vqx::tool {

int RunRender(const CommandArgs& args);
int RunText(const CommandArgs& args);
int RunDump(const CommandArgs& args);
int RunPrint(const CommandArgs& args);
// vqx pack checks what it packs, so it stands on the engine as vqx check does.
int RunPack(const CommandArgs& args);
int RunCheck(const CommandArgs& args);
int RunThumbnail(const CommandArgs& args);

// The runner of a page command by its name, or null for any other name.
CommandRunner PageCommand(std::string_view name);

}  // namespace vqx::tool
