#pragma once

#include "tools/vqx/commands.h"

// The commands on document packages, one file each.
namespace vqx::tool {

int RunInfo(const CommandArgs& args);
int RunList(const CommandArgs& args);
int RunCat(const CommandArgs& args);
int RunExtract(const CommandArgs& args);
int RunVerify(const CommandArgs& args);
int RunEmbed(const CommandArgs& args);
int RunInit(const CommandArgs& args);
int RunSearch(const CommandArgs& args);

}  // namespace vqx::tool
