// vqx render PKG [PAGE] -o OUT.png: a page laid out and drawn as the viewer shows it, whole, headless,
// with its images; --frame N or --at MS shows the animations at a later moment.
#include <cstdio>
#include <optional>

#include "platform/qt/qt_canvas.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/page_commands.h"
#include "tools/vqx/page_input.h"
#include "tools/vqx/png_output.h"

namespace vqx::tool {

namespace {

// A picture taller than this is cut there rather than allocated.
constexpr int kMaxHeight = 32000;

}  // namespace

int RunRender(const CommandArgs& words)
{
    Args args(words, {"-o", "--width", "--height", "--font-size", "--key", "--password", "--frame", "--at"}, {});
    std::string page = PageArgument(args);
    std::string out = args.Value("-o");
    if (out.empty())
        throw UsageError("-o OUT.png is required");
    int width = static_cast<int>(args.Number("--width", 800, 64, 8000));
    int fontSize = static_cast<int>(args.Number("--font-size", 12, 6, 72));
    // Animations show their first frame unless a later moment is asked for.
    std::optional<int> frame, at;
    if (!args.Value("--frame").empty())
        frame = static_cast<int>(args.Number("--frame", 1, 1, html::GifImage::kMaxFrames));
    if (!args.Value("--at").empty())
        at = static_cast<int>(args.Number("--at", 0, 0, 3600000));
    if (frame && at)
        throw UsageError("--frame and --at cannot both be given");

    HeadlessApplication app;
    PageInput input(args.Positional()[0], KeyOption(args));
    if (input.OpenedPackage())
        RequirePassword(args, input.OpenedPackage()->Settings);
    // The fonts measure on a canvas of the screen's resolution; the picture is made once the height
    // is known, at the same resolution, so the layout holds for it.
    HeadlessServices screen;
    if (input.IsFramePage(page)) {
        // A frame set fills a picture of the window's proportions; each frame scrolls on its own.
        const int height = static_cast<int>(args.Number("--height", width * 3 / 4, 64, 8000));
        HeadlessFrames frames(screen, platform::Size{width, height}, fontSize);
        input.LoadFrames(frames.Frames(), page);
        platform::qt::ImageCanvas picture(width, height);
        frames.Paint(picture.GetCanvas());
        if (!WritePng(picture, out)) {
            std::fprintf(stderr, "vqx render: cannot write %s\n", out.c_str());
            return 1;
        }
        return 0;
    }
    HeadlessViewer viewer(screen, width, fontSize);
    input.Load(viewer.View(), page);
    int height = viewer.FitHeight(kMaxHeight);
    ShowAnimationsAt(viewer.View().Doc(), frame, at);

    platform::qt::ImageCanvas picture(width, height);
    viewer.Paint(picture.GetCanvas());
    if (!WritePng(picture, out)) {
        std::fprintf(stderr, "vqx render: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vqx::tool
