// vqx render PKG [PAGE] -o OUT.png: a page laid out and drawn as the viewer shows it, whole, headless,
// with its images; --frame N or --at MS shows the animations at a later moment.
#include <optional>

#include "tools/vqx/output_file.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/page_commands.h"
#include "tools/vqx/headless_qt.h"
#include "tools/vqx/png_output.h"

namespace vqx::tool {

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
        WriteFileAtomically(out, [&](base::Stream& file) {
            WritePngInBands(file, width, height, [&](platform::Canvas& canvas, const platform::Rect&) {
                frames.Paint(canvas);
            }, height);
        });
        return 0;
    }
    HeadlessViewer viewer(screen, width, fontSize);
    input.Load(viewer.View(), page);
    // However tall the page, it is drawn whole: a band at a time, each written before the next is drawn.
    const int height = viewer.FitHeight();
    ShowAnimationsAt(viewer.View().Doc(), frame, at);
    WriteFileAtomically(out, [&](base::Stream& file) {
        WritePngInBands(file, width, height, [&](platform::Canvas& canvas, const platform::Rect& band) {
            viewer.View().Paint(canvas, band);
        });
    });
    return 0;
}

}  // namespace vqx::tool
