#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QWheelEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <fstream>

#include "app/about_dialog.h"
#include "app/document_file.h"
#include "app/find_dialog.h"
#include "app/password_dialog.h"
#include "app/search_panel.h"
#include "app/pictures.h"
#include "app/web_button.h"
#include "app/window_layout.h"
#include "base/exception.h"
#include "base/short_text.h"
#include "cache/search_cache.h"
#include "html/viewer/html_pane.h"
#include "html/viewer/qt/html_pane_widget.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_dialog_printer.h"

namespace vqx::app {

namespace {

using platform::qt::ToEngineText;
using platform::qt::ToQString;

constexpr int kButtonWidth = 47;
constexpr int kButtonHeight = 40;
constexpr int kFontSizes[5] = {8, 10, 12, 14, 16};
// The zoom steps of the desktop's viewers and browsers, in per cent.
constexpr std::array<int, 13> kZoomSteps = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

// The step direction steps away from the one nearest to percent (direction 0: that nearest one).
int NextZoom(int percent, int direction)
{
    const auto nearest = std::min_element(kZoomSteps.begin(), kZoomSteps.end(),
                                          [percent](int a, int b) { return std::abs(a - percent) < std::abs(b - percent); });
    const auto at = std::clamp<std::ptrdiff_t>(nearest - kZoomSteps.begin() + direction, 0,
                                               static_cast<std::ptrdiff_t>(kZoomSteps.size()) - 1);
    return kZoomSteps[static_cast<size_t>(at)];
}

// The extension of a member name as written, from its last dot after the last folder or drive.
std::string ExtensionOf(std::string_view name)
{
    // A dot inside a folder name does not count: "a.b/logo" gives an empty string, "a.b/logo.bmp"
    // gives ".bmp". The dot is part of the result.
    const size_t folder = name.find_last_of("\\/:");
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (folder != std::string_view::npos && dot < folder))
        return {};
    return std::string(name.substr(dot));
}

// The document logo: a click on it is a command like any other.
class LogoLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the label does not count, so the reader can still back out of a click
        // by dragging the pointer away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
            OnClick();
        QLabel::mouseReleaseEvent(event);
    }
};

QString ChooseFileIn(const std::filesystem::path& folder, QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, "Open", QString::fromStdString(folder.string()), "folionex files (*.vqx)",
                                        nullptr, QFileDialog::ReadOnly);
}

bool DefaultChoosePrinter(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

MainWindow::MainWindow(const LaunchEnvironment& environment, const WindowServices& services,
                       const std::string& parameter, QWidget* parent)
    : QMainWindow(parent),
      // The program works in its own folder; the reader looks for documents where they started it.
      ChooseFileToOpen([folder = environment.StartFolder](QWidget* parent) { return ChooseFileIn(folder, parent); }),
      ChoosePrinter(DefaultChoosePrinter),
      environment_(environment),
      services_(services),
      launcher_(environment, services.Shell, services.Notifier),
      readerState_(ReaderState::DefaultFile())
{
    setObjectName("frmMain");
    setWindowTitle("VQXView - The Folionex file viewer");
    FormCreate(parameter);
}

MainWindow::~MainWindow()
{
    RememberPlace();
    readerState_.Sync();
    // The panel hides as the window's widgets go; the window is no longer there to make room for it.
    disconnect(pnlSearch, nullptr, this, nullptr);
    // The sound stops before its output and its temporary folder go.
    soundPlayer_.reset();
    qApp->removeEventFilter(this);
}

html::HtmlPane& MainWindow::Pane() { return HTML->Pane(); }

// Exceptions must not travel out of a slot into Qt's event loop, so handlers put their work in
// here. Guards may be nested: an inner one ends only its own step, as with the logo in
// ApplySettings, and the outer work goes on.
void MainWindow::Guard(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        services_.Notifier.ShowError(error.what());
    }
}

