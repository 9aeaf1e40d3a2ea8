#include "platform/qt/qt_dialog_printer.h"

#include "platform/qt/qt_conversions.h"

namespace vqx::platform::qt {

// A monochrome printer prints the engine's text in black.
QtDialogPrinter::QtDialogPrinter(QPrinter& printer, SystemColors systemColors)
    : QtPrinter(printer, printer.colorMode() == QPrinter::Color ? 24 : 1, systemColors), printer_(printer)
{
}

void QtDialogPrinter::NameDocument(const std::string& title) { printer_.setDocName(ToQString(title)); }

}  // namespace vqx::platform::qt
