/*
 * Builds the window for the search text and the case box, and passes each search on through the
 * OnFind callback. It does no searching itself: the owner sets OnFind and reads FindText and
 * MatchCase when it is called. Cancel only hides the window, so the text and the case choice are
 * still there when it is shown again.
 */
#include "app/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vqx::app {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("dlgFind");
    setWindowTitle("Find");
    setModal(false);

    auto* label = new QLabel("Fi&nd what:", this);
    edit = new QLineEdit(this);
    label->setBuddy(edit);
    matchCase = new QCheckBox("Match &case", this);
    findNext = new QPushButton("&Find Next", this);
    findNext->setDefault(true);
    findNext->setEnabled(false);
    auto* cancel = new QPushButton("Cancel", this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(findNext, 0, 2);
    grid->addWidget(matchCase, 1, 0, 1, 2);
    grid->addWidget(cancel, 1, 2);

    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { findNext->setEnabled(!text.isEmpty()); });
    connect(findNext, &QPushButton::clicked, this, &FindDialog::FindNext);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

QString FindDialog::FindText() const { return edit->text(); }

bool FindDialog::MatchCase() const { return matchCase->isChecked(); }

void FindDialog::SetFindText(const QString& text) { edit->setText(text); }

void FindDialog::FindNext()
{
    // The button is disabled for an empty text, but FindNext can also be called directly; calling
    // an OnFind that is not set would throw.
    if (!edit->text().isEmpty() && OnFind)
        OnFind();
}

}  // namespace vqx::app
