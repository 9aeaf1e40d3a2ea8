// The viewer's window driven for many steps, offscreen, through its widgets, over the tour and over a
// document of frames, forms, tables and animations: links followed, Back, Forward, Home and Refresh,
// font steps, text found, all selected and copied, pages scrolled. After the warm-up the window must
// hold its memory and its handles: a reader's day with it must not make it grow.
//
// VQX_SOAK_STEPS sets how many steps: make test takes a short soak, make soak a long one. VQX_SOAK_TRACE
// prints the caption, the links followed, the open files and the memory every 100 steps, and at the end
// what each open file is.
#include <QAbstractEventDispatcher>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../html/gif_writer.h"
#include "app/find_dialog.h"
#include "app/main_window.h"
#include "app/web_button.h"
#include "html/viewer/qt/html_pane_widget.h"
#include "html/viewer/qt/page_view_widget.h"
#include "package/package_writer.h"
#include "platform/testing/recording_services.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts what it holds; its header does not come with every compiler.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vqx::app {
namespace {

namespace fs = std::filesystem;

// A small animation: three 16 x 16 frames a twentieth of a second each, without end.
std::string Animation()
{
    html::testing::GifDescription gif;
    gif.width = gif.height = 16;
    gif.colors = {platform::kBlack, platform::kWhite, platform::Color::Rgb(255, 0, 0), platform::Color::Rgb(0, 0, 255)};
    gif.loops = 0;
    for (uint8_t f = 0; f < 3; ++f) {
        html::testing::GifFrameDescription frame;
        frame.width = frame.height = 16;
        frame.pixels.assign(256, static_cast<uint8_t>(f + 1));
        frame.delay = 5;
        frame.disposal = f == 1 ? 2 : 1;
        gif.frames.push_back(frame);
    }
    const std::vector<uint8_t> bytes = html::testing::WriteGif(gif);
    return std::string(bytes.begin(), bytes.end());
}

std::string Paragraphs(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<p>Paragraph " + std::to_string(i) + " of words to find, a needle among them, and " +
                "<a href=\"tables.html\" target=\"main\">a link to the tables</a>.\n";
    return text;
}

// Frames beside each other, a page of forms, of tables, of animations and a long one.
std::vector<std::pair<std::string, std::string>> FramesFormsTablesAnimations()
{
    const std::string nav =
        "<html><head><title>Contents</title></head><body>"
        "<a href=\"forms.html\" target=\"main\">Forms</a><br><a href=\"tables.html\" target=\"main\">Tables</a><br>"
        "<a href=\"anim.html\" target=\"main\">Animations</a><br><a href=\"long.html\" target=\"main\">Long</a><br>"
        "<a href=\"long.html\" target=\"_top\">Long alone</a><br><a href=\"index.html\" target=\"_top\">Frames</a>"
        "</body></html>";
    const std::string forms =
        "<html><head><title>Forms</title></head><body><form action=\"tables.html\">"
        "<input type=text name=t value=\"typed text\"> <input type=checkbox name=c checked> "
        "<input type=radio name=r value=1> <input type=radio name=r value=2 checked>"
        "<select name=s><option>one<option selected>two<option>three</select>"
        "<textarea name=a rows=3 cols=20>a needle in a memo</textarea>"
        "<input type=submit value=Send> <input type=reset></form>" +
        Paragraphs(5) + "<a href=\"anim.html\">Animations</a></body></html>";
    std::string tables = "<html><head><title>Tables</title></head><body>";
    for (int t = 0; t < 6; ++t) {
        tables += "<table border=1 bgcolor=#eeeeff cellpadding=3><caption>Table " + std::to_string(t) +
                  "</caption><tr><th colspan=2>wide head<th rowspan=2>tall";
        tables += "<tr><td>needle <a href=\"forms.html\">forms</a><td><table><tr><td>inner<td><img src=\"spin.gif\">"
                  "</table><tr><td colspan=3>" + Paragraphs(1) + "</table>";
    }
    tables += "</body></html>";
    std::string anim = "<html><head><title>Animations</title></head><body><table>";
    for (int r = 0; r < 8; ++r) {
        anim += "<tr>";
        for (int c = 0; c < 8; ++c)
            anim += "<td><a href=\"long.html\"><img src=\"spin.gif\" width=24 height=24></a>";
    }
    anim += "</table>" + Paragraphs(3) + "</body></html>";
    return {
        {"index.html", "<html><head><title>Frames</title></head><frameset cols=\"30%,*\">"
                       "<frame src=\"nav.html\" name=\"nav\"><frame src=\"forms.html\" name=\"main\"></frameset></html>"},
        {"nav.html", nav},
        {"forms.html", forms},
        {"tables.html", tables},
        {"anim.html", anim},
        {"long.html", "<html><head><title>Long</title></head><body>" + Paragraphs(200) +
                          "<a href=\"index.html\">Frames</a></body></html>"},
        {"spin.gif", Animation()},
    };
}

// What the process holds. Under the address sanitizer freed memory waits in a quarantine of its own
// size, so the live heap as the allocator counts it stands for the resident memory there.
int64_t MemoryInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
#endif
}

