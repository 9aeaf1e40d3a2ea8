// -lh5- decoding throughput, in MB/s of expanded bytes, on about 50 MB each of text, HTML and binary.
// The streams are made by jlha (bench/make_inputs.py, cached in the build folder); each run expands
// one whole stream with ExpandData into a pre-sized memory stream, as the package reader does, with
// the checksum verified. Where libdeflate's library is there, the same data compressed with gzip -9 is
// decompressed by it in the same way (into a buffer of the right size, its CRC checked), as an
// in-process yardstick.
//
// Members: the first 10 MB of the HTML cut into 1,000 pages of 10 KB, packed by our writer (locked
// with the package key, as documents are) and expanded one by one with ExpandMemberAt into a reused
// memory stream, in directory order and in the order one of twelve search workers reads them (every
// twelfth page); what is measured there is the cost of a small member: its read, tables and buffers.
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
#include "package/package.h"
#include "package/package_writer.h"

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

constexpr size_t kPageSize = 10 * 1024;
constexpr size_t kPages = 1000;

// The package of pages, made once in the data folder.
std::string PagesPackage(const fs::path& folder)
{
    const fs::path path = folder / "pages.vqx";
    if (!fs::exists(path)) {
        const std::vector<uint8_t> html = vqx::base::ReadWholeFile((folder / "html").string());
        if (html.size() < kPages * kPageSize)
            throw std::runtime_error("the HTML input is too small for the pages");
        const fs::path partial = folder / "pages.vqx.partial";
        {
            vqx::base::FileStream out(partial.string(), vqx::base::FileMode::Create);
            vqx::package::PackageWriter writer(out);
            for (size_t i = 0; i < kPages; ++i)
                writer.AddMember("PAGE" + std::to_string(i) + ".HTM", html.data() + i * kPageSize, kPageSize);
            writer.Finish();
        }
        fs::rename(partial, path);
    }
    return path.string();
}

void BM_ExpandMembers(benchmark::State& state)
{
    const fs::path folder = DataFolder();
    EnsureInputs(folder);
    const bool strided = state.range(0) != 0;
    vqx::package::Package package;
    package.Open(PagesPackage(folder), false, {});
    std::vector<size_t> order;
    for (size_t start = 0; start < (strided ? 12u : 1u); ++start)
        for (size_t i = start; i < package.MemberNames().Count(); i += strided ? 12 : 1)
            order.push_back(i);
    vqx::base::MemoryStream member;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (size_t i : order) {
            package.ExpandMemberAt(i, member);
            bytes += member.Size();
        }
        benchmark::DoNotOptimize(member.Memory());
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(std::to_string(order.size()) + (strided ? " pages, every twelfth first" : " pages in order"));
}
BENCHMARK(BM_ExpandMembers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_CAPTURE(BM_DecodeLh5, text, std::string("text"))->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_DecodeLh5, html, std::string("html"))->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_DecodeLh5, binary, std::string("binary"))->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
