#pragma once

#include <memory>

#include "html/layout/document.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_services.h"

namespace vqx::html::qt {

// What the viewers of one window share of the desktop: the canvas their fonts are measured on (the
// screen's resolution), timers, the clipboard and message boxes.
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
    DocumentServices services_;
};

}  // namespace vqx::html::qt
