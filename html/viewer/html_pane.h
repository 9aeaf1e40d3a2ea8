#pragma once

#include "html/viewer/frames_view.h"

namespace vqx::html {

// The frame viewer as the main window holds it; it adds nothing to FramesView.
class HtmlPane : public FramesView {
public:
    using FramesView::FramesView;
};

}  // namespace vqx::html
