#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/launch.h"
#include "app/reader_state.h"
#include "app/reading_colours.h"
#include "app/sound_player.h"
#include "base/stream.h"
#include "package/content_requests.h"
#include "package/doc_settings.h"
#include "package/package.h"
#include "platform/notifier.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/sound_output.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPrinter;
class QToolButton;

namespace vqx::html {
class HtmlPane;
class PageView;
}
namespace vqx::html::qt {
class HtmlPaneWidget;
}

namespace vqx::app {

class FindDialog;
class SearchPanel;
class WebButton;

// What the window asks of the desktop; the program passes the real ones, tests pass recorders.
struct WindowServices {
    platform::Shell& Shell;
    platform::Notifier& Notifier;
    platform::SoundOutput& Sound;
    platform::Screen& Screen;
};

// The viewer's one window: menus, toolbar and the document pane. It opens a document, shapes itself
// from the document's settings, hands the pane every page, picture and sound out of the package, and
// decides what each link and command does.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and opens the start-up document: parameter (already absolute) names it, else
    // the package beside or inside the executable of environment. Failures are shown and leave an empty
    // window, except a refused password at start-up, after which EndRequested() is True.
    MainWindow(const LaunchEnvironment& environment, const WindowServices& services, const std::string& parameter,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    bool EndRequested() const { return endRequested_; }

    // --- documents
    void OpenDocument(const std::string& FileName, bool AtStartup);
    void ApplySettings();
    void ArrangeToolbar();

    // --- commands
    void ControlClick(QObject* Sender);
    void ControlChange();
    void ControlMouseUp(QObject* Sender);
    void SetFontSize(int Step);
    void UpdateButtons();
    void PrintDocument();
    void ToggleImages();
    // View > Zoom In, Zoom Out, Actual Size: percent is taken to the nearest zoom step, 50 to 300.
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }
    // File > Recent Documents: the documents opened last, newest first, then Clear.
    void UpdateRecentMenu();
    void OpenRecent(const RecentDocument& document);

    // --- what the pane asks
    void HTMLHotSpotTargetClick(const std::string& Target, const std::string& URL, bool& Handled);
    void HTMLSoundRequest(const std::string& SRC, int Loop, bool Terminate);

    // How the reader picks a document for File > Open and a printer for printing; tests replace them.
    std::function<QString(QWidget* parent)> ChooseFileToOpen;
    std::function<bool(QPrinter& printer, QWidget* parent)> ChoosePrinter;

    // --- state the tests look at
    html::HtmlPane& Pane();
    html::qt::HtmlPaneWidget* HTML;
    const package::DocSettings& Settings() const { return settings_; }
    package::Package* Package() { return package_.get(); }
    const std::string& DocumentFile() const { return documentFile_; }
    bool PasswordGiven() const { return passwordGiven_; }
    bool ApplyWindowSettings() const { return applyWindowSettings_; }
    int FontSizeIndex() const { return fontSizeIndex_; }
    const QPixmap& Logo() const { return logo_; }
    SoundPlayer& Sound() { return *soundPlayer_; }
    FindDialog* dlgFind;
    SearchPanel* pnlSearch = nullptr;  // Search > Search All Pages

    QFrame* pnlTop;
    QLabel* lblSpacerTop;
    QWidget* pnlButtons;
    WebButton* btnBack;
    WebButton* btnForward;
    WebButton* btnRefresh;
    WebButton* btnHome;
    WebButton* btnPrint;
    WebButton* btnFont;
    QLabel* il;
    QToolButton* btnX;

    QMenu* File1;
    QAction* mnuOpen;
    QMenu* mnuRecent;
    QAction* mnuClearRecent;
    QAction* mnuPrint;
    QAction* mnuExit;
    QMenu* mnuEdit;
    QAction* mnuCopyText;
    QAction* mnuSelectAll;
    QAction* mnuFind;
    QMenu* View1;
    QAction* mnuShowImages;
    QMenu* mnuFntSize;
    QAction* mnuZoomIn;
    QAction* mnuZoomOut;
    QAction* mnuActualSize;
    QLabel* lblZoom;
    QAction* mnuFnt[5];
    QMenu* mnuColours;
    QMenu* mnuSearch;
    QMenu* Help1;
    QAction* mnuHlp;
    QAction* mnuWeb;
    QAction* mnuAuth;
    QAction* mnuVQXHome;
    QAction* mnuAbout;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const std::string& parameter);
    void BuildToolbar();
    void BuildMenus();
    void BuildSearchPanel();
    // Widens the window for the search panel beside the page, and gives the width back when it goes.
    void MakeRoomForSearchPanel();
    // Whether the document's pages may be shown now: asks for the password the first time when the
    // document wants it then, not at opening.
    bool ContentMayBeShown();
    void ConnectPane();
    void ShowLogo(const QPixmap& picture);
    void ApplyWindowLayout();
    void CentreOnScreen();
    // Runs an event's work; an exception that leaves it is shown, as the platform showed errors of
    // event handlers, and the window goes on.
    void Guard(const std::function<void()>& work);
    void ShowInfo(const std::string& text) { services_.Notifier.ShowInformation(text); }
    // Where the reader is in the open document, kept for the next time it is opened.
    void RememberPlace();
    // Shows the page the reader left the document at, or its home page.
    void ShowStartPage(const std::optional<ReaderPlace>& place);
    // Whether a program that the document names may be started: a document can come from anyone, so
    // the reader is asked the first time, and the answer holds until the document is closed.
    bool MayStartProgram(const std::string& target);
    // Opens an address the document gives, asking first when it names a program.
    void OpenDocumentAddress(const std::string& address);

    LaunchEnvironment environment_;
    WindowServices services_;
    Launcher launcher_;

    std::unique_ptr<package::Package> package_;
    std::unique_ptr<package::ContentRequests> requests_;  // how pages and pictures are found in package_
    package::DocSettings settings_;
    std::string documentFile_;
    bool embeddedPackage_ = false;
    int32_t packageOffset_ = 0;
    bool applyWindowSettings_ = true;
    bool passwordGiven_ = false;
    std::optional<bool> mayStartPrograms_;  // the reader's answer for the open document
    int fontSizeIndex_ = 3;
    int zoom_ = 100;
    int wheelZoom_ = 0;  // the wheel's turn towards the next zoom step
    bool endRequested_ = false;
    bool processing_ = false;
    int searchRoom_ = 0;  // the width the window grew by for the search panel

    ReaderState readerState_;
    std::optional<DocumentIdentity> identity_;  // of the open document

    ReadingColours* readingColours_;
    std::unique_ptr<SoundPlayer> soundPlayer_;
    std::unique_ptr<QTemporaryDir> soundFolder_;  // made for the first sound, removed with the window
    QPixmap defaultLogo_;  // the logo of documents that bring none
    QPixmap logo_;
};

}  // namespace vqx::app
