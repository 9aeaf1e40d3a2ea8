#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>
#include <QStatusBar>
#include <QWheelEvent>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "app/find_dialog.h"
#include "app/main_window.h"
#include "app/password_dialog.h"
#include "app/search_panel.h"
#include "app/web_button.h"
#include "base/stream.h"
#include "html/viewer/html_pane.h"
#include "html/viewer/qt/html_pane_widget.h"
#include "html/viewer/qt/page_view_widget.h"
#include "package/package_writer.h"
#include "platform/testing/fake_printer.h"
#include "platform/testing/recording_services.h"
#include "tests/support/cache_home.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace vqx::app {
namespace {

namespace fs = std::filesystem;
using platform::testing::RecordingNotifier;
using platform::testing::RecordingShell;

// A sound device that only remembers what it was given.
class QuietSoundOutput : public platform::SoundOutput {
public:
    // The bytes are copied at once, so a test can compare them however long the file itself lives.
    // A file that can't be read leaves bytes empty and still counts as opened, so a test that
    // cares about the contents has to compare them.
    platform::Status Open(const fs::path& file) override
    {
        opened.push_back(file);
        std::ifstream in(file, std::ios::binary);
        // assign replaces what was there: bytes holds only the file opened last, while opened
        // keeps the whole list.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        open_ = true;
        return platform::Status::Success();
    }
    // Counts requests to play, not rounds of the tune. Nothing here reports the end of a sound, so
    // a page that asks for loop="2" still gives a count of 1.
    platform::Status PlayFromStart() override
    {
        ++plays;
        return platform::Status::Success();
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }

    std::vector<fs::path> opened;
    std::string bytes;
    int plays = 0;

private:
    bool open_ = false;
};

// A page whose first line is a link, so that a click near the top left corner follows it.
std::string LinkPage(const std::string& title, const std::string& href, const std::string& more = "")
{
    // The title appears twice, as the caption and as the start of the paragraph: LinkPage("Home
    // page", "b.html", "needle") gives the text "Home page text needle", which the find, copy and
    // print tests look for. The arguments go into the markup unescaped, so href must not hold a
    // double quote.
    return "<html><head><title>" + title + "</title></head><body><a href=\"" + href + "\">Follow this link</a>" +
           "<p>" + title + " text " + more + "</p></body></html>";
}

// GoogleTest builds a new fixture object for every test, so folder, recorders and timers start
// fresh each time. The one thing carried from test to test is the static counter answered, which
// is why tests compare it with a value taken shortly before.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Remembered because a test may change the current folder of the whole process, which
        // later tests in the same run would inherit.
        start_ = fs::current_path();
    }
    void TearDown() override
    {
        // The window goes first, while the recorders it reports to and its files still exist. Only
        // then is the current folder put back, before the scratch folder is destroyed with the
        // fixture's members, so that the process does not stand in a folder being removed.
        window_.reset();
        fs::current_path(start_);
    }

    // A package with the pages given (name, text) and settings changed by adjust.
    std::string MakePackage(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members,
                            const std::function<void(package::DocSettings&)>& adjust = {}, bool embedded = false,
                            const std::string& prefix = "")
    {
        // The package is built in memory behind the prefix, so with an executable's code as prefix
        // it begins at an offset other than 0, as in a viewer with an appended document. Calling
        // this again with the same name replaces the file, which is how a test rewrites a
        // document.
        base::MemoryStream bytes;
        bytes.WriteBuffer(prefix.data(), prefix.size());
        package::PackageWriter writer(bytes);
        package::DocSettings& s = writer.Settings;
        // By default everything on the menu and toolbar is shown. adjust runs after these lines
        // and before the first member is added, so a test states only the settings it is about and
        // can still turn the defaults off. An empty function is skipped.
        s.HomePage = "index.html";
        s.ShowMenu = s.ShowBack = s.ShowForward = s.ShowHome = s.ShowRefresh = s.ShowPrint = s.ShowFont = true;
        if (adjust)
            adjust(s);
        for (const auto& [member, text] : members)
            writer.AddMember(member, text);
        // The package is complete only after Finish, so the bytes may be taken from the stream
        // only below this line.
        writer.Finish(embedded);
        const fs::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.Bytes().size()));
        return path.string();
    }

    // The three pages form a ring: home leads to B, B to C, C back to home. The third member is
    // named with a backslash while the link to it uses a slash, and its own link climbs out of the
    // folder with "..", so following the ring also tests how links are matched to member names.
    std::vector<std::pair<std::string, std::string>> ThreePages()
    {
        return {{"index.html", LinkPage("Home page", "b.html")},
                {"b.html", LinkPage("Page B", "sub/c.html")},
                {"sub\\c.html", LinkPage("Page C", "../index.html")}};
    }

    // An empty parameter means that no document was named. The executable is only a path inside
    // the scratch folder; tests put a file there just where its contents matter. The reference
    // returned is good until the window is reset or another one is opened.
    MainWindow& Open(const std::string& parameter, const std::string& executable = "viewer")
    {
        environment_ = DetectEnvironment(dir_ / executable);
        // The new window is fully built before the assignment destroys the old one. A test that
        // needs the first run to have ended, for example because it saves something on closing,
        // has to reset window_ before calling Open again.
        window_ = std::make_unique<MainWindow>(environment_, WindowServices{shell_, notifier_, sound_, screen_},
                                               parameter);
        window_->show();
        // Lets the pending show, layout and paint events run, because the tests click at fixed
        // points and compare sizes straight afterwards.
        QApplication::processEvents();
        return *window_;
    }

    // Ask for the widget again after each step that changes the page, since an earlier pointer may
    // name a viewer that is hidden by now. In a frame set several are visible and this gives just
    // the first, so the frame tests pick theirs in other ways. Before the window is shown the
    // result is null.
    html::qt::PageViewWidget* PageWidget()
    {
        // Every document gets viewers of its own; the ones of pages left behind are hidden.
        for (auto* widget : window_->HTML->findChildren<html::qt::PageViewWidget*>())
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    // Relies on LinkPage putting the link on the first line. The ASSERT leaves only this helper,
    // not the test that called it. If the click brings up a modal dialog, mouseClick does not
    // return until the dialog has been answered, so the answers must be queued first.
    void ClickFirstLink()
    {
        auto* page = PageWidget();
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(30, 12));
        QApplication::processEvents();
    }
    std::string Caption() const { return window_->windowTitle().toStdString(); }
    // The caption as the desktop shows it: the toolkit appends the application's display name, once one
    // has been set, to every window's own title that does not already end with it.
    static std::string ShownCaption(const QWidget* window)
    {
        const QString title = window->windowTitle();
        const QString name = QGuiApplication::applicationDisplayName();
        if (name == QCoreApplication::applicationName() || title.endsWith(name))
            return title.toStdString();
        return (title + QString::fromUtf8(" \u2014 ") + name).toStdString();
    }
    // Gives the texts alone, in order. Comparing the whole list therefore also proves that nothing
    // else was said; a message's kind and title are read from notifier_ itself.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& m : notifier_.messages)
            texts.push_back(m.text);
        return texts;
    }

    // Answers the password dialogs that the next steps show, one answer each: a text to type and
    // Enter, or nullptr for Cancel.
    void AnswerPasswords(std::vector<const char*> answers)
    {
        // A modal dialog holds up the code that opened it, so the answer has to come from a timer
        // that fires inside the dialog's own event loop. The list is shared with the lambda
        // because this function has returned long before the first dialog shows.
        auto remaining = std::make_shared<std::vector<const char*>>(std::move(answers));
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(5);
        QObject::connect(timer.get(), &QTimer::timeout, [remaining] {
            // Ticks that find another kind of dialog, or none, do nothing. A timer whose answers
            // are used up stays idle, so a later call can add a fresh list; answers left over from
            // an earlier call, however, could still be given to a later dialog.
            auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
            if (!dialog || remaining->empty())
                return;
            const char* answer = remaining->front();
            // The answer is taken off the list before it is typed, because typing it may close
            // this dialog and lead to the next one, which must get the next answer. The counter
            // goes up for a Cancel as well as for a typed text.
            remaining->erase(remaining->begin());
            ++answered;
            if (!answer) {
                dialog->CancelBtn->click();
                return;
            }
            QTest::keyClicks(dialog->edtPwd, answer);
            QTest::keyClick(dialog->edtPwd, Qt::Key_Return);
        });
        timer->start();
        // The fixture keeps the timer running until the test ends; destroying it here would stop
        // it before any dialog had appeared.
        timers_.push_back(std::move(timer));
    }

    // Answers the questions the next steps ask, one answer each: the caption of the button to press.
    // The questions' texts are kept in asked.
    void AnswerQuestions(std::vector<QString> answers)
    {
        // Works like AnswerPasswords, with message boxes in place of password dialogs. The button
        // is found by its exact text, and a box that lacks such a button is left standing with the
        // answer still queued.
        auto remaining = std::make_shared<std::vector<QString>>(std::move(answers));
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(5);
        QObject::connect(timer.get(), &QTimer::timeout, [this, remaining] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || remaining->empty())
                return;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == remaining->front()) {
                    // The text is noted and the answer removed before the click, since the click
                    // closes the box. The return then leaves the loop, which would otherwise go on
                    // through the buttons of a box that may no longer exist.
                    asked.push_back(box->text().toStdString());
                    remaining->erase(remaining->begin());
                    button->click();
                    return;
                }
        });
        timer->start();
        timers_.push_back(std::move(timer));
    }
    std::vector<std::string> asked;

    vqx::test_support::ScratchFolder scratch_;
    // A reference into scratch_, so scratch_ has to stay declared above it. The members below use
    // the folder too, and C++ initialises members in the order of their declaration.
    const fs::path& dir_ = scratch_.Path();
    // Built with the fixture, before any window, so that a search index is kept inside the scratch
    // folder and never comes from the cache of the user who runs the tests.
    vqx::test_support::CacheHome cacheHome_{scratch_ / "cache-home"};
    fs::path start_;
    LaunchEnvironment environment_;
    RecordingShell shell_;
    RecordingNotifier notifier_;
    QuietSoundOutput sound_;
    // The start-up tests calculate with this size: a window of 740 by 580 centred on 1280 by 1024
    // stands at 270, 222.
    platform::testing::FixedScreen screen_{{}, {1280, 1024}};
    // Declared after the services, so that even without TearDown the window would be destroyed
    // before them.
    std::unique_ptr<MainWindow> window_;
    std::vector<std::unique_ptr<QTimer>> timers_;
    static inline int answered = 0;
};

