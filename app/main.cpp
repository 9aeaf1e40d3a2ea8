// vqxview [DOCUMENT]: the viewer program.
#include <QApplication>
#include <QEvent>
#include <QImageReader>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/launch.h"
#include "app/main_window.h"
#include "html/viewer/qt/html_pane_widget.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_sound_output.h"

namespace {

// For timing the start-up from outside (bench/startup.sh): with VQXVIEW_EXIT_AFTER_FIRST_PAINT set,
// the program ends as soon as the first page has been painted on the screen.
class ExitAfterFirstPaint : public QObject {
public:
    explicit ExitAfterFirstPaint(QWidget* pane) : pane_(pane) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && widget != pane_ && pane_->isAncestorOf(widget)) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QApplication::quit);  // after this paint has been done
        }
        return false;
    }

private:
    QWidget* pane_;
};

// A request to end from outside (the session logging out, Ctrl+C in a terminal) closes the program as
// the window's own Exit does, so that its temporary files go with it. The handler only writes a byte;
// the event loop does the rest.
int signalPipe[2] = {-1, -1};

void OnEndSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void EndOnSignals(QObject* owner)
{
    if (::pipe(signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        [[maybe_unused]] ssize_t got = ::read(signalPipe[0], &byte, 1);
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// Answered before the toolkit starts, so that they work without a display. Any other first word names the
// document to open.
bool AnswerHelpOrVersion(int argc, char** argv)
{
    if (argc != 2)
        return false;
    const std::string_view word = argv[1];
    if (word == "--version") {
        std::printf("vqxview %s\n", VQX_VERSION);
        return true;
    }
    if (word == "--help" || word == "-h") {
        std::printf("Usage: vqxview [DOCUMENT]\n"
                    "Shows a VQX View document: DOCUMENT (a .vqx file); without one, a .vqx file of the\n"
                    "program's own name beside it, or the document appended to the program itself.\n\n"
                    "Options:\n"
                    "  --help     show this help\n"
                    "  --version  show the version\n");
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (AnswerHelpOrVersion(argc, argv))
        return 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName("vqxview");
    // No display name: the desktop would append it to every caption, and a window's caption here is
    // exactly its own (a page's title, "Find"). The program's title "VQX View" captions the message
    // boxes until the first page's title takes its place.
    QApplication::setApplicationVersion(VQX_VERSION);

    // The document named on the command line is taken from the folder the program was started in,
    // before the program folder becomes the current one.
    std::string parameter;
    if (argc > 1 && argv[1][0] != '\0') {
        std::error_code ec;
        std::filesystem::path given = std::filesystem::absolute(argv[1], ec);
        parameter = ec ? std::string(argv[1]) : given.lexically_normal().string();
    }

    vqx::app::LaunchEnvironment environment;
    try {
        environment = vqx::app::DetectEnvironment(vqx::app::OwnExecutablePath());
        vqx::app::EnterProgramFolder(environment);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, "Error", QString::fromLocal8Bit(error.what()));
        return 1;
    }

    // Pictures other than GIF are read by the toolkit's image readers, which are plug-ins that a
    // stripped installation may lack; without them the program does not start.
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char* format : {"bmp", "jpeg", "png"})
        if (!formats.contains(format)) {
            QMessageBox::critical(nullptr, "Error",
                                  QString("The required image reader for %1 pictures could not be found").arg(format));
            return 1;
        }

    vqx::platform::qt::QtShell shell;
    vqx::platform::qt::QtNotifier notifier;
    vqx::platform::qt::QtSoundOutput sound;
    vqx::platform::qt::QtScreen screen;
    vqx::app::MainWindow window(environment, {shell, notifier, sound, screen}, parameter);
    if (window.EndRequested())
        return 0;
    ExitAfterFirstPaint exitAfterFirstPaint(window.HTML);
    if (qEnvironmentVariableIsSet("VQXVIEW_EXIT_AFTER_FIRST_PAINT"))
        qApp->installEventFilter(&exitAfterFirstPaint);
    EndOnSignals(&application);
    window.show();
    return QApplication::exec();
}
