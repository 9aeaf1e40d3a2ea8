#include "platform/kept_metrics.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include "base/cache_file.h"
#include "base/fnv.h"
#include "base/unicode_chars.h"
#include "base/utf8.h"
#include "platform/user_folders.h"

extern char** environ;

namespace vqx::platform {

namespace {

bool SameMetrics(const TextMetrics& a, const TextMetrics& b)
{
    return a.height == b.height && a.ascent == b.ascent && a.descent == b.descent &&
           a.externalLeading == b.externalLeading && a.overhang == b.overhang;
}

// A sum of advances in 1/64 pixel as whole pixels, rounded half up as the toolkit rounds it, with the
// overhang.
int Rounded(int64_t total, int overhang)
{
    const int64_t pixels = ((total + 32) >> 6) + overhang;
    return static_cast<int>(std::clamp<int64_t>(pixels, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The extent of text as its characters' advances add up; none as soon as advanceOf(code, bytes) has
// none for one of them.
template <typename AdvanceOf>
std::optional<int> SumExtent(std::string_view text, int overhang, AdvanceOf advanceOf)
{
    int64_t total = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t code = base::NextChar(text, i);
        const std::optional<int32_t> advance = advanceOf(code, text.substr(start, i - start));
        if (!advance)
            return std::nullopt;
        total += *advance;
    }
    return Rounded(total, overhang);
}

// The bytes of the most leading characters of text whose summed extent is at most width.
template <typename AdvanceOf>
std::optional<size_t> SumFit(std::string_view text, int width, int overhang, AdvanceOf advanceOf)
{
    int64_t total = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t code = base::NextChar(text, i);
        const std::optional<int32_t> advance = advanceOf(code, text.substr(start, i - start));
        if (!advance)
            return std::nullopt;
        total += *advance;
        if (Rounded(total, overhang) > width)
            return start;
    }
    return text.size();
}

std::optional<int32_t> KnownAdvance(const KeptFont& font, char32_t code)
{
    auto found = font.advances.find(code);
    if (found == font.advances.end())
        return std::nullopt;
    return found->second;
}

// What a font setup's variables are: those of the toolkit and of fontconfig, and those that say where
// the user's folders are, which language is preferred and which libraries are loaded.
bool SteersFonts(std::string_view name)
{
    static constexpr std::string_view kPrefixes[] = {"QT_", "FC_", "FONTCONFIG", "LC_"};
    static constexpr std::string_view kNames[] = {"HOME",           "LANG",          "LANGUAGE",       "LD_LIBRARY_PATH",
                                                  "LD_PRELOAD",     "XDG_CACHE_HOME", "XDG_CONFIG_DIRS", "XDG_CONFIG_HOME",
                                                  "XDG_DATA_DIRS",  "XDG_DATA_HOME"};
    for (std::string_view prefix : kPrefixes)
        if (name.starts_with(prefix))
            return true;
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

void AddText(base::Fnv& hash, std::string_view text)
{
    hash.AddValue(text.size());
    hash.Add(text.data(), text.size());
}

// A file's identity and state: a file replaced, grown, rewritten or touched reads differently. Its
// permissions are not part of what it holds.
void AddState(base::Fnv& hash, const struct stat& st)
{
    hash.AddValue(static_cast<uint64_t>(st.st_dev));
    hash.AddValue(static_cast<uint64_t>(st.st_ino));
    hash.AddValue(static_cast<uint64_t>(st.st_mode & S_IFMT));
    hash.AddValue(static_cast<int64_t>(st.st_size));
    hash.AddValue(static_cast<int64_t>(st.st_mtim.tv_sec));
    hash.AddValue(static_cast<int64_t>(st.st_mtim.tv_nsec));
}

void AddFile(base::Fnv& hash, const std::string& path)
{
    AddText(hash, path);
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        AddState(hash, st);
    else
        hash.AddValue(uint8_t{0});
}

// What a listing of a folder takes in: the state of every entry, or of its folders only. fontconfig
// itself knows a font folder changed by the folder's time, which every file added, removed or renamed
// in it moves; the fonts a page was measured with are watched one by one (KeptMetrics::Files).
enum class Entries { All, Folders };

// The names in a folder, sorted, with their states, and below them the folders it holds down to depth
// levels (a link to a folder is followed as fontconfig follows it; the depth ends a loop).
void AddListing(base::Fnv& hash, const std::string& folder, int depth, Entries states = Entries::All)
{
    AddText(hash, folder);
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        hash.AddValue(uint8_t{0});
        return;
    }
    std::vector<std::pair<std::string, struct stat>> entries;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0)))
            continue;
        struct stat st {};
        // A plain file of a font folder is named, not looked at.
        if ((states == Entries::All || entry->d_type != DT_REG) && fstatat(dirfd(dir), entry->d_name, &st, 0) != 0)
            st = {};
        entries.emplace_back(entry->d_name, st);
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, st] : entries) {
        AddText(hash, name);
        if (states == Entries::All || S_ISDIR(st.st_mode))
            AddState(hash, st);
    }
    if (depth > 0)
        for (const auto& [name, st] : entries)
            if (S_ISDIR(st.st_mode))
                AddListing(hash, folder + "/" + name, depth - 1, states);
}

