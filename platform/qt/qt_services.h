#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "platform/clipboard.h"
#include "platform/notifier.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/timer.h"

class QWidget;

namespace vqx::platform::qt {

// Timers on the Qt event loop. An interval of 0 or less keeps a timer from running, as the engine
// expects of a timer, instead of firing on every pass of the loop.
class QtTimerFactory : public TimerFactory {
public:
    std::unique_ptr<Timer> CreateTimer() override;
};

class QtClock : public Clock {
public:
    QtClock() { elapsed_.start(); }
    int64_t Milliseconds() const override { return elapsed_.elapsed(); }

private:
    QElapsedTimer elapsed_;
};

class QtClipboard : public Clipboard {
public:
    void SetText(std::string_view text) override;
    std::string Text() const override;
};

// Files and addresses go to the desktop's handlers; programs start detached with their arguments as a
// list, never through a command interpreter.
class QtShell : public Shell {
public:
    Status OpenAddress(const std::string& address) override;
    Status OpenFile(const std::filesystem::path& file) override;
    Status StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& workingFolder = {}) override;
};

// Message boxes over parent (none: centred on the screen), captioned with the program's title. The
// program has one title, whichever part of it shows a box, so every notifier shares it.
class QtNotifier : public Notifier {
public:
    explicit QtNotifier(QWidget* parent = nullptr) : parent_(parent) {}
    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void SetTitle(const std::string& title) override;

private:
    QWidget* parent_;
};

// The screen as the engine sees it: resolution and colours from the platform settings, the size from
// the primary screen.
class QtScreen : public Screen {
public:
    explicit QtScreen(PlatformSettings settings = {}) : settings_(settings) {}
    int PixelsPerInch() const override { return settings_.screenPixelsPerInch; }
    int ColorBits() const override { return settings_.screenColorBits; }
    Size Resolution() const override;
    Color SystemColorValue(SystemColor which) const override { return settings_.systemColors[which]; }

private:
    PlatformSettings settings_;
};

}  // namespace vqx::platform::qt
