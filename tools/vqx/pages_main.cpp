// vqx-pages: the tool with the commands that lay pages out. vqx hands those commands to it, so that
// only they pay for loading Qt; run by itself it is the whole tool.
#include <vector>

#include "platform/qt/font_advance_cache.h"
#include "platform/qt/qt_canvas.h"
#include "tools/vqx/commands.h"
#include "tools/vqx/page_commands.h"

int main(int argc, char** argv)
{
    using namespace vqx::tool;
    std::vector<Command> commands = Commands();
    for (Command& command : commands)
        if (!command.run)
            command.run = PageCommand(command.name);
    // A command that neither program runs is unknown here, not handed on again.
    std::erase_if(commands, [](const Command& command) { return !command.run; });
    // Measuring a font's characters costs a short command more than its page: what one run measured,
    // the next takes from the user's cache.
    vqx::platform::qt::FontAdvanceCache advances(vqx::platform::qt::FontAdvanceCache::DefaultFile());
    vqx::platform::qt::QtCanvas::KeepFontAdvancesIn(&advances);
    const int status = RunCommandLine(commands, argc, argv);
    vqx::platform::qt::QtCanvas::KeepFontAdvancesIn(nullptr);
    advances.Save();
    return status;
}
