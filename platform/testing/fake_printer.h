#pragma once

#include <string>
#include <vector>

#include "platform/printer.h"
#include "platform/testing/fixed_metric_canvas.h"

namespace vqx::platform::testing {

// A printer that prints nothing: it keeps what each page drew (the canvas's operations between page
// breaks) and how the job ended. Sizes and resolution are the test's choice; physical size and offset are
// reported only when given.
class FakePrinter : public Printer {
public:
    enum class Ending { Running, Ended, Aborted };

    explicit FakePrinter(Size pageSize = {2480, 3508}, int pixelsPerInch = 300)
        : pageSize_(pageSize), canvas_(DeviceCaps{DeviceKind::Printer, 24, pixelsPerInch, pixelsPerInch})
    {
    }

    void SetTitle(const std::string& title) override { title_ = title; }
    std::string Title() const override { return title_; }
    Status BeginDocument() override
    {
        if (printing_)
            return Error{"A print job is already running"};
        printing_ = true;
        ending = Ending::Running;
        titleAtStart = title_;
        pages.assign(1, {});
        places.clear();
        canvas_.ClearRecord();
        return Status::Success();
    }
    void NewPage() override
    {
        FlushPage();
        pages.emplace_back();
    }
    void EndDocument() override
    {
        if (!printing_)
            return;
        FlushPage();
        printing_ = false;
        if (ending == Ending::Running)
            ending = Ending::Ended;
    }
    void Abort() override
    {
        FlushPage();
        printing_ = false;
        ending = Ending::Aborted;
    }
    bool Printing() const override { return printing_; }
    Size PageSize() const override { return pageSize_; }
    std::optional<Size> PhysicalPageSize() const override { return physical; }
    std::optional<Point> PrintableOffset() const override { return offset; }
    Canvas& PageCanvas() override { return canvas_; }
    FixedMetricCanvas& Recorder() { return canvas_; }

    // The texts drawn on each page, in order, as far as they lie inside the clip they were drawn with,
    // and where each was drawn.
    std::vector<std::vector<std::string>> pages;
    std::vector<std::vector<Point>> places;
    std::optional<Size> physical;
    std::optional<Point> offset;
    Ending ending = Ending::Running;
    std::string titleAtStart;

private:
    void FlushPage()
    {
        if (pages.empty())
            pages.emplace_back();
        places.resize(pages.size());
        // Text drawn outside the clip (beside the paper, to find a page's end) is not on the page.
        for (const auto& text : canvas_.Texts())
            if (text.Shown()) {
                pages.back().push_back(text.text);
                places.back().push_back(text.at);
            }
        canvas_.ClearRecord();
    }

    Size pageSize_;
    FixedMetricCanvas canvas_;
    std::string title_;
    bool printing_ = false;
};

}  // namespace vqx::platform::testing