std::string Variable(const char* name, const std::string& otherwise)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : otherwise;
}

// "VQXMETRI", the format's version, the file's length (64 bits), the stamp (64 bits); the files the
// stamp covers (a count of 32 bits, each a 16-bit length and the path); the fonts (a count, each the
// key as the paths are, a byte of flags, the five metrics and the extent height as 32 bits each, a
// count of advances and each as its code point and 1/64 pixels); the pictures (a count, each its
// format as a byte, its length and hash as 64 bits each, a byte of flags, its width and height as 32
// bits each); last a 64-bit FNV-1a hash of all that precedes it. Numbers are little-endian.
constexpr char kMagic[8] = {'V', 'Q', 'X', 'M', 'E', 'T', 'R', 'I'};
constexpr uint32_t kVersion = 2;
constexpr uint8_t kAdditive = 1, kHasMetrics = 2;
constexpr uint8_t kRead = 1, kHasAlpha = 2;
// Larger than the most a file within the bounds can take.
constexpr size_t kMaxPath = 4096;
constexpr uint64_t kMaxFileBytes = 64 + KeptMetrics::kMaxFiles * (2 + kMaxPath) +
                                   KeptMetrics::kMaxFonts * (2 + KeptMetrics::kMaxKey + 1 + 24 + 4) +
                                   KeptMetrics::kMaxAdvances * 8 + KeptMetrics::kMaxPictures * 26 + 8;

void Put(std::vector<uint8_t>& out, uint64_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, std::string_view text)
{
    Put(out, text.size(), 2);
    out.insert(out.end(), text.begin(), text.end());
}

