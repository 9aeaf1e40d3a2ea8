// vqx text PKG [PAGE]: the text of a page as Select All and Copy in the viewer would give it; of a frame
// set, the text of each frame's page.
#include <cstdio>

#include "base/windows1252.h"
#include "platform/qt/qt_canvas.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/page_commands.h"
#include "tools/vqx/page_input.h"

namespace vqx::tool {

namespace {

// The page's characters as the terminal shows them: Windows characters become their UTF-8 form,
// control characters and the places the character set leaves open stay visible as escapes.
std::string TerminalText(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        std::string_view one = text.substr(i, 1);
        out += c < 32 || c == 127 || base::IsUnassignedWindows1252(c) ? Printable(one) : base::Windows1252ToUtf8(one);
    }
    return out;
}

}  // namespace

int RunText(const CommandArgs& words)
{
    Args args(words, {"--width", "--key", "--password"}, {});
    std::string page = PageArgument(args);
    int width = static_cast<int>(args.Number("--width", 800, 64, 8000));

    HeadlessApplication app;
    PageInput input(args.Positional()[0], KeyOption(args));
    if (input.OpenedPackage())
        RequirePassword(args, input.OpenedPackage()->Settings);
    HeadlessServices screen;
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
    // The clipboard's line ends are CR LF; the terminal wants LF.
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        size_t stop = end == std::string::npos ? text.size() : end;
        out += TerminalText(std::string_view(text).substr(start, stop - start));
        if (end == std::string::npos)
            break;
        out += '\n';
        start = end + 2;
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vqx text: cannot write to the standard output\n");
        return 1;
    }
    return 0;
}

}  // namespace vqx::tool
