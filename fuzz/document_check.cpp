// Any bytes as the pages of a document, as vqx check reads them: split at zero bytes into the home page
// and up to three pages in and beside a sub-folder, with a picture, packed by the project's writer and
// checked whole (names resolved, anchors, maps and frames followed, pictures decoded, tables laid out).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/stream.h"
#include "package/package_writer.h"
#include "tools/vqx/document_check.h"
#include "tools/vqx/headless_qt.h"

using namespace vqx;

namespace {

// A 1 × 1 GIF.
const std::string kPicture("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                           ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                           35);

// One package file for the whole run, removed at its end.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vqx-check-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        static std::string kept = pattern;
        std::atexit([] { ::unlink(kept.c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tool::HeadlessApplication app;
    const std::string input(reinterpret_cast<const char*>(data), size);
    static const char* const kNames[] = {"index.html", "sub\\a.htm", "sub\\b.html", "frame.htm"};
    std::vector<std::string> pages;
    for (size_t start = 0; pages.size() < 4;) {
        const size_t end = input.find('\0', start);
        pages.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    {
        base::FileStream out(ScratchPath(), base::FileMode::Create);
        package::PackageWriter writer(out);
        writer.Settings.HomePage = "index.html";
        for (size_t i = 0; i < pages.size(); ++i)
            writer.AddMember(kNames[i], pages[i]);
        writer.AddMember("sub\\pic.gif", kPicture);
        writer.Finish();
    }
    const tool::CheckReport report =
        tool::CheckPackageFile(ScratchPath(), package::kDefaultPackageKey, {.external = true});
    // Every page is counted once, and every finding has a place an editor can go to.
    if (report.pages != pages.size())
        std::abort();
    for (const tool::Finding& finding : report.findings)
        if (finding.line < 1 || finding.column < 1 || finding.message.empty())
            std::abort();
    return 0;
}
