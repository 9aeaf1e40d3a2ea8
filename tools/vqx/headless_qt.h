#pragma once

#include <memory>
#include <optional>

#include "platform/kept_metrics.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_image_library.h"
#include "tools/vqx/page_input.h"

// The page commands' services on Qt: the application without a display, the fonts and image readers.
namespace vqx::tool {

// Sets up Qt for drawing without a display, for the commands that measure and draw text.
class HeadlessApplication {
public:
    HeadlessApplication();
    ~HeadlessApplication();

private:
    struct State;
    std::unique_ptr<State> state_;
};

namespace detail {

// What HeadlessServices measures and reads pictures with, made before the services that point at it.
struct QtScreen {
    explicit QtScreen(platform::KeptMetrics* recordInto);
    platform::Canvas& Screen() { return recorder ? static_cast<platform::Canvas&>(*recorder) : image.GetCanvas(); }
    platform::ImageLibrary& Readers()
    {
        return pictureRecorder ? static_cast<platform::ImageLibrary&>(*pictureRecorder) : library;
    }

    platform::qt::ImageCanvas image;
    platform::qt::QtImageLibrary library;
    std::optional<platform::MetricsRecorder> recorder;
    std::optional<platform::PictureRecorder> pictureRecorder;
};

}  // namespace detail

// Fonts measured by Qt at the screen's resolution, pictures read by Qt's readers.
class HeadlessServices : private detail::QtScreen, public PageServices {
public:
    // recordInto, when given, gets what the fonts measured as and the pictures' sizes (for vqx to lay
    // the page out from next time).
    explicit HeadlessServices(platform::KeptMetrics* recordInto = nullptr);
};

// vqx text and vqx dump in the page program: measured by Qt, and what the fonts measured as kept for
// the next run of vqx to lay its page out without Qt.
class QtMeasuring : public PageMeasuring {
public:
    QtMeasuring();
    const PageServices& Services() override;
    // After the command succeeded: merges what it measured into the user's cache.
    void Keep();

private:
    // Started with the services: a command that fails on its words or its document never starts Qt.
    std::optional<HeadlessApplication> app_;
    platform::KeptMetrics measured_;
    std::optional<HeadlessServices> services_;
};

}  // namespace vqx::tool