// The trail is Home, B, C, Home. The third click is a new visit and not a step back, so the first
// Back leads to C and the second to B; Forward then returns to C, which the Home button leaves
// again.
TEST_F(MainWindowTest, APackageOnTheCommandLineOpensAtItsHomePageAndLinksBackForwardHomeRefreshWork)
{
    MainWindow& w = Open(MakePackage("doc.vqx", ThreePages()));
    EXPECT_EQ(Caption(), "Home page");
    EXPECT_FALSE(w.btnBack->isEnabled());
    EXPECT_TRUE(w.btnPrint->isEnabled());

    ClickFirstLink();
    EXPECT_EQ(Caption(), "Page B");
    EXPECT_TRUE(w.btnBack->isEnabled());
    ClickFirstLink();
    EXPECT_EQ(Caption(), "Page C") << "a page in a folder";
    ClickFirstLink();
    EXPECT_EQ(Caption(), "Home page") << "'../index.html' of SUB\\C.HTML is the root's index";

    w.btnBack->click();
    EXPECT_EQ(Caption(), "Page C");
    w.btnBack->click();
    EXPECT_EQ(Caption(), "Page B");
    EXPECT_TRUE(w.btnForward->isEnabled());
    w.btnForward->click();
    EXPECT_EQ(Caption(), "Page C");
    w.btnHome->click();
    EXPECT_EQ(Caption(), "Home page");
    w.btnRefresh->click();
    EXPECT_EQ(Caption(), "Home page");
    // None of the steps may have told the reader anything, a refresh included.
    EXPECT_TRUE(Messages().empty());
}

// One window and one find dialog live through all the steps. Each step is followed by a search
// that must fail, because its message box is what shows the title the program uses at that moment.
TEST_F(MainWindowTest, EveryCaptionIsItsWindowsOwnAndMessageBoxesCarryTheTitleOfThePageShown)
{
    MainWindow& w = Open(MakePackage("doc.vqx", ThreePages()));
    const std::string other =
        MakePackage("other.vqx", {{"index.html", LinkPage("Other home", "x.html")}});
    // This hook takes the place of the file dialog, so File > Open returns at once with the chosen
    // path and no modal window has to be answered.
    w.ChooseFileToOpen = [&](QWidget*) { return QString::fromStdString(other); };
    w.mnuFind->trigger();
    w.dlgFind->SetFindText("nowhere");

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* caption;
    };
    // The steps run in this order on the same window, and each caption depends on the steps
    // before: Back is expected to show the home page only because the link was followed just
    // before it.
    const Step steps[] = {
        {"opened", [] {}, "Home page"},
        {"a link", [&] { ClickFirstLink(); }, "Page B"},
        {"Back", [&] { w.btnBack->click(); }, "Home page"},
        {"Forward", [&] { w.btnForward->click(); }, "Page B"},
        {"File > Open", [&] { w.mnuOpen->trigger(); }, "Other home"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(ShownCaption(&w), step.caption);
        EXPECT_EQ(ShownCaption(w.dlgFind), "Find");
        // Cleared so that the list holds this step's message alone. The check below is an ASSERT
        // because the line after it reads the first element.
        notifier_.messages.clear();
        w.dlgFind->findNext->click();
        ASSERT_EQ(Messages(), std::vector<std::string>{"'nowhere' not found"});
        EXPECT_EQ(notifier_.messages[0].title, step.caption) << "the program's title follows the page";
    }
}

// What the desktop shows inside a page's frame (which shows whether the page has the focus), not a
// drawing made afresh for the picture. Offscreen this is the toolkit's own copy; on a display (the
// on_display test) it is what the display server holds.
QImage OnScreen(QWidget& page)
{
    // One pixel is taken off each side, so a page widget of 400 by 300 gives a picture of 398 by
    // 298. The frame's look depends on the focus, which is not what the pictures are compared for.
    const QRect inside = page.rect().adjusted(1, 1, -1, -1);
    // The picture is grabbed from the top-level window, so the page's corner has to be given in
    // that window's coordinates.
    const QPoint at = page.mapTo(page.window(), inside.topLeft());
    return page.screen()->grabWindow(page.window()->winId(), at.x(), at.y(), inside.width(), inside.height()).toImage();
}

TEST_F(MainWindowTest, OnScreenFormControlsAreDrawnAfterEveryWayOfScrollingAsAFreshWindowDrawsThem)
{
    // Rows of fields and drop-down lists, each showing its row's number, so that a control drawn at
    // the wrong place, cut or left empty shows in the picture.
    std::string rows = "<html><head><title>Rows</title></head><body><form>";
    for (int i = 1; i <= 100; ++i) {
        const std::string row = std::to_string(i);
        rows += "<p>Row " + row + " <input name=f" + row + " value=\"Field " + row + "\"> <select name=s" + row +
                "><option>Choice " + row + "<option>Other</select>\n";
    }
    const std::string doc = MakePackage("rows.vqx", {{"index.html", rows + "</form></body></html>"}});

    struct Case {
        const char* how;
        std::function<void(MainWindow&, html::qt::PageViewWidget&)> scroll;
    };
    // Makes a scrolling action from a key and a count, which are captured by value because the
    // action runs long after this call has returned. The wait after each press lets that step be
    // painted by itself; without it several scrolls could merge into one repaint and a fault in a
    // single step would not show.
    auto keys = [](Qt::Key key, int times) {
        return [key, times](MainWindow&, html::qt::PageViewWidget& page) {
            for (int i = 0; i < times; ++i) {
                QTest::keyClick(&page, key);
                QTest::qWait(10);
            }
        };
    };
    const Case cases[] = {
        {"Page Down to the end", keys(Qt::Key_PageDown, 40)},
        {"End, then Page Up twice",
         [&](MainWindow& w, html::qt::PageViewWidget& page) {
             keys(Qt::Key_End, 1)(w, page);
             keys(Qt::Key_PageUp, 2)(w, page);
         }},
        {"lines down", keys(Qt::Key_Down, 45)},
        {"the bar dragged",
         [](MainWindow&, html::qt::PageViewWidget& page) {
             QScrollBar* bar = page.VerticalScrollBar();
             // Moves the slider in steps of 7 and stops at two thirds of its range, so the pages
             // are compared at a place that is neither an end nor a whole page down.
             for (int value = 0; value <= bar->maximum() * 2 / 3; value += 7) {
                 bar->setSliderPosition(value);
                 QTest::qWait(10);
             }
         }},
        {"the wheel",
         [](MainWindow&, html::qt::PageViewWidget& page) {
             for (int i = 0; i < 25; ++i) {
                 const QPoint at(300, 200);
                 // One notch towards the reader: Qt counts 120 units of angle to a notch, negative
                 // for scrolling down. The pixel distance is left empty, as with an ordinary mouse
                 // wheel.
                 QWheelEvent notch(at, page.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                   Qt::NoScrollPhase, false);
                 QApplication::sendEvent(&page, &notch);
                 QTest::qWait(10);
             }
         }},
        {"find",
         [](MainWindow& w, html::qt::PageViewWidget&) {
             w.mnuFind->trigger();
             for (const char* text : {"Row 40 ", "Row 77 ", "Row 94 "}) {
                 w.dlgFind->SetFindText(text);
                 w.dlgFind->findNext->click();
                 QTest::qWait(10);
             }
             // Hidden before the picture is taken, because on a display the dialog could lie over
             // the page and be grabbed with it.
             w.dlgFind->hide();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        MainWindow& w = Open(doc);
        // Grabbing a window that has not been exposed yet would give an empty or unfinished
        // picture.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        PageWidget()->setFocus();
        c.scroll(w, *PageWidget());
        QTest::qWait(50);
        html::PageView& scrolled = *w.Pane().ActiveView();
        const int position = scrolled.VerticalPosition();
        // Finding text leaves a selection, whose highlight is part of the picture. It is noted
        // here so that the fresh window can be given the same one; otherwise the find case would
        // differ for a reason that has nothing to do with scrolling.
        const int32_t selFrom = scrolled.Doc().SelFrom, selTo = scrolled.Doc().SelTo;
        // Without this check a way of scrolling that does nothing would pass, since two unscrolled
        // pages look alike.
        ASSERT_GT(position, 0);
        const QImage seen = OnScreen(*PageWidget());
        // The scrolled window is closed before the fresh one opens, so the two can't overlap on
        // the screen; the picture already taken stays valid.
        window_.reset();

        MainWindow& fresh = Open(doc);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        PageWidget()->setFocus();
        // The selection is set before the position, so that it is in place when the page is drawn
        // at its new place.
        fresh.Pane().ActiveView()->Doc().SelFrom = selFrom;
        fresh.Pane().ActiveView()->Doc().SelTo = selTo;
        fresh.Pane().ActiveView()->SetVerticalPosition(position);
        QTest::qWait(50);
        const QImage expected = OnScreen(*PageWidget());
        if (seen != expected) {
            // Kept beside the test's build for a look: the temporary folder goes with the test.
            const std::string name = (start_ / "scrolled").string() + std::to_string(&c - cases);
            seen.save(QString::fromStdString(name + "_seen.png"));
            expected.save(QString::fromStdString(name + "_fresh.png"));
        }
        EXPECT_TRUE(seen == expected) << "at position " << position;
        window_.reset();
    }
}

// The caption the display server shows for a window, as a window manager reads it.
std::string ShownOnDisplay(const QWidget& window)
{
    // Needs the xprop tool. If it can't be started or takes longer than ten seconds, the empty
    // text returned makes the caller's comparison fail instead of hanging the run.
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "_NET_WM_NAME"});
    if (!xprop.waitForFinished(10000))
        return {};
    // _NET_WM_NAME(UTF8_STRING) = "Caption"
    const QString answer = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    // Takes what stands between the first quote and the last character. For X = "Find" the quote
    // is at 4 and the length is 10, so 10 - 4 - 2 = 4 characters are taken from position 5. The
    // line end has to be trimmed beforehand or the count would be off by one. A property without a
    // quote gives an empty text.
    const qsizetype open = answer.indexOf('"');
    return open < 0 ? std::string() : answer.mid(open + 1, answer.size() - open - 2).toStdString();
}

TEST_F(MainWindowTest, OnScreenTheCaptionIsThePagesTitleAfterLinksBackAndOpen)
{
    // Offscreen there is no display server to ask, so the test runs on X11 only; the other caption
    // test works out the shown caption by rule instead.
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "the caption a desktop shows is only composed on a display";
    MainWindow& w = Open(MakePackage("doc.vqx", ThreePages()));
    const std::string other = MakePackage("other.vqx", {{"index.html", LinkPage("Other home", "x.html")}});
    w.ChooseFileToOpen = [&](QWidget*) { return QString::fromStdString(other); };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.mnuFind->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.dlgFind));
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* caption;
    };
    const Step steps[] = {
        {"opened", [] {}, "Home page"},
        {"a link", [&] { ClickFirstLink(); }, "Page B"},
        {"Back", [&] { w.btnBack->click(); }, "Home page"},
        {"File > Open", [&] { w.mnuOpen->trigger(); }, "Other home"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // A changed title reaches the display server only after the events have been handled, and
        // xprop is another process that asks the server and not this program.
        QTest::qWait(50);
        EXPECT_EQ(ShownOnDisplay(w), step.caption);
        EXPECT_EQ(ShownOnDisplay(*w.dlgFind), "Find");
    }
}

