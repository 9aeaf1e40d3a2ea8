// vqx: the command-line tool on the viewer's own libraries.
#include "tools/vqx/commands.h"
#include "tools/vqx/measured_commands.h"

int main(int argc, char** argv)
{
    using namespace vqx::tool;
    std::vector<Command> commands = Commands();
    for (Command& command : commands)
        if (!command.run)
            command.run = KeptPageCommand(command.name);
    return RunCommandLine(commands, argc, argv);
}
