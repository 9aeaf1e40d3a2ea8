// -lh5- decoding throughput, in MB/s of expanded bytes, on about 50 MB each of text, HTML and binary.
// The streams are made by jlha (bench/make_inputs.py, cached in the build folder); each run expands
// one whole stream with ExpandData into a pre-sized memory stream, as the package reader does, with
// the checksum verified. Where libdeflate's library is there, the same data compressed with gzip -9 is
// decompressed by it in the same way (into a buffer of the right size, its CRC checked), as an
// in-process yardstick.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#ifdef VQX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "base/stream.h"
#include "compress/expander.h"
#include "compress/item_header.h"

namespace {

namespace fs = std::filesystem;

fs::path DataFolder()
{
    if (const char* folder = std::getenv("VQX_BENCH_DATA"))
        return folder;
    return fs::path(VQX_BINARY_DIR) / "bench" / "data";
}

void EnsureInputs(const fs::path& folder)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string command =
        "python3 '" + std::string(VQX_SOURCE_DIR) + "/bench/make_inputs.py' '" + folder.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("could not make the benchmark inputs: " + command);
}

void BM_DecodeLh5(benchmark::State& state, const std::string& name)
{
    const fs::path folder = DataFolder();
    EnsureInputs(folder);
    const std::vector<uint8_t> stream = vqx::base::ReadWholeFile((folder / (name + ".lh5")).string());
    const std::vector<uint8_t> original = vqx::base::ReadWholeFile((folder / name).string());
    const uint32_t checksum = vqx::compress::ByteSum(original.data(), original.size());
    const auto fullSize = static_cast<int32_t>(original.size());

    vqx::compress::Expander expander;
    vqx::base::MemoryStream source(stream), dest;
    for (auto _ : state) {
        source.SetPosition(0);
        dest.SetPosition(0);
        dest.SetSize(fullSize);
        expander.ExpandData(dest, source, static_cast<int32_t>(stream.size()), fullSize, checksum,
                            vqx::compress::CompressionMethod::coLZH5, "", 0);
        benchmark::DoNotOptimize(dest.Memory());
    }
    if (dest.Bytes() != original)
        state.SkipWithError("expanded bytes differ from the input");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fullSize);
    state.SetLabel(name + ": " + std::to_string(original.size()) + " bytes from " + std::to_string(stream.size()));
}

#ifdef VQX_HAVE_LIBDEFLATE
void BM_GunzipLibdeflate(benchmark::State& state, const std::string& name)
{
    const fs::path folder = DataFolder();
    EnsureInputs(folder);
    const std::vector<uint8_t> stream = vqx::base::ReadWholeFile((folder / (name + ".gz")).string());
    const std::vector<uint8_t> original = vqx::base::ReadWholeFile((folder / name).string());
    std::vector<uint8_t> dest(original.size());
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        size_t got = 0;
        if (libdeflate_gzip_decompress(decompressor, stream.data(), stream.size(), dest.data(), dest.size(), &got) !=
                LIBDEFLATE_SUCCESS ||
            got != dest.size()) {
            state.SkipWithError("libdeflate could not decompress the input");
            break;
        }
        benchmark::DoNotOptimize(dest.data());
    }
    libdeflate_free_decompressor(decompressor);
    if (dest != original)
        state.SkipWithError("decompressed bytes differ from the input");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(original.size()));
}
BENCHMARK_CAPTURE(BM_GunzipLibdeflate, text, std::string("text"))->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_GunzipLibdeflate, html, std::string("html"))->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_GunzipLibdeflate, binary, std::string("binary"))->Unit(benchmark::kMillisecond)->MinTime(1.0);
#endif

BENCHMARK_CAPTURE(BM_DecodeLh5, text, std::string("text"))->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_DecodeLh5, html, std::string("html"))->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_DecodeLh5, binary, std::string("binary"))->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
