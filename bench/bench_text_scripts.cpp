// Parse and layout, at 800 pixels through the Qt canvas, of one page of accented Latin text stored
// in Windows-1252 or in UTF-8 (the same text, character for character), and of pages of the same shape
// in Greek, Cyrillic and Chinese. Run as a whole process by bench/compare_scripts.sh, which pairs the
// runs with bench/paired.py: one build against another on the same page, and one page against another
// in the same build.
//
//   bench_text_scripts PAGE REPETITIONS
//     PAGE: latin-1252 | latin-utf8 | greek | cyrillic | chinese
//
// The page is made in memory by a fixed recipe (a linear congruential generator with a fixed seed), so
// every run and every build measures the same bytes: about 200 KB of headings, paragraphs with bold
// words and links, and lists. It prints the page's size and the median milliseconds of one parse and
// layout.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/windows1252.h"
#include "bench/bench_support.h"
#include "html/layout/document.h"
#include "html/parser/builder.h"
#include "platform/qt/qt_canvas.h"

namespace {

constexpr int kWidth = 800;
constexpr size_t kPageSize = 200 * 1024;

const char* const kLatin[] = {"élève", "été", "château", "garçon", "naïve", "cœur", "déjà", "crème", "brûlée",
                              "où", "Noël", "fenêtre", "le", "la", "de", "et", "une", "page", "lecture", "document",
                              "très", "après", "façon", "Zürich", "straße", "año", "más", "über", "écrit", "voilà"};
const char* const kGreek[] = {"η", "σελίδα", "του", "βιβλίου", "και", "το", "κείμενο", "γράφεται", "με", "λέξεις",
                              "ελληνικές", "όπως", "πάντα", "στη", "γλώσσα", "μας", "ένα", "έγγραφο", "ανάγνωση",
                              "σύνδεσμος"};
const char* const kCyrillic[] = {"страница", "книги", "и", "текст", "написан", "словами", "русского", "языка",
                                 "как", "всегда", "в", "документе", "чтение", "ссылка", "это", "на", "с", "по",
                                 "заголовок", "список"};
const char* const kChinese[] = {"页面", "文档", "阅读", "链接", "中文", "文字", "排版", "的", "是", "在", "和",
                                "一个", "标题", "段落", "列表", "字体", "宽度", "内容", "显示", "查找"};

class Words {
public:
    Words(const char* const* words, size_t count, bool spaced) : words_(words), count_(count), spaced_(spaced) {}
    std::string Next() { return words_[Rand() % count_]; }
    uint32_t Rand()
    {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 16) & 0x7FFF;
    }
    // Words parted by spaces, with a bold word and a link now and then; Chinese has no spaces and ends
    // its sentences with its own full stop.
    std::string Sentence(int words)
    {
        std::string s;
        for (int i = 0; i < words; ++i) {
            if (i && spaced_)
                s += ' ';
            if (Rand() % 13 == 0)
                s += "<a href=\"page" + std::to_string(Rand() % 100) + ".htm\">" + Next() + "</a>";
            else if (Rand() % 17 == 0)
                s += "<b>" + Next() + "</b>";
            else
                s += Next();
        }
        return s + (spaced_ ? ". " : "。");
    }

private:
    const char* const* words_;
    size_t count_;
    bool spaced_;
    uint32_t state_ = 20270104u;
};

std::string MakePage(Words w)
{
    std::string html = "<html><head><title>" + w.Next() + "</title></head><body>\n";
    int chapter = 0;
    while (html.size() < kPageSize) {
        html += "<h2>" + std::to_string(++chapter) + " " + w.Sentence(4) + "</h2>\n";
        for (int p = 0; p < 4; ++p)
            html += "<p>" + w.Sentence(20 + static_cast<int>(w.Rand() % 40)) + "\n";
        html += "<ul>\n";
        for (int i = 0; i < 5; ++i)
            html += "<li>" + w.Sentence(3 + static_cast<int>(w.Rand() % 10)) + "\n";
        html += "</ul>\n";
    }
    return html + "</body></html>\n";
}

template <size_t N>
Words Of(const char* const (&words)[N], bool spaced)
{
    return Words(words, N, spaced);
}

// A page in UTF-8 says so, as a page without a word of its set is read in Windows'.
std::string DeclaredUtf8(std::string page)
{
    return page.insert(page.find("<title>"), "<meta charset=utf-8>");
}

std::optional<std::string> PageNamed(const std::string& name)
{
    if (name == "latin-utf8")
        return DeclaredUtf8(MakePage(Of(kLatin, true)));
    if (name == "latin-1252")
        return vqx::base::Utf8ToWindows1252Exactly(MakePage(Of(kLatin, true)));
    if (name == "greek")
        return DeclaredUtf8(MakePage(Of(kGreek, true)));
    if (name == "cyrillic")
        return DeclaredUtf8(MakePage(Of(kCyrillic, true)));
    if (name == "chinese")
        return DeclaredUtf8(MakePage(Of(kChinese, false)));
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_text_scripts latin-1252|latin-utf8|greek|cyrillic|chinese REPETITIONS\n");
        return 2;
    }
    const std::optional<std::string> page = PageNamed(argv[1]);
    const int repetitions = std::atoi(argv[2]);
    if (!page || repetitions < 0) {
        std::fprintf(stderr, "bench_text_scripts: no page %s, or a bad count\n", argv[1]);
        return 2;
    }
    vqx::bench::App("bench_text_scripts");
    vqx::platform::qt::ImageCanvas screen(kWidth, 600);
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto document = std::make_unique<vqx::html::Document>(vqx::html::ScreenServices(screen.GetCanvas()));
        vqx::html::AnchorNameList anchors;
        vqx::html::ParseBuffer(*document, anchors, page->data(), static_cast<int32_t>(page->size()));
        int16_t maxWidth = 0;
        int32_t curs = 0;
        document->Layout(screen.GetCanvas(), 5, kWidth - 20, maxWidth, curs);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: %zu bytes, %d parses and layouts, median %.3f ms\n", argv[1], page->size(), repetitions,
                times.empty() ? 0.0 : times[times.size() / 2]);
    return 0;
}
