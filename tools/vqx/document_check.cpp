#include "tools/vqx/document_check.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "base/exception.h"
#include "base/short_text.h"
#include "html/layout/table.h"
#include "html/parser/builder.h"
#include "html/parser/frame_document.h"
#include "html/parser/lexer.h"
#include "html/resources/gif_image.h"
#include "html/resources/image_loading.h"
#include "html/viewer/frame_set.h"
#include "package/content_requests.h"
#include "platform/qt/qt_image_library.h"
#include "tools/vqx/package_input.h"
#include "tools/vqx/headless_qt.h"

namespace vqx::tool {

namespace {

// What a finding on the settings record is filed under: the file the author sets them in.
constexpr const char* kSettingsFile = "document.ini";

// A picture this many times the area it is drawn in costs the reader more than it shows.
constexpr int64_t kOversizeFactor = 4;
// The width pages are laid out in to see which tables the layout drops; any width drops the same.
constexpr int16_t kLayoutWidth = 600;

// Below this many pixels a picture is too small to be worth a smaller copy.
constexpr int64_t kOversizeMinimumPixels = 64 * 64;

bool IsPageName(std::string_view name)
{
    const std::string ext = LowerExtension(name);
    return ext == ".htm" || ext == ".html";
}

// Programs as the shell starts them: a link to one runs it on the reader's machine.
bool StartsProgram(std::string_view target)
{
    const std::string ext = LowerExtension(target.substr(0, target.find(' ')));
    return ext == ".exe" || ext == ".com" || ext == ".bat" || ext == ".pif" || ext == ".cmd";
}

std::string Quoted(std::string_view latin1) { return "\"" + std::string(latin1) + "\""; }

// One name a page refers to, where its tag starts.
struct Reference {
    enum Kind { Link, Picture, Background, Map, FrameSource, Sound };
    Kind kind;
    std::string value;
    int32_t line = 0;
    int32_t column = 0;
    int32_t width = 0;  // declared in the tag, 0 when not (or as a percentage)
    int32_t height = 0;
};

struct PageReading {
    std::string name;
    std::vector<Reference> references;
    std::set<std::string> anchors;  // upper case, as the viewer compares them
    std::set<std::string> maps;
    bool frameDocument = false;
    bool expanded = true;
};

struct PictureReading {
    std::string error;
    int width = 0;
    int height = 0;
};

int32_t PixelValue(const html::AttributeList& attributes, html::Symbol symbol)
{
    const html::Attribute* a = attributes.Find(symbol);
    if (!a || a->Text.find('%') != std::string::npos)
        return 0;
    return std::max(a->Value, 0);
}

class Checker {
public:
    Checker(package::Package& pkg, const CheckOptions& options)
        : pkg_(pkg), options_(options), requests_(pkg)
    {
    }

    CheckReport Run()
    {
        const auto& names = pkg_.MemberNames();
        for (size_t i = 0; i < names.Count(); ++i) {
            order_.emplace(names[i], i);
            if (IsPageName(names[i]))
                ReadPage(names[i]);
        }
        CheckSettings();
        for (PageReading& page : pages_)
            CheckReferences(page);
        CheckFrameDepth();
        CheckReach();
        CheckNames();
        return Finish();
    }

private:
    void Add(const std::string& page, int32_t line, int32_t column, Severity severity, std::string message)
    {
        report_.findings.push_back({page, line, column, severity, std::move(message)});
    }
    void Add(const PageReading& page, const Reference& ref, Severity severity, std::string message)
    {
        Add(page.name, ref.line, ref.column, severity, std::move(message));
    }

