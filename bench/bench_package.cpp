// Directory loading and name resolution in a package of 20,000 members, with the directory index and with
// the linear case-insensitive scan, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/stream.h"
#include "package/package.h"
#include "package/package_writer.h"

namespace {

constexpr int kMembers = 20000;
// Member i goes into folder i % 200, which gives 100 members to a folder and puts neighbouring
// numbers in different folders.
constexpr int kFolders = 200;
constexpr int kResolutions = 10000;

// The page number alone makes each name unique. Member 7919 becomes FOLDER119\PAGE07919.HTM, since
// 7919 % 200 is 119.
std::string MemberName(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "FOLDER%03d\\PAGE%05d.HTM", i % kFolders, i);
    return name;
}

// The package, written once per process into the temporary folder.
const std::string& PackagePath()
{
    // Built on the first call and reused by later ones, so the benchmarks share one package. The
    // process id in the name keeps two runs at once from writing the same file.
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("vqx_bench_package_" + std::to_string(::getpid()) + ".vqx")).string();
        vqx::base::FileStream out(p, vqx::base::FileMode::Create);
        vqx::package::PackageWriter writer(out);
        for (int i = 0; i < kMembers; ++i)
            writer.AddMember(MemberName(i), "<p>" + std::to_string(i));
        writer.Finish();
        std::atexit([] { std::filesystem::remove(PackagePath()); });
        return p;
    }();
    return path;
}

// References as pages write them: lower case, forward slashes, spread over the whole directory.
std::vector<std::string> References()
{
    std::vector<std::string> refs;
    for (int i = 0; i < kResolutions; ++i) {
        // 7919 shares no factor with 20,000, so the 10,000 references are all different and jump
        // about the directory. For i = 3 the product 23,757 gives member 3757, written below as
        // folder157/page03757.htm.
        std::string name = MemberName(static_cast<int>((i * 7919L) % kMembers));
        for (char& c : name)
            c = c == '\\' ? '/' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        refs.push_back(name);
    }
    return refs;
}

void BM_LoadDirectory(benchmark::State& state)
{
    vqx::package::Package pkg;
    // Opened before the timed loop, so the figure is for LoadDirectory and the count, repeated on
    // one open package.
    pkg.Open(PackagePath(), false, {});
    for (auto _ : state) {
        pkg.LoadDirectory();
        benchmark::DoNotOptimize(pkg.MemberNames().Count());
    }
    state.SetLabel(std::to_string(kMembers) + " members");
}
BENCHMARK(BM_LoadDirectory)->Unit(benchmark::kMillisecond);

void BM_Resolve10000(benchmark::State& state)
{
    vqx::package::Package pkg;
    pkg.Lookup = state.range(0) ? vqx::package::MemberLookup::LinearScan : vqx::package::MemberLookup::Index;
    pkg.Open(PackagePath(), false, {});
    const std::vector<std::string> refs = References();
    int64_t found = 0;
    for (auto _ : state) {
        for (const std::string& ref : refs) {
            // A fresh copy for each call, so refs stays as written for the next iteration. Both
            // lookups pay for the copy.
            std::string name = ref;
            found += pkg.ResolveMemberName(name);
        }
    }
    // Each reference must resolve in each iteration; otherwise the time would be partly that of
    // failed lookups.
    if (found != static_cast<int64_t>(state.iterations()) * kResolutions)
        state.SkipWithError("a reference did not resolve");
    state.SetLabel(state.range(0) ? "linear scan" : "index");
    state.SetItemsProcessed(state.iterations() * kResolutions);
}
BENCHMARK(BM_Resolve10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
