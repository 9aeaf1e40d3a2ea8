#include "tools/vqx/headless_qt.h"

#include <QGuiApplication>
#include <cstdio>

#include "tools/vqx/commands.h"

namespace vqx::tool {

// ---------------------------------------------------------------- HeadlessApplication
namespace {

QtMessageHandler startupHandler = nullptr;

// Qt looks for the desktop session's runtime folder while it starts and warns where a shell has none
// (cron, su, a container). Drawing headless needs no such folder, and what the tool writes on stderr
// should be its own messages.
void WithoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    if (startupHandler)
        startupHandler(type, context, message);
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
        startupHandler = qInstallMessageHandler(WithoutRuntimeFolderWarning);
        state_->app = std::make_unique<QGuiApplication>(state_->argc, state_->argv);
        qInstallMessageHandler(startupHandler);
    }
}

HeadlessApplication::~HeadlessApplication() = default;


// ---------------------------------------------------------------- HeadlessServices

detail::QtScreen::QtScreen(platform::KeptMetrics* recordInto) : image(1, 1, kPageScreen.pixelsPerInchY)
{
    if (recordInto)
        recorder.emplace(image.GetCanvas(), *recordInto);
}

HeadlessServices::HeadlessServices(platform::KeptMetrics* recordInto)
    : QtScreen(recordInto), PageServices(Screen(), &library)
{
}

// ---------------------------------------------------------------- QtMeasuring

QtMeasuring::QtMeasuring() = default;

const PageServices& QtMeasuring::Services()
{
    if (!services_)
        services_.emplace(&measured_);
    return *services_;
}

void QtMeasuring::Keep()
{
    // vqx measures on the screen it knows; facts of another device would answer it wrongly.
    const platform::DeviceCaps device = services_ ? services_->Services().Screen->Device() : platform::DeviceCaps{};
    if (!services_ || device.kind != kPageScreen.kind || device.colorBits != kPageScreen.colorBits ||
        device.pixelsPerInchX != kPageScreen.pixelsPerInchX || device.pixelsPerInchY != kPageScreen.pixelsPerInchY)
        return;
    platform::KeptMetrics::Keep(platform::KeptMetrics::DefaultFile(), ProgramVersion(), measured_);
}

}  // namespace vqx::tool
