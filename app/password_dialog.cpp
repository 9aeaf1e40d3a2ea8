/*
 * Asks for a document's password in a small modal dialog and compares the typed text with the
 * expected one. AskPassword builds the dialog and blocks in exec until OKBtnClick accepts a match
 * or the reader cancels or closes it. A wrong try leaves the dialog running for another, with no
 * limit on the count.
 */
#include "app/password_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include "platform/qt/qt_conversions.h"

namespace vqx::app {

namespace {

// Every typed character shows as a filled diamond, whatever the desktop's style would draw.
class DiamondPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x25C6;
        // Other hints go to the base style, so just the mask character changes.
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

PasswordDialog::PasswordDialog(const std::string& expectedPassword, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ExpectedPassword(platform::qt::ToQString(expectedPassword))
{
    setObjectName("frmPwd");
    setWindowTitle("Password");
    setModal(true);
    // Small bold type, as the prompt was designed in: its line fits the 261 pixels.
    QFont bold = font();
    bold.setPixelSize(11);
    bold.setBold(true);
    setFont(bold);
    // Children are placed by hand for this size: the label, the box and Cancel all end at x = 254,
    // for example 179 + 75.
    setFixedSize(261, 90);

    lbl = new QLabel("Please enter the password for this file:", this);
    lbl->setObjectName("lbl");
    lbl->move(8, 8);
    lbl->resize(246, 16);

    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName("edtPwd");
    edtPwd->setGeometry(8, 28, 246, 22);
    edtPwd->setEchoMode(QLineEdit::Password);
    auto* style = new DiamondPasswordStyle;
    // setStyle does not take ownership, so the edit box is made the style's parent and deletes it.
    style->setParent(edtPwd);
    edtPwd->setStyle(style);
    QFont editFont = edtPwd->font();
    editFont.setPixelSize(13);
    edtPwd->setFont(editFont);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(98, 60, 75, 23);
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &PasswordDialog::OKBtnClick);

    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(179, 60, 75, 23);
    // Without this, Cancel would become the default button on taking focus, and Enter would
    // cancel.
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    edtPwd->setFocus();
}

PasswordDialog::~PasswordDialog()
{
    // The password lives no longer than the prompt.
    ExpectedPassword.fill(QChar(0));
    edtPwd->clear();
}

void PasswordDialog::OKBtnClick()
{
    // Compared as typed: same length, same characters, case counts.
    if (edtPwd->text() == ExpectedPassword) {
        accept();
        return;
    }
    edtPwd->clear();
    // The message stays in place of the prompt through later attempts.
    lbl->setText(kInvalidPassword);
}

bool AskPassword(const std::string& Password, QWidget* parent)
{
    if (Password.empty())
        return true;
    PasswordDialog dialog(Password, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace vqx::app
