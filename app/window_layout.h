#pragma once

#include <array>

#include "package/doc_settings.h"
#include "platform/geometry.h"

// How a document's settings shape the window it opens in at start-up; kept apart from the widgets so
// that every combination is easy to check.
namespace vqx::app {

// The toolbar buttons in their fixed order: Back, Forward, Refresh, Home, Print, Font.
inline constexpr int kToolbarButtons = 6;
using ToolbarFlags = std::array<bool, kToolbarButtons>;

ToolbarFlags ToolbarButtonsOf(const package::DocSettings& settings);

struct ToolbarArrangement {
    std::array<int, kToolbarButtons> left{};  // left edge of each visible button
    bool toolbarVisible = true;               // False when no button is visible
};

// Packs the visible buttons from x = 2 without gaps.
ToolbarArrangement ArrangeToolbar(const ToolbarFlags& visible, int buttonWidth);

enum class Placement { Centred, Maximised, CoverScreen };

struct WindowLayout {
    bool showMenu = true;
    ToolbarFlags buttons{};
    bool toolbarVisible = true;
    bool borderless = false;
    bool showExitButton = false;
    Placement placement = Placement::Centred;
    platform::Rect bounds;  // for CoverScreen: 2 pixels past every edge of the screen
};

// Below 800 x 640 a screen is small (an 800 x 600 screen counts as small).
bool IsSmallScreen(platform::Size screen);

WindowLayout LayoutForDocument(const package::DocSettings& settings, platform::Size screen, int buttonWidth);

}  // namespace vqx::app