void MainWindow::FormCreate(const std::string& parameter)
{
    soundPlayer_ = std::make_unique<SoundPlayer>(services_.Sound);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildToolbar();
    column->addWidget(pnlTop);
    lblSpacerTop = new QLabel(central);
    lblSpacerTop->setObjectName("lblSpacerTop");
    lblSpacerTop->setFixedHeight(2);
    column->addWidget(lblSpacerTop);

    auto* pnlHTML = new QWidget(central);
    pnlHTML->setObjectName("pnlHTML");
    auto* fill = new QVBoxLayout(pnlHTML);
    fill->setContentsMargins(0, 0, 0, 0);
    HTML = new html::qt::HtmlPaneWidget(pnlHTML);
    HTML->setObjectName("HTML");
    fill->addWidget(HTML);
    column->addWidget(pnlHTML, 1);
    setCentralWidget(central);

    btnX = new QToolButton(pnlHTML);
    btnX->setObjectName("btnX");
    btnX->setGeometry(2, 2, 18, 17);
    btnX->setIcon(QIcon(ExitGlyph()));
    btnX->setToolTip("Exit");
    btnX->hide();
    connect(btnX, &QToolButton::clicked, this, [this] {
        ControlClick(btnX);
        ControlMouseUp(btnX);
    });

    BuildMenus();
    BuildSearchPanel();
    dlgFind = new FindDialog(this);
    dlgFind->OnFind = [this] { ControlClick(dlgFind); };

    ConnectPane();
    // Print follows the frame that has the focus: in a frame set no frame is the active one until the
    // reader clicks into one, and the pane tells no event of it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && HTML->isAncestorOf(now))
            UpdateButtons();
    });
    resize(740, 580);
    CentreOnScreen();
    UpdateButtons();

    if (environment_.IsWin31) {
        pnlTop->setFrameStyle(QFrame::Panel | QFrame::Raised);
        pnlTop->setFixedHeight(48);
        lblSpacerTop->hide();
    }
    defaultLogo_ = ProgramLogo(46);
    ShowLogo(defaultLogo_);
    il->setCursor(Qt::PointingHandCursor);

    // Escape closes the window from anywhere in it, also from the pane.
    qApp->installEventFilter(this);
    QApplication::processEvents();
    SetFontSize(3);

    Guard([&] {
        DocumentChoice choice = ChooseDocumentFile(parameter, environment_.ExecutablePath);
        documentFile_ = choice.DocumentFile;
        embeddedPackage_ = choice.EmbeddedPackage;
        packageOffset_ = choice.PackageOffset;
        applyWindowSettings_ = true;
        if (embeddedPackage_ && packageOffset_ == 0) {
            // A viewer that carries no document asks for one once its window is on the screen.
            QMetaObject::invokeMethod(this, [this] { ControlClick(mnuOpen); }, Qt::QueuedConnection);
            return;
        }
        OpenDocument(documentFile_, true);
    });
}

void MainWindow::BuildToolbar()
{
    pnlTop = new QFrame;
    pnlTop->setObjectName("pnlTop");
    pnlTop->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlTop->setFixedHeight(50);
    auto* row = new QHBoxLayout(pnlTop);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    auto* pnlHandle = new QWidget(pnlTop);
    pnlHandle->setFixedWidth(11);
    auto* grip = new QHBoxLayout(pnlHandle);
    grip->setContentsMargins(2, 2, 2, 2);
    grip->setSpacing(1);
    for (int i = 0; i < 2; ++i) {
        auto* bevel = new QFrame(pnlHandle);
        bevel->setFrameStyle(QFrame::VLine | QFrame::Raised);
        grip->addWidget(bevel);
    }
    row->addWidget(pnlHandle);

    pnlButtons = new QWidget(pnlTop);
    pnlButtons->setObjectName("pnlButtons");
    pnlButtons->setFixedWidth(288);
    row->addWidget(pnlButtons);
    // The first member is a reference to the window's own pointer, so the loop below can fill
    // btnBack, btnForward and the rest from one table. ControlClick later compares its sender with
    // those pointers.
    struct ButtonMaker {
        WebButton*& button;
        const char* name;
        const char* caption;
        ToolbarGlyph glyph;
    };
    const ButtonMaker buttons[] = {{btnBack, "btnBack", "Back", ToolbarGlyph::Back},
                                   {btnForward, "btnForward", "Forward", ToolbarGlyph::Forward},
                                   {btnRefresh, "btnRefresh", "Refresh", ToolbarGlyph::Refresh},
                                   {btnHome, "btnHome", "Home", ToolbarGlyph::Home},
                                   {btnPrint, "btnPrint", "Print", ToolbarGlyph::Print},
                                   {btnFont, "btnFont", "Font", ToolbarGlyph::Font}};
    // Captions in the small type of a toolbar, so that "Forward" fits its 47 pixels.
    QFont captionFont = pnlButtons->font();
    captionFont.setPixelSize(11);
    // The buttons start at 2, 49, 96, 143, 190 and 237; the last one ends at 284, inside the
    // panel's width of 288. A wider button or a seventh one needs a wider panel.
    int x = 2;
    for (const ButtonMaker& made : buttons) {
        auto* button = new WebButton(pnlButtons);
        button->setFont(captionFont);
        button->setObjectName(made.name);
        button->setText(made.caption);
        button->SetGlyph(ToolbarGlyphImages(made.glyph));
        button->SetNumGlyphs(2);
        button->setGeometry(x, 2, kButtonWidth, kButtonHeight);
        x += kButtonWidth;
        connect(button, &WebButton::clicked, this, [this, button] { ControlClick(button); });
        made.button = button;
    }
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    btnPrint->setEnabled(false);

    row->addStretch(1);
    auto* bvLogo = new QFrame(pnlTop);
    bvLogo->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    bvLogo->setFixedWidth(2);
    row->addWidget(bvLogo);
    auto* logo = new LogoLabel(pnlTop);
    logo->setObjectName("il");
    logo->setFixedSize(46, 46);
    logo->setAlignment(Qt::AlignCenter);
    logo->OnClick = [this] { ControlClick(il); };
    il = logo;
    row->addWidget(il);
}

