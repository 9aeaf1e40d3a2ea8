// Parse and layout of pages at 800 pixels (and apart from it, freeing the document), relayout of a parsed
// page, and drawing one 800x600 screen at the top and in the middle of it (the same text in both places);
// beside each, the same work through Qt's rich-text document, so that compare_layout.sh can print the
// ratios.
//
// The pages are made in memory by fixed recipes (a linear congruential generator with a fixed seed), so
// every run measures the same bytes:
//   generated N     headings, paragraphs, nested lists, preformatted blocks and links, N bytes
//   N short lists   N lists of two short items each
//   N nested lists  N lists, each inside the item of the one before; N nested quotations alike
//   nested tables   chapters of tables three deep, 6 columns each, widths in percent on some columns
//   one table       a whole page in one bordered table of 3 columns, one row per chapter ("Row N")
//
// Repetitions are interleaved: every row is registered once per repetition (VQX_BENCH_PAIRS, default 5),
// ours beside Qt's and page beside page, so that the machine's drift falls on both sides of each ratio.
// Names are KIND/SIDE/PAGE/rep:N.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "html/layout/document.h"
#include "html/layout/table.h"
#include "html/layout/text_section.h"
#include "html/parser/builder.h"
#include "platform/qt/qt_canvas.h"

namespace {

constexpr int kWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kMargin = 10;

class Words {
public:
    explicit Words(uint32_t seed) : state_(20240601u + seed) {}
    std::string Next()
    {
        static const char* const kWords[] = {"viewer", "document", "package", "member", "page", "link",
                                             "section", "font", "the", "of", "and", "a", "line", "width",
                                             "compressed", "heading", "paragraph", "list", "item", "text"};
        return kWords[Rand() % (sizeof kWords / sizeof kWords[0])];
    }
    uint32_t Rand()
    {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 16) & 0x7FFF;
    }

private:
    uint32_t state_;
};

std::string Sentence(Words& w, int words)
{
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i)
            s += ' ';
        if (w.Rand() % 13 == 0)
            s += "<a href=\"page" + std::to_string(w.Rand() % 100) + ".htm\">" + w.Next() + "</a>";
        else if (w.Rand() % 17 == 0)
            s += "<b>" + w.Next() + "</b>";
        else
            s += w.Next();
    }
    return s + ".";
}

// Chapters come in kVariants kinds that repeat, so that a screen that begins at chapter 1 + k * kVariants
// shows the same text on every page, wherever it lies.
constexpr int kVariants = 16;

std::string GeneratedPage(size_t size)
{
    std::string html = "<html><head><title>Large page</title></head><body>\n";
    int chapter = 0;
    while (html.size() < size) {
        Words w(static_cast<uint32_t>(chapter % kVariants));
        html += "<h2>Chapter " + std::to_string(++chapter) + "</h2>\n";
        for (int p = 0; p < 4; ++p)
            html += "<p>" + Sentence(w, 40 + static_cast<int>(w.Rand() % 40)) + "\n";
        html += "<ul>\n";
        for (int i = 0; i < 5; ++i) {
            html += "<li>" + Sentence(w, 8 + static_cast<int>(w.Rand() % 10)) + "\n";
            if (i == 2) {
                html += "<ol>\n";
                for (int j = 0; j < 3; ++j)
                    html += "<li>" + Sentence(w, 6) + "\n";
                html += "</ol>\n";
            }
        }
        html += "</ul>\n<pre>\n";
        for (int l = 0; l < 6; ++l)
            html += "  " + w.Next() + "    " + w.Next() + "    " + std::to_string(w.Rand()) + "\n";
        html += "</pre>\n";
    }
    return html + "</body></html>\n";
}

std::string ShortLists(int lists)
{
    std::string html = "<html><body>\n";
    for (int i = 0; i < lists; ++i)
        html += "<ul><li>item " + std::to_string(i) + "<li>next</ul>\n";
    return html + "</body></html>\n";
}

std::string Nested(int levels, const std::string& open, const std::string& close)
{
    std::string html = "<html><body>\n";
    for (int i = 0; i < levels; ++i)
        html += open + "level " + std::to_string(i) + "\n";
    for (int i = 0; i < levels; ++i)
        html += close;
    return html + "\n</body></html>\n";
}

