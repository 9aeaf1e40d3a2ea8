#pragma once

#include <QString>
#include <string_view>

namespace vqx::platform::qt {

// The face a page's font name is drawn in. Pages name the faces of their era (Arial, Helvetica, Times
// New Roman, Courier, MS Sans Serif, Geneva, ...), laid out for those faces' widths and line pitch;
// they are drawn in the installed faces made to the same metrics (Liberation Sans, Serif and Mono), not
// in whatever the desktop's font configuration would put in their place. Any other name is asked for as
// it is written.
QString InstalledFace(std::string_view face);

}  // namespace vqx::platform::qt