void MainWindow::BuildMenus()
{
    auto item = [this](QMenu* menu, const char* name, const char* caption, QKeySequence shortcut = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, action] { ControlClick(action); });
        return action;
    };
    File1 = menuBar()->addMenu("&File");
    mnuOpen = item(File1, "mnuOpen", "Open...");
    mnuRecent = File1->addMenu("&Recent Documents");
    mnuRecent->setObjectName("mnuRecent");
    // The window owns it: the list is cleared and filled again around it.
    mnuClearRecent = new QAction("&Clear", this);
    mnuClearRecent->setObjectName("mnuClearRecent");
    connect(mnuClearRecent, &QAction::triggered, this, [this] { ControlClick(mnuClearRecent); });
    // Another run of the program may have opened documents since.
    connect(mnuRecent, &QMenu::aboutToShow, this, &MainWindow::UpdateRecentMenu);
    UpdateRecentMenu();
    mnuPrint = item(File1, "mnuPrint", "&Print...");
    mnuPrint->setEnabled(false);
    File1->addSeparator();
    mnuExit = item(File1, "mnuExit", "E&xit");

    mnuEdit = menuBar()->addMenu("&Edit");
    mnuCopyText = item(mnuEdit, "mnuCopyText", "&Copy Text To Clipboard", QKeySequence("Ctrl+C"));
    mnuSelectAll = item(mnuEdit, "mnuSelectAll", "&Select All");
    mnuEdit->addSeparator();
    mnuFind = item(mnuEdit, "mnuFind", "&Find Text", QKeySequence("Ctrl+F"));

    View1 = menuBar()->addMenu("View");
    mnuShowImages = item(View1, "mnuShowImages", "Show &Images");
    mnuShowImages->setCheckable(true);
    mnuShowImages->setChecked(true);
    // The check mark is the one source of the image setting: toggled by ToggleImages only.
    disconnect(mnuShowImages, &QAction::triggered, nullptr, nullptr);
    connect(mnuShowImages, &QAction::triggered, this, [this] {
        mnuShowImages->setChecked(!mnuShowImages->isChecked());  // undo Qt's own toggle
        ControlClick(mnuShowImages);
    });
    mnuFntSize = View1->addMenu("&Font Size");
    mnuFntSize->setObjectName("mnuFntSize");
    const char* names[5] = {"mnuFntT", "mnuFntS", "mnuFntN", "mnuFntL", "mnuFntEL"};
    const char* captions[5] = {"&Tiny", "&Small", "&Normal", "&Large", "&Extra Large"};
    for (int i = 0; i < 5; ++i) {
        mnuFnt[i] = item(mnuFntSize, names[i], captions[i]);
        mnuFnt[i]->setCheckable(true);
        mnuFnt[i]->setData(i + 1);  // the tag
    }
    View1->addSeparator();
    mnuZoomIn = item(View1, "mnuZoomIn", "Zoom &In", QKeySequence(QKeySequence::ZoomIn));
    // Plus is a shifted key on many keyboards: the key it shares is taken too.
    mnuZoomIn->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence("Ctrl+=")});
    mnuZoomOut = item(View1, "mnuZoomOut", "Zoom &Out", QKeySequence(QKeySequence::ZoomOut));
    mnuActualSize = item(View1, "mnuActualSize", "&Actual Size", QKeySequence("Ctrl+0"));
    // A document may hide the menu; its keys still zoom.
    addActions({mnuZoomIn, mnuZoomOut, mnuActualSize});
    // The zoom is shown while it is not 100 %; at 100 % the window is as its documents were written for.
    lblZoom = new QLabel(this);
    lblZoom->setObjectName("lblZoom");
    statusBar()->addPermanentWidget(lblZoom);
    statusBar()->hide();

    readingColours_ = new ReadingColours(ReadingColours::DefaultFile(), this);
    Pane().SetColors(readingColours_->Scheme());
    mnuColours = readingColours_->AddMenu(View1, [this](platform::ColorScheme scheme) { Pane().SetColors(scheme); });

    Help1 = menuBar()->addMenu("Help");
    mnuHlp = item(Help1, "mnuHlp", "&Help", QKeySequence(Qt::Key_F1));
    mnuHlp->setEnabled(false);
    Help1->addSeparator();
    mnuWeb = item(Help1, "mnuWeb", "Author's H&ome Page...");
    mnuWeb->setEnabled(false);
    mnuAuth = item(Help1, "mnuAuth", "About the A&uthor", QKeySequence(Qt::Key_F2));
    mnuAuth->setEnabled(false);
    Help1->addSeparator();
    mnuVQXHome = item(Help1, "mnuVQXHome", "Folio&nex Home Page...");
    mnuAbout = item(Help1, "mnuAbout", "&About Folionex", QKeySequence(Qt::Key_F3));
}

