/*
 * Runs one print job at a time on a paged Qt device. BeginDocument names the document, starts a
 * painter on the device and puts a canvas over it; the page is then drawn through that canvas
 * until EndDocument, Abort or the destructor takes both down. A live painter_ is what marks a job
 * as running, so PageCanvas may be used only between a successful BeginDocument and the end of the
 * job.
 */
#include "platform/qt/qt_printer.h"

#include <QPageLayout>
#include <QPdfWriter>

#include "platform/qt/qt_conversions.h"

namespace vqx::platform::qt {

QtPrinter::QtPrinter(QPagedPaintDevice& device, int colorBits, SystemColors systemColors)
    : device_(device), colorBits_(colorBits), systemColors_(systemColors)
{
}

QtPrinter::~QtPrinter() { Finish(); }

Status QtPrinter::BeginDocument()
{
    if (painter_)
        return Error{"A print job is already running"};
    // The title goes to the device before the painter begins; a SetTitle during the job counts for
    // the next one.
    NameDocument(title_);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&device_))
        return Error{"The printer could not start the job"};
    // Kept only once begin has succeeded, so a failed start leaves Printing false and may be tried
    // again.
    painter_ = std::move(painter);
    DeviceCaps caps{DeviceKind::Printer, colorBits_, device_.logicalDpiX(), device_.logicalDpiY()};
    canvas_ = std::make_unique<QtCanvas>(*painter_, caps, systemColors_);
    return Status::Success();
}

// The painter opens the first page itself: three pages take two calls.
void QtPrinter::NewPage()
{
    if (painter_)
        device_.newPage();
}

void QtPrinter::Finish()
{
    // The canvas draws through the painter, so it goes first.
    canvas_.reset();
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

void QtPrinter::EndDocument() { Finish(); }

void QtPrinter::NameDocument(const std::string& title)
{
    if (auto* pdf = dynamic_cast<QPdfWriter*>(&device_))
        pdf->setTitle(ToQString(title));
}

void QtPrinter::Abort()
{
    // Comes before Finish, because ending the painter would complete the job that is to be
    // withdrawn.
    AbandonDocument();
    Finish();
}

Size QtPrinter::PageSize() const { return Size{device_.width(), device_.height()}; }

std::optional<Size> QtPrinter::PhysicalPageSize() const
{
    // Paper with its margins: 8.5 by 11 inches at 600 dpi gives 5100 by 6600.
    QRect full = device_.pageLayout().fullRectPixels(device_.logicalDpiX());
    return Size{full.width(), full.height()};
}

std::optional<Point> QtPrinter::PrintableOffset() const
{
    QPageLayout layout = device_.pageLayout();
    QRect full = layout.fullRectPixels(device_.logicalDpiX());
    QRect paint = layout.paintRectPixels(device_.logicalDpiX());
    return Point{paint.left() - full.left(), paint.top() - full.top()};
}

}  // namespace vqx::platform::qt
