// A page that mixes Latin, Greek, Cyrillic and Chinese and Japanese characters, read in the window as a
// reader reads it: its caption, words selected by the mouse and by Find in each script without regard
// to case, and the clipboard holding what the page says.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/find_dialog.h"
#include "app/main_window.h"
#include "app/search_panel.h"
#include "base/stream.h"
#include "html/viewer/html_pane.h"
#include "html/viewer/qt/page_view_widget.h"
#include "package/package_writer.h"
#include "platform/testing/recording_services.h"
#include "tests/support/cache_home.h"
#include "tests/support/scratch_folder.h"

namespace vqx::app {
namespace {

namespace fs = std::filesystem;

constexpr char kTitle[] = "Ελληνικά, русский, 日本語";
constexpr char kFirst[] = "Latin text, Ελληνικά γράμματα, русские буквы и 日本語の文字と中文字符。";
constexpr char kSecond[] = "Pijamalı hasta yağız şoföre çabucak güvendi.";

class ScriptsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        base::MemoryStream bytes;
        package::PackageWriter writer(bytes);
        writer.Settings.HomePage = "index.html";
        writer.Settings.ShowMenu = true;
        writer.AddMember("index.html", std::string("<html><head><meta charset=\"utf-8\"><title>") + kTitle +
                                           "</title></head><body><p>" + kFirst + "<p>" + kSecond +
                                           "</body></html>");
        writer.Finish(false);
        std::ofstream(document_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.Bytes().data()), static_cast<std::streamsize>(bytes.Bytes().size()));
        window_ = std::make_unique<MainWindow>(DetectEnvironment(scratch_ / "viewer"),
                                               WindowServices{shell_, notifier_, sound_, screen_}, document_.string());
        window_->show();
        QApplication::processEvents();
    }
    void TearDown() override { window_.reset(); }

    html::PageView& Page() { return *window_->Pane().ActiveView(); }
    html::qt::PageViewWidget& View() { return dynamic_cast<html::qt::PageViewWidget&>(Page().Host()); }
    // The widget point a little inside the character that begins `bytes` into the first occurrence of
    // text.
    QPoint PointOf(const std::string& text, int bytes = 0)
    {
        QApplication::processEvents();
        View().grab();
        html::PageView& page = Page();
        const int32_t pos = page.Doc().FindText(0, text, true);
        EXPECT_GE(pos, 0) << text;
        int16_t x = 0;
        int32_t y = 0;
        EXPECT_TRUE(page.Doc().PointOfPosition(*page.Doc().Services().Screen, pos + bytes, x, y));
        return QPoint(page.PanelRect().left + page.MarginWidth() + x + 2 - page.HorizontalPosition(),
                      page.PanelRect().top + static_cast<int>(y - page.Doc().ScrollY) + 6);
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), View().mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&View(), &event);
    }
    std::string Clipboard() const { return QApplication::clipboard()->text().toStdString(); }
    // Find Next from the top of the page, as a reader types the word into the Find window.
    std::string Find(const char* typed, bool matchCase = false)
    {
        window_->mnuFind->trigger();
        window_->dlgFind->matchCase->setChecked(matchCase);
        window_->dlgFind->SetFindText(QString::fromUtf8(typed));
        Page().Doc().SelFrom = Page().Doc().SelTo = 0;
        window_->dlgFind->findNext->click();
        QApplication::processEvents();
        return Page().SelText();
    }

    test_support::ScratchFolder scratch_;
    test_support::CacheHome cacheHome_{scratch_ / "cache-home"};
    fs::path document_ = scratch_ / "doc.vqx";
    platform::testing::RecordingShell shell_;
    platform::testing::RecordingNotifier notifier_;
    platform::testing::SilentSoundOutput sound_;
    platform::testing::FixedScreen screen_{{}, {1280, 1024}};
    std::unique_ptr<MainWindow> window_;
};

TEST_F(ScriptsWindow, TheCaptionAndTheCopiedPageAreTheTextAsWritten)
{
    EXPECT_EQ(window_->windowTitle().toStdString(), kTitle);
    window_->mnuSelectAll->trigger();
    window_->mnuCopyText->trigger();
    EXPECT_EQ(Clipboard(), std::string(kFirst) + "\n\n" + kSecond + "\n");
}