void MainWindow::BuildSearchPanel()
{
    pnlSearch = new SearchPanel(this);
    addDockWidget(Qt::LeftDockWidgetArea, pnlSearch);
    pnlSearch->hide();
    mnuSearch = new QMenu("&Search", this);
    mnuSearch->setObjectName("mnuSearch");
    mnuSearch->addAction(pnlSearch->mnuSearchAll);
    menuBar()->insertMenu(Help1->menuAction(), mnuSearch);
    // The shortcut works also where the document hides the menu bar but keeps its toolbar.
    addAction(pnlSearch->mnuSearchAll);
    pnlSearch->MayRead = [this] { return ContentMayBeShown(); };
    pnlSearch->ShowPage = [this](const std::string& member) { Pane().RequestPage(member); };
    connect(pnlSearch, &QDockWidget::visibilityChanged, this, [this] { MakeRoomForSearchPanel(); });
    connect(pnlSearch, &QDockWidget::topLevelChanged, this, [this] { MakeRoomForSearchPanel(); });
    pnlSearch->FindInPage = [this](const std::string& text, bool fromTop) {
        html::PageView* view = Pane().ActiveView();
        if (!view)
            return false;
        if (fromTop)
            view->SetCaretIndex(0);
        return Pane().SearchText(text, false);
    };
}

void MainWindow::MakeRoomForSearchPanel()
{
    const bool beside = pnlSearch->isVisible() && !pnlSearch->isFloating();
    if (beside && searchRoom_ == 0) {
        // The panel is a side area: the window grows by its width as far as the screen allows, so
        // that the page keeps the width it was laid out for; a maximised window has no room to give.
        const int panel = std::max(pnlSearch->minimumWidth(), pnlSearch->sizeHint().width());
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            const platform::Size screen = services_.Screen.Resolution();
            const QRect frame = frameGeometry();
            const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
            const int room = std::clamp(panel + separator, 0, std::max(screen.width - frame.width(), 0));
            if (room > 0) {
                const int left = std::clamp(frame.left(), 0, std::max(screen.width - frame.width() - room, 0));
                resize(width() + room, height());
                move(left, frame.top());
                searchRoom_ = room;
            }
        }
        resizeDocks({pnlSearch}, {panel}, Qt::Horizontal);
    } else if (!beside && searchRoom_ > 0) {
        resize(width() - searchRoom_, height());
        searchRoom_ = 0;
    }
}

// Asks for the password at most until it is given once per document. A document that asks at
// opening has passed that test in OpenDocument already. A refusal is not remembered, so the next
// link or search asks again.
bool MainWindow::ContentMayBeShown()
{
    if (settings_.AskPasswordAtOpen || passwordGiven_)
        return true;
    if (AskPassword(settings_.Password)) {
        passwordGiven_ = true;
        return true;
    }
    ShowInfo(kAskAuthorForPassword);
    return false;
}

void MainWindow::ConnectPane()
{
    // The handlers below capture only the window and look up requests_ and package_ at the time of
    // the call. They are therefore connected once and serve each document opened later.
    html::HtmlPane& pane = Pane();
    pane.SetCursor(platform::CursorShape::IBeam);
    // Selecting text stays off until ApplySettings has seen whether the document permits copying.
    pane.SetNoSelect(true);
    pane.SetHistoryMaxCount(20);
    pane.SetImageCacheCount(0);
    pane.SetDefBackground(platform::Color::Rgb(255, 255, 255));
    pane.SetDefFontName("Times New Roman");
    pane.SetDefPreFontName("Courier New");
    pane.SetPrintMargins(2, 2, 2, 2);
    pane.FrameOptions = 0;

    // Without a document every request finds nothing.
    pane.OnStreamRequest = [this](html::FramesView*, const std::string& SRC, base::Stream*& Stream) {
        if (requests_)
            Stream = &requests_->PageRequest(SRC);
    };
    pane.OnImageRequest = [this](html::PageView*, const std::string& SRC, base::MemoryStream*& Stream) {
        if (requests_)
            Stream = &requests_->ImageRequest(SRC);
    };
    pane.OnSoundRequest = [this](html::EventSender, const std::string& SRC, int16_t Loop, bool Terminate) {
        HTMLSoundRequest(SRC, Loop, Terminate);
    };
    pane.LinkPathHook = [this](const std::string& value) { return requests_ ? requests_->RewriteLink(value) : value; };
    pane.OnHotSpotTargetClick = [this](html::FramesView*, const std::string& Target, const std::string& URL,
                                       bool& Handled) { HTMLHotSpotTargetClick(Target, URL, Handled); };
    // Nothing of the document answers a form, so a submission goes nowhere; only a form whose ACTION is a
    // page of the document shows that page, as a link to it would. Its name=value pairs are dropped.
    pane.OnFormSubmit = [this](html::PageView* Sender, const std::string& Action, const std::string& Target,
                               const std::string&, const std::string&, const base::StringList<>&) {
        Guard([&] {
            std::string name = Action;
            if (Sender && package_ && !Action.empty() && Action.find(':') == std::string::npos &&
                package_->ResolveMemberName(name))
                Sender->FollowUrl(Action, Target);
        });
    };
    pane.OnHistoryChange = [this](html::FramesView*) { ControlChange(); };
    pane.OnProcessing = [this](html::EventSender, bool ProcessingOn) {
        // The hourglass while the pane works; the cursor stack stays balanced whatever it reports.
        if (ProcessingOn && !processing_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!ProcessingOn && processing_)
            QApplication::restoreOverrideCursor();
        processing_ = ProcessingOn;
    };
}

