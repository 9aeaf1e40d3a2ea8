#include "tools/vqx/headless_qt.h"

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "tools/vqx/commands.h"

namespace vqx::tool {

// ---------------------------------------------------------------- HeadlessApplication
namespace {

QtMessageHandler previousHandler = nullptr;

// What the tool writes on stderr should be its own messages, and Qt warns of two things the tool can
// do nothing about: while it starts, that the desktop session's runtime folder is missing where a shell
// has none (cron, su, a container), which drawing headless never needs; and, as it measures text, that
// the page's face has no tables for shaping a script (Devanagari in Liberation Serif), whose characters
// the desktop's fallback then shapes in a face that has them.
void WithoutQtNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && (message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
                                 message.contains(QLatin1String("OpenType support missing for"))))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

struct HeadlessApplication::State {
    int argc = 1;
    char name[4] = {'v', 'q', 'x', '\0'};
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
};

HeadlessApplication::HeadlessApplication() : state_(std::make_unique<State>())
{
    ChooseHeadlessPlatform();
    // A caller that runs the command in-process may have its application already.
    if (!QGuiApplication::instance()) {
        previousHandler = qInstallMessageHandler(WithoutQtNotices);
        state_->app = std::make_unique<QGuiApplication>(state_->argc, state_->argv);
    }
}

HeadlessApplication::~HeadlessApplication() = default;


// ---------------------------------------------------------------- HeadlessServices

detail::QtScreen::QtScreen(platform::KeptMetrics* recordInto) : image(1, 1, kPageScreen.pixelsPerInchY)
{
    if (recordInto) {
        recorder.emplace(image.GetCanvas(), *recordInto);
        pictureRecorder.emplace(library, *recordInto);
    }
}

HeadlessServices::HeadlessServices(platform::KeptMetrics* recordInto)
    : QtScreen(recordInto), PageServices(Screen(), &Readers())
{
}

// ---------------------------------------------------------------- QtMeasuring

QtMeasuring::QtMeasuring() = default;

const PageServices& QtMeasuring::Services()
{
    if (!services_) {
        app_.emplace();
        services_.emplace(&measured_);
    }
    return *services_;
}

void QtMeasuring::Keep()
{
    // vqx measures on the screen it knows; facts of another device would answer it wrongly.
    const platform::DeviceCaps device = services_ ? services_->Services().Screen->Device() : platform::DeviceCaps{};
    if (!services_ || device.kind != kPageScreen.kind || device.colorBits != kPageScreen.colorBits ||
        device.pixelsPerInchX != kPageScreen.pixelsPerInchX || device.pixelsPerInchY != kPageScreen.pixelsPerInchY)
        return;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        platform::KeptMetrics::Keep(platform::KeptMetrics::DefaultFile(), platform::Measurer{ProgramVersion(), self.string()},
                                    measured_);
}

}  // namespace vqx::tool
