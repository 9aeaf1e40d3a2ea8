// vqx dump PKG|FILE [PAGE] [--width N]: the laid-out page as text — sections, lines, tables and their
// cells with their boxes — so that a page author can see why a page lays out as it does.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "html/layout/layout_dump.h"
#include "platform/qt/qt_canvas.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/page_commands.h"
#include "tools/vqx/page_input.h"

namespace vqx::tool {

int RunDump(const CommandArgs& words)
{
    Args args(words, {"--width", "--font-size", "--key", "--password"}, {});
    std::string page = PageArgument(args);
    int width = static_cast<int>(args.Number("--width", 800, 2 * PageDocument::kMarginWidth + 1, 8000));
    int fontSize = static_cast<int>(args.Number("--font-size", 12, 6, 72));

    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "vqx";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    PageInput input(args.Positional()[0], KeyOption(args));
    // The layout shows the page's text, so a document with a password shows it only to who knows it.
    if (input.OpenedPackage())
        RequirePassword(args, input.OpenedPackage()->Settings);
    std::string source = input.LoadPage(page);
    platform::qt::ImageCanvas screen(1, 1);
    PageDocument document(screen.GetCanvas(), fontSize);
    document.Parse(input, source);
    document.Layout(screen.GetCanvas(), width);
    const std::string dump = html::DumpLayout(document.Doc());
    std::string out;
    for (size_t start = 0; start < dump.size();) {
        size_t end = dump.find('\n', start);
        if (end == std::string::npos)
            end = dump.size();
        out += Printable(std::string_view(dump).substr(start, end - start));
        out += '\n';
        start = end + 1;
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vqx dump: cannot write to the standard output\n");
        return 1;
    }
    return 0;
}

}  // namespace vqx::tool