TEST_F(ScriptsWindow, ADoubleClickSelectsAWordOfItsScriptAndCopyTakesIt)
{
    for (const char* word : {"γράμματα", "буквы", "yağız", "şoföre"}) {
        QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, PointOf(word, 2));
        EXPECT_EQ(Page().SelText(), word);
        window_->mnuCopyText->trigger();
        EXPECT_EQ(Clipboard(), word);
    }
}

// The mouse drawn across words of three scripts selects from the first letter it was pressed on to the
// character it was let go before.
TEST_F(ScriptsWindow, ADragAcrossScriptsSelectsTheirCharactersAndCopyTakesThem)
{
    const QPoint from = PointOf("Ελληνικά"), to = PointOf("日本語", 3);
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Page().SelText(), "Ελληνικά γράμματα, русские буквы и 日");
    window_->mnuCopyText->trigger();
    EXPECT_EQ(Clipboard(), "Ελληνικά γράμματα, русские буквы и 日");
}

// The printed page carries the characters of every script, each in a face that has it.
TEST_F(ScriptsWindow, PrintingKeepsTheCharactersOfEveryScript)
{
    const fs::path pdf = scratch_ / "page.pdf";
    window_->ChoosePrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    window_->mnuPrint->trigger();
    ASSERT_TRUE(fs::exists(pdf));
    QProcess text;
    text.start("pdftotext", {QString::fromStdString(pdf.string()), "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const std::string printed = text.readAllStandardOutput().toStdString();
    for (const char* word : {"Ελληνικά", "γράμματα", "русские", "日本語の文字と中文字符", "Pijamalı", "şoföre"})
        EXPECT_NE(printed.find(word), std::string::npos) << word << "\n" << printed;
}

// Search All Pages takes a word of each script as typed, lists the page by its title as written and
// shows it with the word found selected.
TEST_F(ScriptsWindow, SearchAllPagesFindsAWordOfEachScript)
{
    SearchPanel& panel = *window_->pnlSearch;
    panel.mnuSearchAll->trigger();
    for (const auto& [typed, found] : {std::pair{"ΓΡΆΜΜΑΤΑ", "γράμματα"}, std::pair{"БУКВЫ", "буквы"},
                                       std::pair{"文字", "文字"}, std::pair{"ŞOFÖRE", "şoföre"}}) {
        SCOPED_TRACE(typed);
        panel.edtQuery->setText(QString::fromUtf8(typed));
        QTest::keyClick(panel.edtQuery, Qt::Key_Return);
        panel.WaitForIndex();
        ASSERT_EQ(panel.lstResults->count(), 1);
        EXPECT_TRUE(panel.lstResults->item(0)->text().startsWith(QString::fromUtf8(kTitle)))
            << panel.lstResults->item(0)->text().toStdString();
        QTest::mouseClick(panel.lstResults->viewport(), Qt::LeftButton, {},
                          panel.lstResults->visualItemRect(panel.lstResults->item(0)).center());
        EXPECT_EQ(Page().SelText(), found);
    }
}

// Letters of another case match in every script that has case; the characters found are the page's.
TEST_F(ScriptsWindow, FindMatchesEachScriptWithoutRegardToCase)
{
    const struct {
        const char* typed;
        const char* found;
    } cases[] = {
        {"LATIN TEXT", "Latin text"}, {"ΕΛΛΗΝΙΚΆ ΓΡΆΜΜΑΤΑ", "Ελληνικά γράμματα"}, {"РУССКИЕ БУКВЫ", "русские буквы"},
        {"日本語の文字", "日本語の文字"}, {"中文", "中文"}, {"ŞOFÖRE ÇABUCAK", "şoföre çabucak"},
        // The capital of the Turkish i, dotted: without the page's language a plain I stays the capital
        // of i, not of the dotless ı.
        {"GÜVENDİ", "güvendi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Find(c.typed), c.found) << c.typed;
        window_->mnuCopyText->trigger();
        EXPECT_EQ(Clipboard(), c.found) << c.typed;
    }
    EXPECT_TRUE(notifier_.messages.empty());

    EXPECT_EQ(Find("ΕΛΛΗΝΙΚΆ", true), "");
    ASSERT_EQ(notifier_.messages.size(), 1u);
    EXPECT_EQ(notifier_.messages[0].text, "'ΕΛΛΗΝΙΚΆ' not found");
}

}  // namespace
}  // namespace vqx::app
