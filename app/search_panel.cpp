/*
 * Searches the whole document and walks through the pages found. Search creates the DocumentSearch
 * on first use and marks a query as waiting; until the index is ready a timer calls Poll, which
 * shows progress and then hands the waiting query to ShowResults. results_ and the list widget
 * share one order, so a row number serves both, and current_ is the row last chosen. Choose and
 * StepMatch reach the page only through the functions the owner sets, and SetDocument puts
 * everything back to the start for another document.
 */
#include "app/search_panel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/windows1252.h"
#include "platform/qt/qt_conversions.h"

namespace vqx::app {

namespace {

// More than a reader goes through; a word on every page lists the best of them.
constexpr size_t kListedResults = 500;

using platform::qt::ToQString;

// A member's name is the package's bytes, each the Windows character it stands for, not engine text.
QString MemberShown(const std::string& member) { return QString::fromStdString(base::Windows1252ToUtf8(member)); }

}  // namespace

SearchPanel::SearchPanel(QWidget* parent) : QDockWidget("Search All Pages", parent)
{
    setObjectName("pnlSearch");
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);

    edtQuery = new QLineEdit(body);
    edtQuery->setObjectName("edtQuery");
    edtQuery->setPlaceholderText("Words, or \"a phrase\"");
    column->addWidget(edtQuery);
    auto* row = new QHBoxLayout;
    chkAnyWord = new QCheckBox("Any word", body);
    chkAnyWord->setObjectName("chkAnyWord");
    chkAccents = new QCheckBox("Ignore accents", body);
    chkAccents->setObjectName("chkAccents");
    auto* btnSearch = new QPushButton("Search", body);
    btnSearch->setObjectName("btnSearch");
    row->addWidget(chkAnyWord);
    row->addWidget(chkAccents);
    row->addStretch(1);
    row->addWidget(btnSearch);
    column->addLayout(row);
    lblStatus = new QLabel(body);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setWordWrap(true);
    column->addWidget(lblStatus);
    lstResults = new QListWidget(body);
    lstResults->setObjectName("lstResults");
    lstResults->setWordWrap(true);
    lstResults->setTextElideMode(Qt::ElideRight);
    lstResults->setSpacing(2);
    column->addWidget(lstResults, 1);
    setWidget(body);
    setMinimumWidth(240);

    mnuSearchAll = new QAction("Search &All Pages...", this);
    mnuSearchAll->setObjectName("mnuSearchAll");
    mnuSearchAll->setShortcut(QKeySequence("Ctrl+Shift+F"));
    connect(mnuSearchAll, &QAction::triggered, this, [this] { OpenPanel(); });

    connect(edtQuery, &QLineEdit::returnPressed, this, [this] { Search(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { Search(); });
    // Changing an option repeats the query at once, but an empty box stays quiet.
    connect(chkAnyWord, &QCheckBox::toggled, this, [this] { if (!edtQuery->text().isEmpty()) Search(); });
    connect(chkAccents, &QCheckBox::toggled, this, [this] { if (!edtQuery->text().isEmpty()) Search(); });
    // Activation brings in the Enter key, and the click below serves styles where a single click
    // does not activate. Where both signals arrive, Choose runs twice for the same row.
    connect(lstResults, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Choose(lstResults->row(item)); });
    connect(lstResults, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Choose(lstResults->row(item)); });
    poll_.setInterval(100);
    connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    // F3 belongs to the About box while there is nothing to step through; with results it steps, so the
    // key is looked at before the window's shortcuts take it.
    qApp->installEventFilter(this);
    // Begins in the state of no open document. It comes last because it uses the widgets and the
    // action made above.
    SetDocument({}, false);
}

