// vqx print PKG|FILE [PAGE...] -o OUT.pdf [--all]: pages printed as the viewer prints them, into one PDF;
// a frame document prints as its whole frame set.
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <cstdio>
#include <set>

#include "base/exception.h"
#include "base/short_text.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_printer.h"
#include "tools/vqx/output_file.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/page_commands.h"
#include "tools/vqx/headless_qt.h"

namespace vqx::tool {

namespace {

// The window pages are laid out in before they are printed; printing lays them out again for paper.
constexpr platform::Size kViewerSize{800, 600};

// One print job for several documents: each document's job continues the book on a new page instead
// of starting a file of its own.
class BookPrinter : public platform::Printer {
public:
    explicit BookPrinter(platform::Printer& printer) : printer_(printer) {}

    void SetTitle(const std::string& title) override
    {
        if (!started_)
            printer_.SetTitle(title);
    }
    std::string Title() const override { return started_ ? std::string("book") : printer_.Title(); }
    platform::Status BeginDocument() override
    {
        if (started_) {
            printer_.NewPage();
            return platform::Status::Success();
        }
        platform::Status status = printer_.BeginDocument();
        started_ = status.Ok();
        return status;
    }
    void NewPage() override { printer_.NewPage(); }
    void EndDocument() override {}
    // A document that prints no page leaves the book as it is.
    void Abort() override {}
    bool Printing() const override { return printer_.Printing(); }
    platform::Size PageSize() const override { return printer_.PageSize(); }
    std::optional<platform::Size> PhysicalPageSize() const override { return printer_.PhysicalPageSize(); }
    std::optional<platform::Point> PrintableOffset() const override { return printer_.PrintableOffset(); }
    platform::Canvas& PageCanvas() override { return printer_.PageCanvas(); }

    void Finish() { printer_.EndDocument(); }
    bool Started() const { return started_; }

private:
    platform::Printer& printer_;
    bool started_ = false;
};

}  // namespace

int RunPrint(const CommandArgs& words)
{
    Args args(words, {"-o", "--key", "--password"}, {"--all"});
    if (args.Positional().empty())
        throw UsageError("PKG or FILE is required");
    const std::string out = args.Value("-o");
    if (out.empty())
        throw UsageError("-o OUT.pdf is required");
    const bool all = args.Has("--all");
    std::vector<std::string> pages;
    for (size_t i = 1; i < args.Positional().size(); ++i)
        pages.push_back(TypedToWindows1252(args.Positional()[i]));
    if (all && !pages.empty())
        throw UsageError("--all takes no page names");

    HeadlessApplication app;
    PageInput input(args.Positional()[0], KeyOption(args));
    if (const package::Package* pkg = input.OpenedPackage()) {
        RequirePermission(args.Positional()[0], pkg->Settings, Permission::Print);
        RequirePassword(args, pkg->Settings);
    }
    if (!input.IsPackage() && (all || !pages.empty()))
        throw UsageError("page names and --all are only taken with a package");
    if (pages.empty())
        pages.push_back({});

    HeadlessServices screen;
    // The book is made in memory and written only when it is whole.
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    int printed = 0;
    {
        QPdfWriter pdf(&bytes);
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        platform::qt::QtPrinter printer(pdf);
        BookPrinter book(printer);
        // With --all, the home page and every page it leads to, each once, in the order a reader meets
        // them following the links in the order they are written.
        std::set<std::string> seen;
        std::vector<std::string> pending(pages.rbegin(), pages.rend());
        try {
            while (!pending.empty()) {
                const std::string page = pending.back();
                pending.pop_back();
                if (input.IsFramePage(page)) {
                    // The whole set goes on paper; the pages of its frames are printed there, not again
                    // on pages of their own.
                    HeadlessFrames frames(screen, kViewerSize, 12);
                    input.LoadFrames(frames.Frames(), page);
                    if (all && !seen.insert(base::AsciiUpper(input.PageName())).second)
                        continue;
                    for (const html::Frame* frame : frames.Frames().CurrentFrameSet().AllFrames)
                        if (frame->Viewer())
                            seen.insert(base::AsciiUpper(frame->Source));
                    printed += frames.Frames().PrintFrameSet(book, 1, 9999);
                } else {
                    HeadlessViewer viewer(screen, kViewerSize.width, 12);
                    input.Load(viewer.View(), page);
                    if (all && !seen.insert(base::AsciiUpper(input.PageName())).second)
                        continue;
                    viewer.View().Print(book, 1, 9999);
                    printed += viewer.View().PrintPageNo();
                }
                if (all) {
                    const auto& links = input.LinkedPages();
                    for (auto link = links.rbegin(); link != links.rend(); ++link)
                        if (!seen.count(base::AsciiUpper(*link)))
                            pending.push_back(*link);
                }
            }
        } catch (...) {
            book.Finish();
            throw;
        }
        book.Finish();
    }
    if (printed == 0) {
        std::fprintf(stderr, "vqx print: the document has nothing to print\n");
        return 1;
    }
    const QByteArray& pdf = bytes.data();
    WriteFileAtomically(out, [&](base::Stream& file) {
        file.WriteBuffer(pdf.constData(), static_cast<size_t>(pdf.size()));
    });
    return 0;
}

}  // namespace vqx::tool