    // The page read symbol by symbol through the engine's lexer, its quoted names rewritten by the
    // viewer's hook from the page's own folder, as a parse of it would see them.
    void ReadPage(const std::string& name)
    {
        ++report_.pages;
        PageReading page;
        page.name = name;
        std::string bytes;
        try {
            bytes = requests_.PageRequest(name).Text();
        } catch (const base::Exception& error) {
            // A damaged or locked member: the viewer shows its error page. Its anchors are unknown, so
            // links into it are not held to them.
            Add(name, 1, 1, Severity::Error, "the page cannot be expanded: " + error.Message());
            page.expanded = false;
            index_.emplace(base::AsciiUpper(name), pages_.size());
            pages_.push_back(std::move(page));
            return;
        }
        try {
            base::MemoryStream source(bytes);
            page.frameDocument = html::IsFrameDocument(html::DocumentSource::FromStream(source));
        } catch (const html::ParseError&) {
            // A comment open at the end of the head: the reading below reports it.
        }
        base::MemoryStream source(bytes);
        html::Lexer lexer;
        lexer.LinkPathHook = [this](const std::string& value) { return requests_.RewriteLink(value); };
        lexer.SetStreamSource(source);
        try {
            lexer.NextChar();
            for (lexer.NextSymbol(); lexer.CurSym() != html::symEof; lexer.NextSymbol())
                TakeSymbol(lexer, page);
        } catch (const html::ParseError& error) {
            Add(name, lexer.TagLine(), lexer.TagColumn(), Severity::Error, error.Message());
        }
        if (!page.frameDocument)
            CheckTables(name, bytes);
        index_.emplace(base::AsciiUpper(name), pages_.size());
        pages_.push_back(std::move(page));
    }

    // The tables of a page that its first layout drops, as the viewer drops them, for too many columns.
    // A table inside a dropped one goes with it and is no fault of its own.
    void CheckTables(const std::string& name, const std::string& bytes)
    {
        html::Document document(services_.Services());
        html::AnchorNameList anchors;
        html::ParseHandlers handlers;
        handlers.LinkPathHook = [this](const std::string& value) { return requests_.RewriteLink(value); };
        base::MemoryStream source(bytes);
        try {
            html::ParseStream(document, anchors, source, handlers);
        } catch (const html::ParseError&) {
            // Reported by the reading of the page; what was built up to it stays, as in the viewer.
        }
        // A table is known by where its tag starts: a dropped one is gone from memory.
        std::map<TagPlace, TagPlace> before;  // table -> the table it is in, or 0:0
        CollectTables(document, {}, before);
        int16_t maxWidth = 0;
        int32_t curs = 0;
        document.Layout(*services_.Services().Screen, 0, kLayoutWidth, maxWidth, curs);
        std::map<TagPlace, TagPlace> after;
        CollectTables(document, {}, after);
        for (const auto& [table, outer] : before)
            if (!after.count(table) && (outer == TagPlace{} || after.count(outer)))
                Add(name, table.first, table.second, Severity::Error,
                    "Table has too many Columns: the viewer leaves the table out");
    }

    using TagPlace = std::pair<int32_t, int32_t>;  // line, column

    static void CollectTables(const html::Cell& cell, TagPlace outer, std::map<TagPlace, TagPlace>& tables)
    {
        for (size_t i = 0; i < cell.Count(); ++i) {
            const auto* table = dynamic_cast<const html::Table*>(&cell[i]);
            if (!table)
                continue;
            const TagPlace place{table->TagLine, table->TagColumn};
            tables.emplace(place, outer);
            for (size_t r = 0; r < table->Rows.Count(); ++r)
                for (size_t c = 0; c < table->Rows[r].Count(); ++c)
                    if (const auto& content = table->Rows[r][c].Content)
                        CollectTables(*content, place, tables);
            if (table->Caption && table->Caption->Content)
                CollectTables(*table->Caption->Content, place, tables);
        }
    }

