/*
 * Fills one table of services with pointers to this object's own members, so the table is usable
 * only while the object lives.
 */
#include "html/viewer/qt/screen_services.h"

namespace vqx::html::qt {

ScreenServices::ScreenServices(QWidget* messageParent)
    : measure_(1, 1), notifier_(messageParent), images_(&library_)
{
    services_.Images = &images_;
    services_.Clock = &clock_;
    services_.Screen = &measure_.GetCanvas();
    services_.Timers = &timers_;
    services_.Clipboard = &clipboard_;
    services_.Notifier = &notifier_;
}

}  // namespace vqx::html::qt
