/*
 * Checks two calculations that need no window. ArrangeToolbar gives the visible buttons their left
 * edges, and LayoutForDocument turns a document's settings, the screen size and a button width
 * into the window's placement, border and visible parts. The layout table starts from settings
 * with the menu and six buttons shown, and each row then sets the values that matter to it.
 */
#include "app/window_layout.h"

#include <gtest/gtest.h>

namespace vqx::app {
namespace {

package::DocSettings AllShown()
{
    package::DocSettings s;
    s.ShowMenu = true;
    s.ShowBack = s.ShowForward = s.ShowRefresh = s.ShowHome = s.ShowPrint = s.ShowFont = true;
    return s;
}

TEST(ArrangeToolbar, PacksTheVisibleButtonsFromTwoInTheirFixedOrder)
{
    // Each left edge is 2 plus the width of the visible buttons before it: the sixth is 2 + 5 * 47
    // = 237.
    ToolbarArrangement all = ArrangeToolbar({true, true, true, true, true, true}, 47);
    EXPECT_EQ(all.left, (std::array<int, 6>{2, 49, 96, 143, 190, 237}));
    EXPECT_TRUE(all.toolbarVisible);

    // A hidden button leaves no gap, so the second, fourth and sixth move up to 2, 49 and 96. The
    // result keeps its fixed indexes, and the entries of hidden buttons are not checked.
    ToolbarArrangement some = ArrangeToolbar({false, true, false, true, false, true}, 47);
    EXPECT_EQ(some.left[1], 2);
    EXPECT_EQ(some.left[3], 49);
    EXPECT_EQ(some.left[5], 96);

    EXPECT_FALSE(ArrangeToolbar({}, 47).toolbarVisible) << "no button: no toolbar";
}

// The menu and the toolbar have no expected fields, because the layout must show them just as
// showMenu and anyButton say.
struct LayoutCase {
    const char* what;
    bool startMaximized, borderless, showMenu, anyButton, exitButton;
    platform::Size screen;
    Placement placement;
    bool expectBorderless, expectExitButton;
};

class WindowLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WindowLayoutTest, FollowsTheDocumentAndTheScreen)
{
    const LayoutCase& c = GetParam();
    package::DocSettings s = AllShown();
    s.StartMaximized = c.startMaximized;
    s.Borderless = c.borderless;
    s.ShowMenu = c.showMenu;
    s.ShowExitButton = c.exitButton;
    // One remaining button would keep the toolbar, so all six are switched off together.
    if (!c.anyButton)
        s.ShowBack = s.ShowForward = s.ShowRefresh = s.ShowHome = s.ShowPrint = s.ShowFont = false;
    WindowLayout layout = LayoutForDocument(s, c.screen, 47);
    EXPECT_EQ(layout.placement, c.placement) << c.what;
    EXPECT_EQ(layout.borderless, c.expectBorderless) << c.what;
    EXPECT_EQ(layout.showExitButton, c.expectExitButton) << c.what;
    EXPECT_EQ(layout.showMenu, c.showMenu) << c.what;
    EXPECT_EQ(layout.toolbarVisible, c.anyButton) << c.what;
    // The window reaches two pixels past the screen on each side: 1920 x 1080 gives 1924 x 1084
    // starting at (-2, -2).
    if (c.placement == Placement::CoverScreen) {
        EXPECT_EQ(layout.bounds.left, -2);
        EXPECT_EQ(layout.bounds.top, -2);
        EXPECT_EQ(layout.bounds.Width(), c.screen.width + 4);
        EXPECT_EQ(layout.bounds.Height(), c.screen.height + 4);
    }
}

// Borderless counts only together with StartMaximized. It then covers the screen if menu and
// toolbar are both hidden, and is maximised if either is shown. Without StartMaximized, the size
// decides: 800 x 600 is maximised, 1024 x 768 is centred. The exit button needs a borderless
// window as well as the setting, so the first row asks for it and still expects none.
INSTANTIATE_TEST_SUITE_P(
    Documents, WindowLayoutTest,
    ::testing::Values(
        LayoutCase{"plain document on a large screen", false, false, true, true, true, {1024, 768},
                   Placement::Centred, false, false},
        LayoutCase{"640 x 480 is small", false, false, true, true, true, {640, 480}, Placement::Maximised, false, false},
        LayoutCase{"800 x 600 is small too", false, false, true, true, true, {800, 600}, Placement::Maximised, false,
                   false},
        LayoutCase{"maximised with a border", true, false, true, true, true, {1920, 1080}, Placement::Maximised, false,
                   false},
        LayoutCase{"borderless without menu and toolbar covers the screen", true, true, false, false, true,
                   {1920, 1080}, Placement::CoverScreen, true, true},
        LayoutCase{"the exit button only when asked for", true, true, false, false, false, {1920, 1080},
                   Placement::CoverScreen, true, false},
        LayoutCase{"borderless with a menu is maximised", true, true, true, false, true, {1920, 1080},
                   Placement::Maximised, true, true},
        LayoutCase{"borderless with a toolbar is maximised", true, true, false, true, true, {1920, 1080},
                   Placement::Maximised, true, true},
        LayoutCase{"borderless needs StartMaximized", false, true, false, false, true, {1920, 1080},
                   Placement::Centred, false, false}));

}  // namespace
}  // namespace vqx::app