struct Handles {
    size_t widgets = 0;
    size_t timers = 0;
    size_t files = 0;
    size_t threads = 0;  // besides the toolkit's pool
    size_t pooled = 0;   // the toolkit's pool: up to its limit, each thread with its event file
    bool operator==(const Handles&) const = default;
};

size_t Entries(const char* folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

void CountTimers(QObject* object, size_t& timers)
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        timers += static_cast<size_t>(dispatcher->registeredTimers(object).size());
    for (QObject* child : object->children())
        CountTimers(child, timers);
}

Handles CountHandles()
{
    Handles h;
    h.widgets = static_cast<size_t>(QApplication::allWidgets().size());
    CountTimers(QCoreApplication::instance(), h.timers);
    for (QWidget* top : QApplication::topLevelWidgets())
        CountTimers(top, h.timers);
    h.files = Entries("/proc/self/fd");
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        ++(name == "Thread (pooled)" ? h.pooled : h.threads);
    }
    return h;
}

int Steps()
{
    const char* steps = std::getenv("VQX_SOAK_STEPS");
    const int n = steps ? std::atoi(steps) : 0;
    return n > 0 ? n : 2000;
}

class WindowSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("vqx_soak_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "cache");
        // The search indexes and the reader's places the window keeps of the documents go with the test.
        ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        tour_ = fs::path(VQX_BINARY_DIR) / "examples" / "tour.vqx";
        if (!fs::exists(tour_))
            GTEST_SKIP() << "the tour is not built: " << tour_;
        base::MemoryStream bytes;
        package::PackageWriter writer(bytes);
        package::DocSettings& s = writer.Settings;
        s.HomePage = "index.html";
        s.ShowMenu = s.ShowBack = s.ShowForward = s.ShowHome = s.ShowRefresh = s.ShowPrint = s.ShowFont = true;
        for (const auto& [member, text] : FramesFormsTablesAnimations())
            writer.AddMember(member, text);
        writer.Finish(false);
        frames_ = dir_ / "frames.vqx";
        std::ofstream out(frames_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.Bytes().size()));
    }
    void TearDown() override
    {
        window_.reset();
        fs::remove_all(dir_);
    }

    uint32_t Next()
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) & 0x7FFF;
    }
    std::vector<html::qt::PageViewWidget*> Pages() const
    {
        std::vector<html::qt::PageViewWidget*> shown;
        for (auto* widget : window_->HTML->findChildren<html::qt::PageViewWidget*>())
            if (widget->isVisible() && widget->width() > 20 && widget->height() > 20)
                shown.push_back(widget);
        return shown;
    }
    // A point of a shown page where the mouse finds a link, clicked; false when none was found.
    bool FollowALink()
    {
        const auto pages = Pages();
        if (pages.empty())
            return false;
        html::qt::PageViewWidget* page = pages[Next() % pages.size()];
        for (int tries = 0; tries < 40; ++tries) {
            const QPoint at(static_cast<int>(Next() % static_cast<uint32_t>(page->width())),
                            static_cast<int>(Next() % static_cast<uint32_t>(page->height())));
            QTest::mouseMove(page, at);
            if (page->cursor().shape() == Qt::PointingHandCursor) {
                QTest::mouseClick(page, Qt::LeftButton, {}, at);
                return true;
            }
        }
        return false;
    }
    // Every form field of the shown pages clicked, as a reader picks from a list or ticks a box; a list
    // that drops down is closed again.
    void UseFormFields()
    {
        std::vector<QWidget*> fields;
        for (html::qt::PageViewWidget* page : Pages())
            for (QWidget* child : page->findChildren<QWidget*>())
                if (child->isVisible() && (qobject_cast<QAbstractButton*>(child) || qobject_cast<QComboBox*>(child) ||
                                           qobject_cast<QLineEdit*>(child) || qobject_cast<QPlainTextEdit*>(child) ||
                                           qobject_cast<QAbstractItemView*>(child)))
                    fields.push_back(child);
        for (QWidget* field : fields) {
            QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        }
    }
    void Scroll()
    {
        const auto pages = Pages();
        if (pages.empty())
            return;
        html::qt::PageViewWidget* page = pages[Next() % pages.size()];
        switch (Next() % 4) {
        case 0:
            QTest::keyClick(page, Qt::Key_PageDown);
            break;
        case 1:
            QTest::keyClick(page, Qt::Key_End);
            break;
        case 2:
            QTest::keyClick(page, Qt::Key_Home);
            break;
        default: {
            const QPointF at(page->width() / 2.0, page->height() / 2.0);
            QWheelEvent wheel(at, page->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(page, &wheel);
            break;
        }
        }
    }
    // The random steps; the form fields are used once, while warming up.
    static constexpr uint32_t kKinds = 12;
    static constexpr uint32_t kFormFields = kKinds;
    void Step(int step)
    {
        // Every so often the other document, as a reader opens one from the File menu.
        if (step % 60 == 59)
            window_->OpenDocument((step / 60) % 2 ? tour_.string() : frames_.string(), false);
        Take(Next() % kKinds);
    }
    void Take(uint32_t kind)
    {
        MainWindow& w = *window_;
        static const char* const kWords[] = {"needle", "link", "Paragraph", "the", "nothing-like-this"};
        switch (kind) {
        case 0:
        case 1:
        case 2:
            followed_ += FollowALink();
            break;
        case 3:
            if (w.btnBack->isEnabled())
                w.btnBack->click();
            break;
        case 4:
            if (w.btnForward->isEnabled())
                w.btnForward->click();
            break;
        case 5:
            w.btnHome->click();
            break;
        case 6:
            w.btnRefresh->click();
            break;
        case 7:
            w.mnuFnt[Next() % 5]->trigger();
            break;
        case 8:
            w.mnuFind->trigger();
            w.dlgFind->SetFindText(kWords[Next() % 5]);
            w.dlgFind->findNext->click();
            if (Next() % 3 == 0)
                w.dlgFind->hide();
            break;
        case 9:
            w.mnuSelectAll->trigger();
            w.mnuCopyText->trigger();
            break;
        case kFormFields:
            UseFormFields();
            break;
        default:
            Scroll();
            break;
        }
        // Time for the animations' timers and the pages' own messages.
        QTest::qWait(1);
        // What the fakes keep of the messages and the desktop's requests is the test's, not the window's.
        notifier_.messages.clear();
        shell_.requests.clear();
    }
    // The same place for every measurement: the tour's home page, the find window closed.
    Handles Settle()
    {
        window_->OpenDocument(tour_.string(), false);
        // The document opens where the steps left it: the same place is its home page with nothing to
        // go back to.
        window_->btnHome->click();
        window_->Pane().DropHistory();
        window_->mnuFnt[2]->trigger();
        window_->dlgFind->hide();
        QApplication::clipboard()->clear();
        // The document's search index is built on threads of its own (each with its event files): the
        // count is taken once they have finished, when it has stayed the same for a while.
        Handles last = CountHandles();
        for (int same = 0, waited = 0; same < 10 && waited < 300; ++waited) {
            QTest::qWait(10);
            const Handles now = CountHandles();
            same = now == last ? same + 1 : 0;
            last = now;
        }
        return last;
    }

    fs::path dir_, tour_, frames_;
    LaunchEnvironment environment_;
    platform::testing::RecordingShell shell_;
    platform::testing::RecordingNotifier notifier_;
    platform::testing::SilentSoundOutput sound_;
    platform::testing::FixedScreen screen_{{}, {1280, 1024}};
    std::unique_ptr<MainWindow> window_;
    uint32_t seed_ = 20270103u;
    int followed_ = 0;
};

