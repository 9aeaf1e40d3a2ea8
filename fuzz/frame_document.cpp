// Reads any bytes as a frame document and shows them in a frame viewer on fake windows: the reader of
// FRAMESETs, the sets built from it, their layout and the frames' loads. Every document name is answered
// with the input itself for the first few requests, so that frames pointing at their own document nest,
// and with nothing afterwards, so that a run stays short. Clicks follow links into the frames, whose
// histories are then walked, and the set is printed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "html/parser/frame_document.h"
#include "html/parser/parse_error.h"
#include "html/viewer/frames_view.h"
#include "platform/testing/fake_printer.h"
#include "platform/testing/fake_view_host.h"
#include "platform/testing/fixed_metric_canvas.h"

using namespace vqx;

namespace {

class Slot : public html::ViewSlot {
public:
    explicit Slot(const html::DocumentServices& services) : view_(host_, services) {}
    html::PageView& View() override { return view_; }
    void SetBounds(const platform::Rect& bounds) override
    {
        host_.client = {bounds.Width(), bounds.Height()};
        view_.Resized();
    }
    void SetVisible(bool) override {}

private:
    platform::testing::FakeViewHost host_;
    html::PageView view_;
};

class Slots : public html::ViewSlotFactory {
public:
    explicit Slots(const html::DocumentServices& services) : services_(services) {}
    std::unique_ptr<html::ViewSlot> CreateSlot() override { return std::make_unique<Slot>(services_); }

private:
    html::DocumentServices services_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const auto length = static_cast<int32_t>(size);
    html::FrameDocumentHandlers handlers;
    const auto include = [](const std::string&, base::StringList<>, std::string& buffer) {
        buffer = "<frameset rows=*,*><frame src=i>";
    };
    handlers.OnInclude = include;
    try {
        html::IsFrameDocument(html::DocumentSource::Memory(text, length), handlers);
        html::ParseFrameDocument(html::DocumentSource::Memory(text, length), handlers);
    } catch (const html::ParseError&) {
        // The document ended inside a comment.
    }

    platform::testing::FixedMetricCanvas canvas;
    html::ImageResources images(nullptr);
    html::DocumentServices services = html::ScreenServices(canvas);
    services.Images = &images;
    platform::testing::FakeViewHost host({640, 480});
    Slots slots(services);
    html::FramesView frames(host, slots, services);
    int requests = 0;
    frames.OnBufferRequest = [&](html::FramesView*, const std::string&, const char*& buffer, int32_t& bufferSize) {
        if (++requests > 24)
            return;
        buffer = text;
        bufferSize = length;
    };
    frames.OnInclude = [&include](html::EventSender, const std::string& command, base::StringList<> params,
                                  std::string& buffer) { include(command, std::move(params), buffer); };
    frames.SetHistoryMaxCount(5);
    try {
        frames.LoadPage("start.htm");
    } catch (const base::Exception&) {
        // A set that cannot be built leaves the empty one on screen.
    }
    frames.Resized();
    frames.Paint(canvas, platform::Rect{0, 0, 640, 480});
    html::MouseInput input;
    for (int x = 0; x < 640; x += 37) {
        input.at = {x, x * 3 / 4};
        frames.MouseMove(input);
        frames.MouseDown(input);
        input.at = {x + 50, x * 3 / 4 + 40};
        frames.MouseMove(input);
        frames.MouseUp(input);
    }
    // The frames' histories, sets kept in them included, walked back and forth, and the set printed
    // whole as it then stands.
    for (int step = 0; step < 3; ++step)
        frames.HistoryBack();
    for (int step = 0; step < 3; ++step)
        frames.HistoryForward();
    frames.HistoryBack();
    frames.Paint(canvas, platform::Rect{0, 0, 640, 480});
    platform::testing::FakePrinter printer({800, 1000}, 96);
    frames.PrintFrameSet(printer, 1, 3);
    return 0;
}