// Reads numbers and texts off a file's bytes, every read held to the bytes left.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool Take(uint64_t& value, unsigned n)
    {
        if (bytes_.size() - at_ < n)
            return false;
        value = 0;
        for (unsigned i = 0; i < n; ++i)
            value |= uint64_t{bytes_[at_ + i]} << (8 * i);
        at_ += n;
        return true;
    }
    bool Signed(int32_t& value)
    {
        uint64_t v = 0;
        if (!Take(v, 4))
            return false;
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    bool Text(std::string& text, size_t most)
    {
        uint64_t length = 0;
        if (!Take(length, 2) || length > most || bytes_.size() - at_ < length)
            return false;
        text.assign(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        at_ += length;
        return true;
    }
    size_t At() const { return at_; }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// Texts measured against sums when a font is first met: the pairs fonts most often join or kern.
constexpr std::string_view kPairSamples[] = {"ffi ffl fi fl ff ft fj st ct Th Qu", "AV To Wa Yo LT P. r, y. f\"''"};

}  // namespace

// ---------------------------------------------------------------- KeptMetrics

bool operator==(const KeptFont& a, const KeptFont& b)
{
    return a.additive == b.additive && a.hasMetrics == b.hasMetrics && SameMetrics(a.metrics, b.metrics) &&
           a.extentHeight == b.extentHeight && a.advances == b.advances;
}

std::string KeptMetrics::FontKey(const FontDescription& font, int pixelsPerInch)
{
    std::string key = font.face;
    key += '\0';
    key += std::to_string(font.size);
    key += '/';
    key += std::to_string(font.style.Bits());
    key += '@';
    key += std::to_string(pixelsPerInch);
    return key;
}

const KeptFont* KeptMetrics::Find(const std::string& key) const
{
    auto found = fonts_.find(key);
    return found == fonts_.end() ? nullptr : &found->second;
}

KeptFont& KeptMetrics::Entry(const std::string& key) { return fonts_[key]; }

bool KeptMetrics::Merge(const KeptMetrics& measured)
{
    bool changed = false;
    for (const auto& [key, font] : measured.fonts_) {
        if (key.size() > kMaxKey)
            continue;
        auto found = fonts_.find(key);
        if (found == fonts_.end()) {
            if (fonts_.size() >= kMaxFonts)
                continue;
            found = fonts_.emplace(key, KeptFont{font.additive, font.hasMetrics, font.metrics, font.extentHeight, {}}).first;
            changed = true;
        }
        KeptFont& kept = found->second;
        bool agree = kept.additive && font.additive;
        if (agree && kept.hasMetrics && font.hasMetrics && !SameMetrics(kept.metrics, font.metrics))
            agree = false;
        if (agree && kept.extentHeight >= 0 && font.extentHeight >= 0 && kept.extentHeight != font.extentHeight)
            agree = false;
        for (const auto& [code, advance] : font.advances)
            if (agree && KnownAdvance(kept, code).value_or(advance) != advance)
                agree = false;
        if (!agree) {
            // Two runs under one setup that disagree about a font leave it to the real canvas.
            const KeptFont unknown{false, false, {}, -1, {}};
            changed = changed || !(kept == unknown);
            advanceCount_ -= kept.advances.size();
            kept = unknown;
            continue;
        }
        if (!kept.hasMetrics && font.hasMetrics) {
            kept.metrics = font.metrics;
            kept.hasMetrics = true;
            changed = true;
        }
        if (kept.extentHeight < 0 && font.extentHeight >= 0) {
            kept.extentHeight = font.extentHeight;
            changed = true;
        }
        for (const auto& [code, advance] : font.advances)
            if (advanceCount_ < kMaxAdvances && kept.advances.emplace(code, advance).second) {
                ++advanceCount_;
                changed = true;
            }
    }
    for (const auto& [key, picture] : measured.pictures_) {
        auto found = pictures_.find(key);
        if (found == pictures_.end() && pictures_.size() >= kMaxPictures)
            continue;
        if (found == pictures_.end() || !(found->second == picture)) {
            pictures_[key] = picture;
            changed = true;
        }
    }
    return changed;
}

KeptMetrics::PictureKey KeptMetrics::KeyOf(ImageFormat format, std::span<const uint8_t> bytes)
{
    return {static_cast<uint8_t>(format), bytes.size(), base::Fnv::Of(bytes.data(), bytes.size())};
}

const KeptPicture* KeptMetrics::FindPicture(const PictureKey& key) const
{
    auto found = pictures_.find(key);
    return found == pictures_.end() ? nullptr : &found->second;
}

std::vector<uint8_t> KeptMetrics::Image(uint64_t stamp) const
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    Put(out, kVersion, 4);
    Put(out, 0, 8);  // the length, filled in at the end
    Put(out, stamp, 8);
    Put(out, Files.size(), 4);
    for (const std::string& path : Files)
        PutText(out, path);
    Put(out, fonts_.size(), 4);
    for (const auto& [key, font] : fonts_) {
        PutText(out, key);
        Put(out, (font.additive ? kAdditive : 0) | (font.hasMetrics ? kHasMetrics : 0), 1);
        for (int value : {font.metrics.height, font.metrics.ascent, font.metrics.descent, font.metrics.externalLeading,
                          font.metrics.overhang, font.extentHeight})
            Put(out, static_cast<uint32_t>(value), 4);
        Put(out, font.advances.size(), 4);
        for (const auto& [code, advance] : font.advances) {
            Put(out, code, 4);
            Put(out, static_cast<uint32_t>(advance), 4);
        }
    }
    Put(out, pictures_.size(), 4);
    for (const auto& [key, picture] : pictures_) {
        Put(out, std::get<0>(key), 1);
        Put(out, std::get<1>(key), 8);
        Put(out, std::get<2>(key), 8);
        Put(out, (picture.read ? kRead : 0) | (picture.hasAlpha ? kHasAlpha : 0), 1);
        Put(out, static_cast<uint32_t>(picture.width), 4);
        Put(out, static_cast<uint32_t>(picture.height), 4);
    }
    const uint64_t length = out.size() + 8;
    for (unsigned i = 0; i < 8; ++i)
        out[sizeof kMagic + 4 + i] = static_cast<uint8_t>(length >> (8 * i));
    Put(out, base::Fnv::Of(out.data(), out.size()), 8);
    return out;
}

