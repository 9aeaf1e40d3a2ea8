/*
 * Draws a one-pixel frame as four filled strips, choosing two colours from the page background and
 * the output device and swapping them between the edge pairs for raised or sunken.
 */
#include "html/layout/bevel_frame.h"

#include <algorithm>

#include "html/layout/document.h"

namespace vqx::html {

void BevelFrame(const html::Document& document, platform::Canvas& canvas, int x1, int32_t y1, int x2, int32_t y2,
                bool raised)
{
    // Edges far outside the canvas are pulled in to this range: y1 = -50000 and y2 = 200 fill from
    // -30000 to 200.
    constexpr int32_t kLimit = 30000;
    int top = std::clamp(y1, -kLimit, kLimit);
    int bottom = std::clamp(y2, -kLimit, kLimit);
    using platform::SystemColor;
    const bool light = document.Printing || document.ToRgb(document.Background) == platform::kWhite;
    platform::Color shadow = document.ToRgb(platform::Color::System(SystemColor::ButtonShadow));
    platform::Color bright =
        light ? platform::kSilver : document.ToRgb(platform::Color::System(SystemColor::ButtonHighlight));
    // With at most two colours both edges turn black, so raised and sunken print alike.
    if (document.Printing && canvas.Device().ColorCount() <= 2)
        shadow = bright = platform::kBlack;
    platform::Color upperLeft = raised ? bright : shadow;
    platform::Color lowerRight = raised ? shadow : bright;

    platform::Brush old = canvas.GetBrush();
    canvas.SetBrush({upperLeft, platform::BrushStyle::Solid});
    canvas.FillRect({x1, top, x1 + 1, bottom + 1});
    canvas.FillRect({x1, top, x2 + 1, top + 1});
    // Drawn second, these strips own the shared corners at top right and bottom left.
    canvas.SetBrush({lowerRight, platform::BrushStyle::Solid});
    canvas.FillRect({x2, top, x2 + 1, bottom + 1});
    canvas.FillRect({x1, bottom, x2 + 1, bottom + 1});
    canvas.SetBrush(old);
}

}  // namespace vqx::html
