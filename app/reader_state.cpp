/*
 * Keeps, in one INI file read and written through a single QSettings, where the reader left each
 * document and which documents were opened last. Remember files a place in a group named after the
 * document's path, beside its size and directory digest; PlaceOf gives it back only when path,
 * size and digest all match those of IdentityOf. A serial number stored in the same file stamps
 * each write, and TrimPlaces uses the stamps to drop the places written longest ago. With an empty
 * file name there is no QSettings: reads find nothing and changes are dropped.
 */
#include "app/reader_state.h"

#include <QCryptographicHash>
#include <QSettings>
#include <algorithm>

#include "base/short_text.h"
#include "base/windows1252.h"
#include "package/package.h"
#include "platform/user_folders.h"

namespace vqx::app {

namespace fs = std::filesystem;

namespace {

// A page's or frame's name is kept byte for byte, each byte as the Windows character it stands for: the
// name of a member of a package is such bytes, which reading it as UTF-8 would not give back.
QString KeptName(const std::string& name) { return QString::fromStdString(base::Windows1252ToUtf8(name)); }
std::string NameKept(const QVariant& kept) { return base::Utf8ToWindows1252(kept.toString().toStdString()); }

// One group per document, named after its path: a path holds the slashes that QSettings takes for
// groups of its own.
QString GroupOf(const std::string& path)
{
    // 24 hex digits are the first 12 bytes of the digest. Should two paths ever share them, they
    // share a group, and the full path stored inside it tells PlaceOf whose place it is.
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Sha1);
    return "places/" + QString::fromLatin1(digest.toHex().left(24));
}

// Hashes the value's bytes as they lie in memory, so the result depends on the width of T.
// Changing the type of a hashed value makes every kept digest differ, and the old places are no
// longer found.
template <typename T>
void AddValue(QCryptographicHash& hash, T value)
{
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof value));
}

// A number kept in the file, if it is one and lies in [low, high].
std::optional<int64_t> NumberIn(const QSettings& settings, const QString& key, int64_t low, int64_t high)
{
    // ok turns false for a missing key as well as for text that is no number, so both are refused
    // like a value out of range: a zoom of 301 against 50 to 300 gives nothing.
    bool ok = false;
    const qlonglong value = settings.value(key).toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// The frames kept in the document's group; any of them damaged, none: the set opens as its author made it.
std::vector<html::FrameState> FramesOf(QSettings& s)
{
    std::vector<html::FrameState> frames;
    const int count = s.beginReadArray("frames");
    // The frames kept are those of one set, never one nested in a frame.
    bool damaged = count < 0 || count > html::kMaxSizes;
    for (int i = 0; i < count && !damaged; ++i) {
        s.setArrayIndex(i);
        const std::optional<int64_t> position = NumberIn(s, "position", 0, INT32_MAX);
        html::FrameState frame{NameKept(s.value("name")), NameKept(s.value("page")),
                               static_cast<int32_t>(position.value_or(0))};
        // Damage ends the loop through its condition, not by a return, so that endArray still runs
        // and the caller's group is current again.
        damaged = !position || frame.Name.size() > base::kShortTextMax || frame.Document.size() > base::kShortTextMax;
        frames.push_back(std::move(frame));
    }
    s.endArray();
    return damaged ? std::vector<html::FrameState>{} : frames;
}

}  // namespace

