/*
 * Lays documents out for paper and runs a print job page by page. RunPrintJob opens the printer's
 * document, turns margins and unprintable edges into a PrintArea, hands that to the caller's start
 * function and then calls the PagePrinter it got back once for each page. PrintedDocument cuts a
 * document into such pages: drawing one leaves its end in the copy, and the next begins there.
 * Pages are therefore taken in order, and those before the range are still worked through.
 */
#include "html/viewer/printing.h"

#include <algorithm>
#include <cmath>

#include "base/mul_div.h"

namespace vqx::html {

namespace {

// Margins count from the edge of the paper, in centimetres, while the canvas starts at the
// printable area, so the unprintable strip comes off each margin. At 600 pixels per inch a 2 cm
// margin is 472 pixels; an offset of 100 leaves 372, about 60 units at 96 per inch. A margin
// smaller than the strip comes out negative.
PrintArea BeginPrintArea(platform::Printer& printer, int screenPpi, const PrintMargins& margins)
{
    platform::Canvas& canvas = printer.PageCanvas();
    const platform::DeviceCaps device = canvas.Device();
    const int px = device.pixelsPerInchX, py = device.pixelsPerInchY;
    canvas.SetLogicalResolution(screenPpi);

    // What the sheet has beyond the printable area, right and below, from the physical size and the
    // printable area's offset; a printer that tells neither has no unprintable margin of its own.
    const platform::Size pageSize = printer.PageSize();
    const platform::Size physical = printer.PhysicalPageSize().value_or(platform::Size{-1, -1});
    const platform::Point offset = printer.PrintableOffset().value_or(platform::Point{0, 0});
    const int rightUnprintable = std::max(physical.width - pageSize.width - offset.x, 0);
    const int bottomUnprintable = std::max(physical.height - pageSize.height - offset.y, 0);
    auto pixels = [](double cm, int ppi) { return static_cast<int>(std::lround(cm / 2.54 * ppi)); };
    const int left = pixels(margins.Left, px) - offset.x;
    const int right = pixels(margins.Right, px) - rightUnprintable;
    const int top = pixels(margins.Top, py) - offset.y;
    const int bottom = pixels(margins.Bottom, py) - bottomUnprintable;
    const int printWidth = pageSize.width - (left + right);
    const int printHeight = pageSize.height - (top + bottom);

    const int leftL = base::MulDiv(left, screenPpi, px);
    // Margins that use up the sheet still leave one unit, so the area's right edge stays beyond
    // its left.
    const int widthL = std::max(base::MulDiv(printWidth, screenPpi, px), 1);
    const int topL = base::MulDiv(top, screenPpi, py);
    const int heightL = std::max(base::MulDiv(printHeight, screenPpi, py), 1);
    PrintArea area;
    area.Page = platform::Rect{leftL, topL, leftL + widthL, topL + heightL};
    area.Sheet = platform::Size{base::MulDiv(pageSize.width, screenPpi, px), base::MulDiv(pageSize.height, screenPpi, py)};
    area.DeviceClip = platform::Rect{0, top - 1, left + printWidth + 2, top + printHeight + 2};
    return area;
}

}  // namespace

int RunPrintJob(platform::Printer& printer, const std::string& title, int screenPpi, const PrintMargins& margins,
                int fromPage, int toPage,
                const std::function<PagePrinter(platform::Canvas& canvas, const PrintArea& area)>& start)
{
    if (printer.Title().empty() && !title.empty())
        printer.SetTitle(title);
    if (platform::Status started = printer.BeginDocument(); !started)
        throw InOutError(started.Failure().message);
    const PrintArea area = BeginPrintArea(printer, screenPpi, margins);
    int page = 1;
    try {
        const PagePrinter print = start(printer.PageCanvas(), area);
        bool done = false;
        while (page <= toPage && !done) {
            done = print(page, page >= fromPage);
            // With pages 3 to 5 asked for, 1 and 2 are only measured and take no sheet, 3 goes on
            // the first one, and a new sheet follows 3 and 4 but not 5.
            if (!done && fromPage <= page && page < toPage)
                printer.NewPage();
            ++page;
        }
    } catch (...) {
        printer.Abort();
        throw;
    }
    // The loop has counted one past the last page it ran; with toPage below 1 it ran none and this
    // gives 0.
    --page;
    // The document ended before the first page to print: nothing of the job is kept.
    if (fromPage > page)
        printer.Abort();
    printer.EndDocument();
    // Cleared so that the next job can set its own title: one that is still set wins over the
    // argument.
    printer.SetTitle("");
    return page;
}

void PrintBands(platform::Canvas& canvas, const PrintArea& area, PageView* sender, const PagePrinted& header,
                const PagePrinted& footer, int page, bool& stop)
{
    if (!header && !footer)
        return;
    const platform::TextAlign align = canvas.GetTextAlign();
    canvas.SetTextAlign(platform::TextAlign::Top);
    canvas.SetOrigin(platform::Point{0, 0});
    if (header)
        header(sender, canvas, page, area.Sheet.width, area.Page.top, stop);
    // The origin is the logical point at the canvas's corner, so minus Page.bottom puts the
    // footer's Y 0 on the area's lower edge. The footer is called even when the header has set
    // stop.
    canvas.SetOrigin(platform::Point{0, -area.Page.bottom});
    if (footer)
        footer(sender, canvas, page, area.Sheet.width, area.Sheet.height - area.Page.bottom, stop);
    canvas.SetOrigin(platform::Point{0, 0});
    canvas.SetTextAlign(align);
}

PrintedDocument::PrintedDocument(const Document& shown, platform::Canvas& canvas, const platform::Rect& area)
    : copy_(shown.Clone()), area_(area)
{
    copy_->SetYOffset(0);
    copy_->Printing = true;
    copy_->SetBackground(platform::kWhite);
    int16_t maxWidth = 0;
    int32_t curs = 0;
    total_ = copy_->Layout(canvas, 0, static_cast<int16_t>(std::clamp(area.Width(), 1, 32000)), maxWidth, curs);
}

void PrintedDocument::DrawPage(platform::Canvas& canvas, const PageClip& clip, int x)
{
    // Puts document position yPos_ at the area's top: with yPos_ 900 and top 60 the offset is 840,
    // and 900 is drawn at 60.
    copy_->SetYOffset(yPos_ - area_.top);
    canvas.SetOrigin(platform::Point{0, 0});
    canvas.SetDeviceClipLimit(clip.Device);
    canvas.SetClipRect(clip.Logical);
    copy_->Draw(canvas, area_, static_cast<int16_t>(std::clamp(area_.Width(), 1, 32000)), static_cast<int16_t>(x), 0);
    canvas.SetDeviceClipLimit(std::nullopt);
}

void PrintedDocument::PrintPage(platform::Canvas& canvas, const PageClip& clip)
{
    if (done_)
        return;
    DrawPage(canvas, clip, area_.left);
    const platform::Pen pen = canvas.GetPen();
    const platform::Brush brush = canvas.GetBrush();
    // A line cut by the page's edge is not printed half: the band below the last whole line goes white.
    canvas.SetClipRect(std::nullopt);
    canvas.SetBrush(platform::Brush{platform::kWhite});
    canvas.SetPen(platform::Pen{platform::kWhite, 1, platform::PenStyle::Clear});
    // With top 60, yPos_ 900 and PageEnd 1850 the white band starts at 1010. The bound keeps a
    // PageEnd above yPos_ from whitening the header's band.
    const int cut = std::max(static_cast<int>(area_.top + copy_->PageEnd - yPos_), area_.top);
    canvas.FillRect(platform::Rect{area_.left, cut, area_.right, area_.bottom});
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
    // Comes last because the cut is worked out from the yPos_ of the page just drawn.
    NextPage();
}

void PrintedDocument::SkipPage(platform::Canvas& canvas, const PageClip& clip, int besideX)
{
    if (done_)
        return;
    DrawPage(canvas, clip, besideX);
    NextPage();
}

void PrintedDocument::NextPage()
{
    // Every page moves on, even when a section claims none of it fits.
    yPos_ = copy_->PageEnd > yPos_ ? copy_->PageEnd : yPos_ + area_.Height();
    done_ = yPos_ > total_;
}

}  // namespace vqx::html