// The parameter is empty both times, so the document can only come from the executable's path:
// first a package with the executable's name and the ending .vqx, then one inside the executable
// file itself.
TEST_F(MainWindowTest, APackageBesideTheExecutableAndOneAppendedToItAreFoundWithoutAParameter)
{
    MakePackage("viewer.vqx", {{"index.html", LinkPage("Beside", "x.html")}});
    Open("", "viewer");
    EXPECT_EQ(Caption(), "Beside");
    window_.reset();

    // The literal is split because E is a hexadecimal digit and would be read as part of the
    // escape before it. The explicit length and the four zero bytes make a prefix of 23 bytes in
    // front of the package.
    const std::string code = std::string("\x7F" "ELF a viewer's code", 19) + std::string(4, '\0');
    // The file written is the executable itself, so the package is finished as an embedded one.
    MakePackage("tour", {{"index.html", LinkPage("Appended", "x.html")}}, {}, true, code);
    Open("", "tour");
    EXPECT_EQ(Caption(), "Appended");
}

TEST_F(MainWindowTest, APlainViewerAsksForADocumentAndDoesNotTakeItsWindowSettings)
{
    // This executable carries no package and none with its name lies beside it, so the viewer
    // starts with no document at all.
    const std::string code = std::string("viewer code") + std::string(4, '\0');
    std::ofstream(dir_ / "vqxview", std::ios::binary).write(code.data(), static_cast<std::streamsize>(code.size()));
    const std::string doc = MakePackage("hidden.vqx", ThreePages(), [](package::DocSettings& s) { s.ShowMenu = false; });

    environment_ = DetectEnvironment(dir_ / "vqxview");
    // Built by hand and not through Open, because the hook for choosing a file must be in place
    // before the window is shown; otherwise the real dialog would come up and wait.
    window_ = std::make_unique<MainWindow>(environment_, WindowServices{shell_, notifier_, sound_, screen_}, "");
    int asked = 0;
    window_->ChooseFileToOpen = [&](QWidget*) {
        ++asked;
        return QString::fromStdString(doc);
    };
    window_->show();
    QApplication::processEvents();
    EXPECT_EQ(asked, 1) << "File > Open at once";
    EXPECT_EQ(Caption(), "Home page");
    EXPECT_TRUE(window_->menuBar()->isVisible()) << "a document opened from the dialog leaves the window alone";
    // The document asks for a hidden menu, yet the menu is visible: its window settings are not
    // applied when it was chosen in the dialog.
    EXPECT_FALSE(window_->ApplyWindowSettings());
}

// Three ways to start are compared: with a good document, with a bad one, and with none. In each
// the window must stand at the same place and the Open dialog must look in the reader's folder,
// not in the program's.
TEST_F(MainWindowTest, EveryStartUpPathPutsTheWindowAtTheScreensCentreAndOpenLooksWhereTheReaderStarted)
{
    // An installed viewer in a folder of its own, started from the reader's folder.
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "reader");
    const std::string code = std::string("viewer code") + std::string(4, '\0');
    std::ofstream(dir_ / "bin" / "vqxview", std::ios::binary).write(code.data(), static_cast<std::streamsize>(code.size()));
    const std::string doc = MakePackage("doc.vqx", ThreePages());
    std::ofstream(dir_ / "bad.vqx") << "no package";

    struct Case {
        const char* how;
        std::string parameter;
    };
    const Case cases[] = {
        {"a document on the command line", doc},
        {"a file that is no document", (dir_ / "bad.vqx").string()},
        {"no document: the Open dialog at once", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Set again for every case, and before the environment is detected and the program folder
        // entered, because the folder current at this moment is the one that the dialog is later
        // expected to show.
        fs::current_path(dir_ / "reader");
        environment_ = DetectEnvironment(dir_ / "bin" / "vqxview");
        EnterProgramFolder(environment_);
        // The real dialog, closed as soon as it shows: where does it look?
        QString looked;
        QTimer closer;
        closer.setInterval(5);
        // The dialog is modal, so only a timer can look into it. The lambda writes to looked,
        // which is declared before the timer and therefore outlives it in every round of the loop.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                looked = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        closer.start();
        window_ = std::make_unique<MainWindow>(environment_, WindowServices{shell_, notifier_, sound_, screen_},
                                               c.parameter);
        window_->show();
        QApplication::processEvents();
        // The centre of the screen: (1280 - 740) / 2 = 270 across and (1024 - 580) / 2 = 222 down.
        EXPECT_EQ(window_->pos(), QPoint((1280 - 740) / 2, (1024 - 580) / 2));
        // With no document the dialog has already come and gone while the window was shown. In the
        // other cases it is called up here, and looked is emptied first so that an older value
        // can't pass for the new one.
        if (c.parameter.empty()) {
            EXPECT_EQ(looked.toStdString(), (dir_ / "reader").string());
        } else {
            looked.clear();
            window_->mnuOpen->trigger();
            EXPECT_EQ(looked.toStdString(), (dir_ / "reader").string());
        }
        window_.reset();
    }
}

// The first answer differs from the password only in its first letter's case, so it also shows
// that case counts. The wrong try must lead to another question and not to the end of the program.
TEST_F(MainWindowTest, PasswordAtOpeningWrongThenRightOpensAndCancelEndsTheProgram)
{
    auto locked = [](package::DocSettings& s) {
        s.Password = "Sesame";
        s.AskPasswordAtOpen = true;
    };
    const std::string doc = MakePackage("locked.vqx", ThreePages(), locked);
    // Queued before Open, since the question comes up while the window is being built.
    AnswerPasswords({"sesame", "Sesame"});
    Open(doc);
    EXPECT_EQ(Caption(), "Home page");
    EXPECT_FALSE(window_->EndRequested());
    window_.reset();

    AnswerPasswords({nullptr});
    environment_ = DetectEnvironment(dir_ / "viewer");
    // The window is not shown here: the wish to end must already be known after construction, so
    // that a program can leave without a window appearing. The single message also proves that the
    // wrong try above said nothing.
    window_ = std::make_unique<MainWindow>(environment_, WindowServices{shell_, notifier_, sound_, screen_}, doc);
    EXPECT_TRUE(window_->EndRequested());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please contact the author for the password."});
}

// A password without AskPasswordAtOpen guards the links and not the home page. A refusal is not
// remembered, so the next click asks again; once given, the password holds for the rest of this
// document's stay.
TEST_F(MainWindowTest, PasswordAtTheFirstLinkIsAskedUntilGivenThenNeverAgain)
{
    const std::string doc = MakePackage("doc.vqx", ThreePages(), [](package::DocSettings& s) { s.Password = "pw"; });
    MainWindow& w = Open(doc);
    EXPECT_EQ(Caption(), "Home page") << "no question before the first link";

    AnswerPasswords({nullptr});
    ClickFirstLink();
    EXPECT_EQ(Caption(), "Home page") << "after Cancel the link is not followed";
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please contact the author for the password."});
    EXPECT_FALSE(w.PasswordGiven());

    AnswerPasswords({"wrong", "pw"});
    ClickFirstLink();
    EXPECT_EQ(Caption(), "Page B");
    EXPECT_TRUE(w.PasswordGiven());

    // answered runs on through all tests, so only the difference counts. No answers are queued for
    // the click that follows: it must go through without a dialog.
    const int before = answered;
    ClickFirstLink();
    EXPECT_EQ(Caption(), "Page C");
    EXPECT_EQ(answered, before) << "asked once per document";
}

