#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "html/layout/document.h"
#include "html/viewer/page_view.h"
#include "html/viewer/view_settings.h"
#include "platform/canvas.h"
#include "platform/printer.h"

namespace vqx::html {

// Where printed pages put their documents, in the screen's units: documents lay out and draw on paper
// as on a screen of the same resolution.
struct PrintArea {
    // The area between the margins; the bands above and below it belong to the header and the footer.
    platform::Rect Page;
    // The whole printable page.
    platform::Size Sheet;
    // The page's clip, in device pixels: from the left edge of the sheet to two device pixels beyond the
    // area, one above it and two below. A logical unit is several device pixels on paper, so the clip
    // cannot be one of logical units without reaching further.
    platform::Rect DeviceClip;
};

// Where a page's drawing is cut: in logical units, or in device pixels, or both.
struct PageClip {
    std::optional<platform::Rect> Logical;
    std::optional<platform::Rect> Device;
};

// Prints (shown) or only measures (not shown) page n from 1 of a job; answers whether the job is over:
// the document has ended or a handler stopped it.
using PagePrinter = std::function<bool(int page, bool shown)>;

// One print job: begins the printer's document (titled title, unless the printer has a title), sets its
// canvas to the screen's resolution, measures the area the margins leave less what the printer cannot
// reach, lets start lay the documents out and then runs the pages from 1 until the job is over or past
// toPage, a new sheet between the pages from fromPage on. A range that starts past the end discards the
// job; so does an exception, which passes on. Returns the number of the last page processed.
int RunPrintJob(platform::Printer& printer, const std::string& title, int screenPpi, const PrintMargins& margins,
                int fromPage, int toPage,
                const std::function<PagePrinter(platform::Canvas& canvas, const PrintArea& area)>& start);

// Lets the program draw a page's header and footer in the bands above and below the area, each band's
// top at logical Y 0. Either may set stop to end the job after this page.
void PrintBands(platform::Canvas& canvas, const PrintArea& area, PageView* sender, const PagePrinted& header,
                const PagePrinted& footer, int page, bool& stop);

// A copy of a document laid out for paper at the width of an area and cut into pages of the area's
// height, each page ending at a line boundary so that no line is printed half.
class PrintedDocument {
public:
    PrintedDocument(const Document& shown, platform::Canvas& canvas, const platform::Rect& area);
    PrintedDocument(const PrintedDocument&) = delete;
    PrintedDocument& operator=(const PrintedDocument&) = delete;

    // Draws the next page into the area within clip; the part of the area below the page's last whole
    // line is left white.
    void PrintPage(platform::Canvas& canvas, const PageClip& clip);
    // Moves past the next page without putting anything on paper: it is drawn beside the sheet, at
    // besideX, only to find where it ends.
    void SkipPage(platform::Canvas& canvas, const PageClip& clip, int besideX);
    // Every line has been printed or skipped.
    bool Done() const { return done_; }
    const platform::Rect& Area() const { return area_; }

private:
    void DrawPage(platform::Canvas& canvas, const PageClip& clip, int x);
    void NextPage();

    std::unique_ptr<Document> copy_;
    platform::Rect area_;
    int32_t total_ = 0;
    int32_t yPos_ = 0;
    bool done_ = false;
};

}  // namespace vqx::html