std::optional<KeptMetrics> KeptMetrics::FromImage(std::span<const uint8_t> bytes, uint64_t& stamp)
{
    if (bytes.size() < sizeof kMagic + 4 + 8 + 8 + 8 || bytes.size() > kMaxFileBytes ||
        std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const size_t body = bytes.size() - 8;
    Reader sum(bytes.subspan(body));
    uint64_t checksum = 0;
    if (!sum.Take(checksum, 8) || base::Fnv::Of(bytes.data(), body) != checksum)
        return std::nullopt;
    Reader in(bytes.first(body));
    uint64_t skip = 0, version = 0, length = 0, count = 0;
    if (!in.Take(skip, sizeof kMagic) || !in.Take(version, 4) || version != kVersion || !in.Take(length, 8) ||
        length != bytes.size() || !in.Take(stamp, 8) || !in.Take(count, 4) || count > kMaxFiles)
        return std::nullopt;
    KeptMetrics facts;
    facts.Files.resize(count);
    for (std::string& path : facts.Files)
        if (!in.Text(path, kMaxPath))
            return std::nullopt;
    if (!in.Take(count, 4) || count > kMaxFonts)
        return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        std::string key;
        uint64_t flags = 0, advances = 0;
        KeptFont font;
        if (!in.Text(key, kMaxKey) || !in.Take(flags, 1) || flags > (kAdditive | kHasMetrics) ||
            !in.Signed(font.metrics.height) || !in.Signed(font.metrics.ascent) || !in.Signed(font.metrics.descent) ||
            !in.Signed(font.metrics.externalLeading) || !in.Signed(font.metrics.overhang) ||
            !in.Signed(font.extentHeight) || !in.Take(advances, 4) || advances > kMaxAdvances - facts.advanceCount_)
            return std::nullopt;
        font.additive = (flags & kAdditive) != 0;
        font.hasMetrics = (flags & kHasMetrics) != 0;
        for (uint64_t a = 0; a < advances; ++a) {
            uint64_t code = 0;
            int32_t advance = 0;
            if (!in.Take(code, 4) || !in.Signed(advance) || code > 0x10FFFF || advance < 0)
                return std::nullopt;
            font.advances.emplace_hint(font.advances.end(), static_cast<char32_t>(code), advance);
        }
        facts.advanceCount_ += font.advances.size();
        if (!facts.fonts_.emplace(std::move(key), std::move(font)).second)
            return std::nullopt;
    }
    if (!in.Take(count, 4) || count > kMaxPictures)
        return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t format = 0, size = 0, hash = 0, flags = 0;
        KeptPicture picture;
        if (!in.Take(format, 1) || format > static_cast<uint8_t>(ImageFormat::Png) || !in.Take(size, 8) ||
            !in.Take(hash, 8) || !in.Take(flags, 1) || flags > (kRead | kHasAlpha) || !in.Signed(picture.width) ||
            !in.Signed(picture.height) || picture.width < 0 || picture.height < 0)
            return std::nullopt;
        picture.read = (flags & kRead) != 0;
        picture.hasAlpha = (flags & kHasAlpha) != 0;
        if (!facts.pictures_.emplace(PictureKey{static_cast<uint8_t>(format), size, hash}, picture).second)
            return std::nullopt;
    }
    if (in.At() != body)
        return std::nullopt;
    return facts;
}

