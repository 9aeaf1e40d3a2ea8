#pragma once

#include <QPagedPaintDevice>
#include <QPainter>
#include <memory>

#include "platform/printer.h"
#include "platform/qt/qt_canvas.h"

namespace vqx::platform::qt {

// A print job on a paged device: a QPdfWriter here, a QPrinter through QtDialogPrinter, which lives
// apart so that only the programs with a print dialog load Qt's printing. Its canvas reports a printer
// with the device's resolution; colorBits says whether the printer prints colour (1 for a monochrome
// printer, whose text the engine prints in black).
class QtPrinter : public Printer {
public:
    explicit QtPrinter(QPagedPaintDevice& device, int colorBits = 24, SystemColors systemColors = {});
    ~QtPrinter() override;

    void SetTitle(const std::string& title) override { title_ = title; }
    std::string Title() const override { return title_; }
    Status BeginDocument() override;
    void NewPage() override;
    void EndDocument() override;
    void Abort() override;
    bool Printing() const override { return painter_ != nullptr; }

    Size PageSize() const override;
    std::optional<Size> PhysicalPageSize() const override;
    std::optional<Point> PrintableOffset() const override;

    Canvas& PageCanvas() override { return *canvas_; }

protected:
    // What the device does with the document's title as a job starts, and with a job abandoned. A PDF
    // writer takes the title and cannot take back what it wrote: the caller removes its file.
    virtual void NameDocument(const std::string& title);
    virtual void AbandonDocument() {}

private:
    void Finish();

    QPagedPaintDevice& device_;
    int colorBits_;
    SystemColors systemColors_;
    std::string title_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtCanvas> canvas_;
};

}  // namespace vqx::platform::qt
