/*
 * Pins down the test doubles that stand in for the screen, the clock and the desktop, since other
 * tests can only be trusted if these behave predictably. The canvas computes text measures from
 * the font size and resolution alone and records drawing calls as text lines. The clock moves only
 * when Advance is called, and it runs the handlers of due timers during that call. The service
 * fakes keep each request made here for later inspection, and the shell answers from a queue of
 * prepared outcomes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/fixed_metric_canvas.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_services.h"

namespace vqx::platform::testing {
namespace {

FontDescription Face(const char* face, int size, FontStyles style = {})
{
    return FontDescription{face, size, style, kBlack};
}

TEST(FixedMetricCanvas, DerivesMetricsAndWidthsFromTheSize)
{
    // The expected numbers follow from the pixel height in whole-number division: descent is
    // height / 5, ascent the rest, and leading height / 8. For 16 pixels that gives 3, 13 and 2.
    // Bold adds one pixel per character, so five characters go from 32 to 37; italic adds its
    // overhang of 2 once, giving 34.
    struct Case {
        FontDescription font;
        int ppi;
        const char* text;
        TextMetrics metrics;  // height, ascent, descent, external leading, overhang
        int width;
    } cases[] = {
        // 12 pt at 96 ppi is 16 pixels: W 12, i l and space 4, x 8.
        {Face("Times New Roman", 12), 96, "Wil x", {16, 13, 3, 2, 0}, 32},
        {Face("Times New Roman", 12, FontStyle::Bold), 96, "Wil x", {16, 13, 3, 2, 0}, 37},
        {Face("Times New Roman", 12, FontStyle::Italic), 96, "Wil x", {16, 13, 3, 2, 2}, 34},
        // 10 pt is 13 pixels; every glyph of a fixed-pitch face is 13 * 3 / 5 = 7 wide, in any case.
        {Face("Courier New", 10), 96, "Wil x", {13, 11, 2, 1, 0}, 35},
        {Face("courier", 10), 96, "mmm", {13, 11, 2, 1, 0}, 21},
        // 36 pt at a 300 ppi printer: 150 pixels.
        {Face("Arial", 36), 300, "ab", {150, 120, 30, 18, 0}, 150},
        // A tiny font keeps every measure at least one pixel wide.
        {Face("Arial", 1), 96, "i.", {1, 1, 0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        // The resolution is given for both axes, and the 24 is the colour depth in bits.
        FixedMetricCanvas canvas(DeviceCaps{DeviceKind::Screen, 24, c.ppi, c.ppi});
        canvas.SetFont(c.font);
        TextMetrics m = canvas.Metrics();
        SCOPED_TRACE(c.font.face + " " + std::to_string(c.font.size));
        EXPECT_EQ(m.height, c.metrics.height);
        EXPECT_EQ(m.ascent, c.metrics.ascent);
        EXPECT_EQ(m.descent, c.metrics.descent);
        EXPECT_EQ(m.externalLeading, c.metrics.externalLeading);
        EXPECT_EQ(m.overhang, c.metrics.overhang);
        EXPECT_EQ(canvas.TextExtent(c.text), (Size{c.width, c.metrics.height}));
    }
}

TEST(FixedMetricCanvas, FontsArePointsAtTheLogicalResolution)
{
    // A 600 ppi printer mapped to 96 logical pixels per inch measures as the screen does.
    FixedMetricCanvas printer(DeviceCaps{DeviceKind::Printer, 1, 600, 600});
    printer.SetFont(Face("Times New Roman", 12));
    // 12 points are 12 / 72 of an inch, so 100 pixels at 600 ppi and 16 at 96.
    EXPECT_EQ(printer.Metrics().height, 100);
    // The font is not selected again: a change of logical resolution must also reach the font
    // already in use.
    printer.SetLogicalResolution(96);
    EXPECT_EQ(printer.Metrics().height, 16);
    EXPECT_EQ(printer.TextExtent("ab").width, 16);
    EXPECT_TRUE(printer.Device().IsPrinter());
    // One bit per pixel gives two colours.
    EXPECT_EQ(printer.Device().ColorCount(), 2);
}

TEST(FixedMetricCanvas, RecordsWhatIsDrawnAsText)
{
    FixedMetricCanvas canvas;
    canvas.SetFont(FontDescription{"Arial", 10, FontStyle::Bold | FontStyle::Underline, Color::Rgb(0, 0, 255)});
    canvas.SetTextAlign(TextAlign::Baseline);
    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    canvas.TextOut({5, 20}, "Hi");
    // Only the background changes between the two texts. Font and alignment carry over, so the
    // second one is still recorded as baseline.
    canvas.SetBackgroundMode(BackgroundMode::Opaque);
    canvas.SetBackgroundColor(Color::Rgb(255, 255, 0));
    canvas.SetClipRect(Rect{0, 0, 100, 50});
    // The recorded clip is the overlap of this box with the canvas clip: (50,10,200,20) within
    // (0,0,100,50) leaves (50,10,100,20).
    canvas.TextOutClipped(Rect{50, 10, 200, 20}, {60, 10}, "x");
    canvas.SetPen(Pen{Color::Rgb(255, 0, 0), 2, PenStyle::InsideFrame});
    canvas.SetBrush(Brush{kWhite, BrushStyle::Clear});
    canvas.Rectangle(Rect{1, 2, 3, 4});
    canvas.Line({0, 0}, {10, 0});
    const Point tick[] = {{3, 5}, {5, 7}, {9, 3}};
    canvas.Polyline(tick);
    canvas.SetBrush(Brush{kSilver, BrushStyle::Solid});
    // A fill records just the brush, a line just the pen, and a rectangle or ellipse both. The
    // ellipse below still shows the red pen chosen earlier.
    canvas.FillRect(Rect{0, 0, 4, 4});
    canvas.Ellipse(Rect{0, 0, 5, 5});
    canvas.Arc(Rect{0, 0, 14, 14}, {14, 0}, {0, 14});
    canvas.StretchDraw(Rect{0, 0, 8, 8}, Bitmap(2, 2));
    canvas.DrawMasked(Rect{0, 0, 2, 2}, Bitmap(2, 2), Mask(2, 2));
    canvas.SetClipRect(std::nullopt);

    // Changes of font, pen, brush and background leave no line of their own, while clip changes
    // do. Colours print with red in the lowest byte, so the blue font reads 00FF0000 and the red
    // pen 000000FF.
    EXPECT_EQ(canvas.Dump(),
              "text (5,20) \"Hi\" [Arial 10 BU 00FF0000] baseline transparent\n"
              "clip (0,0,100,50)\n"
              "text (60,10) \"x\" [Arial 10 BU 00FF0000] baseline opaque 0000FFFF clip (50,10,100,20)\n"
              "rect (1,2,3,4) pen 000000FF 2 inside brush clear\n"
              "line (0,0)-(10,0) pen 000000FF 2 inside\n"
              "polyline (3,5) (5,7) (9,3) pen 000000FF 2 inside\n"
              "fill (0,0,4,4) brush 00C0C0C0\n"
              "ellipse (0,0,5,5) pen 000000FF 2 inside brush 00C0C0C0\n"
              "arc (0,0,14,14) (14,0) (0,14) pen 000000FF 2 inside\n"
              "bitmap (0,0,8,8) 2x2\n"
              "masked (0,0,2,2) 2x2 mask 2x2\n"
              "clip none\n");
    ASSERT_EQ(canvas.Texts().size(), 2u);
    EXPECT_EQ(canvas.Texts()[1].clip, (Rect{50, 10, 100, 20}));
    EXPECT_EQ(canvas.Texts()[0].align, TextAlign::Baseline);
    canvas.ClearRecord();
    EXPECT_EQ(canvas.Dump(), "");
}

TEST(FixedMetricCanvas, IntersectingTheClipNarrowsIt)
{
    FixedMetricCanvas canvas;
    // With no clip set yet, the first intersection simply becomes the clip.
    canvas.IntersectClipRect(Rect{0, 0, 50, 50});
    canvas.IntersectClipRect(Rect{20, 30, 80, 90});
    EXPECT_EQ(canvas.ClipRect(), (Rect{20, 30, 50, 50}));
    // This rectangle misses the current clip altogether. The result must be an empty clip, which
    // hides everything, and not an absent one, which would hide nothing.
    canvas.IntersectClipRect(Rect{60, 60, 70, 70});
    EXPECT_TRUE(canvas.ClipRect()->IsEmpty());
}

TEST(ManualTime, FiresDueTimersInTimeOrder)
{
    ManualTime time;
    std::vector<std::string> fired;
    auto fast = time.CreateTimer();
    auto slow = time.CreateTimer();
    fast->SetInterval(50);
    slow->SetInterval(120);
    fast->OnTimer = [&] { fired.push_back("fast@" + std::to_string(time.Milliseconds())); };
    slow->OnTimer = [&] { fired.push_back("slow@" + std::to_string(time.Milliseconds())); };
    // The clock moves to 500 although no timer runs, so the times expected below start from there.
    time.Advance(500);
    EXPECT_TRUE(fired.empty()) << "timers start disabled";

    fast->SetEnabled(true);
    slow->SetEnabled(true);
    // Intervals count from the moment of enabling, at 500: fast is due every 50 and slow at 620
    // and 740. Each handler sees the clock at its own due time, not at the end of the step, and a
    // timer due exactly at the end, 750, still fires.
    time.Advance(250);
    EXPECT_EQ(fired, (std::vector<std::string>{"fast@550", "fast@600", "slow@620", "fast@650", "fast@700",
                                                "slow@740", "fast@750"}));
    EXPECT_EQ(time.Milliseconds(), 750);
    EXPECT_EQ(time.RunningTimers(), 2);
}

TEST(ManualTime, HandlersMayStopOrDestroyTimers)
{
    ManualTime time;
    int ticks = 0;
    std::unique_ptr<Timer> once = time.CreateTimer();
    once->SetInterval(10);
    // The handler destroys the timer that is calling it, so Advance must not use that timer after
    // the call returns. The lambda itself touches nothing once reset has run.
    once->OnTimer = [&] {
        ++ticks;
        once.reset();  // a one-shot that frees itself, as a refresh timer does
    };
    once->SetEnabled(true);
    auto zero = time.CreateTimer();
    // An enabled timer with interval 0 would be due again at once and could keep Advance from ever
    // finishing, so it has to be passed over.
    zero->SetInterval(0);
    zero->SetEnabled(true);
    zero->OnTimer = [&] { ADD_FAILURE() << "an interval of 0 never fires"; };
    time.Advance(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(once, nullptr);

    auto stopper = time.CreateTimer();
    stopper->SetInterval(5);
    // The count already stands at 1, so the third tick, 15 milliseconds in, makes it 4 and stops
    // the timer. Without the stop, 100 milliseconds would bring 20 ticks.
    stopper->OnTimer = [&] {
        if (++ticks == 4)
            stopper->SetEnabled(false);
    };
    stopper->SetEnabled(true);
    time.Advance(100);
    EXPECT_EQ(ticks, 4);
    // The zero timer is still enabled here, yet it does not count as running.
    EXPECT_EQ(time.RunningTimers(), 0);
}

TEST(ManualTime, ATimerMayOutliveItsClock)
{
    // Declared outside the block so that the clock is destroyed first. There is nothing to compare
    // afterwards: the test passes if disabling, enabling and freeing the orphaned timer do not
    // crash.
    std::unique_ptr<Timer> timer;
    {
        ManualTime time;
        timer = time.CreateTimer();
        timer->SetInterval(10);
        timer->SetEnabled(true);
    }
    timer->SetEnabled(false);
    timer->SetEnabled(true);  // no clock left to touch
    timer.reset();
}

TEST(RecordingServices, RememberRequestsAndAnswerQueuedOutcomes)
{
    RecordingShell shell;
    // A queued outcome is used up by one request. The first call takes the error and returns
    // false; the second finds the queue empty and succeeds.
    shell.outcomes.push_back(Error{"no handler"});
    EXPECT_FALSE(shell.OpenAddress("http://example.invalid/"));
    EXPECT_TRUE(shell.StartProgram("NOTEPAD.EXE", {"README.TXT"}, "/program"));
    // The failed request is recorded too, so a test can check what was attempted as well as what
    // worked.
    ASSERT_EQ(shell.requests.size(), 2u);
    EXPECT_EQ(shell.requests[0].kind, RecordingShell::Kind::OpenAddress);
    EXPECT_EQ(shell.requests[1].target, "NOTEPAD.EXE");
    EXPECT_EQ(shell.requests[1].arguments, (std::vector<std::string>{"README.TXT"}));
    EXPECT_EQ(shell.requests[1].workingFolder, "/program");

    RecordingClipboard clipboard;
    EXPECT_EQ(clipboard.Text(), "");
    clipboard.SetText("one");
    clipboard.SetText("two");
    // Text gives the latest value, as a real clipboard would, while history keeps both.
    EXPECT_EQ(clipboard.Text(), "two");
    EXPECT_EQ(clipboard.history.size(), 2u);

    RecordingNotifier notifier;
    notifier.ShowInformation("That link is not available");
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].kind, RecordingNotifier::Kind::Information);

    FixedScreen screen;
    EXPECT_EQ(screen.PixelsPerInch(), 96);
    EXPECT_EQ(screen.ColorBits(), 24);
}

}  // namespace
}  // namespace vqx::platform::testing