    void TakeSymbol(html::Lexer& lexer, PageReading& page)
    {
        const html::AttributeList& attributes = lexer.TagAttributes();
        const auto text = [&](html::Symbol symbol) -> std::optional<std::string> {
            const html::Attribute* a = attributes.Find(symbol);
            if (!a)
                return std::nullopt;
            return std::string(base::TrimSpaces(a->Text));
        };
        const auto refer = [&](Reference::Kind kind, html::Symbol symbol) {
            if (auto value = text(symbol); value && !value->empty())
                page.references.push_back({kind, *value, lexer.TagLine(), lexer.TagColumn(),
                                           PixelValue(attributes, html::symWidth),
                                           PixelValue(attributes, html::symHeight)});
        };
        switch (lexer.CurSym()) {
        case html::symA:
            if (auto anchor = text(html::symName); anchor && !anchor->empty())
                page.anchors.insert(base::AsciiUpper(attributes.Find(html::symName)->Text));
            refer(Reference::Link, html::symHref);
            break;
        case html::symArea:
            refer(Reference::Link, html::symHref);
            break;
        case html::symMap:
            if (auto map = text(html::symName))
                page.maps.insert(base::AsciiUpper(*map));
            break;
        case html::symImg:
            refer(Reference::Picture, html::symSrc);
            refer(Reference::Map, html::symUsemap);
            break;
        case html::symBody:
            refer(Reference::Background, html::symBackground);
            break;
        case html::symFrame:
            refer(Reference::FrameSource, html::symSrc);
            break;
        case html::symBgsound:
            refer(Reference::Sound, html::symSrc);
            break;
        case html::symScript:
            // A script's body is no markup of the page: its "<" starts no tag.
            lexer.ScriptMode = true;
            do
                lexer.NextScriptSymbol();
            while (lexer.CurSym() != html::symScriptEnd && lexer.CurSym() != html::symEof);
            lexer.ScriptMode = false;
            break;
        case html::symTextarea:
            do
                lexer.NextTextAreaSymbol();
            while (lexer.CurSym() != html::symTextareaEnd && lexer.CurSym() != html::symEof);
            break;
        default:
            break;
        }
    }

    // The member a name leads to, found as the viewer finds it, and kept as referred to.
    std::optional<std::string> Resolve(const std::string& value)
    {
        std::string name;
        if (!package::ResolveMember(pkg_, value, name))
            return std::nullopt;
        referred_.insert(base::AsciiUpper(name));
        // Named as the directory has it, whatever case the page wrote.
        return pkg_.MemberNames()[pkg_.FindMember(name)];
    }

    const PageReading* PageOf(const std::string& member) const
    {
        auto it = index_.find(base::AsciiUpper(member));
        return it == index_.end() ? nullptr : &pages_[it->second];
    }

    void CheckSettings()
    {
        const package::DocSettings& settings = pkg_.Settings;
        if (settings.HomePage.empty()) {
            Add(kSettingsFile, 1, 1, Severity::Error, "the document names no home page (HomePage)");
        } else if (auto home = Resolve(settings.HomePage)) {
            home_ = *home;
        } else {
            Add(kSettingsFile, 1, 1, Severity::Error, "the home page " + Quoted(settings.HomePage) + " is no member");
        }
        // The window opens these of itself: they are reached whatever links to them.
        for (const std::string* page : {&settings.HelpPage, &settings.AuthorPage})
            if (!page->empty())
                if (auto member = Resolve(*page))
                    roots_.push_back(*member);
        if (!settings.LogoFile.empty())
            Resolve(settings.LogoFile);
    }