std::filesystem::path KeptMetrics::DefaultFile()
{
    const std::filesystem::path folder = CacheFolder();
    return folder.empty() ? folder : folder / "page-metrics";
}

KeptMetrics KeptMetrics::Read(const std::filesystem::path& file, const Measurer& by)
{
    uint64_t stamp = 0;
    return Read(file, by, stamp);
}

KeptMetrics KeptMetrics::Read(const std::filesystem::path& file, const Measurer& by, uint64_t& stamp)
{
    if (file.empty())
        return {};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::vector<uint8_t> bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kMaxFileBytes)
            return {};
    }
    std::optional<KeptMetrics> facts = FromImage(bytes, stamp);
    if (!facts || FontSetupStamp(by, facts->Files) != stamp)
        return {};
    return std::move(*facts);
}

bool KeptMetrics::Write(const std::filesystem::path& file, const Measurer& by) const
{
    return WriteImage(file, Image(FontSetupStamp(by, Files)));
}

bool KeptMetrics::WriteImage(const std::filesystem::path& file, const std::vector<uint8_t>& image)
{
    if (file.empty())
        return false;
    base::CacheWriting writing(file.parent_path());
    if (writing.Descriptor() < 0)
        return false;
    size_t written = 0;
    while (written < image.size()) {
        const ssize_t n = write(writing.Descriptor(), image.data() + written, image.size() - written);
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return writing.Commit(file);
}

bool KeptMetrics::Keep(const std::filesystem::path& file, const Measurer& by, const KeptMetrics& measured)
{
    if (file.empty() || measured.Empty())
        return false;
    uint64_t stamp = 0;
    KeptMetrics kept = Read(file, by, stamp);
    const bool believed = !kept.Empty();
    // Every file any of the facts were measured with stays under the stamp, so that a font an earlier
    // page used is still watched; past the bound the kept facts give way to the new ones.
    std::set<std::string> files(kept.Files.begin(), kept.Files.end());
    for (const std::string& path : MappedFiles())
        files.insert(path);
    bool renewed = !believed;
    if (files.size() > kMaxFiles) {
        kept = KeptMetrics();
        const std::vector<std::string> own = MappedFiles();
        files = std::set<std::string>(own.begin(), own.end());
        renewed = true;
    }
    const bool changed = kept.Merge(measured);
    const std::vector<std::string> watched(files.begin(), files.end());
    // A run that measured nothing new leaves the file as it is: most runs of a page already kept.
    const bool sameFiles = !renewed && watched == kept.Files;
    if (sameFiles && !changed)
        return true;
    kept.Files = watched;
    if (kept.Files.size() > kMaxFiles)
        return false;
    // The stamp taken when the file was read still holds for the same files.
    return sameFiles ? WriteImage(file, kept.Image(stamp)) : kept.Write(file, by);
}

// ---------------------------------------------------------------- the stamp

uint64_t FontSetupStamp(const Measurer& by, const std::vector<std::string>& files)
{
    base::Fnv hash;
    AddText(hash, by.version);
    AddFile(hash, by.program);

    std::vector<std::string_view> variables;
    for (char** at = environ; at && *at; ++at) {
        const std::string_view entry(*at);
        if (SteersFonts(entry.substr(0, entry.find('='))))
            variables.push_back(entry);
    }
    std::sort(variables.begin(), variables.end());
    for (std::string_view entry : variables)
        AddText(hash, entry);

    const std::string home = Variable("HOME", "");
    const std::string config = Variable("XDG_CONFIG_HOME", home + "/.config");
    const std::string dataHome = Variable("XDG_DATA_HOME", home + "/.local/share");
    const std::string cache = Variable("XDG_CACHE_HOME", home + "/.cache");
    // fontconfig's configuration: the system's, the user's, and what its variables point at.
    AddFile(hash, "/etc/fonts/fonts.conf");
    AddListing(hash, "/etc/fonts/conf.d", 0);
    AddFile(hash, config + "/fontconfig/fonts.conf");
    AddListing(hash, config + "/fontconfig/conf.d", 0);
    AddFile(hash, home + "/.fonts.conf");
    AddListing(hash, home + "/.fonts.conf.d", 0);
    if (const char* file = std::getenv("FONTCONFIG_FILE"))
        AddFile(hash, file);
    if (const char* path = std::getenv("FONTCONFIG_PATH"))
        AddListing(hash, path, 1);
    // Its caches, which it rewrites when it finds the fonts changed.
    AddListing(hash, "/var/cache/fontconfig", 0);
    AddListing(hash, cache + "/fontconfig", 0);
    // The folders fonts are installed in, every folder in them.
    std::set<std::string> folders = {"/usr/share/fonts", "/usr/local/share/fonts", home + "/.fonts", dataHome + "/fonts"};
    const std::string dataDirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    for (size_t from = 0; from < dataDirs.size();) {
        const size_t to = std::min(dataDirs.find(':', from), dataDirs.size());
        if (dataDirs[from] == '/')
            folders.insert(dataDirs.substr(from, to - from) + "/fonts");
        from = to + 1;
    }
    for (const std::string& folder : folders)
        AddListing(hash, folder, 8, Entries::Folders);
    for (const std::string& file : files)
        AddFile(hash, file);
    return hash.Value();
}

std::vector<std::string> MappedFiles()
{
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // address perms offset device inode path
        const size_t slash = line.find('/');
        if (slash == std::string::npos || line.ends_with(" (deleted)"))
            continue;
        const std::string path = line.substr(slash);
        const std::string name = path.substr(path.rfind('/') + 1);
        // The libraries and the fonts; not the documents or caches a run happens to have mapped.
        static constexpr std::string_view kFontEndings[] = {".ttf", ".otf", ".ttc", ".otc", ".pfb", ".pfa", ".pcf", ".pcf.gz",
                                                            ".woff", ".woff2"};
        bool wanted = name.ends_with(".so") || name.find(".so.") != std::string::npos;
        for (std::string_view ending : kFontEndings)
            wanted = wanted || name.ends_with(ending);
        if (wanted && path.size() <= kMaxPath && !path.starts_with("/dev/") && !path.starts_with("/proc/"))
            files.insert(path);
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        files.insert(self.string());
    return {files.begin(), files.end()};
}

// ---------------------------------------------------------------- KeptMetricsCanvas

KeptMetricsCanvas::KeptMetricsCanvas(const KeptMetrics& facts, DeviceCaps device)
    : StatefulCanvas(device), facts_(facts)
{
    FontChanged();
}

void KeptMetricsCanvas::Miss(const char* what)
{
    missed_ = true;
    throw MetricsMiss(what);
}

void KeptMetricsCanvas::FontChanged() { font_ = nullptr; }
void KeptMetricsCanvas::ResolutionChanged() { font_ = nullptr; }

const KeptFont& KeptMetricsCanvas::Selected()
{
    if (!font_) {
        const int ppi = LogicalResolution() > 0 ? LogicalResolution() : Device().pixelsPerInchY;
        const KeptFont* found = facts_.Find(KeptMetrics::FontKey(Font(), ppi));
        if (!found || !found->additive || !found->hasMetrics)
            Miss("a font not measured");
        auto [table, made] = tables_.try_emplace(found);
        if (made) {
            table->second.fill(-1);
            for (auto at = found->advances.begin(); at != found->advances.end() && at->first < 256; ++at)
                table->second[at->first] = at->second;
        }
        table_ = &table->second;
        font_ = found;
    }
    return *font_;
}

std::optional<int32_t> KeptMetricsCanvas::Advance(const KeptFont& font, char32_t code) const
{
    if (code >= 256)
        return KnownAdvance(font, code);
    const int32_t advance = (*table_)[code];
    return advance >= 0 ? std::optional<int32_t>(advance) : std::nullopt;
}

TextMetrics KeptMetricsCanvas::Metrics() { return Selected().metrics; }

Size KeptMetricsCanvas::TextExtent(std::string_view text)
{
    const KeptFont& font = Selected();
    if (font.extentHeight < 0)
        Miss("an extent not measured");
    const std::optional<int> width =
        SumExtent(text, font.metrics.overhang, [&](char32_t code, std::string_view) { return Advance(font, code); });
    if (!width)
        Miss("a character not measured");
    return Size{*width, font.extentHeight};
}

size_t KeptMetricsCanvas::FitText(std::string_view text, int width)
{
    const KeptFont& font = Selected();
    const std::optional<size_t> fit = SumFit(text, width, font.metrics.overhang,
                                             [&](char32_t code, std::string_view) { return Advance(font, code); });
    if (!fit)
        Miss("a character not measured");
    return *fit;
}

void KeptMetricsCanvas::TextOut(Point, std::string_view) { Miss("drawing"); }
void KeptMetricsCanvas::TextOutClipped(const Rect&, Point, std::string_view) { Miss("drawing"); }
void KeptMetricsCanvas::Rectangle(const Rect&) { Miss("drawing"); }
void KeptMetricsCanvas::FillRect(const Rect&) { Miss("drawing"); }
void KeptMetricsCanvas::Line(Point, Point) { Miss("drawing"); }
void KeptMetricsCanvas::Polyline(std::span<const Point>) { Miss("drawing"); }
void KeptMetricsCanvas::Ellipse(const Rect&) { Miss("drawing"); }
void KeptMetricsCanvas::Arc(const Rect&, Point, Point) { Miss("drawing"); }
void KeptMetricsCanvas::StretchDraw(const Rect&, const Bitmap&) { Miss("drawing"); }
void KeptMetricsCanvas::DrawMasked(const Rect&, const Bitmap&, const Mask&) { Miss("drawing"); }

// ---------------------------------------------------------------- pictures

Result<Bitmap> KeptPictureReaders::Decode(ImageFormat format, std::span<const uint8_t> bytes)
{
    const KeptPicture* picture = facts_.FindPicture(KeptMetrics::KeyOf(format, bytes));
    if (!picture)
        missed_ = true;
    if (!picture || !picture->read)
        return Error{"the picture cannot be read"};
    try {
        Bitmap bitmap(picture->width, picture->height, kWhite);
        bitmap.SetHasAlpha(picture->hasAlpha);
        return bitmap;
    } catch (const std::exception&) {
        missed_ = true;
        return Error{"the picture is too large"};
    }
}

Result<Bitmap> PictureRecorder::Decode(ImageFormat format, std::span<const uint8_t> bytes)
{
    Result<Bitmap> decoded = real_.Decode(format, bytes);
    KeptPicture picture;
    if (decoded) {
        picture = {true, decoded.Value().HasAlpha(), decoded.Value().Width(), decoded.Value().Height()};
    }
    into_.KeepPicture(KeptMetrics::KeyOf(format, bytes), picture);
    return decoded;
}

// ---------------------------------------------------------------- MetricsRecorder

MetricsRecorder::MetricsRecorder(Canvas& real, KeptMetrics& into) : real_(real), into_(into) {}

void MetricsRecorder::SetFont(const FontDescription& font)
{
    real_.SetFont(font);
    font_ = nullptr;
}

void MetricsRecorder::SetLogicalResolution(int ppi)
{
    real_.SetLogicalResolution(ppi);
    font_ = nullptr;
}

KeptFont& MetricsRecorder::Selected()
{
    if (!font_) {
        const int ppi = real_.LogicalResolution() > 0 ? real_.LogicalResolution() : real_.Device().pixelsPerInchY;
        font_ = &into_.Entry(KeptMetrics::FontKey(real_.Font(), ppi));
        if (!font_->hasMetrics) {
            font_->metrics = real_.Metrics();
            font_->hasMetrics = true;
            CheckPairs(*font_);
        }
    }
    return *font_;
}

std::optional<int32_t> MetricsRecorder::Advance(KeptFont& font, char32_t code, std::string_view bytes)
{
    if (std::optional<int32_t> known = KnownAdvance(font, code))
        return known;
    // A character whose room depends on its neighbours has no advance of its own to keep: a text that
    // holds one is left to the real canvas, however the texts asked so far came out.
    if (!font.additive || base::ShapesWithNeighbours(code))
        return std::nullopt;
    // The character's advance in 1/64 pixel: 64 of them in a row measure it whole, whether the canvas
    // adds whole pixels or sixty-fourths, which a single character's extent would have rounded.
    std::string run;
    run.reserve(bytes.size() * 64);
    for (int i = 0; i < 64; ++i)
        run += bytes;
    const int64_t advance = int64_t{real_.TextExtent(run).width} - font.metrics.overhang;
    if (advance < 0) {
        font.additive = false;
        return std::nullopt;
    }
    font.advances.emplace(code, static_cast<int32_t>(advance));
    return static_cast<int32_t>(advance);
}

void MetricsRecorder::CheckPairs(KeptFont& font)
{
    for (std::string_view sample : kPairSamples) {
        const std::optional<int> sum = SumExtent(sample, font.metrics.overhang,
                                                 [&](char32_t code, std::string_view bytes) { return Advance(font, code, bytes); });
        if (sum && *sum != real_.TextExtent(sample).width)
            font.additive = false;
    }
}

TextMetrics MetricsRecorder::Metrics()
{
    const TextMetrics metrics = real_.Metrics();
    if (KeptFont& font = Selected(); !SameMetrics(font.metrics, metrics))
        font.additive = false;
    return metrics;
}

Size MetricsRecorder::TextExtent(std::string_view text)
{
    const Size extent = real_.TextExtent(text);
    KeptFont& font = Selected();
    if (!font.additive)
        return extent;
    if (font.extentHeight < 0)
        font.extentHeight = extent.height;
    const std::optional<int> sum = SumExtent(text, font.metrics.overhang,
                                             [&](char32_t code, std::string_view bytes) { return Advance(font, code, bytes); });
    if (font.extentHeight != extent.height || (sum && *sum != extent.width))
        font.additive = false;
    return extent;
}

size_t MetricsRecorder::FitText(std::string_view text, int width)
{
    const size_t fit = real_.FitText(text, width);
    KeptFont& font = Selected();
    if (!font.additive)
        return fit;
    const std::optional<size_t> sum = SumFit(text, width, font.metrics.overhang,
                                             [&](char32_t code, std::string_view bytes) { return Advance(font, code, bytes); });
    if (sum && *sum != fit)
        font.additive = false;
    return fit;
}

}  // namespace vqx::platform
