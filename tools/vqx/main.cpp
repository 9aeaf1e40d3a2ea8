// vqx: the command-line tool on the viewer's own libraries.
#include "tools/vqx/commands.h"

int main(int argc, char** argv)
{
    return vqx::tool::RunCommandLine(vqx::tool::Commands(), argc, argv);
}