void MainWindow::OpenDocument(const std::string& FileName, bool AtStartup)
{
    RememberPlace();
    passwordGiven_ = false;
    mayStartPrograms_.reset();
    Pane().DropHistory();
    HTML->show();

    // The new document is read beside the open one, which stays until the new one is accepted.
    auto next = std::make_unique<package::Package>();
    next->arc.Key = 0;
    package::DocSettings read;
    try {
        read = package::ReadSettings(FileName, embeddedPackage_, next->arc,
                                     [this](const std::string& message) { ShowInfo(message); });
    } catch (...) {
        next->arc.Key = next->PackageKey;
        throw;
    }
    next->arc.Key = next->PackageKey;

    if (read.AskPasswordAtOpen && !AskPassword(read.Password)) {
        ShowInfo(kAskAuthorForPassword);
        if (AtStartup)
            endRequested_ = true;
        return;
    }
    next->Settings = read;
    next->arc.SetTargetPath(read.BaseFolder);
    next->PackageOffset = embeddedPackage_ ? packageOffset_ : 0;
    next->OpenPackage(FileName);

    settings_ = read;
    requests_.reset();
    package_ = std::move(next);
    requests_ = std::make_unique<package::ContentRequests>(*package_);
    identity_ = IdentityOf(FileName, *package_);
    readerState_.AddRecent(RecentDocument{identity_->Path, embeddedPackage_});
    UpdateRecentMenu();
    // A borderless document that fills the screen is a presentation: it starts where its author starts it.
    const bool authorsStart = applyWindowSettings_ && settings_.Borderless && settings_.StartMaximized;
    ShowStartPage(authorsStart ? std::nullopt : readerState_.PlaceOf(*identity_));
    ApplySettings();

    // The search reads its own copy of the document, so that it never shares the window's expander.
    const bool embedded = embeddedPackage_;
    const int32_t key = package_->PackageKey;
    const ToolbarFlags buttons = ToolbarButtonsOf(settings_);
    const bool hasToolbar = std::find(buttons.begin(), buttons.end(), true) != buttons.end();
    pnlSearch->SetDocument(
        [FileName, embedded, key] {
            auto copy = std::make_unique<package::Package>();
            copy->PackageKey = key;
            copy->Open(FileName, embedded, {});
            return copy;
        },
        settings_.ShowMenu || hasToolbar,
        // The window reads many queries from one index: it is checked whole, once, as it is opened.
        std::make_shared<cache::SearchCache>(cache::CacheFolder(), FileName, search::ImageCheck::Whole));
}

void MainWindow::ApplySettings()
{
    Pane().SetImageCacheCount(settings_.CacheImages ? 10 : 0);
    // NoCopy counts only together with Restrict: with NoCopy set and Restrict clear, copying stays
    // allowed. The same value drives the two menu items and the pane, so the mouse cannot select
    // what the menu refuses.
    const bool canCopy = !(settings_.Restrict && settings_.NoCopy);
    mnuCopyText->setEnabled(canCopy);
    mnuSelectAll->setEnabled(canCopy);
    Pane().SetNoSelect(!canCopy);
    mnuHlp->setEnabled(!settings_.HelpPage.empty());
    mnuAuth->setEnabled(!settings_.AuthorPage.empty());
    mnuWeb->setEnabled(!settings_.AuthorURL.empty());
    UpdateButtons();

    // A logo that cannot be shown is told, but the window still takes the rest of the settings.
    Guard([this] {
        if (settings_.LogoFile.empty()) {
            ShowLogo(defaultLogo_);
            return;
        }
        base::MemoryStream member;
        package_->ExpandMember(settings_.LogoFile, member);
        const std::string extension = base::AsciiUpper(ExtensionOf(settings_.LogoFile));
        const char* format = extension == ".BMP" ? "BMP" : extension == ".ICO" ? "ICO" : nullptr;
        // A logo of another type is passed over without a message, and the picture shown so far
        // stays.
        if (!format)
            return;
        QImage picture;
        const auto& bytes = member.Bytes();
        // The exception goes to the Guard around this block, so a damaged logo costs a message but
        // not the window layout that follows.
        if (!picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), format))
            throw base::Exception("The logo " + settings_.LogoFile + " is not a valid picture");
        ShowLogo(QPixmap::fromImage(picture));
    });

    if (applyWindowSettings_)
        ApplyWindowLayout();
}

