#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "html/resources/engine_images.h"
#include "html/viewer/page_view.h"
#include "platform/testing/fake_view_host.h"
#include "platform/testing/fixed_metric_canvas.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_services.h"
#include "tests/support/scratch_folder.h"

namespace vqx::html::testing {

// A PageView on the fake host and the fixed-metric canvas. At 12 points a line of proportional text is
// 18 pixels high and "a" 8 pixels wide; the panel starts at (1, 1), the text at (10, 5) inside it.
struct ViewerServices {
    platform::testing::FixedMetricCanvas screen;
    platform::testing::RecordingClipboard clipboard;
    platform::testing::RecordingNotifier notifier;
    platform::testing::ManualTime time;
    // The engine's own pictures and cache, without an image library: only GIF pictures are read.
    ImageResources images{nullptr};

    DocumentServices Services()
    {
        DocumentServices services;
        services.Screen = &screen;
        services.Timers = &time;
        services.Clipboard = &clipboard;
        services.Notifier = &notifier;
        services.Clock = &time;
        services.Images = &images;
        return services;
    }
};

struct Viewer : ViewerServices {
    platform::testing::FakeViewHost host;
    PageView view;

    explicit Viewer(platform::Size client = {400, 300}) : host(client), view(host, Services()) { view.Resized(); }

    // Loads and paints, as a window would before the reader points at anything: hit testing finds
    // text where it was last drawn.
    void Load(const std::string& html)
    {
        view.LoadHtmlBuffer(html.data(), static_cast<int32_t>(html.size()));
        Paint();
    }
    void Paint()
    {
        const platform::Size size = host.ClientSize();
        view.Paint(screen, platform::Rect{0, 0, size.width, size.height});
    }

    static MouseInput At(int x, int y, bool leftHeld = false, MouseButton button = MouseButton::Left)
    {
        MouseInput input;
        input.at = platform::Point{x, y};
        input.button = button;
        input.shift.leftButton = leftHeld;
        return input;
    }
    void Click(int x, int y)
    {
        view.MouseDown(At(x, y, true));
        view.MouseUp(At(x, y));
    }
    void Drag(int x0, int y0, int x1, int y1)
    {
        view.MouseDown(At(x0, y0, true));
        view.MouseMove(At(x1, y1, true));
        view.MouseUp(At(x1, y1));
    }
    // Client coordinates of a point just inside character `offset` of the first occurrence of text.
    platform::Point PointOf(const std::string& text, int offset = 0)
    {
        int32_t pos = view.Doc().FindText(0, text, true);
        int16_t x = 0;
        int32_t y = 0;
        if (pos < 0 || !view.Doc().PointOfPosition(screen, pos + offset, x, y))
            return {-1000, -1000};
        return {view.PanelRect().left + view.MarginWidth() + x + 1 - view.HorizontalPosition(),
                view.PanelRect().top + static_cast<int>(y - view.Doc().ScrollY) + 4};
    }
    // Client coordinates of a point on text line `line` (from 0) at character column x pixels in.
    static platform::Point OnLine(int line, int x = 4) { return {1 + 10 + x, 1 + 5 + 18 * line + 9}; }
};

// Paragraphs "Paragraph 0" to "Paragraph n-1", one section each.
inline std::string Paragraphs(int n)
{
    std::string html;
    for (int i = 0; i < n; ++i)
        html += "<p>Paragraph " + std::to_string(i);
    return html;
}

// "p3.htm", "T3" and "<title>T3</title>x" for i = 3: the pages of the history tests. Appended piece by
// piece, since g++ 12 warns falsely (-Wrestrict) about a short literal + std::to_string.
inline std::string NumberedName(int i)
{
    std::string name = "p";
    name += std::to_string(i);
    name += ".htm";
    return name;
}
inline std::string NumberedTitle(int i)
{
    std::string title = "T";
    title += std::to_string(i);
    return title;
}
inline std::string NumberedPage(int i)
{
    std::string html = "<title>";
    html += NumberedTitle(i);
    html += "</title>x";
    return html;
}

// A folder of its own for the files a test writes, removed with it; Write answers the path as text.
class TempFolder {
public:
    std::string Write(const std::string& name, const std::string& content) const
    {
        return scratch_.Write(name, content).string();
    }
    const std::filesystem::path& Path() const { return scratch_.Path(); }

private:
    vqx::test_support::ScratchFolder scratch_;
};

}  // namespace vqx::html::testing