// Chapters of tables three deep: an outer table of 6 columns across the page, with widths in percent
// on some columns and none on others, holding in one cell a table of 6 columns at 90% that holds in
// one cell a third of 6 columns without a width; spans and a caption on the outer one.
std::string NestedTables(size_t size)
{
    static const char* const kPercents[] = {" width=10%", " width=20%", "", " width=15%", "", " width=25%"};
    std::string html = "<html><body>\n";
    int chapter = 0;
    auto row = [](Words& w, const std::string& middle, bool percents) {
        std::string tr = "<tr>";
        for (int k = 0; k < 6; ++k) {
            tr += std::string("<td") + (percents ? kPercents[k] : "") + ">";
            tr += k == 2 && !middle.empty() ? middle : Sentence(w, 3 + static_cast<int>(w.Rand() % 12));
        }
        return tr + "\n";
    };
    while (html.size() < size) {
        Words w(static_cast<uint32_t>(chapter % kVariants));
        html += "<h2>Chapter " + std::to_string(++chapter) + "</h2>\n<p>" + Sentence(w, 30) + "\n";
        std::string third = "<table border=1 cellpadding=2>\n";
        for (int r = 0; r < 3; ++r)
            third += row(w, "", false);
        third += "</table>\n";
        std::string second = "<table width=90% cellspacing=3 bgcolor=#eeeeee>\n";
        for (int r = 0; r < 4; ++r)
            second += row(w, r == 1 ? third : "", true);
        second += "</table>\n";
        html += "<table border=1 width=100%>\n<caption>" + Sentence(w, 6) + "</caption>\n";
        html += "<tr><th colspan=2>" + w.Next() + "<th>" + w.Next() + "<th rowspan=2>" + w.Next() + "<th colspan=2>" +
                w.Next() + "\n<tr><td>" + w.Next() + "<td>" + w.Next() + "<td>" + w.Next() + "<td>" + w.Next() +
                "<td>" + w.Next() + "\n";
        for (int r = 0; r < 5; ++r)
            html += row(w, r == 2 ? second : "", true);
        html += "</table>\n";
    }
    return html + "</body></html>\n";
}

// A page that is one table, row after row, as pages converted from spreadsheets are: what one screen
// costs must not grow with the rows above and below it.
std::string OneTable(size_t size)
{
    std::string html = "<html><body>\n<table border=1 cellpadding=2>\n";
    int row = 0;
    while (html.size() < size) {
        Words w(static_cast<uint32_t>(row % kVariants));
        html += "<tr><td>Row ";
        html += std::to_string(++row);
        html += "<td>";
        html += Sentence(w, 4 + static_cast<int>(w.Rand() % 8));
        html += "<td>";
        html += Sentence(w, 10 + static_cast<int>(w.Rand() % 20));
        html += '\n';
    }
    return html + "</table>\n</body></html>\n";
}

struct PageKind {
    std::string name;
    std::function<std::string()> make;
    bool qt;    // Qt's document is asked too
    bool draw;  // the screens are drawn
};

const std::vector<PageKind>& Pages()
{
    static const std::vector<PageKind> pages = {
        {"generated 100 KB", [] { return GeneratedPage(100 << 10); }, true, true},
        {"generated 1 MB", [] { return GeneratedPage(1 << 20); }, true, true},
        {"generated 4 MB", [] { return GeneratedPage(4 << 20); }, true, true},
        {"generated 16 MB", [] { return GeneratedPage(16 << 20); }, true, true},
        {"nested tables 1 MB", [] { return NestedTables(1 << 20); }, true, true},
        {"one table 1 MB", [] { return OneTable(1 << 20); }, false, true},
        {"10000 short lists", [] { return ShortLists(10000); }, true, false},
        {"80000 short lists", [] { return ShortLists(80000); }, true, false},
        {"1000 nested lists", [] { return Nested(1000, "<ul><li>", "</ul>"); }, true, false},
        // Qt's document takes minutes over these; ours alone is timed.
        {"100000 nested lists", [] { return Nested(100000, "<ul><li>", "</ul>"); }, false, false},
        {"100000 nested quotations", [] { return Nested(100000, "<blockquote>", "</blockquote>"); }, false, false},
    };
    return pages;
}

const std::string& PageText(const PageKind& kind)
{
    static std::vector<std::unique_ptr<std::string>> texts(Pages().size());
    size_t index = static_cast<size_t>(&kind - Pages().data());
    if (!texts[index])
        texts[index] = std::make_unique<std::string>(kind.make());
    return *texts[index];
}

