#include "tools/vqx/folder_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/exception.h"
#include "base/short_text.h"
#include "base/windows1252.h"
#include "package/member_path.h"
#include "package/package_writer.h"

namespace fs = std::filesystem;

namespace vqx::tool {

using package::DocSettings;

const std::vector<DocumentSetting>& DocumentSettings()
{
    static const std::vector<DocumentSetting> settings = {
        {"BaseFolder", &DocSettings::BaseFolder, "the folder the pages were written in, for the record only"},
        {"HomePage", &DocSettings::HomePage, "the page the document opens at (index.html or index.htm when left empty)"},
        {"LogoFile", &DocSettings::LogoFile, "a picture shown in the toolbar, at its right"},
        {"AuthorURL", &DocSettings::AuthorURL, "the web address the toolbar's web button opens"},
        {"AuthorPage", &DocSettings::AuthorPage, "the page of the document that tells about its author"},
        {"HelpPage", &DocSettings::HelpPage, "the page the Help menu opens"},
        {"Password", &DocSettings::Password, "the password a reader must give; empty for none"},
        {"AskPasswordAtOpen", &DocSettings::AskPasswordAtOpen,
         "1: ask for the password when the document opens; 0: at the first link followed"},
        {"Restrict", &DocSettings::Restrict, "1: NoCopy and NoPrint apply"},
        {"StartMaximized", &DocSettings::StartMaximized, "1: the window opens maximised"},
        {"CacheImages", &DocSettings::CacheImages, "1: pictures are kept once decoded, for quicker pages"},
        {"Borderless", &DocSettings::Borderless, "1: the window has no frame of its own"},
        {"ShowMenu", &DocSettings::ShowMenu, "1: the window has its menu bar"},
        {"ShowExitButton", &DocSettings::ShowExitButton, "1: the toolbar has an Exit button (for a borderless window)"},
        {"ShowBack", &DocSettings::ShowBack, "1: the toolbar has a Back button"},
        {"ShowForward", &DocSettings::ShowForward, "1: the toolbar has a Forward button"},
        {"ShowHome", &DocSettings::ShowHome, "1: the toolbar has a Home button"},
        {"ShowRefresh", &DocSettings::ShowRefresh, "1: the toolbar has a Refresh button"},
        {"ShowPrint", &DocSettings::ShowPrint, "1: the toolbar has a Print button"},
        {"ShowFont", &DocSettings::ShowFont, "1: the toolbar has a button for the font size"},
        {"NoCopy", &DocSettings::NoCopy, "1: with Restrict, the reader cannot copy text"},
        {"NoPrint", &DocSettings::NoPrint, "1: with Restrict, the reader cannot print"},
    };
    return settings;
}

DocSettings DefaultDocumentSettings()
{
    DocSettings settings;
    settings.ShowMenu = true;
    settings.ShowBack = settings.ShowForward = settings.ShowHome = true;
    settings.ShowRefresh = settings.ShowPrint = settings.ShowFont = true;
    return settings;
}

namespace {

const DocumentSetting* FindSetting(const std::string& name)
{
    for (const DocumentSetting& s : DocumentSettings())
        if (base::SameTextAscii(s.name, name))
            return &s;
    return nullptr;
}

// document.ini: one FieldName=value per line; blank lines, lines starting with ";" or "#" and [section]
// lines are skipped. Returns the settings it named.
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
        const DocumentSetting* setting = FindSetting(key);
        if (!setting)
            throw base::Exception(where + ": \"" + key + "\" is no document setting");
        if (std::string why = ApplySetting(settings, *setting, value); !why.empty())
            throw base::Exception(where + ": " + key + " " + why);
        named.insert(setting->name);
    }
    return named;
}

// A file's bytes and time of change. Its size is held to what a member may be before anything is read,
// also when the file grew after the folder was listed: a large (or sparse) file costs nothing.
std::vector<uint8_t> ReadSource(const FolderFile& source, int64_t& mtime)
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

std::string ApplySetting(DocSettings& settings, const DocumentSetting& setting, const std::string& value)
{
    if (auto text = std::get_if<std::string DocSettings::*>(&setting.field)) {
        auto held = base::Utf8ToWindows1252Exactly(value);
        if (!held)
            return "has characters that a document setting cannot hold";
        if (held->size() > base::kShortTextMax)
            return "is longer than 255 characters";
        settings.*(*text) = *held;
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

FolderDocument ReadFolderDocument(const fs::path& folder, const SettingValues& values,
                                  const std::optional<fs::path>& output)
{
    FolderDocument document;
    document.settings = DefaultDocumentSettings();
    std::error_code ec;
    std::set<std::string> named;
    const fs::path ini = folder / "document.ini";
    if (fs::is_regular_file(ini, ec))
        named = ReadIni(ini, document.settings);
    for (const auto& [setting, value] : values) {
        ApplySetting(document.settings, *setting, value);
        named.insert(setting->name);
    }

    // The files, in a stable order; the output itself is left out when it lies inside the folder. Only a
    // file of the output's own name can be it, so only such a file is looked at twice.
    const bool outputExists = output && fs::exists(*output, ec);
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file())
            continue;
        const fs::path relative = it->path().lexically_relative(folder);
        if (relative == "document.ini")
            continue;
        if (outputExists && it->path().filename() == output->filename() && fs::equivalent(it->path(), *output, ec))
            continue;
        std::string why;
        auto name = package::MemberNameOf(relative, &why);
        if (!name)
            throw base::Exception("cannot pack " + it->path().string() + ": " + why);
        // Refused here, before any file is compressed; ReadSource holds it to the bound again.
        package::CheckMemberSize(*name, it->file_size());
        document.files.push_back({it->path(), *name});
    }
    std::sort(document.files.begin(), document.files.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });

    // A home page left empty, as vqx init writes it, is the index page all the same.
    if (!named.count("HomePage") || document.settings.HomePage.empty())
        for (const char* home : {"index.html", "index.htm"}) {
            auto it = std::find_if(document.files.begin(), document.files.end(),
                                   [home](const FolderFile& f) { return base::SameTextAscii(f.name, home); });
            if (it != document.files.end()) {
                document.settings.HomePage = it->name;
                break;
            }
        }
    return document;
}

void WriteFolderPackage(const FolderDocument& document, base::Stream& out, int32_t key, bool progress)
{
    package::PackageWriter writer(out, key);
    writer.Settings = document.settings;
    const auto& files = document.files;
    for (size_t i = 0; i < files.size(); ++i) {
        int64_t mtime = 0;
        const std::vector<uint8_t> bytes = ReadSource(files[i], mtime);
        writer.AddMember(files[i].name, bytes.data(), bytes.size(), package::DosFileStamp(mtime));
        if (progress && (i % 50 == 0 || i + 1 == files.size()))
            std::fprintf(stderr, "\rvqx pack: %zu of %zu files", i + 1, files.size());
    }
    if (progress)
        std::fprintf(stderr, "\n");
    writer.Finish();
}

ScratchPackage::ScratchPackage(const FolderDocument& document, int32_t key, bool progress)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vqx-check-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw base::Exception("Cannot make a scratch package in the temporary folder: " +
                              std::string(std::strerror(errno)));
    path_ = pattern;
    try {
        base::FileStream file(fd, path_);
        WriteFolderPackage(document, file, key, progress);
    } catch (...) {
        ::unlink(path_.c_str());
        throw;
    }
}

ScratchPackage::~ScratchPackage() { ::unlink(path_.c_str()); }

}  // namespace vqx::tool
