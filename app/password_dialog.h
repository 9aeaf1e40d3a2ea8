#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vqx::app {

inline constexpr const char* kInvalidPassword = "Invalid password.  Please try again";

// The modal prompt for a document's password. It closes only with the right password (accepted) or
// when the reader gives up (rejected); a wrong attempt empties the box and says so.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    // expectedPassword is the document's password as the settings hold it, read as engine text.
    explicit PasswordDialog(const std::string& expectedPassword, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    void OKBtnClick();

    QLabel* lbl;
    QLineEdit* edtPwd;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    QString ExpectedPassword;
};

// True when Password is empty (nothing is shown) or the reader typed it; False when the reader
// cancelled.
bool AskPassword(const std::string& Password, QWidget* parent = nullptr);

}  // namespace vqx::app