DocumentIdentity IdentityOf(const std::string& path, const package::Package& package)
{
    DocumentIdentity identity;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // Normalising works on the text alone: /a/b/../c becomes /a/c, but a symbolic link is not
    // followed, so a file reached through a link has a place of its own.
    identity.Path = error ? path : absolute.lexically_normal().string();
    const uintmax_t size = fs::file_size(path, error);
    identity.Size = error ? 0 : static_cast<uint64_t>(size);
    QCryptographicHash directory(QCryptographicHash::Sha1);
    AddValue(directory, package.PackageKey);
    AddValue(directory, package.PackageOffset);
    AddValue(directory, package.DirectoryCount());
    const auto& names = package.MemberNames();
    for (size_t i = 0; i < names.Count(); ++i) {
        // The length goes in ahead of the name to mark where its bytes stop and the value after
        // them begins.
        AddValue(directory, names[i].size());
        directory.addData(QByteArrayView(names[i].data(), static_cast<qsizetype>(names[i].size())));
        AddValue(directory, names.ObjectAt(i));
    }
    identity.Directory = directory.result().toHex().toStdString();
    return identity;
}

ReaderState::ReaderState(fs::path file) : file_(std::move(file))
{
    if (file_.empty())
        return;
    settings_ = std::make_unique<QSettings>(QString::fromStdString(file_.string()), QSettings::IniFormat);
    // QSettings reads the file while it is constructed, so malformed content shows here. Any other
    // status leaves the file alone.
    if (settings_->status() == QSettings::FormatError) {
        // What cannot be read is not worth keeping: the next change writes a fresh file in its place.
        settings_.reset();
        std::error_code ignored;
        fs::remove(file_, ignored);
        settings_ = std::make_unique<QSettings>(QString::fromStdString(file_.string()), QSettings::IniFormat);
    }
}

// Defined here because the header only declares QSettings, and unique_ptr needs the whole type to
// delete it.
ReaderState::~ReaderState() = default;

fs::path ReaderState::DefaultFile()
{
    const fs::path folder = platform::UserFolder("XDG_STATE_HOME", fs::path(".local") / "state");
    // Joining onto an empty folder would give a relative path, and the state would land in
    // whatever directory the program was started from.
    return folder.empty() ? folder : folder / "vqxview" / "state.ini";
}

std::optional<ReaderPlace> ReaderState::PlaceOf(const DocumentIdentity& document) const
{
    if (!settings_)
        return std::nullopt;
    QSettings& s = *settings_;
    s.beginGroup(GroupOf(document.Path));
    // The open group is state of the shared QSettings. Left open by an early return, it would put
    // later keys such as "recent" inside this document's group.
    struct EndGroup {
        QSettings& s;
        ~EndGroup() { s.endGroup(); }
    } end{s};
    if (s.value("path").toString().toStdString() != document.Path ||
        s.value("directory").toString().toStdString() != document.Directory ||
        NumberIn(s, "size", 0, INT64_MAX) != static_cast<int64_t>(document.Size))
        return std::nullopt;
    const std::optional<int64_t> position = NumberIn(s, "position", -1, INT32_MAX);
    const std::optional<int64_t> font = NumberIn(s, "font", 1, 5);
    const std::optional<int64_t> zoom = NumberIn(s, "zoom", 50, 300);
    ReaderPlace place;
    place.Page = NameKept(s.value("page"));
    // One bad value discards the whole place, whereas damaged frames below only leave Frames
    // empty.
    if (place.Page.empty() || place.Page.size() > base::kShortTextMax || !position || !font || !zoom)
        return std::nullopt;
    place.Position = static_cast<int32_t>(*position);
    place.FontStep = static_cast<int>(*font);
    place.Zoom = static_cast<int>(*zoom);
    place.Frames = FramesOf(s);
    return place;
}