// The chapter whose screen is drawn as the middle of a page: the one nearest the middle that shows the
// same text as chapter 1, at the top.
std::string MiddleChapter(const std::string& page)
{
    int chapters = 0;
    for (size_t at = page.find("<h2>Chapter "); at != std::string::npos; at = page.find("<h2>Chapter ", at + 1))
        ++chapters;
    int middle = (chapters / 2 + kVariants / 2 - 1) / kVariants * kVariants + 1;
    while (middle > chapters)
        middle -= kVariants;
    return "Chapter " + std::to_string(std::max(middle, 1));
}

QGuiApplication& App() { return vqx::bench::App("bench_layout"); }

vqx::platform::qt::ImageCanvas& Screen()
{
    static vqx::platform::qt::ImageCanvas screen(kWidth, kScreenHeight);
    return screen;
}

// ---- ours

int32_t LayOut(vqx::html::Document& document)
{
    int16_t maxWidth = 0;
    int32_t curs = 0;
    return document.Layout(Screen().GetCanvas(), kMargin / 2, kWidth - 2 * kMargin, maxWidth, curs);
}

std::unique_ptr<vqx::html::Document> ParseAndLayOut(const std::string& page)
{
    auto document = std::make_unique<vqx::html::Document>(vqx::html::ScreenServices(Screen().GetCanvas()));
    vqx::html::AnchorNameList anchors;
    vqx::html::ParseBuffer(*document, anchors, page.data(), static_cast<int32_t>(page.size()));
    LayOut(*document);
    return document;
}

// ---- Qt's rich-text document

// Qt's document gets the viewer's body font (Times New Roman at 12 points, 16 pixels at 96 pixels per
// inch) rather than the application's smaller default, so that both sides set the same text in lines of
// the same length.
std::unique_ptr<QTextDocument> QtParseAndLayOut(const std::string& page)
{
    auto document = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(16);
    document->setDefaultFont(font);
    document->setHtml(QString::fromLatin1(page.data(), static_cast<qsizetype>(page.size())));
    document->setTextWidth(kWidth - 2 * kMargin);
    // The document lays out lazily; asking for its size finishes the layout of every block.
    benchmark::DoNotOptimize(document->documentLayout()->documentSize());
    return document;
}

// Our documents of every page, laid out once, so that their relayouts can be paired page with page;
// and Qt's document of the one page whose screens are being drawn, as Qt's large ones are large. Once the
// screens of a page are drawn, the documents of the pages before it go.
struct LaidOut {
    std::unique_ptr<vqx::html::Document> ours;
    std::unique_ptr<QTextDocument> qt;
};

