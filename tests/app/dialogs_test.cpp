/*
 * Drives the password and about dialogs as live Qt widgets. AskPassword does not return until its
 * dialog closes, so the password tests queue their steps with WhenModal beforehand, and these run
 * inside the dialog's event loop. Steps copy what they see into locals that are checked after
 * AskPassword returns. The about dialog is built directly and either stepped by hand or run with
 * exec.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "app/about_dialog.h"
#include "app/password_dialog.h"

namespace vqx::app {
namespace {

// Runs steps, one after the other, on the modal dialog that the code under test shows.
void WhenModal(std::vector<std::function<void(PasswordDialog&)>> steps)
{
    // A zero-delay timer fires only once an event loop runs, here the dialog's own. The steps are
    // captured by value because WhenModal has returned by then.
    QTimer::singleShot(0, [steps] {
        auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
        // On failure the assertion leaves just this lambda, so the steps are skipped.
        ASSERT_NE(dialog, nullptr) << "no password dialog is showing";
        for (const auto& step : steps)
            step(*dialog);
    });
}

void Type(PasswordDialog& d, const char* text)
{
    QTest::keyClicks(d.edtPwd, text);
}
void Enter(PasswordDialog& d) { QTest::keyClick(d.edtPwd, Qt::Key_Return); }

TEST(PasswordDialog, AnEmptyPasswordAsksNothing)
{
    // No steps are queued, so a dialog shown here would wait with nothing to close it.
    EXPECT_TRUE(AskPassword(""));
}

TEST(PasswordDialog, AWrongAttemptEmptiesTheBoxAndSaysSoThenTheRightOneCloses)
{
    std::string labelAfterWrong;
    // Starts non-empty so that the isEmpty check also proves the middle step ran.
    QString boxAfterWrong = "unset";
    // The order matters: the label and box are read between the two attempts, and the last step
    // has to close the dialog or AskPassword would not return.
    WhenModal({[](PasswordDialog& d) { Type(d, "Secret"); },
               [](PasswordDialog& d) { Enter(d); },
               [&](PasswordDialog& d) {
                   labelAfterWrong = d.lbl->text().toStdString();
                   boxAfterWrong = d.edtPwd->text();
               },
               [](PasswordDialog& d) { Type(d, "secret"); },
               [](PasswordDialog& d) { Enter(d); }});
    EXPECT_TRUE(AskPassword("secret"));
    EXPECT_EQ(labelAfterWrong, "Invalid password.  Please try again") << "differs only in case: refused";
    EXPECT_TRUE(boxAfterWrong.isEmpty());
}

TEST(PasswordDialog, EnterInTheEmptyBoxIsAWrongAttemptAndCancelAnswersFalse)
{
    std::string label;
    // Cancel comes after a refused attempt, which shows that the refusal leaves the dialog open.
    WhenModal({[](PasswordDialog& d) { Enter(d); },
               [&](PasswordDialog& d) { label = d.lbl->text().toStdString(); },
               [](PasswordDialog& d) { d.CancelBtn->click(); }});
    EXPECT_FALSE(AskPassword("secret"));
    EXPECT_EQ(label, "Invalid password.  Please try again");
}

TEST(PasswordDialog, EscapeCancels)
{
    WhenModal({[](PasswordDialog& d) { Type(d, "secr"); },
               [](PasswordDialog& d) { QTest::keyClick(d.edtPwd, Qt::Key_Escape); }});
    EXPECT_FALSE(AskPassword("secret"));
}

TEST(PasswordDialog, LooksAsDesigned)
{
    PasswordDialog dialog("x");
    EXPECT_EQ(dialog.windowTitle(), "Password");
    EXPECT_EQ(dialog.size(), QSize(261, 90));
    EXPECT_EQ(dialog.lbl->text(), "Please enter the password for this file:");
    EXPECT_EQ(dialog.edtPwd->echoMode(), QLineEdit::Password);
    // The hint is a Unicode code point, asked for with the edit itself passed in because a style
    // may answer differently for each widget.
    EXPECT_EQ(dialog.edtPwd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dialog.edtPwd),
              0x25C6)
        << "every typed character shows as a filled diamond";
    EXPECT_TRUE(dialog.OKBtn->isDefault());
    EXPECT_EQ(dialog.OKBtn->geometry(), QRect(98, 60, 75, 23));
    EXPECT_EQ(dialog.CancelBtn->geometry(), QRect(179, 60, 75, 23));
}

TEST(AboutDialog, TheLogoArrivesAtEightEightFromEveryStart)
{
    for (int choice = 0; choice < 3; ++choice) {
        AboutDialog dialog(nullptr, choice);
        EXPECT_TRUE(dialog.Sliding());
        int ticks = 0;
        // The cap of 100 ends the loop if the logo never arrives, so the test fails instead of
        // hanging.
        while (dialog.Sliding() && ticks < 100) {
            dialog.SlideStep();
            ++ticks;
        }
        EXPECT_EQ(dialog.bmplogo->pos(), QPoint(8, 8)) << "start choice " << choice;
        EXPECT_EQ(ticks, 23) << "22 moves, then the tick that finds it home; start choice " << choice;
    }
}

TEST(AboutDialog, SaysWhatMadeTheDocumentAndOkClosesWhileTheLogoMoves)
{
    AboutDialog dialog(nullptr, 2);
    EXPECT_EQ(dialog.windowTitle(), "About");
    EXPECT_EQ(dialog.ProductName->text(), "QEL folionex");
    EXPECT_EQ(dialog.size(), QSize(342, 190));
    // The click is queued before exec blocks and lands 60 milliseconds into its loop, while the
    // logo is expected to be still on its way.
    QTimer::singleShot(60, [&] { dialog.findChild<QPushButton*>("btnok")->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_NE(dialog.bmplogo->pos(), QPoint(8, 8)) << "closed before the logo was home";
}

}  // namespace
}  // namespace vqx::app