TEST_F(MainWindowTest, LinksThatLeaveThePackageGoToTheDesktopOrSaySo)
{
    // A case without a shellKind must not reach the desktop at all, and one without a message must
    // leave the reader undisturbed. shellFails makes the recorded shell report an error, so that
    // the text for a failed opening can be checked.
    struct Case {
        const char* href;
        std::optional<RecordingShell::Kind> shellKind;
        bool shellFails;
        const char* message;
    };
    const Case cases[] = {
        {"missing.html", std::nullopt, false, "That link is not available"},
        {"http://www.example.org/", RecordingShell::Kind::OpenAddress, false, nullptr},
        {"readme.txt", RecordingShell::Kind::OpenFile, false, nullptr},
        {"C:\\DOCS\\MISSING.HTM", RecordingShell::Kind::OpenFile, true, "Can't find file C:\\DOCS\\MISSING.HTM\n"},
        {"viewer --help", RecordingShell::Kind::StartProgram, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        notifier_.messages.clear();
        shell_.requests.clear();
        if (c.shellFails)
            shell_.outcomes.push_back(platform::Error{"no"});
        // Starting a program is the one kind that asks first, so its answer has to be queued
        // before the click.
        if (c.shellKind == RecordingShell::Kind::StartProgram)
            AnswerQuestions({"Start"});
        Open(MakePackage("doc.vqx", {{"index.html", LinkPage("Home page", c.href)}}));
        ClickFirstLink();
        EXPECT_EQ(Caption(), "Home page");
        if (c.shellKind) {
            ASSERT_EQ(shell_.requests.size(), 1u);
            EXPECT_EQ(shell_.requests[0].kind, *c.shellKind);
            // A bare file name in a link is resolved against the folder of the executable, which
            // here is also the document's folder.
            if (*c.shellKind == RecordingShell::Kind::OpenFile && std::string(c.href) == "readme.txt") {
                EXPECT_EQ(shell_.requests[0].target, (dir_ / "readme.txt").string()) << "from the program folder";
            }
        } else {
            EXPECT_TRUE(shell_.requests.empty());
        }
        if (c.message)
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(Messages().empty());
        window_.reset();
    }
}

// One answer decides for every program the document names, whether through a link or through the
// author's address in the menu. Opening the document again forgets that answer.
TEST_F(MainWindowTest, AProgramThatADocumentNamesStartsOnlyWhenTheReaderSaysSoOncePerDocument)
{
    const std::string doc = MakePackage(
        "doc.vqx", {{"index.html", "<title>Tools</title><a href=\"touch ~/notes/x\">Make a note</a>"
                                   "<p><a href=\"bin/report --out a/b.txt\">Report</a>"}},
        [](package::DocSettings& s) { s.AuthorURL = "xmessage hello"; });
    MainWindow& w = Open(doc);
    // Clicks on a link by its text: the text's position in the document is turned into a point,
    // then moved by the panel's corner and margin. y counts from the top of the document, so the
    // scrolled distance comes off: with y = 300 and ScrollY = 100 the click lands 200 below the
    // panel's top, plus 6 to be inside the line.
    auto click = [&](const char* text) {
        html::PageView& view = *w.Pane().ActiveView();
        const int32_t at = view.Doc().FindText(0, text, true);
        int16_t x = 0;
        int32_t y = 0;
        ASSERT_TRUE(view.Doc().PointOfPosition(*view.Doc().Services().Screen, at, x, y));
        const QPoint point(view.PanelRect().left + view.MarginWidth() + x + 2,
                           view.PanelRect().top + static_cast<int>(y - view.Doc().ScrollY) + 6);
        QTest::mouseClick(PageWidget(), Qt::LeftButton, {}, point);
        QApplication::processEvents();
    };

    // Only one answer is queued although three attempts follow. The two later ones must be settled
    // by the first refusal without a dialog.
    AnswerQuestions({"Cancel"});
    click("Make a note");
    EXPECT_EQ(asked, std::vector<std::string>{"This document wants to start: touch ~/notes/x"});
    click("Report");
    w.mnuWeb->trigger();
    EXPECT_EQ(asked.size(), 1u) << "the answer holds for the document";
    EXPECT_TRUE(shell_.requests.empty());
    EXPECT_TRUE(Messages().empty()) << "a refusal is no failure to tell";

    // Opened again, the document asks again.
    w.ChooseFileToOpen = [&](QWidget*) { return QString::fromStdString(doc); };
    // The document is replaced by itself, which drops the refusal. The new answer is queued
    // afterwards and again serves two links.
    w.mnuOpen->trigger();
    AnswerQuestions({"Start"});
    click("Make a note");
    click("Report");
    // Two in all: the question refused before and the one accepted now.
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_EQ(shell_.requests.size(), 2u);
    EXPECT_EQ(shell_.requests[0].kind, RecordingShell::Kind::StartProgram);
    // A program named without a folder stays a bare name, while bin/report below is resolved
    // against the document's folder. The arguments are passed on untouched, so a/b.txt and
    // ~/notes/x do not become full paths.
    EXPECT_EQ(shell_.requests[0].target, "touch");
    EXPECT_EQ(shell_.requests[0].arguments, std::vector<std::string>{"~/notes/x"}) << "paths stay as written";
    EXPECT_EQ(shell_.requests[0].workingFolder, dir_);
    EXPECT_EQ(shell_.requests[1].target, (dir_ / "bin" / "report").string());
    EXPECT_EQ(shell_.requests[1].arguments, (std::vector<std::string>{"--out", "a/b.txt"}));
}

// The first form points to a web address and the second to a member of the package, so the two
// Submit buttons tell the cases apart on one page. Only the second may change what is shown.
TEST_F(MainWindowTest, AFormWhoseActionIsAPageOfTheDocumentShowsItAndAnyOtherSubmitsNowhere)
{
    Open(MakePackage("doc.vqx", {{"index.html", "<title>Form page</title>"
                                                "<form action=\"http://example.com/find\"><input type=submit value=Away></form>"
                                                "<form action=thanks.html><input name=q value=v><input type=submit value=Send></form>"},
                                 {"thanks.html", "<title>Thanks</title><p>Received"}}));
    EXPECT_EQ(Caption(), "Form page");
    // Form controls are real child widgets of the page's widget, so they are found by type and
    // caption. The search is repeated for each use, and a button that is not there gives null.
    auto button = [&](const char* caption) -> QPushButton* {
        for (auto* b : PageWidget()->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        return nullptr;
    };
    ASSERT_NE(button("Away"), nullptr);
    QTest::mouseClick(button("Away"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Caption(), "Form page");
    EXPECT_TRUE(shell_.requests.empty()) << "a form's address is never opened on the desktop";
    QTest::mouseClick(button("Send"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Caption(), "Thanks");
    EXPECT_TRUE(Messages().empty());
}

// Steps count from 1 but the menu items from 0, so step 1 has its check mark at mnuFnt[0]. The
// document starts at step 3, and five clicks go through 4, 5, 1 and 2 back to 3.
TEST_F(MainWindowTest, FontButtonFiveTimesGoesRoundTheStepsMovingTheCheckMark)
{
    MainWindow& w = Open(MakePackage("doc.vqx", ThreePages()));
    EXPECT_TRUE(w.mnuFnt[2]->isChecked());
    const int expected[] = {4, 5, 1, 2, 3};
    for (int step : expected) {
        w.btnFont->click();
        EXPECT_EQ(w.FontSizeIndex(), step);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(w.mnuFnt[i]->isChecked(), i == step - 1) << "step " << step;
    }
    // After the full round the size is that of step 3 again, 12. The last menu item stands for
    // step 5, which is 16.
    EXPECT_EQ(w.Pane().DefFontSize(), 12);
    w.mnuFnt[4]->trigger();
    EXPECT_EQ(w.Pane().DefFontSize(), 16);
    EXPECT_EQ(Caption(), "Home page");
}

TEST_F(MainWindowTest, AFontSizeChangeReloadsThePageWhereTheReaderWas)
{
    std::string paragraphs;
    for (int i = 0; i < 200; ++i)
        paragraphs += "<p>Paragraph " + std::to_string(i) + " of a long page.</p>";
    MainWindow& w = Open(MakePackage("long.vqx", {{"index.html", LinkPage("Long", "x.html", paragraphs)}}));
    auto* page = PageWidget();
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(page, Qt::Key_PageDown);
    // The position holds the section in its upper 16 bits: 0x00120005 is section 18. After the
    // font has grown the lines break elsewhere, so only the section is compared and the distance
    // within it is left out.
    const int32_t before = w.Pane().ActiveView()->GetPosition();
    ASSERT_GT(before >> 16, 0) << "scrolled past the first section";
    w.btnFont->click();
    EXPECT_EQ(w.Pane().DefFontSize(), 14);
    EXPECT_EQ(w.Pane().ActiveView()->GetPosition() >> 16, before >> 16) << "the same section is at the top";
}

// Everything the window could show is switched off and the author asks for a borderless, maximised
// start. The exit button is then the visible way out.
TEST_F(MainWindowTest, ADocumentThatHidesMenuAndToolbarStartsBorderlessOverTheWholeScreen)
{
    auto kiosk = [](package::DocSettings& s) {
        s.ShowMenu = s.ShowBack = s.ShowForward = s.ShowHome = s.ShowRefresh = s.ShowPrint = s.ShowFont = false;
        s.StartMaximized = s.Borderless = s.ShowExitButton = true;
    };
    MainWindow& w = Open(MakePackage("kiosk.vqx", ThreePages(), kiosk));
    EXPECT_FALSE(w.menuBar()->isVisible());
    EXPECT_FALSE(w.pnlTop->isVisible());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.btnX->isVisible());
    // The window reaches 2 pixels past the screen on each side: 1280 + 4 = 1284 wide and 1024 + 4
    // = 1028 high, starting at -2.
    EXPECT_EQ(w.geometry(), QRect(-2, -2, 1284, 1028));
    w.btnX->click();
    EXPECT_FALSE(w.isVisible()) << "the exit button closes the window";
}

// The layout is taken from the document the window was started with, while the commands that
// belong to a document's content, such as Help, change with each one opened.
TEST_F(MainWindowTest, SomeButtonsHiddenArePackedAndALaterDocumentKeepsTheLayout)
{
    auto few = [](package::DocSettings& s) {
        s.ShowBack = s.ShowRefresh = s.ShowPrint = false;
        s.ShowMenu = false;
    };
    MainWindow& w = Open(MakePackage("few.vqx", ThreePages(), few));
    // The three buttons that are left close up from the edge at steps of 47: 2, then 49, then 96.
    // Gaps for the hidden ones would give larger numbers.
    EXPECT_EQ(w.btnForward->x(), 2);
    EXPECT_EQ(w.btnHome->x(), 49);
    EXPECT_EQ(w.btnFont->x(), 96);
    EXPECT_FALSE(w.menuBar()->isVisible());

    const std::string second =
        MakePackage("second.vqx", {{"index.html", LinkPage("Second", "x.html")}},
                    [](package::DocSettings& s) { s.HelpPage = "index.html"; });
    w.ChooseFileToOpen = [&](QWidget*) { return QString::fromStdString(second); };
    w.ControlClick(w.mnuOpen);
    EXPECT_EQ(Caption(), "Second");
    EXPECT_FALSE(w.menuBar()->isVisible()) << "the first document's layout stays";
    // The second document would show the Back button, since MakePackage turns it on by default, so
    // this fails if its toolbar settings were applied.
    EXPECT_TRUE(w.btnBack->isHidden());
    EXPECT_TRUE(w.mnuHlp->isEnabled()) << "help items follow the document";
}

// NoCopy and NoPrint have an effect only together with Restrict; the second document sets the same
// two without it and must have all commands. The link in between shows that a change of page does
// not switch printing on again.
TEST_F(MainWindowTest, RestrictionsOnCopyAndPrintDisableTheirCommandsOnlyWithRestrict)
{
    auto restricted = [](package::DocSettings& s) { s.Restrict = s.NoCopy = s.NoPrint = true; };
    MainWindow& w = Open(MakePackage("r.vqx", ThreePages(), restricted));
    EXPECT_FALSE(w.mnuCopyText->isEnabled());
    EXPECT_FALSE(w.mnuSelectAll->isEnabled());
    EXPECT_FALSE(w.btnPrint->isEnabled());
    EXPECT_FALSE(w.mnuPrint->isEnabled());
    ClickFirstLink();
    EXPECT_FALSE(w.btnPrint->isEnabled()) << "whatever is shown";
    window_.reset();

    auto notRestricted = [](package::DocSettings& s) { s.NoCopy = s.NoPrint = true; };
    MainWindow& u = Open(MakePackage("u.vqx", ThreePages(), notRestricted));
    EXPECT_TRUE(u.mnuCopyText->isEnabled());
    EXPECT_TRUE(u.btnPrint->isEnabled());
}

TEST_F(MainWindowTest, FindThroughTheDialogThatStaysOpenAndCopyTheSelection)
{
    MainWindow& w = Open(MakePackage("doc.vqx", {{"index.html", LinkPage("Home page", "b.html", "needle")}}));
    w.mnuFind->trigger();
    ASSERT_TRUE(w.dlgFind->isVisible());
    w.dlgFind->SetFindText("needle");
    w.dlgFind->findNext->click();
    // A successful search is silent, so the empty message list is the sign that the word was
    // found.
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(w.dlgFind->isVisible()) << "the find window stays open";
    w.dlgFind->SetFindText("haystack");
    w.dlgFind->findNext->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"'haystack' not found"});

    // Selecting everything after the failed search shows that the search left the page usable. The
    // link and the paragraph lie on different lines, so the copied text must contain a line end.
    w.mnuSelectAll->trigger();
    w.mnuCopyText->trigger();
    EXPECT_NE(QApplication::clipboard()->text().toStdString().find("Home page text needle"), std::string::npos)
        << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(QApplication::clipboard()->text().contains('\n'));
    EXPECT_FALSE(QApplication::clipboard()->text().contains('\r')) << "lines end as the desktop ends them";
}

// A page of the era in Windows characters meets a reader who types and reads the desktop's characters:
// the caption shows them, text typed into Find matches them (without case, the Windows quotes as the
// characters they stand for), a message names what was typed as it was typed, and a copy gives them.
TEST_F(MainWindowTest, FindAndCopySpeakTheDesktopsCharactersOnAPageOfWindowsCharacters)
{
    // The page holds single-byte Windows characters and names no character set. The literal is
    // split after the byte EF because the letter f that follows is a hexadecimal digit and would
    // be taken into the escape.
    MainWindow& w = Open(MakePackage("doc.vqx", {{"index.html", "<title>Caf\xE9</title><p>Le caf\xE9 na\xEF" "f "
                                                                "dit \x93oui\x94 pour 5 \x80.</p>"}}));
    EXPECT_EQ(Caption(), "Caf\u00E9");
    w.mnuFind->trigger();
    for (const char* typed : {"CAF\u00C9 NA\u00CFF", "\u201Coui\u201D pour 5 \u20AC"}) {
        SCOPED_TRACE(typed);
        w.dlgFind->SetFindText(QString::fromUtf8(typed));
        w.dlgFind->findNext->click();
        EXPECT_TRUE(Messages().empty()) << Messages().front();
        w.mnuCopyText->trigger();
        // Both sides are put into lower case because the copy gives the page's own spelling:
        // typing the first word in capitals finds it in small letters. The message printed above
        // is only fetched if that check fails, so the empty list is not read.
        EXPECT_EQ(QApplication::clipboard()->text().toLower(), QString::fromUtf8(typed).toLower());
    }
    // A Greek word has no place among the page's characters, so it can't be found, but the message
    // must still repeat it as typed.
    w.dlgFind->SetFindText(QString::fromUtf8("\u03A9\u03BC\u03AD\u03B3\u03B1"));
    w.dlgFind->findNext->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"'\u03A9\u03BC\u03AD\u03B3\u03B1' not found"});
}