void MainWindow::ShowLogo(const QPixmap& picture)
{
    // The picture is kept at full size, while the label gets a copy fitted into its 46 by 46
    // pixels with its proportions kept: 92 by 46 becomes 46 by 23.
    logo_ = picture;
    il->setPixmap(picture.scaled(il->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void MainWindow::ArrangeToolbar()
{
    WebButton* buttons[kToolbarButtons] = {btnBack, btnForward, btnRefresh, btnHome, btnPrint, btnFont};
    // The flags come from isHidden, not isVisible: before the window is shown isVisible is false
    // for every child, and the whole toolbar would be taken for empty.
    ToolbarFlags visible;
    for (int i = 0; i < kToolbarButtons; ++i)
        visible[i] = !buttons[i]->isHidden();
    // The namespace must be written out, because the member function of the same name hides the
    // free function that computes the positions.
    const ToolbarArrangement arrangement = app::ArrangeToolbar(visible, kButtonWidth);
    for (int i = 0; i < kToolbarButtons; ++i)
        buttons[i]->move(arrangement.left[i], buttons[i]->y());
    // This only hides. Nothing here brings the toolbar back, which is enough because the layout is
    // applied to the start-up document alone.
    if (!arrangement.toolbarVisible) {
        pnlTop->hide();
        lblSpacerTop->hide();
    }
}

void MainWindow::ApplyWindowLayout()
{
    const platform::Size screen = services_.Screen.Resolution();
    const WindowLayout layout = LayoutForDocument(settings_, screen, kButtonWidth);
    if (!layout.showMenu)
        menuBar()->hide();
    WebButton* buttons[kToolbarButtons] = {btnBack, btnForward, btnRefresh, btnHome, btnPrint, btnFont};
    for (int i = 0; i < kToolbarButtons; ++i)
        buttons[i]->setVisible(layout.buttons[i]);
    ArrangeToolbar();

    if (layout.borderless) {
        setWindowState(Qt::WindowNoState);
        setWindowFlag(Qt::FramelessWindowHint, true);
        btnX->setVisible(layout.showExitButton);
        btnX->raise();
    }
    switch (layout.placement) {
    case Placement::Maximised: setWindowState(Qt::WindowMaximized); break;
    case Placement::CoverScreen:
        setWindowState(Qt::WindowNoState);
        setGeometry(layout.bounds.left, layout.bounds.top, layout.bounds.Width(), layout.bounds.Height());
        break;
    case Placement::Centred: CentreOnScreen(); break;
    }
}

void MainWindow::CentreOnScreen()
{
    const platform::Size screen = services_.Screen.Resolution();
    move(screen.width / 2 - frameGeometry().width() / 2, screen.height / 2 - frameGeometry().height() / 2);
}

void MainWindow::ControlClick(QObject* Sender)
{
    Guard([&] {
        html::HtmlPane& pane = Pane();
        if (Sender == btnBack)
            pane.HistoryBack();
        else if (Sender == btnForward)
            pane.HistoryForward();
        else if (Sender == btnHome)
            pane.RequestPage(settings_.HomePage);
        else if (Sender == btnRefresh)
            pane.RefreshPage();
        else if (Sender == btnPrint || Sender == mnuPrint)
            PrintDocument();
        else if (Sender == btnFont)
            SetFontSize(0);
        else if (Sender == btnX || Sender == mnuExit)
            close();
        else if (Sender == mnuOpen) {
            // Documents opened from here never reshape the window, also after a cancelled dialog.
            applyWindowSettings_ = false;
            embeddedPackage_ = false;
            packageOffset_ = 0;
            const QString chosen = ChooseFileToOpen(this);
            if (!chosen.isEmpty())
                OpenDocument(chosen.toStdString(), false);
        } else if (Sender == mnuZoomIn || Sender == mnuZoomOut || Sender == mnuActualSize) {
            SetZoom(Sender == mnuActualSize ? 100 : NextZoom(zoom_, Sender == mnuZoomIn ? 1 : -1));
        } else if (Sender == mnuClearRecent) {
            readerState_.ClearRecent();
            UpdateRecentMenu();
        } else if (Sender == mnuFind) {
            dlgFind->show();
            dlgFind->raise();
            dlgFind->activateWindow();
        } else if (Sender == mnuShowImages)
            ToggleImages();
        else if (Sender == mnuSelectAll)
            pane.SelectAllText();
        else if (Sender == mnuCopyText)
            pane.CopySelection();
        else if (Sender == mnuAbout) {
            AboutDialog about(this);
            about.exec();
        } else if (Sender == mnuWeb)
            OpenDocumentAddress(settings_.AuthorURL);
        else if (Sender == mnuVQXHome)
            launcher_.OpenInBrowser(kMakerAddress);
        else if (Sender == mnuHlp)
            pane.RequestPage(settings_.HelpPage);
        else if (Sender == mnuAuth)
            pane.RequestPage(settings_.AuthorPage);
        else if (Sender == il) {
            if (!settings_.LogoFile.empty() && !settings_.AuthorURL.empty())
                OpenDocumentAddress(settings_.AuthorURL);
            else
                launcher_.OpenInBrowser(kMakerAddress);
        } else if (auto* action = qobject_cast<QAction*>(Sender); action && action->parent() == mnuFntSize)
            SetFontSize(action->data().toInt());
        else if (Sender == dlgFind) {
            const std::string text = ToEngineText(dlgFind->FindText());
            if (!pane.SearchText(text, dlgFind->MatchCase()))
                ShowInfo("'" + text + "' not found");
        }
    });
}

void MainWindow::SetZoom(int percent)
{
    zoom_ = NextZoom(percent, 0);
    // The pane keeps the same paragraph at the top as it lays the page out for the new width.
    Pane().SetZoom(static_cast<int16_t>(zoom_));
    lblZoom->setText(QString("Zoom %1 %").arg(zoom_));
    statusBar()->setVisible(zoom_ != 100);
    mnuZoomIn->setEnabled(zoom_ < kZoomSteps.back());
    mnuZoomOut->setEnabled(zoom_ > kZoomSteps.front());
}

void MainWindow::ShowStartPage(const std::optional<ReaderPlace>& place)
{
    html::HtmlPane& pane = Pane();
    // Each document has its own zoom, set before its page is laid out.
    SetZoom(place ? place->Zoom : 100);
    if (place && place->FontStep != fontSizeIndex_) {
        // Before the page is asked for, so that it is laid out once, in the reader's type.
        fontSizeIndex_ = place->FontStep;
        pane.SetDefFontSize(static_cast<int16_t>(kFontSizes[fontSizeIndex_ - 1]));
        for (int i = 0; i < 5; ++i)
            mnuFnt[i]->setChecked(i == fontSizeIndex_ - 1);
    }
    // A page other than the home page is what a link would show: a document that asks for its password
    // at the first link asks for it before.
    const bool inner = place && !base::SameTextAscii(place->Page, settings_.HomePage);
    if (inner && ContentMayBeShown())
        pane.RequestPage(place->Page);
    else
        pane.RequestPage(settings_.HomePage);
    if (!place || !base::SameTextAscii(pane.CurrentDocument(), place->Page))
        return;
    // The position names a section and a distance into it, so it holds whatever width the page is laid
    // out for next.
    if (pane.CurrentFrameSet().Viewers.size() == 1) {
        pane.CurrentFrameSet().Viewers.front()->SetPosition(place->Position);
        return;
    }
    // A page the document no longer holds means the frames kept are not this document's: the set opens
    // as its author made it.
    for (const html::FrameState& frame : place->Frames) {
        std::string member = frame.Document;
        if (!member.empty() && !package_->ResolveMemberName(member))
            return;
    }
    // A frame shown at another page than its author's is one a link led to: the password first.
    const std::vector<html::FrameState> shown = pane.FrameStates();
    bool moved = false;
    for (size_t i = 0; i < shown.size() && shown.size() == place->Frames.size(); ++i)
        moved = moved || !base::SameTextAscii(shown[i].Document, place->Frames[i].Document);
    if (!moved || ContentMayBeShown())
        pane.RestoreFrameStates(place->Frames);
}

void MainWindow::RememberPlace()
{
    if (!identity_ || !package_)
        return;
    html::HtmlPane& pane = Pane();
    const std::string& page = pane.CurrentDocument();
    if (page.empty())
        return;
    ReaderPlace place;
    place.Page = page;
    // Only a page on its own has one position; a frame set keeps one for each frame.
    const auto& viewers = pane.CurrentFrameSet().Viewers;
    place.Position = viewers.size() == 1 ? viewers.front()->GetPosition() : -1;
    place.Frames = pane.FrameStates();
    place.FontStep = fontSizeIndex_;
    place.Zoom = zoom_;
    readerState_.Remember(*identity_, place);
}

void MainWindow::UpdateRecentMenu()
{
    mnuRecent->clear();
    const std::vector<RecentDocument> recent = readerState_.Recent();
    int number = 0;
    for (const RecentDocument& document : recent) {
        ++number;
        QString caption = QString::fromStdString(document.Path);
        caption.replace("&", "&&");
        QAction* action = mnuRecent->addAction(QString("&%1 %2").arg(number % 10).arg(caption));
        connect(action, &QAction::triggered, this, [this, document] { OpenRecent(document); });
    }
    if (!recent.empty())
        mnuRecent->addSeparator();
    mnuRecent->addAction(mnuClearRecent);
    mnuClearRecent->setEnabled(!recent.empty());
}

void MainWindow::OpenRecent(const RecentDocument& document)
{
    Guard([&] {
        // As a document chosen with File > Open: it never reshapes the window.
        applyWindowSettings_ = false;
        embeddedPackage_ = document.Embedded;
        packageOffset_ = document.Embedded ? package::ReadPackageOffset(document.Path) : 0;
        OpenDocument(document.Path, false);
    });
}

// A step from 1 to 5 picks that size. Step 0, sent by the toolbar button, takes the next one and
// wraps round: index 3 goes to 4 and size 14, index 5 goes to 1 and size 8.
void MainWindow::SetFontSize(int Step)
{
    if (Step >= 1)
        fontSizeIndex_ = Step;
    else
        fontSizeIndex_ = fontSizeIndex_ == 5 ? 1 : fontSizeIndex_ + 1;
    html::HtmlPane& pane = Pane();
    // The reading position is saved before the refresh and put back after it. The active view is
    // asked for a second time because the refresh may leave a different view or none.
    html::PageView* view = pane.ActiveView();
    const bool hadView = view != nullptr;
    const int32_t position = hadView ? view->GetPosition() : 0;
    pane.SetDefFontSize(static_cast<int16_t>(kFontSizes[fontSizeIndex_ - 1]));
    pane.RefreshPage();
    if (hadView)
        if (html::PageView* reloaded = pane.ActiveView())
            reloaded->SetPosition(position);
    // Qt flips the tick of an item by itself when it is clicked, so choosing the current size
    // would untick it. Clearing all five and ticking one puts that right.
    for (QAction* action : mnuFnt)
        action->setChecked(false);
    mnuFnt[fontSizeIndex_ - 1]->setChecked(true);
}

void MainWindow::UpdateButtons()
{
    html::HtmlPane& pane = Pane();
    btnBack->setEnabled(pane.BackButtonEnabled());
    btnForward->setEnabled(pane.FwdButtonEnabled());
    // Printing needs a view to print as well as permission, and NoPrint counts only when Restrict
    // is set too.
    const bool canPrint = !(settings_.Restrict && settings_.NoPrint) && pane.ActiveView() != nullptr;
    btnPrint->setEnabled(canPrint);
    mnuPrint->setEnabled(canPrint);
    // Passing the setting again on each update keeps the pane in step with the check mark, which
    // holds the state.
    pane.SetViewImages(mnuShowImages->isChecked());
}

void MainWindow::PrintDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    if (!ChoosePrinter(printer, this))
        return;
    platform::qt::QtDialogPrinter job(printer);
    Pane().PrintPages(job, 1, 9999);
}

void MainWindow::ToggleImages()
{
    mnuShowImages->setChecked(!mnuShowImages->isChecked());
    Pane().SetViewImages(mnuShowImages->isChecked());
}

void MainWindow::ControlChange()
{
    const std::string caption = Pane().CurrentTitle();
    setWindowTitle(ToQString(caption));
    // The program's title, which captions its message boxes, follows the page's.
    services_.Notifier.SetTitle(caption);
    UpdateButtons();
}

void MainWindow::ControlMouseUp(QObject* Sender)
{
    // Clicking the button takes the keyboard focus away from the page; this gives it back, so that
    // the keys scroll the page again.
    if (Sender == btnX)
        Pane().SetFocus();
    UpdateButtons();
}

void MainWindow::HTMLHotSpotTargetClick(const std::string&, const std::string& URL, bool& Handled)
{
    Guard([&] {
        if (!ContentMayBeShown()) {
            Handled = true;
            return;
        }
        if (URL.find('#') != std::string::npos)
            return;
        std::string name = URL;
        if (package_ && package_->ResolveMemberName(name))
            return;
        Handled = true;
        if (package::IsViewableName(URL) && URL.find(':') == std::string::npos) {
            ShowInfo(kLinkNotAvailable);
            return;
        }
        if (!MayStartProgram(URL))
            return;
        if (launcher_.LaunchDocument(URL, true))
            return;
        ShowInfo(launcher_.CantFindFileMessage(URL));
    });
}

bool MainWindow::MayStartProgram(const std::string& target)
{
    if (!Launcher::StartsProgram(target))
        return true;
    if (!mayStartPrograms_) {
        QMessageBox question(QMessageBox::Question, windowTitle(),
                             ToQString("This document wants to start: " + target), QMessageBox::NoButton, this);
        QPushButton* start = question.addButton("Start", QMessageBox::AcceptRole);
        question.setDefaultButton(question.addButton(QMessageBox::Cancel));
        question.exec();
        mayStartPrograms_ = question.clickedButton() == start;
    }
    return *mayStartPrograms_;
}

void MainWindow::OpenDocumentAddress(const std::string& address)
{
    if (MayStartProgram(address))
        launcher_.OpenInBrowser(address);
}

void MainWindow::HTMLSoundRequest(const std::string& SRC, int Loop, bool Terminate)
{
    // A request to stop is not followed: a background sound plays on across pages until it ends or
    // another one starts.
    if (Terminate || !package_)
        return;
    // Made at the first sound and kept for the rest of the run, so a document without sounds
    // creates no folder. QTemporaryDir deletes it together with its content when the window goes.
    if (!soundFolder_)
        soundFolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vqxview-XXXXXX");
    if (!soundFolder_->isValid())
        return;
    try {
        base::MemoryStream sound;
        std::string name = SRC;
        // Taken from the name as the page writes it, before ResolveMemberName works on the copy.
        const std::string extension = ExtensionOf(SRC);
        package_->ResolveMemberName(name);
        package_->ExpandMember(name, sound);
        // One name for every sound of the run, in this run's own folder. The old file is unlinked
        // rather than overwritten, so that a sound still playing from it is not cut into.
        const std::filesystem::path file =
            std::filesystem::path(soundFolder_->path().toStdString()) / ("efms1" + extension);
        std::filesystem::remove(file);
        {
            // The stream lives in a block of its own, so the file is flushed and closed before
            // Play is given its path.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const auto& bytes = sound.Bytes();
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out)
                return;
        }
        soundPlayer_->Play(file, Loop);
    } catch (const std::exception&) {
        // No sound, no message: a page's music is never worth an interruption.
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && HTML->isAncestorOf(widget))
            ControlMouseUp(HTML);
        // Ctrl and the wheel over the page zoom it, a step a notch, as in the desktop's viewers.
        if (event->type() == QEvent::Wheel && (widget == HTML || HTML->isAncestorOf(widget))) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                wheelZoom_ += wheel->angleDelta().y();
                const int notches = wheelZoom_ / 120;
                wheelZoom_ -= notches * 120;
                if (notches != 0)
                    SetZoom(NextZoom(zoom_, notches));
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace vqx::app
