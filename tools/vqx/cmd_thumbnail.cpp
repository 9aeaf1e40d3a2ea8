// vqx thumbnail [-s SIZE] DOCUMENT OUT.png: the picture a file manager shows for a document, the top
// of its home page as an 800 × 600 window first shows it, scaled to SIZE across. File managers run this on every document they list,
// damaged and hostile ones included, so it gives up within a bound of time and memory.
#include <sys/resource.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <csignal>

#include "base/exception.h"
#include "platform/qt/qt_canvas.h"
#include "tools/vqx/output_file.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/page_commands.h"
#include "tools/vqx/headless_qt.h"

namespace vqx::tool {

namespace {

// The first screen of the window the page is laid out for.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// Reading and laying out a document a reader can open takes well under a second; one that takes longer
// than this is not worth a thumbnail.
constexpr unsigned kSecondsAllowed = 10;
constexpr rlim_t kBytesAllowed = rlim_t{2} << 30;

void EndOnTimeOut(int)
{
    _exit(1);
}

void BoundTimeAndMemory()
{
    std::signal(SIGALRM, EndOnTimeOut);
    ::alarm(kSecondsAllowed);
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves far more address space than it uses, so only a plain build can
    // hold the address space; there an allocation past it fails and the command ends with exit 1.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kBytesAllowed)) {
        limit.rlim_cur = kBytesAllowed;
        ::setrlimit(RLIMIT_AS, &limit);
    }
#endif
}

QImage ProgramIcon()
{
    QImage icon(":/vqx/vqxview.png");
    if (icon.isNull())
        throw base::Exception("the program's icon is missing from this program");
    return icon;
}

// The first screen of the home page, below a short page its background as the window shows it.
QImage FirstScreen(PageInput& input)
{
    HeadlessServices screen;
    platform::qt::ImageCanvas picture(kScreenWidth, kScreenHeight);
    if (input.IsFramePage({})) {
        HeadlessFrames frames(screen, platform::Size{kScreenWidth, kScreenHeight}, 12);
        input.LoadFrames(frames.Frames(), {});
        frames.Paint(picture.GetCanvas());
        return picture.TakeImage();
    }
    HeadlessViewer viewer(screen, kScreenWidth, 12);
    viewer.SetClientHeight(kScreenHeight);
    input.Load(viewer.View(), {});
    viewer.View().Paint(picture.GetCanvas(), platform::Rect{0, 0, kScreenWidth, kScreenHeight});
    return picture.TakeImage();
}

}  // namespace

int RunThumbnail(const CommandArgs& words)
{
    Args args(words, {"-s", "--key"}, {});
    args.ExpectPositional(2, 2);
    const int size = static_cast<int>(args.Number("-s", 256, 16, 1024));
    const std::string out = args.Positional()[1];

    BoundTimeAndMemory();
    HeadlessApplication app;
    PageInput input(args.Positional()[0], KeyOption(args));
    // A document that asks for its password before it shows anything shows nothing here either; one
    // that asks at the first link shows its home page in the window to anyone, and so here.
    const package::Package* pkg = input.OpenedPackage();
    const bool locked = pkg && !pkg->Settings.Password.empty() && pkg->Settings.AskPasswordAtOpen;
    const QImage picture = locked ? ProgramIcon() : FirstScreen(input);
    const QImage thumbnail = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    ::alarm(0);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!thumbnail.save(&buffer, "PNG"))
        throw base::Exception("cannot make the thumbnail's picture");
    WriteFileAtomically(out, [&](base::Stream& file) { file.WriteBuffer(png.constData(), png.size()); });
    return 0;
}

}  // namespace vqx::tool
