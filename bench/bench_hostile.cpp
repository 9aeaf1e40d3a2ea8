// Pages made to be slow, each beside a peer of the same size that is not, in the same run:
//   table/wide      one row of 10,000 cells of COLSPAN 31, parsed and laid out at 800 pixels, beside
//   table/plain     one row of 10,000 plain cells (both tables are refused for their columns)
//   animation/late  1,000 copies of a 2000 x 2000 animation of two frames (a tenth of a second each)
//                   and one 400 x 400 animation of three frames without delays, brought to 10 s and
//                   to an hour as a later rendering brings them, beside
//   animation/start the same copies at their first frame
// Rows are registered A B A B ... (VQX_BENCH_PAIRS repetitions, default 5), so that each ratio is taken
// from runs side by side. Names are KIND/SIDE/rep:N.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/html/gif_writer.h"
#include "bench/bench_support.h"
#include "html/layout/document.h"
#include "html/parser/builder.h"
#include "html/resources/gif_image.h"
#include "platform/qt/qt_canvas.h"

namespace {

QGuiApplication& App() { return vqx::bench::App("bench_hostile"); }

std::string OneRow(const std::string& cell)
{
    std::string html = "<html><body><table><tr>";
    for (int i = 0; i < 10000; ++i)
        html += cell;
    return html + "</table></body></html>\n";
}

void ParseAndLayOut(benchmark::State& state, const std::string* page)
{
    App();
    vqx::platform::qt::ImageCanvas screen(800, 600);
    for (auto _ : state) {
        vqx::html::Document document(vqx::html::ScreenServices(screen.GetCanvas()));
        vqx::html::AnchorNameList anchors;
        vqx::html::ParseBuffer(document, anchors, page->data(), static_cast<int32_t>(page->size()));
        int16_t maxWidth = 0;
        int32_t curs = 0;
        benchmark::DoNotOptimize(document.Layout(screen.GetCanvas(), 5, 780, maxWidth, curs));
    }
}

std::unique_ptr<vqx::html::GifImage> Animation(int side, int frames, int delay)
{
    vqx::html::testing::GifDescription description;
    description.width = description.height = side;
    description.colors = {vqx::platform::kBlack, vqx::platform::kWhite, vqx::platform::Color::Rgb(255, 0, 0)};
    description.loops = 0;
    for (int f = 0; f < frames; ++f) {
        vqx::html::testing::GifFrameDescription frame;
        frame.width = frame.height = side;
        frame.pixels.assign(static_cast<size_t>(side) * static_cast<size_t>(side), static_cast<uint8_t>(f % 3));
        frame.delay = delay;
        description.frames.push_back(std::move(frame));
    }
    auto gif = std::make_unique<vqx::html::GifImage>();
    if (!gif->LoadFromBytes(vqx::html::testing::WriteGif(description), false))
        std::abort();
    return gif;
}

// The copies as a page holds them, brought to ms and composed; ms 0 leaves them at their first frame.
void Animations(benchmark::State& state, int64_t ms)
{
    static const auto large = Animation(2000, 2, 10);
    static const auto fast = Animation(400, 3, 0);
    for (auto _ : state) {
        std::vector<std::unique_ptr<vqx::html::GifImage>> copies;
        for (int i = 0; i < 1000; ++i)
            copies.push_back(large->CreateCopy());
        copies.push_back(fast->CreateCopy());
        std::vector<vqx::html::GifImage*> images;
        std::vector<int> steps;
        for (auto& copy : copies) {
            copy->SetAnimate(true, 0);
            images.push_back(copy.get());
            steps.push_back(copy->PlanTicks(copy == copies.back() ? ms * 360 : ms, 50));
        }
        vqx::html::StepTogether(images, steps);
        for (auto& copy : copies)
            benchmark::DoNotOptimize(copy->Composite().Width());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    static const std::string wide = OneRow("<td colspan=31>c");
    static const std::string plain = OneRow("<td>c");
    for (int rep = 0; rep < vqx::bench::Pairs(); ++rep) {
        const std::string r = "/rep:" + std::to_string(rep);
        benchmark::RegisterBenchmark(("table/wide" + r).c_str(), ParseAndLayOut, &wide)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("table/plain" + r).c_str(), ParseAndLayOut, &plain)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("animation/late" + r).c_str(), Animations, int64_t{10000})
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("animation/start" + r).c_str(), Animations, int64_t{0})
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
