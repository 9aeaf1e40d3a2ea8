/*
 * Implements the engine's timers, clipboard, shell, message boxes and screen size on Qt. Text
 * crosses through ToQString and ToEngineText, while file paths go through FromHostPath. The
 * shell's calls report failure as a Status, and the notifiers share one title held in
 * ProgramTitle. These services need a running Qt application object.
 */
#include "platform/qt/qt_services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QUrl>

#include "platform/qt/qt_conversions.h"

namespace vqx::platform::qt {

namespace {

class QtTimer : public Timer {
public:
    QtTimer()
    {
        timer_.setInterval(1000);
        // The handler is looked up at each tick, so it may be set, replaced or cleared while the
        // timer runs.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (OnTimer)
                OnTimer();
        });
    }

    void SetInterval(int milliseconds) override
    {
        // The value is kept as given, so an interval of 0 reads back as 0; timer_ gets 1000
        // instead and Update keeps it stopped.
        interval_ = milliseconds;
        timer_.setInterval(milliseconds > 0 ? milliseconds : 1000);
        Update();
    }
    int Interval() const override { return interval_; }
    void SetEnabled(bool enabled) override
    {
        // Enabling a running timer again must not reach Update, which would start its interval
        // anew and put off the tick.
        if (enabled == enabled_)
            return;
        enabled_ = enabled;
        Update();
    }
    bool Enabled() const override { return enabled_; }

private:
    void Update()
    {
        if (enabled_ && interval_ > 0)
            timer_.start();  // a change to a running timer starts its interval again
        else
            timer_.stop();
    }

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};

// Host paths are not engine text: their bytes are read as plain UTF-8, without the fallback for
// Windows characters.
QString FromHostPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

std::unique_ptr<Timer> QtTimerFactory::CreateTimer() { return std::make_unique<QtTimer>(); }

// The engine ends its lines with CR LF and the desktop's clipboard with LF: lines are turned at this
// boundary, as characters are.
void QtClipboard::SetText(std::string_view text)
{
    QString desktopText = ToQString(text);
    desktopText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QGuiApplication::clipboard()->setText(desktopText);
}

std::string QtClipboard::Text() const
{
    QString text = QGuiApplication::clipboard()->text();
    // All line ends become LF first; otherwise a CR LF already there would turn into CR CR LF. "a
    // CR LF b LF c" comes out with two CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToEngineText(text);
}

Status QtShell::OpenAddress(const std::string& address)
{
    QUrl url(ToQString(address), QUrl::TolerantMode);
    // A scheme is required, so a bare "page.htm" is refused here rather than handed to the
    // desktop.
    if (!url.isValid() || url.scheme().isEmpty())
        return Error{"Not an address: " + address};
    if (!QDesktopServices::openUrl(url))
        return Error{"No program opened " + address};
    return Status::Success();
}

Status QtShell::OpenFile(const std::filesystem::path& file)
{
    QString name = FromHostPath(file);
    if (!QFileInfo::exists(name))
        return Error{"File not found: " + file.string()};
    // The path is made absolute against the current folder, since the handler may run in another
    // one.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath())))
        return Error{"No program opened " + file.string()};
    return Status::Success();
}

// Success means that the program started; its exit code is not seen. Each argument stays one list
// entry, so "My File.txt" needs no quotes. An empty working folder leaves the program in the
// caller's.
Status QtShell::StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& workingFolder)
{
    QStringList list;
    for (const std::string& argument : arguments)
        list << ToQString(argument);
    if (!QProcess::startDetached(FromHostPath(program), list, FromHostPath(workingFolder)))
        return Error{"Cannot start " + program.string()};
    return Status::Success();
}

namespace {

std::string& ProgramTitle()
{
    static std::string title = "VQX View";
    return title;
}

}  // namespace

void QtNotifier::SetTitle(const std::string& title) { ProgramTitle() = title; }

// Returns when the user closes the box; the event loop runs meanwhile, so timers can still fire.
void QtNotifier::ShowInformation(const std::string& text)
{
    QMessageBox::information(parent_, ToQString(ProgramTitle()), ToQString(text));
}

void QtNotifier::ShowError(const std::string& text)
{
    QMessageBox::critical(parent_, ToQString(ProgramTitle()), ToQString(text));
}

Size QtScreen::Resolution() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return Size{};
    // Qt gives device-independent pixels: a screen 3840 wide at scale 2 counts as 1920.
    QSize size = screen->size();
    return Size{size.width(), size.height()};
}

}  // namespace vqx::platform::qt
