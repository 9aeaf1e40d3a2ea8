// Parse and layout of a large page at 800 pixels, and drawing one 800x600 screen of it; beside each,
// the same work through Qt's rich-text document, so that compare_layout.sh can print the ratios.
//
// The page is about 1 MB of headings, paragraphs, nested lists, preformatted blocks and links, made
// by a fixed recipe (a linear congruential generator with a fixed seed), so every run measures the
// same bytes.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "html/layout/document.h"
#include "html/parser/builder.h"
#include "platform/qt/qt_canvas.h"

namespace {

constexpr int kWidth = 800;
constexpr int kScreenHeight = 600;
constexpr size_t kPageSize = 1 << 20;

class Words {
public:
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
    uint32_t state_ = 20240601u;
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

const std::string& LargePage()
{
    static const std::string page = [] {
        Words w;
        std::string html = "<html><head><title>Large page</title></head><body>\n";
        int chapter = 0;
        while (html.size() < kPageSize) {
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
    }();
    return page;
}

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_layout";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

// ---- Ours ----

void BM_ParseAndLayout(benchmark::State& state)
{
    App();
    const std::string& page = LargePage();
    vqx::platform::qt::ImageCanvas screen(kWidth, kScreenHeight);
    for (auto _ : state) {
        vqx::html::Document document(vqx::html::ScreenServices(screen.GetCanvas()));
        vqx::html::AnchorNameList anchors;
        vqx::html::ParseBuffer(document, anchors, page.data(), static_cast<int32_t>(page.size()));
        int16_t maxWidth = 0;
        int32_t curs = 0;
        int32_t height = document.Layout(screen.GetCanvas(), 5, kWidth - 20, maxWidth, curs);
        benchmark::DoNotOptimize(height);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.SetLabel("1 MB generated page, 800 px");
}
BENCHMARK(BM_ParseAndLayout)->Unit(benchmark::kMillisecond);

void BM_DrawScreen(benchmark::State& state)
{
    App();
    const std::string& page = LargePage();
    vqx::platform::qt::ImageCanvas screen(kWidth, kScreenHeight);
    vqx::html::Document document(vqx::html::ScreenServices(screen.GetCanvas()));
    vqx::html::AnchorNameList anchors;
    vqx::html::ParseBuffer(document, anchors, page.data(), static_cast<int32_t>(page.size()));
    int16_t maxWidth = 0;
    int32_t curs = 0;
    document.Layout(screen.GetCanvas(), 5, kWidth - 20, maxWidth, curs);
    vqx::platform::Rect clip{10, 1, kWidth, kScreenHeight};
    for (auto _ : state) {
        int32_t y = document.Draw(screen.GetCanvas(), clip, 8000, 10, 5);
        benchmark::DoNotOptimize(y);
    }
    state.SetLabel("first 800x600 screen");
}
BENCHMARK(BM_DrawScreen)->Unit(benchmark::kMicrosecond);

// ---- Qt's rich-text document, the same work ----

// Qt's document gets the viewer's body font (Times New Roman at 12 points, 16 pixels at 96 pixels per
// inch) rather than the application's smaller default, so that both sides set the same text in lines of
// the same length.
void SetUpQtDocument(QTextDocument& document, const QString& html)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(16);
    document.setDefaultFont(font);
    document.setHtml(html);
    document.setTextWidth(kWidth - 20);
    // The document lays out lazily; asking for its size finishes the layout of every block.
    benchmark::DoNotOptimize(document.documentLayout()->documentSize());
}

void BM_QtParseAndLayout(benchmark::State& state)
{
    App();
    const QString html = QString::fromLatin1(LargePage().data(), static_cast<qsizetype>(LargePage().size()));
    for (auto _ : state) {
        QTextDocument document;
        SetUpQtDocument(document, html);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(LargePage().size()));
    state.SetLabel("1 MB generated page, 800 px");
}
BENCHMARK(BM_QtParseAndLayout)->Unit(benchmark::kMillisecond);

void BM_QtDrawScreen(benchmark::State& state)
{
    App();
    QTextDocument document;
    SetUpQtDocument(document, QString::fromLatin1(LargePage().data(), static_cast<qsizetype>(LargePage().size())));
    QImage image(kWidth, kScreenHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    // One painter for the whole run, as our side draws through one canvas.
    QPainter painter(&image);
    for (auto _ : state)
        document.drawContents(&painter, QRectF(0, 0, kWidth, kScreenHeight));
    state.SetLabel("first 800x600 screen");
}
BENCHMARK(BM_QtDrawScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
