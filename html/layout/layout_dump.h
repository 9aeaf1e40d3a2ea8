#pragma once

#include <string>

#include "html/layout/cell.h"

namespace vqx::html {

// The laid-out cell as text, one box a line, nested boxes indented by two spaces: each section with its
// kind, top, heights and character positions; each line of text with its characters, X, top and height;
// each table with its area, grid, column widths, rows and cells. It is what a page author reads to see
// why a page lays out as it does, and what layout tests compare. Text is the engine's UTF-8, and
// positions count its characters; images show as {img} and form controls as {ctl}.
std::string DumpLayout(const Cell& cell);

}  // namespace vqx::html
