#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vqx::app {

// The find window: it stays open beside the main window, and every Find Next asks OnFind to search
// again from where the last match ended. Searches go down the page only, for any part of a word.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    bool MatchCase() const;
    void SetFindText(const QString& text);

    // Find Next: also Enter in the text box.
    void FindNext();

    std::function<void()> OnFind;

    QLineEdit* edit;
    QCheckBox* matchCase;
    QPushButton* findNext;
};

}  // namespace vqx::app