// The same trimmed title has to turn up in four places: the caption, the history, the list of
// search results and the printed file.
TEST_F(MainWindowTest, PageTitlesAreShownWithoutTheBlanksAroundThem)
{
    MainWindow& w = Open(MakePackage("doc.vqx", {
        {"index.html", "<title>\n   Home Title \t</title><a href=b.html>Follow this link</a> a chime"},
        {"b.html", "<title>  Second Title  \n</title><p>The chime plays."},
    }));
    EXPECT_EQ(Caption(), "Home Title");
    ClickFirstLink();
    EXPECT_EQ(Caption(), "Second Title");
    ASSERT_EQ(w.Pane().HistoryCount(), 2);
    // Entry 1 is the page before the current one; the page shown now is the newest of the two.
    EXPECT_EQ(w.Pane().HistoryTitle(1), "Home Title");

    SearchPanel& panel = *w.pnlSearch;
    panel.OpenPanel();
    panel.edtQuery->setText("chime");
    QTest::keyClick(panel.edtQuery, Qt::Key_Return);
    // Results may be read only after the index is ready, so the wait stands between the Return key
    // and every look at the list.
    panel.WaitForIndex();
    ASSERT_EQ(panel.lstResults->count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(QRegularExpression("^(Home Title|Second Title) \\(").match(panel.lstResults->item(i)->text()).hasMatch())
            << panel.lstResults->item(i)->text().toStdString();

    const fs::path pdf = dir_ / "page.pdf";
    // Replaces the print dialog: the hook directs the printer into a PDF file, and returning true
    // stands for the reader's OK. The file can then be read by other tools.
    w.ChoosePrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    w.btnPrint->click();
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf.string())});
    ASSERT_TRUE(info.waitForFinished(20000));
    // The tool prints many lines, and the multiline option makes the anchors hold for the title's
    // line alone; a blank left at its end would break the match.
    EXPECT_TRUE(QRegularExpression("^Title: +Second Title$", QRegularExpression::MultilineOption)
                    .match(QString::fromUtf8(info.readAllStandardOutput()))
                    .hasMatch());
}

