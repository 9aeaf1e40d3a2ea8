#pragma once

#include <cstdint>
#include <string>

#include "platform/color.h"
#include "platform/color_scheme.h"
#include "platform/view_host.h"

namespace vqx::html {

// Print margins in centimetres.
struct PrintMargins {
    double Left = 2.0;
    double Right = 2.0;
    double Top = 2.0;
    double Bottom = 2.0;

    friend bool operator==(const PrintMargins&, const PrintMargins&) = default;
};

// The settings of a viewer that the frames view hands on to the viewer of every frame: one value, so
// that a new setting is written here once and travels with the others.
struct ViewSettings {
    bool ViewImages = true;
    int16_t ImageCacheCount = 5;
    bool NoSelect = false;
    platform::Color DefBackground = platform::Color::System(platform::SystemColor::ButtonFace);
    std::string DefFontName = "Times New Roman";
    std::string DefPreFontName = "Courier New";
    int16_t DefFontSize = 12;
    platform::Color DefFontColor = platform::Color::System(platform::SystemColor::ButtonText);
    platform::Color DefHotSpotColor = platform::Color::Rgb(0, 0, 255);
    platform::CursorShape Cursor = platform::CursorShape::IBeam;
    std::string ServerRoot;
    int16_t HistoryMaxCount = 0;
    PrintMargins Margins;
    // The colours the reader reads in. Only painting shows them: printing draws the page's own.
    platform::ColorScheme Colors = platform::ColorScheme::AsWritten;
    // How large the window shows the page, in per cent: the page is laid out for the window's width
    // divided by it, and the window draws it that much larger. Only the window's own views see it;
    // printing and the pages drawn without a window are always at 100.
    int16_t Zoom = 100;

    friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

}  // namespace vqx::html