SearchPanel::~SearchPanel()
{
    // qApp is null once the application object is gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

void SearchPanel::SetDocument(search::DocumentSearch::PackageOpener open, bool available,
                              std::shared_ptr<search::IndexKeeper> keeper)
{
    poll_.stop();
    // The old search goes before the opener and keeper it was made with are replaced.
    search_.reset();
    open_ = std::move(open);
    keeper_ = std::move(keeper);
    available_ = available && open_;
    // Otherwise a query still waiting on the old document would count as one for the new.
    queryWaiting_ = false;
    results_.clear();
    current_ = -1;
    lstResults->clear();
    lblStatus->clear();
    mnuSearchAll->setEnabled(available_);
    if (!available_)
        hide();
}

void SearchPanel::OpenPanel()
{
    if (!available_)
        return;
    show();
    raise();
    edtQuery->setFocus();
    edtQuery->selectAll();
}

void SearchPanel::WaitForIndex()
{
    if (!search_)
        return;
    search_->Wait();
    // Called directly so that the waiting query is answered now and not at the timer's next tick.
    Poll();
}

void SearchPanel::Search()
{
    if (!available_ || edtQuery->text().trimmed().isEmpty())
        return;
    if (!search_) {
        // Asked only while there is no search. A refusal leaves search_ null, so the next query
        // asks again; after a yes the search stays until SetDocument, and later queries use the
        // same index.
        if (MayRead && !MayRead())
            return;
        search_ = std::make_unique<search::DocumentSearch>(open_, keeper_);
        search_->Start();
    }
    // Set before Poll, which shows results only for a waiting query. Only the fact of a query is
    // kept, not its text: ShowResults reads the box when the index is ready, so the last text
    // typed counts.
    queryWaiting_ = true;
    if (search_->Ready())
        Poll();
    else {
        lblStatus->setText("Reading the pages...");
        poll_.start();
    }
}

void SearchPanel::Poll()
{
    if (!search_)
        return;
    if (!search_->Ready()) {
        const int total = search_->PagesTotal();
        lblStatus->setText(total > 0 ? QString("Reading the pages... %1 of %2").arg(search_->PagesDone()).arg(total)
                                     : QString("Reading the pages..."));
        return;
    }
    poll_.stop();
    if (!search_->Error().empty()) {
        lblStatus->setText(QString::fromStdString("The document's pages could not be read: " + search_->Error()));
        // The query is dropped, since there is no index to answer it from.
        queryWaiting_ = false;
        return;
    }
    if (queryWaiting_) {
        queryWaiting_ = false;
        ShowResults();
    }
}

void SearchPanel::ShowResults()
{
    search::SearchOptions options;
    options.AnyWord = chkAnyWord->isChecked();
    options.IgnoreAccents = chkAccents->isChecked();
    options.Limit = kListedResults;
    results_ = search_->Search(platform::qt::ToEngineText(edtQuery->text()), options);
    // No result is chosen yet, so the next step starts from an end of the list.
    current_ = -1;
    lstResults->clear();
    for (const search::SearchResult& result : results_) {
        const QString title = result.Title.empty() ? MemberShown(result.Member) : ToQString(result.Title);
        auto* item = new QListWidgetItem(QString("%1 (%2)\n%3").arg(title).arg(result.MatchCount).arg(ToQString(result.Snippet)));
        item->setToolTip(MemberShown(result.Member));
        lstResults->addItem(item);
    }
    const size_t pages = results_.size();
    // Reaching the limit means that more pages may match, hence "best" and not "found". One page
    // gives "1 page found", two give "2 pages found".
    lblStatus->setText(pages == 0 ? QString("No page holds %1").arg(edtQuery->text())
                       : pages == kListedResults ? QString("The best %1 pages").arg(pages)
                                                 : QString("%1 page%2 found").arg(pages).arg(pages == 1 ? "" : "s"));
    if (search_->PagesSkipped() > 0)
        lblStatus->setText(lblStatus->text() + QString("; %1 damaged page(s) left out").arg(search_->PagesSkipped()));
}

void SearchPanel::Choose(int row)
{
    if (row < 0 || row >= static_cast<int>(results_.size()) || !ShowPage)
        return;
    current_ = row;
    if (lstResults->currentRow() != row)
        lstResults->setCurrentRow(row);
    const search::SearchResult& result = results_[static_cast<size_t>(row)];
    // The page has to be shown before the search in it, as FindInPage works on the page on show.
    // Starting from the top selects the first match.
    ShowPage(result.Member);
    if (FindInPage && !result.FirstMatch.empty())
        FindInPage(result.FirstMatch, true);
}

bool SearchPanel::StepMatch(bool forward)
{
    if (results_.empty())
        return false;
    // With nothing chosen, a forward step takes the first result and a backward step the last.
    if (current_ < 0) {
        Choose(forward ? 0 : static_cast<int>(results_.size()) - 1);
        return true;
    }
    const search::SearchResult& result = results_[static_cast<size_t>(current_)];
    // Only a forward step looks for more matches in the same page; a backward step goes straight
    // to the result before, where Choose selects the first match.
    if (forward && FindInPage && !result.FirstMatch.empty() && FindInPage(result.FirstMatch, false))
        return true;
    const int next = current_ + (forward ? 1 : -1);
    // The ends do not wrap: on row 2 of three results a forward step leaves current_ at 2 and
    // reports it.
    if (next < 0 || next >= static_cast<int>(results_.size())) {
        lblStatus->setText(forward ? "No more matches after this one" : "No matches before this one");
        return false;
    }
    Choose(next);
    return true;
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Installed on the application, the filter sees the events of all its widgets, so it lets
    // everything pass while the panel is hidden or has no results.
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && isVisible() && !results_.empty()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_F3 && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            // Accepting the override makes Qt deliver F3 as an ordinary key press instead of
            // firing a shortcut. The step is taken on that key press, so one stroke moves once.
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            StepMatch(modifiers == Qt::NoModifier);
            // The key is used up even when there was no match to go to.
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

}  // namespace vqx::app
