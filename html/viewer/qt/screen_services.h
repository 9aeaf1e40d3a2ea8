#pragma once

#include <memory>

#include "html/layout/document.h"
#include "html/resources/engine_images.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_image_library.h"
#include "platform/qt/qt_services.h"

namespace vqx::html::qt {

// What the viewers of one window share of the desktop: the canvas their fonts are measured on (the
// screen's resolution), timers and the clock, the clipboard, message boxes, and the image readers with
// the engine's pictures and image cache.
class ScreenServices {
public:
    explicit ScreenServices(QWidget* messageParent = nullptr);
    ScreenServices(const ScreenServices&) = delete;
    ScreenServices& operator=(const ScreenServices&) = delete;

    const DocumentServices& Services() const { return services_; }

private:
    platform::qt::ImageCanvas measure_;
    platform::qt::QtTimerFactory timers_;
    platform::qt::QtClipboard clipboard_;
    platform::qt::QtNotifier notifier_;
    platform::qt::QtClock clock_;
    platform::qt::QtImageLibrary library_;
    ImageResources images_;
    DocumentServices services_;
};

}  // namespace vqx::html::qt
