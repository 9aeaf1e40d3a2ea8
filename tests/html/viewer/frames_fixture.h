#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "html/viewer/frames_view.h"
#include "html/viewer/html_pane.h"
#include "tests/html/viewer/viewer_fixture.h"

namespace vqx::html::testing {

// A frame's viewer on a fake window of its own.
class FakeSlot : public ViewSlot {
public:
    explicit FakeSlot(const DocumentServices& services) : view_(host, services) {}
    PageView& View() override { return view_; }
    void SetBounds(const platform::Rect& r) override
    {
        bounds = r;
        host.client = {bounds.Width(), bounds.Height()};
        view_.Resized();
    }
    void SetVisible(bool shown) override { visible = shown; }

    platform::testing::FakeViewHost host;
    platform::Rect bounds;
    bool visible = false;

private:
    PageView view_;
};

// An HtmlPane whose documents come from a table of names through the buffer request, as the program
// serves them out of a package.
struct Pane : ViewerServices, ViewSlotFactory {
    platform::testing::FakeViewHost host{{500, 400}};
    HtmlPane pane{host, *this, Services()};
    std::map<std::string, std::string> documents;
    std::vector<std::string> requested;
    std::vector<std::string> events;

    Pane()
    {
        pane.OnBufferRequest = [this](FramesView*, const std::string& src, const char*& buffer, int32_t& size) {
            requested.push_back(src);
            auto found = documents.find(base::AsciiLower(src));
            if (found == documents.end())
                return;
            buffer = found->second.data();
            size = static_cast<int32_t>(found->second.size());
        };
        pane.OnSoundRequest = [this](EventSender, const std::string&, int16_t, bool terminate) {
            if (terminate)
                events.push_back("stop sound");
        };
        pane.SetHistoryMaxCount(20);
    }

    std::unique_ptr<ViewSlot> CreateSlot() override
    {
        auto slot = std::make_unique<FakeSlot>(Services());
        slots.push_back(slot.get());
        return slot;
    }
    // Every slot made, also those freed since: look them up only by a view that is alive.
    std::vector<FakeSlot*> slots;
    const FakeSlot& SlotOf(PageView& view) const
    {
        for (FakeSlot* slot : slots)
            if (&slot->View() == &view)
                return *slot;
        throw std::logic_error("no slot for the view");
    }
    void ShowFocusLine(const platform::Rect* line) override { focusLines.push_back(line ? *line : platform::Rect{}); }
    std::vector<platform::Rect> focusLines;

    PageView& View() { return *pane.ActiveView(); }
    // Paints the active view, then clicks the first occurrence of text in it.
    void ClickOn(const std::string& text) { ClickOn(View(), text); }
    void ClickOn(PageView& view, const std::string& text)
    {
        auto& fake = static_cast<platform::testing::FakeViewHost&>(view.Host());
        view.Paint(screen, platform::Rect{0, 0, fake.client.width, fake.client.height});
        int32_t pos = view.Doc().FindText(0, text, true);
        ASSERT_GE(pos, 0) << text;
        int16_t x = 0;
        int32_t y = 0;
        ASSERT_TRUE(view.Doc().PointOfPosition(screen, pos, x, y));
        MouseInput input;
        input.at = {view.PanelRect().left + view.MarginWidth() + x + 1,
                    view.PanelRect().top + static_cast<int>(y - view.Doc().ScrollY) + 4};
        input.shift.leftButton = true;
        view.MouseDown(input);
        input.shift.leftButton = false;
        view.MouseUp(input);
    }
};

}  // namespace vqx::html::testing
