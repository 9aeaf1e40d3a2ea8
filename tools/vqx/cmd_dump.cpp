// vqx dump PKG|FILE [PAGE] [--width N]: the laid-out page as text — sections, lines, tables and their
// cells with their boxes — so that a page author can see why a page lays out as it does.
#include <cstdio>

#include "html/layout/layout_dump.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/page_commands.h"
#include "tools/vqx/page_input.h"

namespace vqx::tool {

int RunDump(const CommandArgs& words)
{
    Args args(words, {"--width", "--font-size", "--key", "--password"}, {});
    std::string page = PageArgument(args);
    int width = static_cast<int>(args.Number("--width", 800, 64, 8000));
    int fontSize = static_cast<int>(args.Number("--font-size", 12, 6, 72));

    HeadlessApplication app;
    PageInput input(args.Positional()[0], KeyOption(args));
    // The layout shows the page's text, so a document with a password shows it only to who knows it.
    if (input.OpenedPackage())
        RequirePassword(args, input.OpenedPackage()->Settings);
    HeadlessServices screen;
    HeadlessViewer viewer(screen, width, fontSize);
    input.Load(viewer.View(), page);

    const std::string out = TerminalText(html::DumpLayout(viewer.View().Doc()));
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vqx dump: cannot write to the standard output\n");
        return 1;
    }
    return 0;
}

}  // namespace vqx::tool
