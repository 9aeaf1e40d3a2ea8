// Lexer throughput: symbols from several megabytes of pages, from a buffer and from a stream. Then the
// same bytes built into a document twice, side by side: for their text alone, as the document search
// builds its pages, and to be shown, as the viewer builds them (font runs measured on a fixed-metric
// canvas, links kept).
//
// The pages come from a folder of HTML files named by the first argument or by VQX_BENCH_HTML (every
// .htm and .html file below it, in name order, concatenated and repeated to at least 8 MB); without
// one, from pages generated here the same way on every run. Usage:
//   bench_lexer [benchmark flags] [folder]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/stream.h"
#include "html/layout/document.h"
#include "html/parser/builder.h"
#include "html/parser/lexer.h"
#include "platform/testing/fixed_metric_canvas.h"

using namespace vqx;
using namespace vqx::html;

namespace {

constexpr size_t kMinInput = 8 << 20;

std::string g_input;
std::string g_description;
// Where each page of the input ends, so that the pages can also be built one by one.
std::vector<size_t> g_pageEnds;

// The ends of the pages of text, which ReadFolder and GeneratePages leave here.
std::vector<size_t> g_madeEnds;

std::string ReadFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".htm" || ext == ".html" || ext == ".HTM" || ext == ".HTML"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        text += "\r\n";
        g_madeEnds.push_back(text.size());
    }
    g_description = std::to_string(files.size()) + " pages from " + folder.string();
    return text;
}

// Pages of the era: headings, paragraphs with entities, links, a table, a list and a comment, with
// numbers from a fixed linear congruential sequence so that no two paragraphs are the same.
std::string GeneratePages()
{
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    static const char* const kWords[] = {"document", "viewer", "page", "table", "image", "link", "the",
                                         "of",       "and",    "with", "frame", "sound", "package", "reader"};
    std::string text;
    for (int page = 0; page < 200; ++page) {
        text += "<HTML><HEAD><TITLE>Page " + std::to_string(page) + "</TITLE></HEAD>\r\n<BODY BGCOLOR=#FFFFFF>\r\n";
        text += "<!-- generated page " + std::to_string(page) + " -->\r\n<H1 ALIGN=center>Chapter " +
                std::to_string(page) + "</H1>\r\n";
        for (int para = 0; para < 12; ++para) {
            text += "<P>";
            for (int w = 0; w < 60; ++w) {
                text += kWords[next(std::size(kWords))];
                text += next(9) == 0 ? " &amp; " : " ";
                if (next(25) == 0)
                    text += "<A HREF=\"page" + std::to_string(next(200)) + ".htm\">more</A> ";
                if (next(40) == 0)
                    text += "<B>caf&eacute;</B> ";
            }
            text += "\r\n";
        }
        text += "<TABLE BORDER=1 WIDTH=80%><TR><TD ALIGN=right>1</TD><TD>two</TD></TR></TABLE>\r\n"
                "<UL><LI>one<LI>two</UL>\r\n</BODY></HTML>\r\n";
        g_madeEnds.push_back(text.size());
    }
    g_description = "200 generated pages";
    return text;
}

void PrepareInput(const std::string& folder)
{
    std::string pages = folder.empty() ? GeneratePages() : ReadFolder(folder);
    if (pages.empty()) {
        g_madeEnds.clear();
        pages = GeneratePages();
    }
    // A code 26 ends a source; the pages are measured whole.
    std::replace(pages.begin(), pages.end(), static_cast<char>(Lexer::kEndMarker), ' ');
    while (g_input.size() < kMinInput) {
        for (size_t end : g_madeEnds)
            g_pageEnds.push_back(g_input.size() + end);
        g_input += pages;
    }
    std::fprintf(stderr, "lexer input: %s, repeated to %zu bytes\n", g_description.c_str(), g_input.size());
}

bool g_endedInComment = false;

size_t LexAll(Lexer& lexer)
{
    size_t symbols = 0;
    g_endedInComment = false;
    try {
        lexer.NextChar();
        for (lexer.NextSymbol(); lexer.CurSym() != symEof; lexer.NextSymbol())
            ++symbols;
    } catch (const ParseError&) {
        // A page of the input ends inside a comment: everything after it was one comment.
        g_endedInComment = true;
    }
    return symbols;
}

void BM_LexerBuffer(benchmark::State& state)
{
    size_t symbols = 0;
    for (auto _ : state) {
        Lexer lexer;
        lexer.SetBufferSource(g_input.data(), g_input.data() + g_input.size());
        symbols = LexAll(lexer);
        benchmark::DoNotOptimize(symbols);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_input.size()));
    state.counters["symbols"] = static_cast<double>(symbols);
    state.counters["ended_in_comment"] = g_endedInComment ? 1 : 0;
}
BENCHMARK(BM_LexerBuffer)->Unit(benchmark::kMillisecond);

void BM_LexerStream(benchmark::State& state)
{
    base::MemoryStream stream(g_input);
    for (auto _ : state) {
        Lexer lexer;
        lexer.SetStreamSource(stream);
        benchmark::DoNotOptimize(LexAll(lexer));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_input.size()));
}
BENCHMARK(BM_LexerStream)->Unit(benchmark::kMillisecond);

// Page by page, each into a document of its own, as a search reads the pages of a document.
void BM_BuildDocument(benchmark::State& state, bool textOnly)
{
    platform::testing::FixedMetricCanvas canvas;
    size_t sections = 0;
    for (auto _ : state) {
        sections = 0;
        size_t start = 0;
        for (size_t end : g_pageEnds) {
            Document document(ScreenServices(canvas));
            document.TextOnly = textOnly;
            AnchorNameList anchors;
            try {
                ParseBuffer(document, anchors, g_input.data() + start, static_cast<int32_t>(end - start));
            } catch (const ParseError&) {
                // The page ends inside a comment; what came before it is built.
            }
            sections += document.Count();
            start = end;
        }
        benchmark::DoNotOptimize(sections);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_input.size()));
    state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK_CAPTURE(BM_BuildDocument, for_its_text, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildDocument, to_be_shown, false)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::string folder;
    if (argc > 1)
        folder = argv[1];
    else if (const char* env = std::getenv("VQX_BENCH_HTML"))
        folder = env;
    PrepareInput(folder);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
