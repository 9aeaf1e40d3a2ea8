// The viewer window against Qt's own rich-text browser (QTextBrowser), both 800x600 pixels on the same
// page of about 1 MB: loading the page and painting its first screen, then scrolling by one screen
// (Page Down) and by one line (the Down key for ours, one single step of the browser's scroll bar), each
// step painted before the next. The runs are paired, ours and Qt's in turn (A B A B ...), with the order
// swapped every round, and the table gives medians of the times and of the per-round ratios.
//
// The page is made in memory by a fixed recipe (a linear congruential generator with a fixed seed):
// headings, paragraphs with links and bold words, lists and preformatted blocks, to the size asked.
// With "long" the paragraphs are as long as a text section holds (about 20,000 characters, a few
// screens each), so that a screen shows the middle of one tall section.
//
// With "dark" the peer is not Qt's browser but our own viewer in the Dark reading colours, against ours
// as written: what mapping every colour and guarding every run of text costs.
//
// usage: bench_viewer [long] [dark] [ROUNDS [BYTES]]   (defaults 5 rounds, 1,000,000 bytes;
//        QT_QPA_PLATFORM=offscreen unless set; options beginning with "-" are ignored)
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBrowser>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "html/viewer/qt/page_view_widget.h"
#include "html/viewer/qt/screen_services.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kScrollSteps = 20;

class Recipe {
public:
    uint32_t Next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 16) & 0x7FFF;
    }
    std::string Word()
    {
        static const char* const kWords[] = {"frame", "viewer", "history", "anchor", "scroll", "page", "the",
                                             "of", "and", "to", "selection", "printer", "margin", "line",
                                             "document", "package", "member", "image", "table", "list"};
        return kWords[Next() % (sizeof kWords / sizeof kWords[0])];
    }
    std::string Sentence(int words)
    {
        std::string s;
        for (int i = 0; i < words; ++i) {
            s += i ? " " : "";
            uint32_t r = Next() % 20;
            if (r == 0)
                s += "<a href=\"p" + std::to_string(Next() % 50) + ".htm\">" + Word() + "</a>";
            else if (r == 1)
                s += "<b>" + Word() + "</b>";
            else
                s += Word();
        }
        return s + ". ";
    }

private:
    uint32_t state_ = 19700101u;
};

std::string MakePage(size_t bytes, bool longParagraphs)
{
    Recipe r;
    std::string page = "<html><head><title>Benchmark page</title></head><body>";
    for (int chapter = 1; page.size() < bytes; ++chapter) {
        page += "<h2>Chapter " + std::to_string(chapter) + "</h2>";
        for (int p = 0; p < 6; ++p)
            page += "<p>" + r.Sentence(longParagraphs ? 2800 : 40 + static_cast<int>(r.Next() % 40)) +
                    r.Sentence(20) + "</p>";
        page += "<ul>";
        for (int i = 0; i < 5; ++i)
            page += "<li>" + r.Sentence(8) + "</li>";
        page += "</ul><pre>  column one    column two\n  " + r.Word() + "    " + r.Word() + "</pre>";
    }
    return page + "</body></html>";
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

struct Times {
    double first = 0;
    double screen = 0;
    double line = 0;
};

Times RunOurs(const vqx::html::qt::ScreenServices& services, const std::string& page,
              vqx::platform::ColorScheme colours = vqx::platform::ColorScheme::AsWritten)
{
    Times times;
    vqx::html::qt::PageViewWidget widget(services.Services());
    widget.resize(kWidth, kHeight);
    widget.show();
    QApplication::processEvents();
    vqx::html::PageView& view = widget.View();
    view.SetDefBackground(vqx::platform::kWhite);
    view.SetColors(colours);

    QElapsedTimer t;
    t.start();
    view.LoadHtmlBuffer(page.data(), static_cast<int32_t>(page.size()));
    widget.repaint();
    times.first = Ms(t);

    t.start();
    for (int i = 0; i < kScrollSteps; ++i) {
        view.KeyDown(vqx::html::ViewKey::PageDown);
        widget.repaint();
    }
    times.screen = Ms(t) / kScrollSteps;

    t.start();
    for (int i = 0; i < kScrollSteps; ++i) {
        view.KeyDown(vqx::html::ViewKey::Down);
        QApplication::processEvents();
    }
    times.line = Ms(t) / kScrollSteps;
    return times;
}

Times RunQt(const std::string& page)
{
    Times times;
    QTextBrowser browser;
    browser.resize(kWidth, kHeight);
    browser.show();
    QApplication::processEvents();
    const QString html = QString::fromLatin1(page.data(), static_cast<qsizetype>(page.size()));

    QElapsedTimer t;
    t.start();
    browser.setHtml(html);
    browser.viewport()->repaint();
    times.first = Ms(t);

    QScrollBar* bar = browser.verticalScrollBar();
    t.start();
    for (int i = 0; i < kScrollSteps; ++i) {
        bar->setValue(bar->value() + bar->pageStep());
        browser.viewport()->repaint();
    }
    times.screen = Ms(t) / kScrollSteps;

    t.start();
    for (int i = 0; i < kScrollSteps; ++i) {
        bar->setValue(bar->value() + bar->singleStep());
        QApplication::processEvents();
    }
    times.line = Ms(t) / kScrollSteps;
    return times;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Options of the other benchmarks (bench/run.sh gives them to every one) are passed over.
    std::vector<int> numbers;
    bool longParagraphs = false;
    bool dark = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "long")
            longParagraphs = true;
        else if (std::string(argv[i]) == "dark")
            dark = true;
        else if (argv[i][0] != '-')
            numbers.push_back(std::atoi(argv[i]));
    const int rounds = numbers.size() > 0 ? std::max(1, numbers[0]) : 5;
    const size_t bytes = numbers.size() > 1 ? static_cast<size_t>(std::max(1000, numbers[1])) : 1000000;
    int qtArgc = 1;
    char name[] = "bench_viewer";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    vqx::html::qt::ScreenServices services;
    const std::string page = MakePage(bytes, longParagraphs);

    const auto peer = [&] { return dark ? RunOurs(services, page, vqx::platform::ColorScheme::Dark) : RunQt(page); };
    std::vector<Times> ours, qt;
    // One round of each first, unmeasured: fonts and caches warm on both sides.
    RunOurs(services, page);
    peer();
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            ours.push_back(RunOurs(services, page));
            qt.push_back(peer());
        } else {
            qt.push_back(peer());
            ours.push_back(RunOurs(services, page));
        }
    }
    std::printf("page: %zu bytes%s, window %dx%d, %d rounds, paired\n", page.size(),
                longParagraphs ? " in long paragraphs" : "", kWidth, kHeight, rounds);
    if (dark)
        std::printf("%-28s %12s %12s %14s\n", "work", "written (ms)", "Dark (ms)", "Dark / written");
    else
        std::printf("%-28s %12s %12s %14s\n", "work", "ours (ms)", "Qt (ms)", "Qt / ours");
    auto row = [&](const char* label, double Times::*field) {
        std::vector<double> a, b, ratio;
        for (int i = 0; i < rounds; ++i) {
            a.push_back(ours[static_cast<size_t>(i)].*field);
            b.push_back(qt[static_cast<size_t>(i)].*field);
            ratio.push_back(b.back() / a.back());
        }
        std::printf("%-28s %12.3f %12.3f %14.2f\n", label, Median(a), Median(b), Median(ratio));
    };
    row("load + first screen", &Times::first);
    row("scroll one screen", &Times::screen);
    row("scroll one line", &Times::line);
    return 0;
}
