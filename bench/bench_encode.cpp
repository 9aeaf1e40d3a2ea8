// Encoding throughput of the -lh5- writer and the size of what it writes, on about 50 MB each of
// English-like text, HTML pages and machine code. `bench_encode --write-inputs DIR` writes the same
// inputs to DIR (text.txt, pages.html, binary.bin) for comparing with other writers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/encode_inputs.h"
#include "compress/lh5_encoder.h"

namespace {

// Decimal megabytes, to match the division by 1e6 in the input_MB counter.
constexpr size_t kInputSize = 50 * 1000 * 1000;

// Each input is made on first use and kept for the whole run, so repeated benchmark calls encode
// the same bytes. The returned reference stays valid, as the array never moves.
const std::vector<uint8_t>& Input(int kind)
{
    static std::vector<uint8_t> inputs[3];
    // A separate flag, because an input can come out empty and would otherwise be made again on
    // each call.
    static bool made[3] = {};
    if (!made[kind]) {
        inputs[kind] = kind == 0   ? vqx::bench::MakeText(kInputSize)
                       : kind == 1 ? vqx::bench::MakeHtml(kInputSize)
                                   : vqx::bench::MakeBinary(kInputSize);
        made[kind] = true;
    }
    return inputs[kind];
}

void Encode(benchmark::State& state, int kind)
{
    const std::vector<uint8_t>& input = Input(kind);
    // An empty input would also make the ratio below divide by zero.
    if (input.empty()) {
        state.SkipWithError("no input (the Qt libraries were not found)");
        return;
    }
    size_t compressed = 0;
    for (auto _ : state) {
        std::vector<uint8_t> stream = vqx::compress::EncodeLh5(input.data(), input.size());
        compressed = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    // The rate counts input bytes, not compressed ones. In ratio_pct smaller is better: 20 MB from
    // 50 MB gives 40.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
    state.counters["input_MB"] = static_cast<double>(input.size()) / 1e6;
    state.counters["ratio_pct"] = 100.0 * static_cast<double>(compressed) / static_cast<double>(input.size());
}

// UseRealTime bases iteration counts and rates on wall-clock time instead of CPU time.
BENCHMARK_CAPTURE(Encode, text, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, html, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, binary, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

int WriteInputs(const std::string& dir)
{
    const char* names[3] = {"text.txt", "pages.html", "binary.bin"};
    for (int kind = 0; kind < 3; ++kind) {
        const std::vector<uint8_t>& input = Input(kind);
        const std::string path = dir + "/" + names[kind];
        // ofstream creates the file but not its folder, so dir must exist already.
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        if (!f) {
            std::fprintf(stderr, "bench_encode: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Handled before the benchmark library sees the arguments, as ReportUnrecognizedArguments
    // would reject this option.
    if (argc == 3 && std::strcmp(argv[1], "--write-inputs") == 0)
        return WriteInputs(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
