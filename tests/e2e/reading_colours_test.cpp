// View > Colours as a reader uses it: the page turns to the chosen colours at once, the choice outlives
// the window, and paper gets the page's own colours whatever the screen shows.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "base/stream.h"
#include "html/viewer/qt/html_pane_widget.h"
#include "html/viewer/qt/page_view_widget.h"
#include "package/package_writer.h"
#include "platform/color_scheme.h"
#include "platform/testing/recording_services.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace vqx::app {
namespace {

namespace fs = std::filesystem;

// Checks the colour schemes by pixels taken from the real page widget and from a rendered print,
// not by reading settings back. SetUp writes a one-page package to a scratch folder, and Open
// shows it in a main window that Item and Paper then look into, so Open has to run before either.
// The windows of one test share a configuration folder inside the scratch folder, so calling Open
// again stands in for starting the program anew.
class ReadingColoursWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        base::MemoryStream bytes;
        package::PackageWriter writer(bytes);
        writer.Settings.HomePage = "index.html";
        writer.Settings.ShowMenu = writer.Settings.ShowPrint = true;
        writer.AddMember("index.html", "<body bgcolor=white text=black><h1>Colours</h1><p>Black words on white paper.");
        writer.Finish(false);
        std::ofstream(document_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.Bytes().size()));
    }
    void TearDown() override
    {
        window_.reset();
    }

    MainWindow& Open()
    {
        // Assignment alone would build the new window before destroying the old one. Resetting
        // first keeps the two from overlapping, so the old window is gone before the new one
        // starts.
        window_.reset();
        window_ = std::make_unique<MainWindow>(DetectEnvironment(scratch_ / "viewer"),
                                               WindowServices{shell_, notifier_, sound_, screen_}, document_.string());
        window_->show();
        QApplication::processEvents();
        return *window_;
    }
    QAction* Item(const char* name) { return window_->mnuColours->findChild<QAction*>(name); }
    // The colour of the page's paper as the window shows it, beside the text.
    QColor Paper()
    {
        // The sample lies 40 pixels in from the right edge and 20 down, clear of the short
        // left-aligned heading. With no visible page the result is an invalid colour, which does
        // not equal white.
        for (auto* page : window_->HTML->findChildren<html::qt::PageViewWidget*>())
            if (page->isVisible())
                return page->grab().toImage().pixelColor(page->width() - 40, 20);
        return {};
    }

    // Members are built in this order: document_ and config_ need scratch_, and the configuration
    // folder is redirected before a window exists.
    test_support::ScratchFolder scratch_;
    fs::path document_ = scratch_ / "doc.vqx";
    test_support::ScopedEnvironment config_{"XDG_CONFIG_HOME", (scratch_ / "config").c_str()};
    platform::testing::RecordingShell shell_;
    platform::testing::RecordingNotifier notifier_;
    platform::testing::SilentSoundOutput sound_;
    platform::testing::FixedScreen screen_{{}, {1280, 1024}};
    std::unique_ptr<MainWindow> window_;
};

TEST_F(ReadingColoursWindow, TheChosenSchemeShowsAtOnceAndIsTheProgramsNextTime)
{
    Open();
    ASSERT_NE(window_->mnuColours, nullptr);
    const char* names[] = {"mnuColoursAsWritten", "mnuColoursDark", "mnuColoursSepia", "mnuColoursHighContrast"};
    // Later lines dereference these items unchecked, so a missing one has to end the test here.
    for (const char* name : names)
        ASSERT_NE(Item(name), nullptr) << name;
    EXPECT_TRUE(Item("mnuColoursAsWritten")->isChecked()) << "the page's own colours until the reader chooses";
    EXPECT_EQ(Paper(), QColor(Qt::white));

    Item("mnuColoursDark")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(Item("mnuColoursDark")->isChecked());
    EXPECT_FALSE(Item("mnuColoursAsWritten")->isChecked());
    EXPECT_LT(Paper().lightness(), 60);

    // Kept for the program: a window opened later starts in it, with its item checked.
    Open();
    EXPECT_TRUE(Item("mnuColoursDark")->isChecked());
    EXPECT_LT(Paper().lightness(), 60);
    Item("mnuColoursAsWritten")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Paper(), QColor(Qt::white));
    // Dark was stored earlier, so this shows that going back to the page's own colours is kept
    // too.
    Open();
    EXPECT_TRUE(Item("mnuColoursAsWritten")->isChecked());
}

TEST_F(ReadingColoursWindow, ASettingsFileThatNamesNoSchemeGivesThePagesOwnColours)
{
    fs::create_directories(scratch_ / "config" / "vqxview");
    for (const char* content : {"[View]\nColours=purple\n", "\x01\x02 not settings [[[", ""}) {
        // The temporary stream replaces the previous content and closes at the end of the
        // statement, so the file is complete before Open.
        std::ofstream(scratch_ / "config" / "vqxview" / "vqxview.ini", std::ios::binary) << content;
        Open();
        EXPECT_TRUE(Item("mnuColoursAsWritten")->isChecked()) << content;
        EXPECT_EQ(Paper(), QColor(Qt::white)) << content;
    }
}

TEST_F(ReadingColoursWindow, PaperGetsThePagesOwnColoursWhateverTheScreenShows)
{
    MainWindow& w = Open();
    Item("mnuColoursDark")->trigger();
    QApplication::processEvents();
    // Without a dark screen first, white paper in the PDF would prove nothing.
    ASSERT_LT(Paper().lightness(), 60);
    const fs::path pdf = scratch_ / "page.pdf";
    // Takes the place of choosing a printer and sends the output to a file. It holds pdf by
    // reference, so it is usable only while this test body runs.
    w.ChoosePrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    w.mnuPrint->trigger();
    ASSERT_TRUE(fs::exists(pdf));
    QProcess picture;
    // With -singlefile only one page is written and no page number is added, so the picture is
    // page.png. The test needs pdftoppm on the path.
    picture.start("pdftoppm", {"-r", "40", "-png", "-singlefile", QString::fromStdString(pdf.string()),
                               QString::fromStdString((scratch_ / "page").string())});
    ASSERT_TRUE(picture.waitForFinished(20000));
    const QImage page(QString::fromStdString((scratch_ / "page.png").string()));
    ASSERT_FALSE(page.isNull());
    int white = 0, dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const int l = page.pixelColor(x, y).lightness();
            // Only pure white counts as paper; smoothed letter edges between 100 and 254 count as
            // neither.
            white += l == 255;
            dark += l < 100;
        }
    // Multiplying before dividing keeps the integer threshold accurate: a 330 by 468 picture has
    // 154440 pixels, so more than 138996 must be white.
    EXPECT_GT(white, page.width() * page.height() * 9 / 10) << "white paper";
    EXPECT_GT(dark, 20) << "dark text on it";
}

}  // namespace
}  // namespace vqx::app
