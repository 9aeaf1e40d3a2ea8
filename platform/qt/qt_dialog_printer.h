#pragma once

#include <QPrinter>

#include "platform/qt/qt_printer.h"

namespace vqx::platform::qt {

// A print job on a printer chosen and set up by the print dialog: the printer's queue shows the
// document's title, and a job abandoned is taken back from it.
class QtDialogPrinter : public QtPrinter {
public:
    explicit QtDialogPrinter(QPrinter& printer, SystemColors systemColors = {});

protected:
    void NameDocument(const std::string& title) override;
    void AbandonDocument() override { printer_.abort(); }

private:
    QPrinter& printer_;
};

}  // namespace vqx::platform::qt