    void CheckReferences(PageReading& page)
    {
        for (const Reference& ref : page.references) {
            switch (ref.kind) {
            case Reference::Link:
                CheckLink(page, ref);
                break;
            case Reference::Picture:
            case Reference::Background:
                CheckPicture(page, ref, ref.value);
                break;
            case Reference::Map: {
                std::string map = base::AsciiUpper(ref.value);
                if (map.size() > 1 && map.front() == '#')
                    map.erase(0, 1);
                if (!page.maps.count(map))
                    Add(page, ref, Severity::Error, "image map " + Quoted(ref.value) + " names no MAP of this page");
                break;
            }
            case Reference::FrameSource: {
                const std::string source = ref.value.substr(0, ref.value.find('#'));
                if (package::IsImageName(source)) {
                    CheckPicture(page, ref, source);
                } else if (auto member = Resolve(source)) {
                    links_[base::AsciiUpper(page.name)].push_back(*member);
                    frames_.push_back({&page, ref, *member});
                } else {
                    Add(page, ref, Severity::Error, "frame source " + Quoted(source) + " is no member");
                }
                break;
            }
            case Reference::Sound:
                if (!Resolve(ref.value))
                    Add(page, ref, Severity::Error, "sound " + Quoted(ref.value) + " is no member");
                break;
            }
        }
    }

    // As a click on it goes: an anchor or a member is the viewer's, anything else the shell's.
    void CheckLink(const PageReading& page, const Reference& ref)
    {
        const std::string& url = ref.value;
        if (const size_t hash = url.find('#'); hash != std::string::npos) {
            const std::string target = url.substr(0, hash);
            const std::string anchor = url.substr(hash + 1);
            const PageReading* of = &page;
            if (!target.empty()) {
                auto member = Resolve(target);
                if (!member) {
                    if (target.find(':') != std::string::npos)
                        return External(page, ref);
                    return Add(page, ref, Severity::Error,
                               "link to " + Quoted(target) + ", which is no member: the reader gets an empty page");
                }
                links_[base::AsciiUpper(page.name)].push_back(*member);
                of = PageOf(*member);
            }
            if (of && of->expanded && !anchor.empty() && !of->anchors.count(base::AsciiUpper(anchor)))
                Add(page, ref, Severity::Error,
                    Quoted("#" + anchor) + " names no anchor of " + (of == &page ? "this page" : Quoted(of->name)));
            return;
        }
        if (auto member = Resolve(url)) {
            links_[base::AsciiUpper(page.name)].push_back(*member);
            return;
        }
        const bool hasColon = url.find(':') != std::string::npos;
        if (package::IsViewableName(url) && !hasColon)
            return Add(page, ref, Severity::Error,
                       "link to " + Quoted(url) + ", which is no member: the reader is told \"That link is not available\"");
        if (StartsProgram(url))
            Add(page, ref, Severity::Warning, "link to " + Quoted(url) + " starts a program on the reader's machine");
        External(page, ref);
    }

    void External(const PageReading& page, const Reference& ref)
    {
        if (options_.external)
            Add(page, ref, Severity::Note, "outside link " + Quoted(ref.value));
    }

    void CheckPicture(const PageReading& page, const Reference& ref, const std::string& source)
    {
        const char* what = ref.kind == Reference::Background ? "background " : "picture ";
        auto member = Resolve(source);
        if (!member)
            return Add(page, ref, Severity::Error, what + Quoted(source) + " is no member");
        const PictureReading& picture = ReadPicture(*member);
        if (!picture.error.empty())
            return Add(page, ref, Severity::Error, what + Quoted(*member) + " cannot be decoded: " + picture.error);
        if (ref.kind != Reference::Picture || (ref.width == 0 && ref.height == 0))
            return;
        // A size given on one side keeps the picture's proportions on the other.
        int64_t drawnWidth = ref.width, drawnHeight = ref.height;
        if (drawnWidth == 0)
            drawnWidth = picture.height ? int64_t{picture.width} * drawnHeight / picture.height : 0;
        if (drawnHeight == 0)
            drawnHeight = picture.width ? int64_t{picture.height} * drawnWidth / picture.width : 0;
        const int64_t area = int64_t{picture.width} * picture.height;
        if (area >= kOversizeMinimumPixels && area >= kOversizeFactor * drawnWidth * drawnHeight)
            Add(page, ref, Severity::Warning,
                what + Quoted(*member) + " is " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                    " but drawn " + std::to_string(drawnWidth) + "x" + std::to_string(drawnHeight) +
                    ": a smaller picture would load faster");
    }

