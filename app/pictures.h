#pragma once

#include <QPixmap>

// The program's own pictures, drawn here rather than shipped as files.
namespace vqx::app {

enum class ToolbarGlyph { Back, Forward, Refresh, Home, Print, Font };

// Two 24 x 24 images side by side: grey, and coloured for the button under the mouse.
QPixmap ToolbarGlyphImages(ToolbarGlyph which);
// The cross of the exit button over a borderless document.
QPixmap ExitGlyph();
// The program's logo, size x size pixels: the toolbar's default logo and the About box's picture.
QPixmap ProgramLogo(int size);

}  // namespace vqx::app
