/*
 * Finds the runner of a page command by name, and runs the text and dump commands with a measuring
 * object of the toolkit's that lives for one run.
 */
#include "tools/vqx/page_commands.h"

#include "tools/vqx/headless_qt.h"
#include "tools/vqx/measured_commands.h"

namespace vqx::tool {

namespace {

template <int (*Command)(const CommandArgs&, PageMeasuring&)>
int RunMeasured(const CommandArgs& args)
{
    QtMeasuring measuring;
    const int status = Command(args, measuring);
    // Keep is reached only on status 0; a command that fails or throws leaves without it.
    if (status == 0)
        measuring.Keep();
    return status;
}

}  // namespace

int RunText(const CommandArgs& args) { return RunMeasured<TextCommand>(args); }
int RunDump(const CommandArgs& args) { return RunMeasured<DumpCommand>(args); }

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