    // The picture decoded as the engine decodes it: GIFs by its own decoder, the rest by the image
    // library, BMP falling back on the engine's reader; once per member.
    const PictureReading& ReadPicture(const std::string& member)
    {
        auto [it, added] = pictures_.try_emplace(base::AsciiUpper(member));
        PictureReading& picture = it->second;
        if (!added)
            return picture;
        base::MemoryStream stream;
        try {
            pkg_.ExpandMember(member, stream);
        } catch (const base::Exception& e) {
            picture.error = e.Message();
            return picture;
        }
        const std::span<const uint8_t> bytes(stream.Bytes());
        const html::ImageType type = html::ImageTypeOf(bytes);
        if (type == html::itGif || type == html::itGif89a) {
            html::GifImage gif;
            if (gif.LoadFromBytes(bytes, false)) {
                picture.width = gif.Width;
                picture.height = gif.Height;
            } else {
                picture.error = "the GIF decoder does not read it";
            }
            return picture;
        }
        platform::ImageFormat format;
        switch (type) {
        case html::itBmp: format = platform::ImageFormat::Bmp; break;
        case html::itPng: format = platform::ImageFormat::Png; break;
        case html::itJpeg: format = platform::ImageFormat::Jpeg; break;
        default:
            picture.error = "it is no GIF, JPEG, PNG or BMP picture";
            return picture;
        }
        platform::Result<platform::Bitmap> decoded = library_.Decode(format, bytes);
        if (decoded) {
            picture.width = decoded.Value().Width();
            picture.height = decoded.Value().Height();
            return picture;
        }
        picture.error = decoded.Failure().message;
        if (type == html::itBmp) {
            try {
                const platform::Bitmap bitmap = html::ReadBmp(bytes);
                picture.width = bitmap.Width();
                picture.height = bitmap.Height();
                picture.error.clear();
            } catch (const base::Exception&) {
            }
        }
        return picture;
    }

    // A frame's document that is itself a frame set loads its frames one level deeper; past the
    // viewer's depth they stay empty. Every frame document is walked as the top of a window.
    void CheckFrameDepth()
    {
        std::set<std::pair<const PageReading*, std::pair<int32_t, int32_t>>> reported;
        for (const PageReading& top : pages_) {
            if (!top.frameDocument)
                continue;
            std::vector<std::pair<const PageReading*, int>> pending = {{&top, 0}};
            while (!pending.empty()) {
                auto [page, depth] = pending.back();
                pending.pop_back();
                for (const FrameUse& frame : frames_) {
                    if (frame.page != page)
                        continue;
                    if (depth >= html::kMaxFrameNesting) {
                        if (reported.insert({page, {frame.ref.line, frame.ref.column}}).second)
                            Add(*page, frame.ref, Severity::Warning,
                                "frame stays empty when " + Quoted(top.name) + " is shown: frame documents nest " +
                                    std::to_string(html::kMaxFrameNesting) + " deep at most");
                        continue;
                    }
                    const PageReading* inner = PageOf(frame.member);
                    if (inner && inner->frameDocument)
                        pending.push_back({inner, depth + 1});
                }
            }
        }
    }

    // The pages a reader can reach: from the home page (and the pages the window opens by itself),
    // following links and frames, as vqx print --all walks them.
    void CheckReach()
    {
        std::set<std::string> reached;
        std::deque<std::string> pending(roots_.begin(), roots_.end());
        if (!home_.empty())
            pending.push_front(home_);
        while (!pending.empty()) {
            const std::string page = base::AsciiUpper(pending.front());
            pending.pop_front();
            if (!reached.insert(page).second)
                continue;
            for (const std::string& target : links_[page])
                pending.push_back(target);
        }
        if (home_.empty())
            return;
        for (const PageReading& page : pages_)
            if (!reached.count(base::AsciiUpper(page.name)))
                Add(page.name, 1, 1, Severity::Warning, "no link leads here from the home page");
    }

