/*
 * Supplies the table that describes the tool's command line: one row ties a command's name to its
 * help words and to the function that runs it. Rows whose work needs no page layout carry a runner
 * declared in the included headers; the others carry nullptr, so the dispatcher must test the
 * pointer before calling through it. The table is plain data: no argument is parsed here.
 */
#include "tools/vqx/commands.h"

#include "tools/vqx/package_commands.h"

namespace vqx::tool {

const std::vector<Command>& Commands()
{
    // Built once, on the first call, and const from then on, so a program that wants to fill in
    // the null runners has to do so in a copy. Fields go by position (name, usage, summary, run),
    // and the first three share a type, so swapped strings would still compile. Usage leaves out
    // the command itself: the "info" row stands for "vqx info PKG [--key N]".
    static const std::vector<Command> commands = {
        {"compress", "FILE -o ITEM [--method LH5|NON] [--key N]", "compress one file into one item", RunCompress},
        {"expand", "ITEM [-o OUT] [--key N]", "expand one compressed item to OUT or standard output", RunExpand},
        {"info", "PKG [--key N]", "show the settings of a document (never its password)", RunInfo},
        {"list", "PKG [--long] [--key N]", "list the members with sizes, method and lock", RunList},
        {"cat", "PKG NAME [--key N] [--password PW]", "write one member to stdout, found as the viewer finds names", RunCat},
        {"extract", "PKG [-C DIR] [--force] [--key N] [--password PW] [NAME...]", "write members to files under DIR", RunExtract},
        {"verify", "PKG [--key N]", "expand every member and hold it to the directory, its record and its checksum", RunVerify},
        {"pack", "SRC_DIR -o PKG [--strict] [--key N] [--SETTING VALUE...]", "make a package of every file under SRC_DIR, printing what vqx check finds in it; --strict writes none when it finds anything", nullptr},
        {"check", "SRC_DIR|PKG [--strict] [--external] [--key N] [--password PW]", "report what a reader would stumble on (missing pages, pictures, anchors; pages nothing leads to), a PAGE:LINE:COLUMN line each; --external lists the links that leave the document; exit 1 on an error, or with --strict a warning", nullptr},
        {"init", "DIR", "write DIR/document.ini with every setting at its default, each explained", RunInit},
        {"embed", "PKG --viewer EXE -o OUT", "append a package to a copy of the viewer", RunEmbed},
        {"render", "PKG|PAGE.html [PAGE] -o OUT.png [--width 800] [--font-size 12] [--frame N | --at MS] [--height H] [--key N] [--password PW]", "draw a page whole into a PNG, as the viewer lays it out; animations at frame N or after MS ms; a frame set H high", nullptr},
        {"text", "PKG|PAGE.html [PAGE] [--width 800] [--key N] [--password PW]", "write a page's text as Select All and Copy give it", nullptr},
        {"dump", "PKG|PAGE.html [PAGE] [--width 800] [--font-size 12] [--key N] [--password PW]", "write the laid-out page as text: sections, lines, tables, cells", nullptr},
        {"print", "PKG|PAGE.html [PAGE...] -o OUT.pdf [--all] [--key N] [--password PW]", "print pages into one PDF, as the viewer prints them; --all prints every page the home page leads to", nullptr},
        {"thumbnail", "[-s SIZE] PKG OUT.png [--key N]", "draw the top of a document's home page SIZE pixels (256) across, for file managers", nullptr},
        {"search", "PKG WORDS... [--any] [--limit N] [--accents] [--no-cache] [--key N] [--password PW]", "list the pages that hold the words (all of them, or --any), best first; exit 1 when none does", RunSearch},
    };
    // The reference stays good after the return because the vector is static; a copy's text
    // pointers do too, since they point at string literals.
    return commands;
}

}  // namespace vqx::tool