TEST_F(WindowSoak, ManyStepsOverTheTourAndADocumentOfFramesFormsTablesAndAnimationsHoldMemoryAndHandles)
{
    environment_ = DetectEnvironment(dir_ / "viewer");
    window_ = std::make_unique<MainWindow>(environment_, app::WindowServices{shell_, notifier_, sound_, screen_},
                                           frames_.string());
    window_->resize(900, 700);
    window_->show();
    QApplication::processEvents();

    // What the toolkit makes once, on first need, and keeps (its desktop widget, first needed when a
    // list drops down) is made before the first count: every kind of step is taken on each document's
    // home page, whatever path the random steps take later.
    for (const fs::path& document : {frames_, tour_}) {
        window_->OpenDocument(document.string(), false);
        for (uint32_t kind = 0; kind <= kFormFields; ++kind) {
            window_->btnHome->click();
            Take(kind);
        }
    }
    const int steps = Steps();
    // The first few hundred steps meet every page and fill what is kept for good: fonts, the threads
    // of the toolkit and of the search, the image cache up to its age limit.
    const int warmUp = std::max(steps / 5, 600);
    int step = 0;
    for (; step < warmUp; ++step)
        Step(step);
    const Handles before = Settle();
    const int64_t memoryBefore = MemoryInUse();
    for (; step < warmUp + steps; ++step) {
        Step(step);
        if (std::getenv("VQX_SOAK_TRACE") && step % 100 == 0)
            std::printf("%d %s links %d files %zu mem %lld\n", step, window_->windowTitle().toStdString().c_str(), followed_,
                        CountHandles().files, static_cast<long long>(MemoryInUse()));
    }
    const Handles after = Settle();
    const int64_t memoryAfter = MemoryInUse();
    if (std::getenv("VQX_SOAK_TRACE"))
        for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
            std::printf("fd %s -> %s\n", entry.path().filename().c_str(), fs::read_symlink(entry.path()).c_str());

    std::printf("soak: %d steps after %d to warm up; memory %lld -> %lld bytes; widgets %zu -> %zu, timers %zu -> %zu, "
                "files %zu -> %zu, threads %zu -> %zu, pooled %zu -> %zu\n",
                steps, warmUp, static_cast<long long>(memoryBefore), static_cast<long long>(memoryAfter), before.widgets,
                after.widgets, before.timers, after.timers, before.files, after.files, before.threads, after.threads, before.pooled, after.pooled);
    EXPECT_LE(memoryAfter, memoryBefore + memoryBefore / 10);
    EXPECT_LE(after.widgets, before.widgets);
    EXPECT_LE(after.timers, before.timers);
    // The toolkit's pool starts threads as it needs them and lets them go when idle, up to its limit.
    EXPECT_LE(after.pooled, static_cast<size_t>(std::max(QThreadPool::globalInstance()->maxThreadCount(), 0)));
    EXPECT_LE(after.files, before.files + std::max(after.pooled, before.pooled) - before.pooled);
    EXPECT_LE(after.threads, before.threads);
}

}  // namespace
}  // namespace vqx::app
