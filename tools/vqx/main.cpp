// vqx: the command-line tool on the viewer's own libraries.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/exception.h"
#include "tools/vqx/args.h"
#include "tools/vqx/commands.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/page_commands.h"

namespace vqx::tool {

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands = {
        {"compress", "FILE -o ITEM [--method LH5|NON] [--key N]", "compress one file into one item", RunCompress},
        {"expand", "ITEM [-o OUT] [--key N]", "expand one compressed item to OUT or standard output", RunExpand},
        {"info", "PKG [--key N]", "show the settings of a document (never its password)", RunInfo},
        {"list", "PKG [--long] [--key N]", "list the members with sizes, method and lock", RunList},
        {"cat", "PKG NAME [--key N] [--password PW]", "write one member to stdout, found as the viewer finds names", RunCat},
        {"extract", "PKG [-C DIR] [--force] [--key N] [--password PW] [NAME...]", "write members to files under DIR", RunExtract},
        {"verify", "PKG [--key N]", "expand every member and hold it to the directory, its record and its checksum", RunVerify},
        {"pack", "SRC_DIR -o PKG [--key N] [--SETTING VALUE...]", "make a package of every file under SRC_DIR", RunPack},
        {"embed", "PKG --viewer EXE -o OUT", "append a package to a copy of the viewer", RunEmbed},
        {"render", "PKG|PAGE.html [PAGE] -o OUT.png [--width 800] [--font-size 12] [--frame N | --at MS] [--key N] [--password PW]", "draw a page whole into a PNG, as the viewer lays it out", RunRender},
        {"text", "PKG|PAGE.html [PAGE] [--key N] [--password PW]", "write a page's text as Select All and Copy give it", RunText},
        {"dump", "PKG|PAGE.html [PAGE] [--width 800] [--font-size 12] [--key N] [--password PW]", "write the laid-out page as text: sections, lines, tables, cells", RunDump},
        {"print", "PKG|PAGE.html [PAGE...] -o OUT.pdf [--all] [--key N] [--password PW]", "print pages into one PDF, as the viewer prints them; --all prints every page the home page leads to", RunPrint},
        {"search", "PKG WORDS... [--any] [--limit N] [--accents] [--key N] [--password PW]", "list the pages that hold the words (all of them, or --any), best first; exit 1 when none does", RunSearch},
    };
    return commands;
}

static void PrintHelp(std::FILE* out)
{
    std::fprintf(out,
                 "Usage: vqx COMMAND [ARGUMENTS]\n"
                 "Reads, checks and makes VQX View documents and the compressed items inside them.\n\n"
                 "Commands:\n");
    for (const Command& c : Commands())
        std::fprintf(out, "  %-10s %s\n             vqx %s %s\n", c.name, c.summary, c.name, c.usage);
    std::fprintf(out,
                 "\nOptions:\n"
                 "  --help     show this help\n"
                 "  --version  show the version\n\n"
                 "Exit codes: 0 done, 1 failed (with a message on stderr), 2 bad usage.\n");
}

static int Main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        PrintHelp(stderr);
        return 2;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintHelp(stdout);
        return 0;
    }
    if (words[0] == "--version") {
        std::printf("vqx %s\n", VQX_VERSION);
        return 0;
    }
    for (const Command& command : Commands()) {
        if (words[0] != command.name)
            continue;
        CommandArgs args(words.begin() + 1, words.end());
        for (const std::string& word : args)
            if (word == "--help" || word == "-h") {
                std::printf("Usage: vqx %s %s\n%s\n", command.name, command.usage, command.summary);
                return 0;
            }
        try {
            return command.run(args);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "vqx %s: %s\nUsage: vqx %s %s\n", command.name, e.what(), command.name,
                         command.usage);
            return 2;
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "vqx %s: out of memory\n", command.name);
            return 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vqx %s: %s\n", command.name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "vqx: unknown command \"%s\"; see vqx --help\n", words[0].c_str());
    return 2;
}

}  // namespace vqx::tool

int main(int argc, char** argv)
{
    return vqx::tool::Main(argc, argv);
}