LaidOut& LaidOutPage(const PageKind& kind, bool drawing, bool needQt)
{
    static std::vector<LaidOut> pages(Pages().size());
    const size_t index = static_cast<size_t>(&kind - Pages().data());
    if (drawing) {
        for (size_t other = 0; other < pages.size(); ++other)
            if (other != index)
                pages[other] = LaidOut{};
    }
    LaidOut& page = pages[index];
    if (!page.ours)
        page.ours = ParseAndLayOut(PageText(kind));
    if (needQt && !page.qt)
        page.qt = QtParseAndLayOut(PageText(kind));
    return page;
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The time of parse and layout; freeing the document, which the viewer does when the next page comes, is
// timed apart on the same thread's clock and reported as free_ms per document.
template <typename Make>
void ParseAndLayoutRow(benchmark::State& state, const PageKind* kind, Make make)
{
    App();
    const std::string& page = PageText(*kind);
    double freeing = 0;
    for (auto _ : state) {
        auto document = make(page);
        state.PauseTiming();
        const double start = ThreadSeconds();
        document.reset();
        freeing += ThreadSeconds() - start;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["free_ms"] = benchmark::Counter(freeing * 1e3, benchmark::Counter::kAvgIterations);
}

void OursParseAndLayout(benchmark::State& state, const PageKind* kind)
{
    ParseAndLayoutRow(state, kind, [](const std::string& page) { return ParseAndLayOut(page); });
}

void QtParseAndLayout(benchmark::State& state, const PageKind* kind)
{
    ParseAndLayoutRow(state, kind, [](const std::string& page) { return QtParseAndLayOut(page); });
}

void OursRelayout(benchmark::State& state, const PageKind* kind)
{
    App();
    LaidOut& page = LaidOutPage(*kind, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(LayOut(*page.ours));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(PageText(*kind).size()));
}

// On a page that is one table: the top of the row nearest the middle that shows the same text as the
// first row.
int32_t MiddleRowTop(const vqx::html::Document& document)
{
    for (const auto& section : document) {
        const auto* table = dynamic_cast<const vqx::html::Table*>(section.get());
        if (!table)
            continue;
        const size_t middle = table->Rows.Count() / 2 / kVariants * kVariants;
        int32_t top = table->TopY + (table->CaptionOnTop ? table->CaptionHeight : 0);
        for (size_t r = 0; r < middle; ++r)
            top += table->Rows[r].RowHeight;
        return top;
    }
    return 0;
}

// One screen as the viewer paints it: the clip rectangle of the panel, the document scrolled to y.
void OursDraw(benchmark::State& state, const PageKind* kind, bool middle)
{
    App();
    LaidOut& page = LaidOutPage(*kind, true, false);
    vqx::html::Document& document = *page.ours;
    int32_t top = 0;
    if (middle) {
        const std::string heading = MiddleChapter(PageText(*kind));
        for (const auto& section : document)
            if (auto* text = dynamic_cast<const vqx::html::TextSection*>(section.get()); text && text->Text == heading)
                top = text->TopY;
        if (top == 0)
            top = MiddleRowTop(document);
        if (top == 0)
            state.SkipWithError("the middle chapter's heading is not on the page");
    }
    document.SetYOffset(top);
    const vqx::platform::Rect clip{kMargin, 1, kWidth, kScreenHeight};
    document.Draw(Screen().GetCanvas(), clip, 8000, kMargin, kMargin / 2);  // glyphs cached, as on a shown page
    for (auto _ : state)
        benchmark::DoNotOptimize(document.Draw(Screen().GetCanvas(), clip, 8000, kMargin, kMargin / 2));
}

void QtDraw(benchmark::State& state, const PageKind* kind, bool middle)
{
    App();
    LaidOut& page = LaidOutPage(*kind, true, true);
    QTextDocument& document = *page.qt;
    qreal top = 0;
    if (middle) {
        const QString heading = QString::fromStdString(MiddleChapter(PageText(*kind)));
        QTextCursor found = document.find(heading, 0, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
        if (found.isNull())
            state.SkipWithError("the middle chapter's heading is not on the page");
        top = document.documentLayout()->blockBoundingRect(found.block()).top();
    }
    QImage image(kWidth, kScreenHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    // One painter for the whole run, as our side draws through one canvas.
    QPainter painter(&image);
    painter.translate(0, -top);
    document.drawContents(&painter, QRectF(0, top, kWidth, kScreenHeight));
    for (auto _ : state)
        document.drawContents(&painter, QRectF(0, top, kWidth, kScreenHeight));
}

std::string Name(const std::string& kind, const char* side, const PageKind& page, int rep)
{
    return kind + "/" + side + "/" + page.name + "/rep:" + std::to_string(rep);
}

// Registration order is running order. Each repetition of a row runs ours then Qt's, and the parse and
// relayout rows go round every page before the next repetition, so that page-to-page ratios are paired
// as well; the screens are drawn page by page, one page's documents at a time.
void RegisterAll()
{
    const int pairs = vqx::bench::Pairs();
    for (int rep = 0; rep < pairs; ++rep) {
        for (const PageKind& page : Pages()) {
            benchmark::RegisterBenchmark(Name("parse+layout", "ours", page, rep).c_str(), OursParseAndLayout, &page)
                ->Unit(benchmark::kMillisecond);
            if (page.qt)
                benchmark::RegisterBenchmark(Name("parse+layout", "qt", page, rep).c_str(), QtParseAndLayout, &page)
                    ->Unit(benchmark::kMillisecond);
        }
    }
    for (int rep = 0; rep < pairs; ++rep)
        for (const PageKind& page : Pages())
            benchmark::RegisterBenchmark(Name("layout", "ours", page, rep).c_str(), OursRelayout, &page)
                ->Unit(benchmark::kMillisecond);
    for (const PageKind& page : Pages()) {
        if (!page.draw)
            continue;
        for (int rep = 0; rep < pairs; ++rep) {
            for (bool middle : {false, true}) {
                const std::string kind = middle ? "draw middle" : "draw top";
                benchmark::RegisterBenchmark(Name(kind, "ours", page, rep).c_str(), OursDraw, &page, middle)
                    ->Unit(benchmark::kMicrosecond);
                if (page.qt)
                    benchmark::RegisterBenchmark(Name(kind, "qt", page, rep).c_str(), QtDraw, &page, middle)
                        ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