TEST_F(MainWindowTest, PrintingGoesThroughThePrintDialogIntoAPdf)
{
    MainWindow& w = Open(MakePackage("doc.vqx", ThreePages()));
    const fs::path pdf = dir_ / "page.pdf";
    int asked = 0;
    w.ChoosePrinter = [&](QPrinter& printer, QWidget*) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    w.btnPrint->click();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(fs::exists(pdf));
    QProcess text;
    // The dash sends the extracted text to standard output instead of a file. This proves that the
    // page's words were printed, which the existence of the PDF alone does not.
    text.start("pdftotext", {QString::fromStdString(pdf.string()), "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    EXPECT_NE(text.readAllStandardOutput().toStdString().find("Home page text"), std::string::npos);

    // Returning false stands for Cancel. The PDF of the first print is removed before the second
    // try, or its mere presence would look like a print.
    w.ChoosePrinter = [&](QPrinter&, QWidget*) { return false; };
    fs::remove(pdf);
    w.mnuPrint->trigger();
    EXPECT_FALSE(fs::exists(pdf)) << "a cancelled dialog prints nothing";
}

TEST_F(MainWindowTest, AnImageLinkOpensAsAPageAndABackgroundSoundIsPlayedFromATemporaryFile)
{
    const std::string wav = "RIFF fake wave bytes";
    MainWindow& w = Open(MakePackage(
        "doc.vqx", {{"index.html", LinkPage("Home page", "pic.gif", "<bgsound src=\"tune.wav\" loop=\"2\">")},
                    {"tune.wav", wav},
                    {"pic.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04"
                                            "\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                                            43)}}));
    // An ASSERT, because the lines below read the first entry. The sound reaches the device as a
    // file, although in the package it is only a member, so the bytes are compared to show that
    // they arrived whole.
    ASSERT_EQ(sound_.opened.size(), 1u);
    EXPECT_EQ(sound_.opened[0].filename(), "efms1.wav");
    EXPECT_EQ(sound_.bytes, wav);
    EXPECT_EQ(sound_.plays, 1);
    EXPECT_TRUE(w.Sound().DeviceOpen());
    const fs::path folder = sound_.opened[0].parent_path();
    EXPECT_NE(folder, fs::temp_directory_path()) << "a folder of this run's own";

    ClickFirstLink();
    // The picture is a very small GIF written out byte by byte. Its text is made with an explicit
    // length because it contains zero bytes, at the first of which an ordinary C string would end.
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
    EXPECT_NE(Caption(), "Home page") << "the picture is shown as a page of its own";
    EXPECT_TRUE(w.Sound().DeviceOpen()) << "going to another page does not stop the sound";
    window_.reset();
    EXPECT_FALSE(fs::exists(folder)) << "the temporary folder goes with the window";
}

// A picture of size x size in the given format, as a member holds it.
std::string Picture(const char* format, int size, QColor colour)
{
    // The picture is encoded into a byte array in memory, and no file is involved. If Qt could not
    // write the format, the result would be empty, which the logo test treats as a member that is
    // not to be added.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

TEST_F(MainWindowTest, TheLogoComesFromABmpOrIcoMemberAndItsClickOpensTheAuthorsSite)
{
    struct Case {
        const char* logoFile;
        std::string member;
        bool custom;          // the logo shown is the document's
        bool error;           // the reader is told
        const char* opened;   // what a click on the logo opens
    };
    const Case cases[] = {
        {"", "", false, false, "https://vqxview.example.org/"},
        {"logo.bmp", Picture("BMP", 20, Qt::red), true, false, "http://author.example/"},
        {"LOGO.ICO", Picture("ICO", 16, Qt::green), true, false, "http://author.example/"},
        // Another kind of picture leaves the logo as it was; the click still goes to the author.
        {"logo.gif", Picture("BMP", 20, Qt::red), false, false, "http://author.example/"},
        {"nothing.bmp", "", false, true, "http://author.example/"},
    };
    // Each case opens a window of its own. A logo that is named but has no bytes is left out of
    // the package, so nothing.bmp is the case of a logo that can't be found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logoFile);
        notifier_.messages.clear();
        shell_.requests.clear();
        auto pages = ThreePages();
        if (!c.member.empty())
            pages.push_back({c.logoFile, c.member});
        MainWindow& w = Open(MakePackage("logo.vqx", pages, [&](package::DocSettings& s) {
            s.LogoFile = c.logoFile;
            // Without a logo file the author's address is set nevertheless, to one that must not
            // be opened: the program's own logo leads to the program's site.
            s.AuthorURL = c.logoFile[0] ? "http://author.example/" : "http://not-for-the-default-logo.example/";
            s.ShowMenu = false;
        }));
        // The built-in logo is 46 wide and the test pictures are 20 and 16, so the width alone
        // tells whose logo is shown.
        EXPECT_EQ(w.Logo().width() != 46, c.custom);
        EXPECT_EQ(!Messages().empty(), c.error);
        EXPECT_FALSE(w.menuBar()->isVisible()) << "a bad logo does not keep the window from its layout";
        QTest::mouseClick(w.il, Qt::LeftButton);
        ASSERT_EQ(shell_.requests.size(), 1u);
        EXPECT_EQ(shell_.requests[0].target, c.opened);
        window_.reset();
    }
}

// Help and author pages are members of the package and must change the page without touching the
// desktop. That is why exactly one request is expected after the program's own site has been
// opened.
TEST_F(MainWindowTest, HelpAndAuthorItemsShowTheirPagesAndAreOffWithout)
{
    auto pages = ThreePages();
    MainWindow& w = Open(MakePackage("help.vqx", pages, [](package::DocSettings& s) {
        s.HelpPage = "b.html";
        s.AuthorPage = "sub\\c.html";
    }));
    EXPECT_TRUE(w.mnuHlp->isEnabled());
    EXPECT_TRUE(w.mnuAuth->isEnabled());
    EXPECT_FALSE(w.mnuWeb->isEnabled()) << "no AuthorURL";
    w.mnuHlp->trigger();
    EXPECT_EQ(Caption(), "Page B");
    w.mnuAuth->trigger();
    EXPECT_EQ(Caption(), "Page C");
    w.mnuVQXHome->trigger();
    ASSERT_EQ(shell_.requests.size(), 1u);
    EXPECT_EQ(shell_.requests[0].target, "https://vqxview.example.org/");
    window_.reset();

    MainWindow& bare = Open(MakePackage("bare.vqx", pages));
    EXPECT_FALSE(bare.mnuHlp->isEnabled());
    EXPECT_FALSE(bare.mnuAuth->isEnabled());
}

// The key goes to the page's widget and not to the window, so it has to travel up from the pane,
// which handles keys of its own.
TEST_F(MainWindowTest, EscapeClosesTheWindowAlsoFromThePane)
{
    MainWindow& w = Open(MakePackage("doc.vqx", ThreePages()));
    auto* page = PageWidget();
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// A file that is no package must be reported as an error, yet it must not end the program as a
// refused password does. Opening a good document afterwards shows that the window is still in
// working order.
TEST_F(MainWindowTest, AnInvalidFileLeavesAnEmptyWindowThatStillOpensDocuments)
{
    std::ofstream(dir_ / "bad.vqx") << "this is no package at all, only text";
    MainWindow& w = Open((dir_ / "bad.vqx").string());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(notifier_.messages[0].kind, RecordingNotifier::Kind::Error);
    EXPECT_FALSE(w.EndRequested());

    const std::string good = MakePackage("good.vqx", ThreePages());
    w.ChooseFileToOpen = [&](QWidget*) { return QString::fromStdString(good); };
    w.mnuOpen->trigger();
    EXPECT_EQ(Caption(), "Home page");
}

TEST_F(MainWindowTest, SearchAllPagesListsTheMatchingPagesAndStepsThroughTheirMatches)
{
    // Three of the four members contain the word, but the picture is not a page and must stay out
    // of the results. The capitals typed below also show that the search ignores case.
    MainWindow& w = Open(MakePackage("doc.vqx", {
        {"index.html", LinkPage("Home page", "b.html", "a chime once")},
        {"b.html", "<title>Sounds</title><p>The chime plays. Another chime, and a third chime.</p>"},
        {"pic.gif", "GIF89a chime"},
        {"sub\\c.html", "<title>Quiet</title><p>No sound here.</p>"},
    }));
    SearchPanel& panel = *w.pnlSearch;
    EXPECT_FALSE(panel.isVisible());
    ASSERT_TRUE(panel.mnuSearchAll->isEnabled());
    panel.mnuSearchAll->trigger();
    EXPECT_TRUE(panel.isVisible());
    QTest::keyClicks(panel.edtQuery, "CHIME");
    QTest::keyClick(panel.edtQuery, Qt::Key_Return);
    panel.WaitForIndex();
    ASSERT_EQ(panel.lstResults->count(), 2);
    EXPECT_EQ(panel.Results()[0].Member, "b.html");  // three matches before one
    EXPECT_EQ(panel.Results()[1].Member, "index.html");
    EXPECT_TRUE(panel.lstResults->item(0)->text().startsWith("Sounds (3)"));

    // Choosing a result shows its page with the first match selected; F3 goes on through the page
    // and then to the next page of the results, Shift+F3 back to the page before.
    QTest::mouseClick(panel.lstResults->viewport(), Qt::LeftButton, {},
                      panel.lstResults->visualItemRect(panel.lstResults->item(0)).center());
    EXPECT_EQ(Caption(), "Sounds");
    html::PageView* view = w.Pane().ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SelText(), "chime");
    // The page has three matches. The click selected the first; the first F3 goes to the second,
    // the next to the third, and one more leaves the page for the following result. The page's
    // widget is asked for anew at each key, because that last step changes it.
    const int32_t first = view->SelStart();
    QTest::keyClick(PageWidget(), Qt::Key_F3);
    EXPECT_GT(w.Pane().ActiveView()->SelStart(), first);
    QTest::keyClick(PageWidget(), Qt::Key_F3);
    QTest::keyClick(PageWidget(), Qt::Key_F3);
    EXPECT_EQ(Caption(), "Home page");
    EXPECT_EQ(w.Pane().ActiveView()->SelText(), "chime");
    EXPECT_EQ(panel.CurrentResult(), 1);
    QTest::keyClick(PageWidget(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Caption(), "Sounds");

    // Nothing found says so; the About box keeps F3 while the panel is closed.
    panel.edtQuery->setText("nowhere");
    QTest::keyClick(panel.edtQuery, Qt::Key_Return);
    // No wait is needed here: the index was finished for the first search, so this one is answered
    // at once.
    EXPECT_EQ(panel.lstResults->count(), 0);
    EXPECT_TRUE(panel.lblStatus->text().startsWith("No page holds"));
}

// The search panel takes words typed in the desktop's characters and lists titles and snippets in them,
// for a page in UTF-8 and for one of the era in Windows characters alike.
TEST_F(MainWindowTest, SearchAllPagesSpeaksTheDesktopsCharactersForEveryPage)
{
    // One page names UTF-8 as its character set and the other holds single Windows bytes without
    // naming any. The word with the accent occurs in both, stored as different bytes, and must be
    // found in both.
    MainWindow& w = Open(MakePackage("doc.vqx", {
        {"index.html", "<meta charset=utf-8><title>\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC</title>"
                       "<p>\u039C\u03B9\u03B1 \u03C3\u03B5\u03BB\u03AF\u03B4\u03B1 \u4E2D\u6587 caf\u00E9.</p>"},
        {"b.html", "<title>Caf\xE9</title><p>Un caf\xE9 \x93noir\x94.</p>"},
    }));
    SearchPanel& panel = *w.pnlSearch;
    panel.mnuSearchAll->trigger();
    struct Case {
        const char* typed;
        std::vector<std::string> titles;
        const char* snippetHolds;
    };
    const Case cases[] = {
        {"\u03C3\u03B5\u03BB\u03AF\u03B4\u03B1", {"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"}, "\u03C3\u03B5\u03BB\u03AF\u03B4\u03B1 \u4E2D\u6587"},
        {"caf\u00E9", {"Caf\u00E9", "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"}, "caf\u00E9"},
        {"noir", {"Caf\u00E9"}, "\u201Cnoir\u201D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        panel.edtQuery->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(panel.edtQuery, Qt::Key_Return);
        panel.WaitForIndex();
        ASSERT_EQ(panel.lstResults->count(), static_cast<int>(c.titles.size()));
        std::vector<std::string> titles;
        for (int i = 0; i < panel.lstResults->count(); ++i) {
            const QString item = panel.lstResults->item(i)->text();
            // An item reads as title, then a bracket with the number of matches, so the title is
            // what stands before the first " (".
            titles.push_back(item.left(item.indexOf(" (")).toStdString());
        }
        // The titles are compared without regard to their rank. Sorting goes by bytes, so the
        // title in Latin letters comes before the Greek one, and the table lists them in that
        // order.
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, c.titles);
        EXPECT_TRUE(panel.lstResults->item(0)->text().contains(QString::fromUtf8(c.snippetHolds)))
            << panel.lstResults->item(0)->text().toStdString();
    }
}

// On the wide screen a window of 740 leaves 540 pixels into which it can grow for the panel, while
// at 800 only 60 are left and the page has to give up some width. In both cases closing the panel
// must restore the sizes exactly.
TEST_F(MainWindowTest, TheSearchPanelIsASideAreaThatLeavesThePageItsWidthWhereTheScreenHasRoom)
{
    struct Case {
        const char* how;
        platform::Size screen;
        bool pageKeepsWidth;
    };
    const Case cases[] = {
        {"room on the screen", {1280, 1024}, true},
        {"a screen the window nearly fills", {800, 1024}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Replaced before Open, since the window takes its place and size from the screen when it
        // starts.
        screen_ = platform::testing::FixedScreen{{}, c.screen};
        // A table as wide as the page, which a narrower page shows only with a horizontal bar.
        MainWindow& w = Open(MakePackage("doc.vqx", {{"index.html", "<title>Wide</title><table width=100%><tr><td>"
                                                                    "A wide table</td></tr></table>"}}));
        QApplication::processEvents();
        // Both widths are noted before the panel opens, as the measure for the page while it is
        // open and for everything after it closes.
        const int windowWidth = w.width();
        const int pageWidth = PageWidget()->width();
        w.pnlSearch->mnuSearchAll->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(w.pnlSearch->isVisible());
        EXPECT_GE(w.pnlSearch->width(), w.pnlSearch->minimumWidth());
        EXPECT_LE(w.frameGeometry().right(), c.screen.width) << "the window stays on the screen";
        if (c.pageKeepsWidth) {
            EXPECT_EQ(PageWidget()->width(), pageWidth);
            EXPECT_FALSE(PageWidget()->HorizontalScrollBar()->isVisible());
        }
        EXPECT_TRUE(w.pnlSearch->features() & QDockWidget::DockWidgetClosable);

        w.pnlSearch->close();  // its close button
        QApplication::processEvents();
        EXPECT_EQ(w.width(), windowWidth) << "the width goes back with the panel";
        EXPECT_EQ(PageWidget()->width(), pageWidth);
        window_.reset();
    }
}

// The same file is opened twice: the first time the index has to be made, the second time it must
// come from the cache. The results have to be equal, or the kept index would have lost something.
TEST_F(MainWindowTest, SearchAllPagesUsesTheIndexKeptFromTheLastOpening)
{
    const std::string path = MakePackage("doc.vqx", {
        {"index.html", LinkPage("Home page", "b.html", "a chime once")},
        {"b.html", "<title>Sounds</title><p>The chime plays. Another chime, and a third chime.</p>"},
    });
    std::vector<std::string> members[2];
    for (int opening = 0; opening < 2; ++opening) {
        MainWindow& w = Open(path);
        SearchPanel& panel = *w.pnlSearch;
        panel.OpenPanel();
        panel.edtQuery->setText("chime");
        QTest::keyClick(panel.edtQuery, Qt::Key_Return);
        panel.WaitForIndex();
        // False for the first opening, which starts with the fixture's empty cache, and true for
        // the second.
        EXPECT_EQ(panel.IndexWasKept(), opening == 1);
        for (const search::SearchResult& result : panel.Results())
            members[opening].push_back(result.Member);
    }
    EXPECT_EQ(members[0], (std::vector<std::string>{"b.html", "index.html"}));
    EXPECT_EQ(members[1], members[0]);
    // In the test's own cache, where the fixture put it.
    EXPECT_TRUE(fs::exists(cacheHome_.Path() / "vqx"));
}

// Two limits are checked. A document that hides the menu and all buttons offers no search, not
// even when the panel is opened by a direct call, and a document with a password gives no results
// until it has been entered.
TEST_F(MainWindowTest, SearchAllPagesRespectsTheDocumentsSettingsAndItsPassword)
{
    Open(MakePackage("bare.vqx", ThreePages(), [](package::DocSettings& s) {
        s.ShowMenu = s.ShowBack = s.ShowForward = s.ShowHome = s.ShowRefresh = s.ShowPrint = s.ShowFont = false;
    }));
    EXPECT_FALSE(window_->pnlSearch->mnuSearchAll->isEnabled());
    window_->pnlSearch->OpenPanel();
    EXPECT_FALSE(window_->pnlSearch->isVisible());

    MainWindow& w = Open(MakePackage("locked.vqx", ThreePages(), [](package::DocSettings& s) {
        s.Password = "Secret";
        s.AskPasswordAtOpen = false;
    }));
    SearchPanel& panel = *w.pnlSearch;
    panel.OpenPanel();
    panel.edtQuery->setText("Page");
    // The query itself brings up the question, since the results would show text from pages behind
    // the password. Cancel leaves the list empty and the query in place, so the second Return
    // repeats the same search.
    AnswerPasswords({nullptr});
    QTest::keyClick(panel.edtQuery, Qt::Key_Return);
    panel.WaitForIndex();
    EXPECT_EQ(panel.lstResults->count(), 0);
    EXPECT_FALSE(w.PasswordGiven());
    AnswerPasswords({"Secret"});
    QTest::keyClick(panel.edtQuery, Qt::Key_Return);
    panel.WaitForIndex();
    EXPECT_TRUE(w.PasswordGiven());
    // All three pages hold the word in their texts, in capital or small letters.
    EXPECT_EQ(panel.lstResults->count(), 3);
}

TEST_F(MainWindowTest, PrintFollowsTheFrameThatHasTheFocus)
{
    MainWindow& w = Open(MakePackage("frames.vqx", {
        {"index.html", "<html><head><title>Frames</title></head><frameset cols=\"50%,50%\">"
                       "<frame src=\"left.html\" name=\"left\"><frame src=\"right.html\" name=\"right\"></frameset></html>"},
        {"left.html", LinkPage("Left", "right.html")},
        {"right.html", LinkPage("Right", "left.html")},
    }));
    QApplication::processEvents();
    // A frame set shows one visible viewer for each frame, so all of them are collected here
    // instead of taking the first.
    std::vector<html::qt::PageViewWidget*> frames;
    for (auto* widget : w.HTML->findChildren<html::qt::PageViewWidget*>())
        if (widget->isVisible())
            frames.push_back(widget);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(w.btnPrint->isEnabled());  // no frame is the active one yet
    // Giving one frame the focus makes it the active view, and only then is there a single page
    // that the Print button can mean.
    frames[1]->setFocus();  // as Tab or a click would
    QApplication::processEvents();
    EXPECT_NE(w.Pane().ActiveView(), nullptr);
    EXPECT_TRUE(w.btnPrint->isEnabled());
}

// The window keeps the reader's places in the user's state folder: here one of the test's own, as a new
// user's would be, so that every run starts with nothing remembered.
class ReaderPlaceTest : public MainWindowTest {
protected:
    // A home page that links to a page long enough to be left in its middle.
    std::vector<std::pair<std::string, std::string>> LongDocument(const std::string& extra = "")
    {
        // Eighty paragraphs make the page several screens long. extra changes only a page that no
        // link leads to, so a test can alter the package file while the pages the reader visits
        // stay the same.
        std::string paragraphs;
        for (int i = 0; i < 80; ++i)
            paragraphs += "<p>Paragraph " + std::to_string(i) + " of the long page, with words enough to wrap.";
        return {{"index.html", LinkPage("Home page", "long.html")},
                {"long.html", LinkPage("Long page", "index.html", paragraphs)},
                {"extra.html", extra}};
    }
    // Looks the widget up at each call, because a change of font or page can put another viewer in
    // its place. It must be called only while a page is visible.
    html::PageView& View() { return PageWidget()->View(); }
    // The section at the top of the view, whatever distance into it.
    int TopSection() { return View().GetPosition() >> 16; }

    // A member of the derived class is built after the base's members, so dir_ is ready, and is
    // destroyed after TearDown has closed the window. What the window saves on closing therefore
    // still goes to the test's own folder.
    test_support::ScopedEnvironment state_{"XDG_STATE_HOME", (dir_ / "state").c_str()};
};

TEST_F(ReaderPlaceTest, AReopenedDocumentShowsThePagePlaceAndFontStepItWasLeftAtAlsoAtAnotherWidth)
{
    const std::string doc = MakePackage("doc.vqx", LongDocument());
    {
        MainWindow& w = Open(doc);
        ClickFirstLink();
        ASSERT_EQ(Caption(), "Long page");
        w.SetFontSize(4);
        for (int i = 0; i < 6; ++i)
            View().KeyDown(html::ViewKey::PageDown);
    }
    // The position is taken after the font change and the scrolling. At the same width it must
    // come back exactly; in the narrower window only the section can be compared, since the lines
    // break differently.
    const int32_t left = View().GetPosition();
    ASSERT_GT(left >> 16, 10);
    // The place is saved when the window goes, so the second window must not be opened before this
    // line.
    window_.reset();  // the program ends

    MainWindow& w = Open(doc);
    EXPECT_EQ(Caption(), "Long page");
    EXPECT_EQ(w.FontSizeIndex(), 4);
    EXPECT_TRUE(w.mnuFnt[3]->isChecked());
    EXPECT_EQ(View().GetPosition(), left);
    // Narrower, the same paragraph stays at the top.
    w.resize(480, 580);
    QApplication::processEvents();
    EXPECT_EQ(TopSection(), left >> 16);
    EXPECT_TRUE(notifier_.messages.empty());
}

TEST_F(ReaderPlaceTest, AFrameSetReopensWithEachFrameWhereTheReaderLeftIt)
{
    std::string paragraphs;
    for (int i = 0; i < 60; ++i)
        paragraphs += "<p>Paragraph " + std::to_string(i) + " of a page longer than its frame.";
    const std::string doc = MakePackage("frames.vqx", {
        {"index.html", "<html><head><title>Frames</title></head><frameset cols=\"40%,60%\">"
                       "<frame src=\"menu.html\" name=\"menu\"><frame src=\"intro.html\" name=\"main\"></frameset>"},
        {"menu.html", "<html><body><a href=\"long.html\" target=\"main\">Follow this link</a>" + paragraphs},
        {"intro.html", LinkPage("Intro", "index.html")},
        {"long.html", LinkPage("Long page", "index.html", paragraphs)},
    });
    const fs::path stateFile = dir_ / "state" / "vqxview" / "state.ini";
    // Gives a copy of the current frame list. It is asked for again after each opening, because
    // the frames belong to the frame set shown at that moment.
    auto frames = [this] { return window_->Pane().CurrentFrameSet().AllFrames; };
    // Mouse clicks need the widget, while a frame knows only its view, so the visible widgets are
    // searched for the one that belongs to it.
    auto widgetOf = [this](html::PageView* view) -> html::qt::PageViewWidget* {
        for (auto* widget : window_->HTML->findChildren<html::qt::PageViewWidget*>())
            if (widget->isVisible() && &widget->View() == view)
                return widget;
        return nullptr;
    };
    int32_t menuLeft = 0, mainLeft = 0;
    {
        Open(doc);
        ASSERT_EQ(frames().size(), 2u);
        html::qt::PageViewWidget* menu = widgetOf(frames()[0]->Viewer());
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(30, 12));
        QApplication::processEvents();
        ASSERT_EQ(frames()[1]->Source, "long.html");
        for (int i = 0; i < 3; ++i)
            frames()[1]->Viewer()->KeyDown(html::ViewKey::PageDown);
        frames()[0]->Viewer()->KeyDown(html::ViewKey::PageDown);
        menuLeft = frames()[0]->Viewer()->GetPosition();
        mainLeft = frames()[1]->Viewer()->GetPosition();
        // The two frames are left at different places, three pages down and one, and neither at
        // the top. If the places were swapped or one was lost on reopening, the comparisons below
        // would show it.
        ASSERT_GT(mainLeft >> 16, menuLeft >> 16);
        ASSERT_GT(menuLeft >> 16, 0);
    }
    window_.reset();

    MainWindow& w = Open(doc);
    ASSERT_EQ(frames().size(), 2u);
    EXPECT_EQ(frames()[0]->Source, "menu.html");
    EXPECT_EQ(frames()[0]->Viewer()->GetPosition(), menuLeft);
    EXPECT_EQ(frames()[1]->Source, "long.html");
    EXPECT_EQ(frames()[1]->Viewer()->GetPosition(), mainLeft);
    EXPECT_EQ(frames()[1]->Viewer()->PageTitle(), "Long page");
    // Reopened is where the reader starts: there is nothing to go back to, and Back from the next page
    // the frame is led to comes back to the place it was reopened at.
    EXPECT_FALSE(w.Pane().BackButtonEnabled());
    // Leads the frame on without a click, so that Back has one step to undo, the first since the
    // document was reopened.
    frames()[1]->LoadIntoFrame("intro.html", {}, true);
    ASSERT_EQ(frames()[1]->Viewer()->PageTitle(), "Intro");
    w.Pane().HistoryBack();
    EXPECT_EQ(frames()[1]->Source, "long.html");
    EXPECT_EQ(frames()[1]->Viewer()->GetPosition(), mainLeft);
    EXPECT_TRUE(notifier_.messages.empty());
    // Closing the window writes the state file, which the next lines read and then damage.
    window_.reset();

    std::ifstream in(stateFile);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the cases below write to the same file.
    in.close();
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    };
    // Each case spoils one entry. Frames are numbered from 1 in the file, so number 2 is
    // frames()[1] in the code. The third case puts an x before the digits, which makes a position
    // like 123 read x123.
    const Case cases[] = {
        {"a frame of another name", "frames\\2\\name=MAIN", "frames\\2\\name=OTHER"},
        {"fewer frames than the set has", "frames\\size=2", "frames\\size=1"},
        {"a position that is no number", "frames\\2\\position=", "frames\\2\\position=x"},
        {"a page the document does not hold", "frames\\2\\page=long.html", "frames\\2\\page=gone.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the good text read above, because the window of the case before
        // has written the file again on closing. Only one entry is therefore wrong at a time.
        std::string text = written;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << written;
        std::ofstream(stateFile, std::ios::trunc) << text.replace(at, std::string(c.from).size(), c.to);
        Open(doc);
        ASSERT_EQ(frames().size(), 2u);
        // The spoiled place is dropped and the frame shows the page its frame set names, from the
        // top. The document opens without a word to the reader.
        EXPECT_EQ(frames()[1]->Source, "intro.html");
        EXPECT_EQ(frames()[1]->Viewer()->GetPosition() >> 16, 0);
        EXPECT_EQ(Caption(), "Frames");
        window_.reset();
    }
}

// A remembered place is worth nothing if the document or the record of it has changed, and neither
// case may disturb the reader with a message.
TEST_F(ReaderPlaceTest, ARewrittenDocumentOrADamagedStateFileStartsAtTheHomePage)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the document was rewritten", [this] { MakePackage("doc.vqx", LongDocument("<p>more")); }},
        {"the state file was damaged",
         [this] { std::ofstream(dir_ / "state" / "vqxview" / "state.ini", std::ios::trunc) << "[places\n\x01\xff"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing may be left from the case before, so each one makes its own state from the
        // start.
        fs::remove_all(dir_ / "state");
        const std::string doc = MakePackage("doc.vqx", LongDocument());
        Open(doc);
        ClickFirstLink();
        ASSERT_EQ(Caption(), "Long page");
        window_.reset();
        // Shows that a place really was saved. Otherwise the home page would come up for the wrong
        // reason and the test would prove nothing.
        ASSERT_TRUE(fs::exists(dir_ / "state" / "vqxview" / "state.ini"));
        // Runs between the two openings: after the first window has saved and before the second
        // one reads.
        c.change();
        Open(doc);
        EXPECT_EQ(Caption(), "Home page");
        EXPECT_TRUE(notifier_.messages.empty());
        window_.reset();
    }
}

TEST_F(ReaderPlaceTest, APasswordIsAskedAgainAndNeverKept)
{
    // Asked at opening: asked again at the next opening, and a refusal still ends the program.
    const std::string atOpen = MakePackage("open.vqx", LongDocument(), [](package::DocSettings& s) {
        s.Password = "Sesame";
        s.AskPasswordAtOpen = true;
    });
    AnswerPasswords({"Sesame"});
    Open(atOpen);
    ClickFirstLink();
    window_.reset();
    // The counter shows that the second opening asks exactly once: returning to a page behind the
    // password must not bring a second question after the one at the start.
    const int before = answered;
    AnswerPasswords({"Sesame"});
    Open(atOpen);
    EXPECT_EQ(answered, before + 1);
    EXPECT_EQ(Caption(), "Long page");
    window_.reset();
    AnswerPasswords({nullptr});
    EXPECT_TRUE(Open(atOpen).EndRequested());
    window_.reset();

    // Asked at the first link: the page left is one a link leads to, so the password comes first;
    // refused, the document starts at its home page.
    const std::string atLink = MakePackage("link.vqx", LongDocument(), [](package::DocSettings& s) { s.Password = "Quokka7"; });
    AnswerPasswords({"Quokka7"});
    Open(atLink);
    ClickFirstLink();
    ASSERT_EQ(Caption(), "Long page");
    window_.reset();
    // Here nothing is asked for the home page itself, but going back to the remembered page counts
    // as following a link, so one question comes while the document opens.
    const int asked = answered;
    AnswerPasswords({"Quokka7"});
    Open(atLink);
    EXPECT_EQ(answered, asked + 1);
    EXPECT_EQ(Caption(), "Long page");
    window_.reset();
    AnswerPasswords({nullptr});
    Open(atLink);
    EXPECT_EQ(Caption(), "Home page");
    window_.reset();

    // Read after the last window has closed. Finding the page's name first shows that this is the
    // file in which places are kept, so that the absence of both passwords means something.
    std::ifstream in(dir_ / "state" / "vqxview" / "state.ini");
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(kept.find("long.html"), std::string::npos);
    EXPECT_EQ(kept.find("Sesame"), std::string::npos);
    EXPECT_EQ(kept.find("Quokka7"), std::string::npos);
}

TEST_F(ReaderPlaceTest, ABorderlessDocumentTheAuthorOpensFullScreenKeepsTheAuthorsStart)
{
    const std::string doc = MakePackage("show.vqx", LongDocument(), [](package::DocSettings& s) {
        s.StartMaximized = s.Borderless = true;
    });
    Open(doc);
    ClickFirstLink();
    ASSERT_EQ(Caption(), "Long page");
    window_.reset();
    // The first run was left on the long page, yet the author's full-screen start goes before the
    // reader's place.
    MainWindow& w = Open(doc);
    EXPECT_EQ(Caption(), "Home page");
    // Opened again from the menu, in a window it does not shape, it is a document like any other.
    ClickFirstLink();
    w.OpenRecent(RecentDocument{fs::absolute(doc).string(), false});
    EXPECT_EQ(Caption(), "Long page");
}

TEST_F(ReaderPlaceTest, TheZoomGoesByStepsIsShownIsKeptForEachDocumentAndNeverReachesPrinting)
{
    const std::string a = MakePackage("a.vqx", LongDocument());
    const std::string b = MakePackage("b.vqx", ThreePages());
    MainWindow& w = Open(a);
    EXPECT_EQ(w.Zoom(), 100);
    EXPECT_FALSE(w.statusBar()->isVisible());
    // Prints through a recording printer and returns what each page received. The range up to 9999
    // is simply wider than the document, so all its pages are compared.
    auto print = [&] {
        platform::testing::FakePrinter printer;
        w.Pane().PrintPages(printer, 1, 9999);
        return printer.pages;
    };
    const auto printedAtActualSize = print();
    // Two empty prints would be equal as well, so the first one must hold something before it can
    // serve as the measure.
    ASSERT_FALSE(printedAtActualSize.empty() || printedAtActualSize[0].empty());
    // The steps up from 100 are 110, 125 and 150: two menu commands give 125, and the turn of the
    // wheel below gives 150.
    w.mnuZoomIn->trigger();
    w.mnuZoomIn->trigger();
    EXPECT_EQ(w.Zoom(), 125);
    EXPECT_EQ(PageWidget()->View().Zoom(), 125);
    EXPECT_TRUE(w.statusBar()->isVisible());
    EXPECT_EQ(w.lblZoom->text().toStdString(), "Zoom 125 %");
    // Ctrl and the wheel over the page: a step a notch; the page does not scroll.
    const QPointF at(100, 100);
    // A positive angle of 120 is one notch away from the reader. Without the Ctrl key the same
    // event would be an ordinary scroll, which is why the page's position is checked too.
    QWheelEvent wheel(at, PageWidget()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(PageWidget(), &wheel);
    EXPECT_EQ(w.Zoom(), 150);
    EXPECT_EQ(PageWidget()->View().VerticalPosition(), 0);
    EXPECT_EQ(print(), printedAtActualSize);
    // The ends of the steps.
    w.SetZoom(1000);
    EXPECT_EQ(w.Zoom(), 300);
    EXPECT_FALSE(w.mnuZoomIn->isEnabled());
    // Twenty is more than the number of steps down to 50. The command is disabled there, and
    // triggering a disabled action does nothing.
    for (int i = 0; i < 20; ++i)
        w.mnuZoomOut->trigger();
    EXPECT_EQ(w.Zoom(), 50);
    EXPECT_FALSE(w.mnuZoomOut->isEnabled());
    w.SetZoom(200);

    // Each document its own: another one opens at 100 %, the first comes back at 200 %, in this run
    // and the next.
    w.OpenDocument(b, false);
    EXPECT_EQ(w.Zoom(), 100);
    w.OpenRecent(RecentDocument{fs::absolute(a).string(), false});
    EXPECT_EQ(w.Zoom(), 200);
    window_.reset();
    MainWindow& again = Open(a);
    EXPECT_EQ(again.Zoom(), 200);
    EXPECT_EQ(PageWidget()->View().Zoom(), 200);
    again.mnuActualSize->trigger();
    EXPECT_EQ(again.Zoom(), 100);
    // The status bar is shown only for the sake of the zoom, so it goes away at actual size.
    EXPECT_FALSE(again.statusBar()->isVisible());
}

TEST_F(ReaderPlaceTest, TheZoomKeysWorkAlsoInADocumentThatHidesTheMenu)
{
    MainWindow& w = Open(MakePackage("bare.vqx", ThreePages(), [](package::DocSettings& s) { s.ShowMenu = false; }));
    ASSERT_FALSE(w.menuBar()->isVisible());
    // Shortcuts reach only the active window, so the test waits until this one is. The point is
    // that the keys work although the menu their commands belong to is hidden.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    PageWidget()->setFocus();
    struct Press {
        QKeyCombination key;
        int zoom;
    };
    // The presses build on each other: 100, 110, 125, 110 and back to 100. Ctrl with the equals
    // key counts as zooming in, as on keyboards where plus needs Shift.
    for (const Press& press : {Press{Qt::ControlModifier | Qt::Key_Plus, 110}, Press{Qt::ControlModifier | Qt::Key_Equal, 125},
                               Press{Qt::ControlModifier | Qt::Key_Minus, 110}, Press{Qt::ControlModifier | Qt::Key_0, 100}}) {
        QTest::keyClick(PageWidget(), press.key.key(), press.key.keyboardModifiers());
        EXPECT_EQ(w.Zoom(), press.zoom) << press.zoom;
    }
}

TEST_F(ReaderPlaceTest, RecentDocumentsListsTheDocumentsOpenedNewestFirstAndOpensThemWithClear)
{
    std::vector<std::string> docs;
    for (const char* name : {"one.vqx", "two & more.vqx", "three.vqx"})
        docs.push_back(MakePackage(name, ThreePages()));
    MainWindow& w = Open(docs[0]);
    w.OpenDocument(docs[1], false);
    w.OpenDocument(docs[2], false);
    // The menu is filled anew before it is read, since its entries follow the documents opened so
    // far. Separators are given as a dash so that the whole menu can be compared as one list.
    auto captions = [&] {
        w.UpdateRecentMenu();
        std::vector<std::string> texts;
        for (QAction* action : w.mnuRecent->actions())
            texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return texts;
    };
    // In a menu text a single & marks the access key, so the one in the file name has to be
    // doubled to be shown, while the one before the number is meant as a mark.
    EXPECT_EQ(captions(), (std::vector<std::string>{"&1 " + docs[2], "&2 " + dir_.string() + "/two && more.vqx",
                                                    "&3 " + docs[0], "-", "&Clear"}));
    // The second entry is the document opened before the last. Opening it moves it to the top
    // instead of listing it twice.
    w.mnuRecent->actions()[1]->trigger();
    EXPECT_EQ(captions()[0], "&1 " + dir_.string() + "/two && more.vqx");
    EXPECT_FALSE(w.ApplyWindowSettings());
    w.mnuClearRecent->trigger();
    EXPECT_EQ(captions(), (std::vector<std::string>{"&Clear"}));
    EXPECT_FALSE(w.mnuClearRecent->isEnabled());
}


// A damaged picture, tile or background sound costs only itself: the window shows the page with all its
// text, never its error page, and says nothing.
TEST_F(MainWindowTest, ADamagedPictureTileOrSoundLeavesThePageShown)
{
    // Written without MakePackage, which has no way to pass options for a single member. Damage
    // here means a checksum that is off by 1 while the bytes themselves are stored as given.
    base::MemoryStream bytes;
    package::PackageWriter writer(bytes);
    writer.Settings.HomePage = "index.html";
    writer.AddMember("index.html", "<title>Damaged</title><body background=tile.png><bgsound src=tune.wav>"
                                   "<p>Words before <img src=\"pic.png\"> and words after</p>");
    package::MemberOptions damaged;
    damaged.checkSumDelta = 1;
    const std::string data = "\x89PNG\r\n\x1a\n and the rest of a picture or a sound";
    for (const char* name : {"PIC.PNG", "TILE.PNG", "TUNE.WAV"})
        writer.AddMember(name, reinterpret_cast<const uint8_t*>(data.data()), data.size(), 0, damaged);
    writer.Finish();
    const fs::path path = dir_ / "damaged.vqx";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.Bytes().size()));

    MainWindow& w = Open(path.string());
    html::PageView& view = *w.Pane().ActiveView();
    // FindText gives the position of the text, or a negative number if it is not there. The words
    // on both sides of the picture must be found, and the words of the error page must not.
    EXPECT_GE(view.Doc().FindText(0, "Words before", true), 0);
    EXPECT_GE(view.Doc().FindText(0, "and words after", true), 0);
    EXPECT_LT(view.Doc().FindText(0, "Can't load", true), 0);
    EXPECT_TRUE(notifier_.messages.empty());
}

// The window's first Tab goes straight to the page's first link, and Enter there follows it as a click
// would, through the window's handling of links: a member of the package, then the desktop's shell.
TEST_F(MainWindowTest, TabFromTheWindowReachesThePagesFirstLinkAndEnterFollowsIt)
{
    MainWindow& w = Open(MakePackage("keys.vqx", {
        {"index.html", "<html><head><title>Home</title></head><body><p>Words first."
                       "<p><a href=\"two.html\">Two</a> <a href=\"http://example.org/\">Away</a></body></html>"},
        {"two.html", LinkPage("Two", "index.html")},
    }));
    QApplication::processEvents();
    // The key is sent to the window itself, with nothing on the page focused yet. The toolbar must
    // not take the first Tab.
    QTest::keyClick(&w, Qt::Key_Tab);
    QApplication::processEvents();
    auto* page = PageWidget();
    ASSERT_EQ(QApplication::focusWidget(), page);
    const std::optional<html::FocusStop> stop = page->View().FocusedStop();
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->Link.Url, "two.html");
    QTest::keyClick(page, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle().toStdString(), "Two");

    w.Pane().HistoryBack();
    QApplication::processEvents();
    // Fetched again, because going back may show another viewer than the one that followed the
    // link.
    page = PageWidget();
    page->setFocus();
    // The first Tab stops at the link to the second page and the next at the web address, which
    // the shell and not the package has to open.
    QTest::keyClick(page, Qt::Key_Tab);
    QTest::keyClick(page, Qt::Key_Tab);
    ASSERT_TRUE(page->View().FocusedStop().has_value());
    EXPECT_EQ(page->View().FocusedStop()->Link.Url, "http://example.org/");
    QTest::keyClick(page, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(shell_.requests.size(), 1u);
    EXPECT_EQ(shell_.requests[0].kind, RecordingShell::Kind::OpenAddress);
    EXPECT_EQ(shell_.requests[0].target, "http://example.org/");
}

}  // namespace
}  // namespace vqx::app
