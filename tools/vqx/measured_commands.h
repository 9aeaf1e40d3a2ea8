#pragma once

#include <string_view>

#include "tools/vqx/commands.h"
#include "tools/vqx/page_input.h"

// vqx text and vqx dump measure their page and draw nothing. Where a font's text measures as its
// characters' advances add up, what the page program measured once answers every later run, so vqx
// lays such a page out itself, without loading Qt, and leaves the command to the page program as soon
// as the page asks anything those facts cannot answer. Either way the output is the same.
namespace vqx::tool {

int TextCommand(const CommandArgs& args, PageMeasuring& measuring);
int DumpCommand(const CommandArgs& args, PageMeasuring& measuring);

// The runner vqx has for a command it may answer from kept metrics, or null.
CommandRunner KeptPageCommand(std::string_view name);

}  // namespace vqx::tool