void ReaderState::Remember(const DocumentIdentity& document, const ReaderPlace& place)
{
    if (!settings_)
        return;
    QSettings& s = *settings_;
    // Read before the group opens, as the counter is common to all documents. A missing one counts
    // as 0; a kept 41 makes this write 42, both here and in the group's "used".
    const qlonglong serial = s.value("serial").toLongLong() + 1;
    s.setValue("serial", serial);
    s.beginGroup(GroupOf(document.Path));
    s.setValue("path", QString::fromStdString(document.Path));
    s.setValue("size", static_cast<qulonglong>(document.Size));
    s.setValue("directory", QString::fromStdString(document.Directory));
    s.setValue("page", KeptName(place.Page));
    s.setValue("position", place.Position);
    s.setValue("font", place.FontStep);
    s.setValue("zoom", place.Zoom);
    s.setValue("used", serial);
    // A set that shrinks from three frames to one would otherwise leave the entries of the other
    // two behind, and a place without frames would keep the old array.
    s.remove("frames");
    if (!place.Frames.empty()) {
        s.beginWriteArray("frames", static_cast<int>(place.Frames.size()));
        for (size_t i = 0; i < place.Frames.size(); ++i) {
            s.setArrayIndex(static_cast<int>(i));
            s.setValue("name", KeptName(place.Frames[i].Name));
            s.setValue("page", KeptName(place.Frames[i].Document));
            s.setValue("position", place.Frames[i].Position);
        }
        s.endArray();
    }
    s.endGroup();
    // Has to follow endGroup, because TrimPlaces opens "places" from the top level.
    TrimPlaces();
}

void ReaderState::TrimPlaces()
{
    QSettings& s = *settings_;
    s.beginGroup("places");
    QStringList groups = s.childGroups();
    if (groups.size() > kPlacesKept) {
        std::vector<std::pair<qlonglong, QString>> byUse;
        for (const QString& group : groups)
            byUse.emplace_back(s.value(group + "/used").toLongLong(), group);
        std::sort(byUse.begin(), byUse.end());
        // The lowest stamps come first: with 203 groups i runs from 0 to 2 and three go. Adding on
        // the left avoids an unsigned subtraction.
        for (size_t i = 0; i + kPlacesKept < byUse.size(); ++i)
            s.remove(byUse[i].second);
    }
    s.endGroup();
}

std::vector<RecentDocument> ReaderState::Recent() const
{
    std::vector<RecentDocument> documents;
    if (!settings_)
        return documents;
    QSettings& s = *settings_;
    const int count = s.beginReadArray("recent");
    // The limit counts accepted entries, so skipped ones do not use up room.
    for (int i = 0; i < count && static_cast<int>(documents.size()) < kRecentCount; ++i) {
        s.setArrayIndex(i);
        RecentDocument document{s.value("path").toString().toStdString(), s.value("embedded").toBool()};
        const bool seen = std::any_of(documents.begin(), documents.end(),
                                      [&](const RecentDocument& d) { return d.Path == document.Path; });
        if (!document.Path.empty() && document.Path[0] == '/' && !seen)
            documents.push_back(document);
    }
    s.endArray();
    return documents;
}

void ReaderState::AddRecent(const RecentDocument& document)
{
    if (!settings_)
        return;
    std::vector<RecentDocument> documents = Recent();
    // Removing the old entry first moves a reopened document to the front with its new Embedded
    // value: a, b, c becomes c, a, b when c is opened.
    std::erase_if(documents, [&](const RecentDocument& d) { return d.Path == document.Path; });
    documents.insert(documents.begin(), document);
    if (static_cast<int>(documents.size()) > kRecentCount)
        documents.resize(kRecentCount);
    WriteRecent(documents);
}

void ReaderState::ClearRecent()
{
    if (settings_)
        WriteRecent({});
}

void ReaderState::WriteRecent(const std::vector<RecentDocument>& documents)
{
    QSettings& s = *settings_;
    s.remove("recent");
    s.beginWriteArray("recent", static_cast<int>(documents.size()));
    for (size_t i = 0; i < documents.size(); ++i) {
        s.setArrayIndex(static_cast<int>(i));
        s.setValue("path", QString::fromStdString(documents[i].Path));
        s.setValue("embedded", documents[i].Embedded);
    }
    s.endArray();
}

void ReaderState::Sync()
{
    // QSettings also writes from the event loop and when destroyed; this forces it now.
    if (settings_)
        settings_->sync();
}

}  // namespace vqx::app