    void CheckNames()
    {
        const auto& names = pkg_.MemberNames();
        std::map<std::string, std::string> first;
        for (size_t i = 0; i < names.Count(); ++i) {
            const std::string upper = base::AsciiUpper(names[i]);
            auto [it, added] = first.emplace(upper, names[i]);
            if (!added) {
                Add(names[i], 1, 1, Severity::Warning,
                    Quoted(it->second) + " and " + Quoted(names[i]) +
                        " differ only in case: the viewer finds only the first");
                continue;
            }
            if (!IsPageName(names[i]) && !referred_.count(upper))
                Add(names[i], 1, 1, Severity::Warning, "nothing refers to this member");
        }
    }

    CheckReport Finish()
    {
        // Pages in directory order, the settings first; within a page by place.
        const auto rank = [this](const std::string& page) {
            auto it = order_.find(page);
            return it == order_.end() ? size_t{0} : it->second + 1;
        };
        std::stable_sort(report_.findings.begin(), report_.findings.end(), [&](const Finding& a, const Finding& b) {
            const size_t ra = rank(a.page), rb = rank(b.page);
            if (ra != rb)
                return ra < rb;
            if (a.page != b.page)
                return a.page < b.page;
            return std::pair(a.line, a.column) < std::pair(b.line, b.column);
        });
        return std::move(report_);
    }

    struct FrameUse {
        const PageReading* page;
        Reference ref;
        std::string member;
    };

    package::Package& pkg_;
    CheckOptions options_;
    package::ContentRequests requests_;
    platform::qt::QtImageLibrary library_;
    HeadlessServices services_;
    std::vector<PageReading> pages_;
    std::map<std::string, size_t> index_;  // upper-case page name -> pages_
    std::map<std::string, size_t> order_;  // member name -> directory entry
    std::map<std::string, std::vector<std::string>> links_;  // upper-case page -> members it leads to
    std::vector<FrameUse> frames_;
    std::map<std::string, PictureReading> pictures_;
    std::set<std::string> referred_;
    std::string home_;
    std::vector<std::string> roots_;
    CheckReport report_;
};

const char* SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
    }
    return "error";
}

std::string Counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

size_t CheckReport::Count(Severity severity) const
{
    return static_cast<size_t>(std::count_if(findings.begin(), findings.end(),
                                             [severity](const Finding& f) { return f.severity == severity; }));
}

CheckReport CheckDocument(package::Package& pkg, const CheckOptions& options)
{
    return Checker(pkg, options).Run();
}

CheckReport CheckPackageFile(const std::string& path, int32_t key, const CheckOptions& options)
{
    package::Package pkg;
    pkg.PackageKey = key;
    OpenPackageFile(pkg, path);
    return CheckDocument(pkg, options);
}

std::string FormatFinding(const Finding& finding)
{
    std::string page = Printable(finding.page);
    std::replace(page.begin(), page.end(), '\\', '/');
    return page + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
           SeverityName(finding.severity) + ": " + TerminalText(finding.message);
}

std::string SummaryLine(const CheckReport& report)
{
    return Counted(report.pages, "page", "pages") + ", " + Counted(report.Count(Severity::Error), "error", "errors") +
           ", " + Counted(report.Count(Severity::Warning), "warning", "warnings");
}

bool Passes(const CheckReport& report, bool strict)
{
    return report.Count(Severity::Error) == 0 && (!strict || report.Count(Severity::Warning) == 0);
}

void PrintReport(const CheckReport& report, std::FILE* out)
{
    for (const Finding& finding : report.findings)
        std::fprintf(out, "%s\n", FormatFinding(finding).c_str());
    std::fprintf(out, "%s\n", SummaryLine(report).c_str());
}

}  // namespace vqx::tool
