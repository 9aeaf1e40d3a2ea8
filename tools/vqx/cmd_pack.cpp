// vqx pack SRC_DIR -o PKG: every file under SRC_DIR becomes a member named by its path relative to
// SRC_DIR with backslashes. The settings come from SRC_DIR/document.ini (FieldName=value lines) and from
// flags of the same names (--HomePage index.html), the flags winning.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

#include "base/exception.h"
#include "base/latin1.h"
#include "base/short_text.h"
#include "package/member_path.h"
#include "package/package_writer.h"
#include "tools/vqx/package_commands.h"
#include "tools/vqx/output_file.h"
#include "tools/vqx/package_input.h"

namespace fs = std::filesystem;

namespace vqx::tool {

namespace {

using package::DocSettings;

struct Setting {
    const char* name;
    std::variant<std::string DocSettings::*, bool DocSettings::*> field;
};

// The settings an author chooses; Signature, FormatVersion and DirectoryPos are the writer's.
const std::vector<Setting>& Settings()
{
    static const std::vector<Setting> settings = {
        {"BaseFolder", &DocSettings::BaseFolder},
        {"HomePage", &DocSettings::HomePage},
        {"LogoFile", &DocSettings::LogoFile},
        {"AuthorURL", &DocSettings::AuthorURL},
        {"AuthorPage", &DocSettings::AuthorPage},
        {"HelpPage", &DocSettings::HelpPage},
        {"Password", &DocSettings::Password},
        {"AskPasswordAtOpen", &DocSettings::AskPasswordAtOpen},
        {"Restrict", &DocSettings::Restrict},
        {"StartMaximized", &DocSettings::StartMaximized},
        {"CacheImages", &DocSettings::CacheImages},
        {"Borderless", &DocSettings::Borderless},
        {"ShowMenu", &DocSettings::ShowMenu},
        {"ShowExitButton", &DocSettings::ShowExitButton},
        {"ShowBack", &DocSettings::ShowBack},
        {"ShowForward", &DocSettings::ShowForward},
        {"ShowHome", &DocSettings::ShowHome},
        {"ShowRefresh", &DocSettings::ShowRefresh},
        {"ShowPrint", &DocSettings::ShowPrint},
        {"ShowFont", &DocSettings::ShowFont},
        {"NoCopy", &DocSettings::NoCopy},
        {"NoPrint", &DocSettings::NoPrint},
    };
    return settings;
}

const Setting* FindSetting(const std::string& name)
{
    for (const Setting& s : Settings())
        if (base::SameTextAscii(s.name, name))
            return &s;
    return nullptr;
}

// Sets one setting from its text; returns the reason when the value cannot be taken.
std::string Apply(DocSettings& settings, const Setting& setting, const std::string& value)
{
    if (auto text = std::get_if<std::string DocSettings::*>(&setting.field)) {
        auto latin1 = base::Utf8ToLatin1(value);
        if (!latin1)
            return "has characters that a document setting cannot hold";
        if (latin1->size() > base::kShortTextMax)
            return "is longer than 255 characters";
        settings.*(*text) = *latin1;
        return {};
    }
    const std::string v = base::AsciiLower(value);
    bool on;
    if (v == "1" || v == "yes" || v == "true" || v == "on")
        on = true;
    else if (v == "0" || v == "no" || v == "false" || v == "off")
        on = false;
    else
        return "must be 1 or 0 (yes or no), not \"" + value + "\"";
    settings.*std::get<bool DocSettings::*>(setting.field) = on;
    return {};
}

// document.ini: one FieldName=value per line; blank lines, lines starting with ";" or "#" and [section]
// lines are skipped. Returns the settings it named, so that defaults do not override them.
std::set<std::string> ReadIni(const fs::path& path, DocSettings& settings)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw base::Exception("Cannot read " + path.string());
    std::set<std::string> named;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string_view trimmed = base::TrimSpaces(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#' || trimmed[0] == '[')
            continue;
        const size_t eq = trimmed.find('=');
        const std::string where = path.string() + " line " + std::to_string(number);
        if (eq == std::string_view::npos)
            throw base::Exception(where + ": expected Name=value");
        const std::string key(base::TrimSpaces(trimmed.substr(0, eq)));
        const std::string value(base::TrimSpaces(trimmed.substr(eq + 1)));
        const Setting* setting = FindSetting(key);
        if (!setting)
            throw base::Exception(where + ": \"" + key + "\" is no document setting");
        if (std::string why = Apply(settings, *setting, value); !why.empty())
            throw base::Exception(where + ": " + key + " " + why);
        named.insert(setting->name);
    }
    return named;
}

struct Source {
    fs::path path;
    std::string name;
};

// A source's bytes and time of change. Its size is held to what a member may be before anything is
// read, also when the file grew after the folder was listed: a large (or sparse) file costs nothing.
std::vector<uint8_t> ReadSource(const Source& source, int64_t& mtime)
{
    base::FileStream file(source.path.string(), base::FileMode::OpenRead);
    struct stat info {};
    const int64_t size = file.Size();
    package::CheckMemberSize(source.name, static_cast<uint64_t>(size));
    mtime = ::stat(source.path.c_str(), &info) == 0 ? info.st_mtime : 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.ReadBuffer(bytes.data(), bytes.size(), source.path.c_str());
    return bytes;
}

}  // namespace

