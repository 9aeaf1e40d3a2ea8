// vqx dump PKG|FILE [PAGE] [--width N]: the laid-out page as text — sections, lines, tables and their
// cells with their boxes — so that a page author can see why a page lays out as it does; of a frame set,
// each frame's page in its frame.
#include <cstdio>

#include "html/layout/layout_dump.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/measured_commands.h"
#include "tools/vqx/page_input.h"

namespace vqx::tool {

int DumpCommand(const CommandArgs& words, PageMeasuring& measuring)
{
    Args args(words, {"--width", "--font-size", "--key", "--password"}, {});
    std::string page = PageArgument(args);
    int width = static_cast<int>(args.Number("--width", 800, 64, 8000));
    int fontSize = static_cast<int>(args.Number("--font-size", 12, 6, 72));

    PageInput input(args.Positional()[0], KeyOption(args));
    // The layout shows the page's text, so a document with a password shows it only to who knows it.
    if (input.OpenedPackage())
        measuring.RequirePassword(args, input.OpenedPackage()->Settings);
    const PageServices& screen = measuring.Services();
    std::string dump;
    if (input.IsFramePage(page)) {
        // A frame set lays out no page of its own: each frame's page is laid out in its frame, which
        // a line before its dump names and places.
        HeadlessFrames frames(screen, platform::Size{width, width * 3 / 4}, fontSize);
        input.LoadFrames(frames.Frames(), page);
        for (const html::Frame* frame : frames.Frames().CurrentFrameSet().AllFrames) {
            const platform::Rect& b = frame->Bounds;
            dump += "frame name=\"" + frame->FrameName + "\" src=\"" + frame->Source + "\" x=" +
                    std::to_string(b.left) + " y=" + std::to_string(b.top) + " w=" + std::to_string(b.Width()) +
                    " h=" + std::to_string(b.Height()) + "\n";
            if (html::PageView* view = frame->Viewer())
                dump += html::DumpLayout(view->Doc());
        }
    } else {
        HeadlessViewer viewer(screen, width, fontSize);
        input.Load(viewer.View(), page);
        dump = html::DumpLayout(viewer.View().Doc());
    }
    measuring.RequireAnswered();

    const std::string out = TerminalText(dump);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vqx dump: cannot write to the standard output\n");
        return 1;
    }
    return 0;
}

}  // namespace vqx::tool
