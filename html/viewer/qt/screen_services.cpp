#include "html/viewer/qt/screen_services.h"

namespace vqx::html::qt {

ScreenServices::ScreenServices(QWidget* messageParent) : measure_(1, 1), notifier_(messageParent)
{
    services_.Screen = &measure_.GetCanvas();
    services_.Timers = &timers_;
    services_.Clipboard = &clipboard_;
    services_.Notifier = &notifier_;
}

}  // namespace vqx::html::qt