static std::set<std::string> PackValueOptions()
{
    std::set<std::string> options = {"-o", "--key"};
    for (const Setting& s : Settings())
        options.insert(std::string("--") + s.name);
    return options;
}

int RunPack(const CommandArgs& words)
{
    Args args(words, PackValueOptions(), {});
    args.ExpectPositional(1, 1);
    if (!args.Has("-o"))
        throw UsageError("the package to write must be given with -o PKG");
    const int32_t key = KeyOption(args);
    const fs::path source = args.Positional()[0];
    const fs::path output = args.Value("-o");

    // Flags are checked before anything is read, so that a mistyped value is a usage error.
    // What the author leaves out: the menu and every toolbar button show. The exit button is left off,
    // it only belongs to a borderless window that the author asks for.
    DocSettings settings;
    settings.ShowMenu = true;
    settings.ShowBack = settings.ShowForward = settings.ShowHome = true;
    settings.ShowRefresh = settings.ShowPrint = settings.ShowFont = true;
    DocSettings fromFlags;
    for (const Setting& s : Settings()) {
        const std::string option = std::string("--") + s.name;
        if (args.Has(option))
            if (std::string why = Apply(fromFlags, s, args.Value(option)); !why.empty())
                throw UsageError("option " + option + " " + why);
    }

    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        std::fprintf(stderr, "vqx pack: %s is not a folder\n", source.c_str());
        return 1;
    }
    std::set<std::string> named;
    const fs::path ini = source / "document.ini";
    if (fs::is_regular_file(ini, ec))
        named = ReadIni(ini, settings);
    for (const Setting& s : Settings()) {
        const std::string option = std::string("--") + s.name;
        if (args.Has(option)) {
            Apply(settings, s, args.Value(option));
            named.insert(s.name);
        }
    }

    // The files, in a stable order; the output itself is left out when it lies inside the folder. Only a
    // file of the output's own name can be it, so only such a file is looked at twice.
    const bool outputExists = fs::exists(output, ec);
    std::vector<Source> sources;
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file())
            continue;
        const fs::path relative = it->path().lexically_relative(source);
        if (relative == "document.ini")
            continue;
        if (outputExists && it->path().filename() == output.filename() && fs::equivalent(it->path(), output, ec))
            continue;
        std::string why;
        auto name = package::MemberNameOf(relative, &why);
        if (!name) {
            std::fprintf(stderr, "vqx pack: cannot pack %s: %s\n", it->path().c_str(), why.c_str());
            return 1;
        }
        // Refused here, before any other file is compressed; ReadSource holds it to the bound again.
        package::CheckMemberSize(*name, it->file_size());
        sources.push_back({it->path(), *name});
    }
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
    for (size_t i = 1; i < sources.size(); ++i)
        if (base::SameTextAscii(sources[i - 1].name, sources[i].name))
            std::fprintf(stderr, "vqx pack: warning: %s and %s differ only in case; the viewer finds only the first\n",
                         Printable(sources[i - 1].name).c_str(), Printable(sources[i].name).c_str());

    if (!named.count("HomePage")) {
        for (const char* home : {"index.html", "index.htm"}) {
            auto it = std::find_if(sources.begin(), sources.end(),
                                   [home](const Source& s) { return base::SameTextAscii(s.name, home); });
            if (it != sources.end()) {
                settings.HomePage = it->name;
                break;
            }
        }
        if (settings.HomePage.empty())
            std::fprintf(stderr, "vqx pack: warning: no index.html or index.htm and no HomePage setting\n");
    }

    const bool showProgress = sources.size() >= 200 && ::isatty(STDERR_FILENO);
    WriteFileAtomically(output, [&](base::Stream& file) {
        package::PackageWriter writer(file, key);
        writer.Settings = settings;
        for (size_t i = 0; i < sources.size(); ++i) {
            int64_t mtime = 0;
            const std::vector<uint8_t> bytes = ReadSource(sources[i], mtime);
            writer.AddMember(sources[i].name, bytes.data(), bytes.size(), package::DosFileStamp(mtime));
            if (showProgress && (i % 50 == 0 || i + 1 == sources.size()))
                std::fprintf(stderr, "\rvqx pack: %zu of %zu files", i + 1, sources.size());
        }
        if (showProgress)
            std::fprintf(stderr, "\n");
        writer.Finish();
    });
    std::printf("packed %zu files into %s\n", sources.size(), output.c_str());
    return 0;
}

}  // namespace vqx::tool
