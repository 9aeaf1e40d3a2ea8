// vqx text and vqx dump in vqx itself, from the metrics the page program kept.
#include <exception>

#include "platform/kept_metrics.h"
#include "tools/vqx/measured_commands.h"

namespace vqx::tool {

namespace {

class KeptMeasuring final : public PageMeasuring {
public:
    explicit KeptMeasuring(const platform::KeptMetrics& facts)
        : canvas_(facts, kPageScreen), pictures_(facts), services_(canvas_, &pictures_)
    {
    }

    const PageServices& Services() override { return services_; }
    void RequireAnswered() override
    {
        if (canvas_.Missed() || pictures_.Missed())
            throw HandOver();
    }
    // Asking for it here would ask a second time when the page program takes over.
    void RequirePassword(const Args& args, const package::DocSettings& settings) override
    {
        if (!settings.Password.empty() && !args.Has("--password"))
            throw HandOver();
        PageMeasuring::RequirePassword(args, settings);
    }

private:
    platform::KeptMetricsCanvas canvas_;
    platform::KeptPictureReaders pictures_;
    PageServices services_;
};

// Whatever goes wrong here, a fault of the page included, is the page program's to report: its words
// and exit code are the command's, whichever program runs it.
template <int (*Command)(const CommandArgs&, PageMeasuring&)>
int RunKept(const CommandArgs& args)
{
    try {
        ChooseHeadlessPlatform();
        // Facts are believed only from the page program this vqx would hand the command to.
        const platform::KeptMetrics facts = platform::KeptMetrics::Read(
            platform::KeptMetrics::DefaultFile(), platform::Measurer{ProgramVersion(), PageProgram().string()});
        if (facts.Empty())
            return kRunInPageProgram;
        KeptMeasuring measuring(facts);
        return Command(args, measuring);
    } catch (...) {
        return kRunInPageProgram;
    }
}

}  // namespace

CommandRunner KeptPageCommand(std::string_view name)
{
    if (name == "text")
        return RunKept<TextCommand>;
    if (name == "dump")
        return RunKept<DumpCommand>;
    return nullptr;
}

}  // namespace vqx::tool
