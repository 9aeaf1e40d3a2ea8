#pragma once

#include <QDockWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "html/search/document_search.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;

namespace vqx::app {

// The search of every page of the open document: a query box and the list of the pages that match,
// beside the page. The index is built the first time the reader searches, on a worker thread, with
// its progress shown; choosing a result shows that page with its first match selected, and F3 and
// Shift+F3 go on to the next or previous match, page after page of the results.
//
// The window that holds the panel says how pages are shown and found (ShowPage, FindInPage) and gives it
// each document it opens (SetDocument).
class SearchPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* parent);
    ~SearchPanel() override;

    // Whether the document may be read now (its password, when it asks for it late); the index is built
    // only after a yes.
    std::function<bool()> MayRead;
    // Shows the member; the next FindInPage with fromTop set starts at the top of it.
    std::function<void(const std::string& member)> ShowPage;
    // Finds text in the page shown (from its top, or after the last match), selects it and scrolls to
    // it; false when there is no further match.
    std::function<bool(const std::string& text, bool fromTop)> FindInPage;

    // A new document: open makes the worker's own copy of it, or is empty when no document is open.
    // available says whether the document lets the panel be there (it has a menu or a toolbar). keeper,
    // when given, keeps the document's index from one opening to the next.
    void SetDocument(search::DocumentSearch::PackageOpener open, bool available,
                     std::shared_ptr<search::IndexKeeper> keeper = nullptr);
    // The menu command: shows the panel with the query box focused.
    void OpenPanel();
    // The next (or previous) match; false when there is none to go to.
    bool StepMatch(bool forward);

    QAction* mnuSearchAll;   // Search > Search All Pages
    QLineEdit* edtQuery;
    QCheckBox* chkAnyWord;
    QCheckBox* chkAccents;
    QLabel* lblStatus;
    QListWidget* lstResults;

    const std::vector<search::SearchResult>& Results() const { return results_; }
    int CurrentResult() const { return current_; }
    // Blocks until the index is built (for tests and for a query typed before it is ready).
    void WaitForIndex();
    // Whether the index was the one kept from an earlier opening of the document.
    bool IndexWasKept() const { return search_ && search_->FromKeeper(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search();
    void Poll();
    void ShowResults();
    void Choose(int row);

    search::DocumentSearch::PackageOpener open_;
    std::shared_ptr<search::IndexKeeper> keeper_;
    std::unique_ptr<search::DocumentSearch> search_;
    bool available_ = false;
    bool queryWaiting_ = false;
    QTimer poll_;
    std::vector<search::SearchResult> results_;
    int current_ = -1;
};

}  // namespace vqx::app
