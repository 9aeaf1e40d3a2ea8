// vqx text PKG [PAGE]: the text of a page as Select All and Copy in the viewer would give it; of a frame
// set, the text of each frame's page.
#include <cstdio>

#include "tools/vqx/package_input.h"
#include "tools/vqx/measured_commands.h"
#include "tools/vqx/page_input.h"

namespace vqx::tool {

int TextCommand(const CommandArgs& words, PageMeasuring& measuring)
{
    Args args(words, {"--width", "--key", "--password"}, {});
    std::string page = PageArgument(args);
    int width = static_cast<int>(args.Number("--width", 800, 64, 8000));

    PageInput input(args.Positional()[0], KeyOption(args));
    if (const package::Package* pkg = input.OpenedPackage()) {
        RequirePermission(args.Positional()[0], pkg->Settings, Permission::Copy);
        measuring.RequirePassword(args, pkg->Settings);
    }
    const PageServices& screen = measuring.Services();
    std::string text;
    if (input.IsFramePage(page)) {
        // A frame set has no text of its own: each frame's page gives its text, in the order the set
        // names the frames, a blank line between two.
        HeadlessFrames frames(screen, platform::Size{width, width * 3 / 4}, 12);
        input.LoadFrames(frames.Frames(), page);
        for (html::PageView* view : frames.Frames().CurrentFrameSet().Viewers) {
            view->SelectAll();
            std::string frameText = view->SelText();
            while (frameText.ends_with("\r\n"))
                frameText.resize(frameText.size() - 2);
            if (frameText.empty())
                continue;
            if (!text.empty())
                text += "\r\n\r\n";
            text += frameText;
        }
    } else {
        HeadlessViewer viewer(screen, width, 12);
        input.Load(viewer.View(), page);
        text = viewer.Text();
    }
    measuring.RequireAnswered();
    // The clipboard's line ends are CR LF; the terminal wants LF.
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n')
            lines += text[i];
    std::string out = TerminalText(lines);
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vqx text: cannot write to the standard output\n");
        return 1;
    }
    return 0;
}

}  // namespace vqx::tool
