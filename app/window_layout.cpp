/*
 * Works out a document's starting window from its settings and the screen size, as plain values
 * with no widgets touched. LayoutForDocument takes the button flags, learns from ArrangeToolbar
 * whether a toolbar is needed, and then picks the placement.
 */
#include "app/window_layout.h"

namespace vqx::app {

ToolbarFlags ToolbarButtonsOf(const package::DocSettings& s)
{
    return {s.ShowBack, s.ShowForward, s.ShowRefresh, s.ShowHome, s.ShowPrint, s.ShowFont};
}

ToolbarArrangement ArrangeToolbar(const ToolbarFlags& visible, int buttonWidth)
{
    ToolbarArrangement arrangement;
    int x = 2;
    for (int i = 0; i < kToolbarButtons; ++i) {
        arrangement.left[i] = x;
        // A hidden button takes no room and shares its left with the next one: with width 47,
        // shown, hidden, shown gives 2, 49, 49.
        if (visible[i])
            x += buttonWidth;
    }
    arrangement.toolbarVisible = x != 2;
    return arrangement;
}

bool IsSmallScreen(platform::Size screen) { return screen.width < 800 || screen.height < 640; }

WindowLayout LayoutForDocument(const package::DocSettings& settings, platform::Size screen, int buttonWidth)
{
    WindowLayout layout;
    layout.showMenu = settings.ShowMenu;
    layout.buttons = ToolbarButtonsOf(settings);
    layout.toolbarVisible = ArrangeToolbar(layout.buttons, buttonWidth).toolbarVisible;
    const bool small = IsSmallScreen(screen);
    if (small)
        layout.placement = Placement::Maximised;
    // Borderless and the exit button count only for a maximised start. Covering the screen also
    // needs the menu and toolbar gone; otherwise a small screen or StartMaximized gives Maximised.
    if (settings.StartMaximized) {
        if (settings.Borderless) {
            layout.borderless = true;
            layout.showExitButton = settings.ShowExitButton;
        }
        if (!settings.ShowMenu && settings.Borderless && !layout.toolbarVisible) {
            layout.placement = Placement::CoverScreen;
            layout.bounds = platform::Rect{-2, -2, screen.width + 2, screen.height + 2};
        } else {
            layout.placement = Placement::Maximised;
        }
    } else if (!small) {
        layout.placement = Placement::Centred;
    }
    return layout;
}

}  // namespace vqx::app
