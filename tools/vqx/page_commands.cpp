#include "tools/vqx/page_commands.h"

namespace vqx::tool {

CommandRunner PageCommand(std::string_view name)
{
    static constexpr std::pair<std::string_view, CommandRunner> kRunners[] = {
        {"render", RunRender}, {"text", RunText}, {"dump", RunDump}, {"print", RunPrint}, {"thumbnail", RunThumbnail},
        {"pack", RunPack},     {"check", RunCheck}};
    for (const auto& [runnerName, run] : kRunners)
        if (runnerName == name)
            return run;
    return nullptr;
}

}  // namespace vqx::tool
