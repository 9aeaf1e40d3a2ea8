#include "package/package.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "base/dos_name.h"
#include "base/little_endian.h"
#include "base/short_text.h"

namespace vqx::package {

namespace {

// The name list of the directory breaks at CR LF, and also at a lone CR or LF; a final break adds no
// empty entry. More than maxLines names cannot all have a member record, so reading stops there.
base::StringList<int32_t> SplitLines(const uint8_t* text, size_t size, size_t maxLines, const std::string& FileName)
{
    base::StringList<int32_t> lines;
    size_t i = 0;
    while (i < size) {
        if (lines.Count() == maxLines)
            throw Damaged(FileName, "its member directory names more than " + std::to_string(maxLines) +
                                        " members, more than the package has room to hold records for");
        size_t start = i;
        while (i < size && text[i] != '\r' && text[i] != '\n')
            ++i;
        lines.Add(base::ShortText(std::string_view(reinterpret_cast<const char*>(text + start), i - start)));
        if (i < size && text[i] == '\r')
            ++i;
        if (i < size && text[i] == '\n')
            ++i;
    }
    return lines;
}

// Members whose stored bytes are no larger are read whole, with their record, and expanded where they
// lie; larger ones (pictures and sounds, seldom pages) are read through the stream chunk by chunk.
constexpr int64_t kMaxWindow = 256 * 1024;

// Everything up to and including the last backslash or colon.
std::string FolderPart(const std::string& name)
{
    size_t last = name.find_last_of("\\:");
    return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

}  // namespace

MemberRecord MemberRecord::Parse(const uint8_t* bytes)
{
    MemberRecord r;
    r.NameLength = base::GetU16(bytes);
    r.FileStamp = base::GetU32(bytes + 2);
    r.FullSize = static_cast<int32_t>(base::GetU32(bytes + 8));
    r.CompressedSize = static_cast<int32_t>(base::GetU32(bytes + 12));
    r.Method = static_cast<compress::CompressionMethod>(bytes[16]);
    r.CheckSum = base::GetU32(bytes + 17);
    r.Locked = static_cast<int32_t>(base::GetU32(bytes + 21));
    return r;
}

void MemberRecord::Serialize(uint8_t* bytes) const
{
    std::memset(bytes, 0, kSize);
    base::PutU16(bytes, NameLength);
    base::PutU32(bytes + 2, FileStamp);
    base::PutU32(bytes + 8, static_cast<uint32_t>(FullSize));
    base::PutU32(bytes + 12, static_cast<uint32_t>(CompressedSize));
    bytes[16] = static_cast<uint8_t>(Method);
    base::PutU32(bytes + 17, CheckSum);
    base::PutU32(bytes + 21, static_cast<uint32_t>(Locked));
}

int32_t ReadPackageOffset(const std::string& FileName)
{
    base::FileStream file(FileName, base::FileMode::OpenRead);
    if (file.Size() < 4)
        throw base::StreamReadError("\"" + FileName + "\" is too short to hold a package trailer");
    file.Seek(-4, base::SeekOrigin::End);
    return file.ReadI32("package offset");
}

PackageForm DetectPackageForm(const std::string& FileName)
{
    base::FileStream file(FileName, base::FileMode::OpenRead);
    const int64_t size = file.Size();
    if (size < 8)
        return {};
    file.Seek(-4, base::SeekOrigin::End);
    const int32_t offset = file.ReadI32("package offset");
    if (offset <= 0 || offset + static_cast<int64_t>(compress::ItemHeader::kSize) > size - 8)
        return {};
    uint8_t bytes[compress::ItemHeader::kSize];
    file.SetPosition(offset);
    file.ReadBuffer(bytes, sizeof bytes, "archive header");
    compress::ItemHeader header = compress::ItemHeader::Parse(bytes);
    if (!header.HasSignature() || header.ArchiveType == 0)
        return {};
    return {true, offset};
}

std::string CollapseDotDot(std::string_view S)
{
    std::string R(S);
    // Positions are counted from 1 as the steps are written: R[i] is R.at(i - 1), position 0 is "before
    // the start".
    auto at = [&R](size_t i) { return R[i - 1]; };
    for (;;) {
        size_t found = R.find("..");
        if (found == std::string::npos)
            return R;
        const size_t a = found + 1;
        size_t i = a;
        while (i > 0 && at(i) != '\\')
            --i;
        while (i > 0 && at(i) == '\\')
            --i;
        while (i > 0 && at(i) != '\\')
            --i;
        // Delete positions i + 1 .. a + 2: the folder before the "..", the "..", and the character after it.
        const size_t last = std::min(a + 2, R.size());
        R.erase(i, last - i);
        if (i == 0)
            return R;
    }
}

void Package::Open(const std::string& FileName, bool Embedded, const NoticeHandler& notify)
{
    arc.Key = 0;
    DocSettings settings;
    try {
        settings = ReadSettings(FileName, Embedded, arc, notify);
    } catch (...) {
        arc.Key = PackageKey;
        throw;
    }
    arc.Key = PackageKey;
    Settings = settings;
    arc.SetTargetPath(Settings.BaseFolder);
    PackageOffset = Embedded ? ReadPackageOffset(FileName) : 0;
    OpenPackage(FileName);
}

void Package::Close()
{
    packageStream_.reset();
    memberNames_.Clear();
    folderList_.Clear();
    index_.clear();
    indexed_ = false;
    directoryCount_ = 0;
    packageSize_ = 0;
    windowSize_ = 0;
    windowAt_ = 0;
    openedWithKey_.reset();
    triedKey_.reset();
}

void Package::OpenPackage(const std::string& FileName)
{
    Close();
    try {
        packageStream_ = std::make_unique<MultiFileStream>(FileName, base::FileMode::OpenRead);
        packageStream_->SetBase(PackageOffset);
        packageSize_ = packageStream_->Size();  // the file is read, never written, while it is open
        folderList_.Add("");  // the package's root folder
        LoadDirectory();
    } catch (...) {
        Close();
        throw;
    }
}

void Package::LoadDirectory()
{
    if (!packageStream_)
        throw PackageError("No package is open");
    const int64_t size = packageSize_;
    const std::string& fileName = packageStream_->Path();
    const int32_t directoryPos = Settings.DirectoryPos;
    if (directoryPos < 0 || directoryPos > size)
        throw Damaged(fileName, "its member directory at package offset " + std::to_string(directoryPos) +
                                    " lies outside the package of " + std::to_string(size) + " bytes");
    packageStream_->SetPosition(directoryPos);

    // Every entry needs a member record of its own in the package, which bounds how many entries there
    // can be and so how large their offsets and names can expand. A compressed directory that claims
    // more is damaged; without this bound a few stored bytes could ask for millions of empty names.
    const int64_t maxEntries = size / static_cast<int64_t>(MemberRecord::kSize);
    const int64_t maxDirectorySize = 4 + maxEntries * (4 + static_cast<int64_t>(base::kShortTextMax) + 2) + 1;
    if (const auto header = compress::Expander::PeekHeader(*packageStream_);
        header && header->ArchiveType == 0 && (header->FullSize < 0 || header->FullSize > maxDirectorySize))
        throw Damaged(fileName, "its member directory claims " + std::to_string(header->FullSize) +
                                    " bytes, more than a package of " + std::to_string(size) +
                                    " bytes has members for");

    // A raw directory comes with everything after it to the end of the file; only its start is read.
    base::MemoryStream directory;
    try {
        arc.ExpandItem(directory, *packageStream_);
    } catch (const base::Exception& e) {
        throw Damaged(fileName, std::string("its member directory cannot be expanded (") + e.what() + ")");
    }
    if (directory.Size() < 4)
        throw Damaged(fileName, "its member directory ends before its count of members");
    directory.SetPosition(0);
    const uint32_t count = directory.ReadU32("member directory");

    // Count only says where the names begin; the number of entries is the number of name lines.
    const int64_t namesAt = 4 + static_cast<int64_t>(count) * 4;
    const int64_t directorySize = directory.Size();
    if (namesAt >= directorySize)
        throw Damaged(fileName, "its member directory announces " + std::to_string(count) +
                                    " members but holds only " + std::to_string(directorySize) + " bytes");
    const uint8_t* names = directory.Memory() + namesAt;
    const size_t left = static_cast<size_t>(directorySize - namesAt);
    const void* zero = std::memchr(names, 0, left);
    if (!zero)
        throw Damaged(fileName, "the names of its member directory run to the end of the file");
    base::StringList<int32_t> entries = SplitLines(
        names, static_cast<size_t>(static_cast<const uint8_t*>(zero) - names), static_cast<size_t>(maxEntries),
        fileName);

    for (size_t i = 0; i < entries.Count(); ++i) {
        const int64_t at = 4 + static_cast<int64_t>(i) * 4;
        if (at + 4 > directorySize)
            throw Damaged(fileName, "its member directory ends before the offset of \"" + entries[i] + "\"");
        entries.ObjectAt(i) = static_cast<int32_t>(base::GetU32(directory.Memory() + at));
    }

    memberNames_ = std::move(entries);
    index_.clear();
    indexed_ = false;
    directoryCount_ = count;
}

size_t Package::FindMember(std::string_view name) const
{
    if (Lookup == MemberLookup::LinearScan)
        return memberNames_.IndexOfText(name);
    // Made at the first lookup: readers that take the members by their place in the directory (the
    // search's workers, each with a package of its own) never look a name up.
    if (!indexed_) {
        index_.reserve(memberNames_.Count());
        for (size_t i = 0; i < memberNames_.Count(); ++i)
            index_.emplace(base::AsciiUpper(memberNames_[i]), i);  // keeps the first of equal names
        indexed_ = true;
    }
    auto it = index_.find(base::AsciiUpper(name));
    return it == index_.end() ? npos : it->second;
}

MemberRecord Package::ReadMemberRecord(size_t index, std::string* storedName)
{
    if (!packageStream_ || index >= memberNames_.Count())
        throw PackageError("No such member");
    return ReadRecord(memberNames_.ObjectAt(index), memberNames_[index], ExtentHint(index), storedName);
}

MemberRecord Package::ReadRecordAt(int32_t offset, const std::string& name, std::string* storedName)
{
    return ReadRecord(offset, name, 0, storedName);
}

size_t Package::ExtentHint(size_t index) const
{
    // Writers put the members in directory order, so a member usually ends where the next begins; when
    // it does not, the guess only decides how much one read takes.
    constexpr int64_t kDefault = 16 * 1024;
    if (index + 1 >= memberNames_.Count())
        return kDefault;
    const int64_t extent = static_cast<int64_t>(memberNames_.ObjectAt(index + 1)) - memberNames_.ObjectAt(index);
    return extent > static_cast<int64_t>(MemberRecord::kSize) && extent <= kMaxWindow ? static_cast<size_t>(extent)
                                                                                     : kDefault;
}

const uint8_t* Package::WindowBytes(int64_t at, size_t count, size_t extent)
{
    if (at >= windowAt_ && at + static_cast<int64_t>(count) <= windowAt_ + static_cast<int64_t>(windowSize_))
        return window_.get() + (at - windowAt_);
    // Reading on from where the window ended is reading the package in order (listing, verifying,
    // extracting, or one reader of the search): a window ahead serves the next members too. Readers
    // that skip about (the search's workers share the pages out) take what they need and no more, so
    // that every byte of the file is copied out of the system once and not once per worker.
    constexpr size_t kAhead = 64 * 1024;
    size_t want = std::max(count, extent);
    if (at == windowAt_ + static_cast<int64_t>(windowSize_))
        want = std::max(want, kAhead);
    want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), std::max<int64_t>(packageSize_ - at, 0)));
    want = std::max(want, count);
    if (want > windowCapacity_) {
        window_ = std::make_unique_for_overwrite<uint8_t[]>(want);
        windowCapacity_ = want;
    }
    windowSize_ = 0;
    packageStream_->SetPosition(at);
    size_t got = 0;
    while (got < want) {
        const size_t n = packageStream_->Read(window_.get() + got, want - got);
        if (n == 0)
            break;
        got += n;
    }
    windowAt_ = at;
    windowSize_ = got;
    return got < count ? nullptr : window_.get();
}

MemberRecord Package::ReadRecord(int32_t offset, const std::string& name, size_t extent, std::string* storedName)
{
    if (!packageStream_)
        throw PackageError("No package is open");
    const int64_t size = packageSize_;
    if (offset < 0 || offset + static_cast<int64_t>(MemberRecord::kSize) > size)
        throw PackageError("Member \"" + name + "\": its record at package offset " + std::to_string(offset) +
                           " lies outside the package of " + std::to_string(size) + " bytes");
    const uint8_t* bytes = WindowBytes(offset, MemberRecord::kSize, extent);
    if (!bytes)
        throw base::ShortReadError("member record", windowSize_, MemberRecord::kSize);
    MemberRecord record = MemberRecord::Parse(bytes);

    const int64_t nameAt = offset + static_cast<int64_t>(MemberRecord::kSize);
    const int64_t dataAt = nameAt + record.NameLength;
    if (dataAt > size)
        throw PackageError("Member \"" + name + "\": its name runs past the end of the package");
    if (storedName) {
        const uint8_t* stored = WindowBytes(nameAt, record.NameLength);
        if (!stored)
            throw base::ShortReadError("member name", windowSize_, record.NameLength);
        storedName->assign(reinterpret_cast<const char*>(stored), record.NameLength);
    }
    if (record.FullSize < 0 || record.FullSize > compress::kMaxExpandedSize)
        throw PackageError("Member \"" + name + "\": an expanded size of " + std::to_string(record.FullSize) +
                           " bytes is out of range");
    if (record.CompressedSize < 0 || record.CompressedSize > size - dataAt)
        throw PackageError("Member \"" + name + "\": its " + std::to_string(record.CompressedSize) +
                           " stored bytes run past the end of the package");
    // Stored bytes are the data itself, so the two sizes must agree; the copy ignores FullSize and would
    // pass a record whose sizes disagree as good.
    if (record.Method == compress::CompressionMethod::coNone && record.CompressedSize != record.FullSize)
        throw PackageError("Member \"" + name + "\": stored as it is, yet its " +
                           std::to_string(record.CompressedSize) + " stored bytes are recorded as " +
                           std::to_string(record.FullSize) + " bytes");
    return record;
}

void Package::ExpandMemberAt(size_t index, base::MemoryStream& Dest)
{
    Dest.Clear();
    ExpandMemberInto(index, Dest);
}

void Package::ExpandMemberInto(size_t index, base::Stream& dest)
{
    const MemberRecord record = ReadMemberRecord(index);
    // The authoring side locks every member with the one key. A locked member that fails under a key
    // that opens another member (one opened before, or one tried now) is damaged, not locked against
    // the reader.
    const bool keyed = record.Locked == 2 && arc.Key != 0;
    try {
        ExpandRecord(index, record, dest);
    } catch (const compress::InvalidKey&) {
        if (keyed && (openedWithKey_ == arc.Key || TryKeyOnOthers(index)))
            throw compress::BadChecksum(compress::kBadChecksumMessage);
        throw;
    }
    if (keyed)
        openedWithKey_ = arc.Key;
}

bool Package::TryKeyOnOthers(size_t failed)
{
    // A few members are enough: with a wrong key none opens, and each try costs a whole expansion, so
    // a key is tried on others only once.
    if (triedKey_ == arc.Key)
        return false;
    triedKey_ = arc.Key;
    constexpr int kTries = 3;
    base::MemoryStream scratch;
    int tries = 0;
    for (size_t i = 0; i < memberNames_.Count() && tries < kTries; ++i) {
        if (i == failed)
            continue;
        try {
            const MemberRecord record = ReadMemberRecord(i);
            if (record.Locked != 2)
                continue;
            ++tries;
            scratch.Clear();
            ExpandRecord(i, record, scratch);
            openedWithKey_ = arc.Key;
            return true;
        } catch (const std::exception&) {
            // Damaged too, or the key is wrong: the next one may tell.
        }
    }
    return false;
}

void Package::ExpandRecord(size_t index, const MemberRecord& record, base::Stream& dest)
{
    const int64_t dataAt =
        memberNames_.ObjectAt(index) + static_cast<int64_t>(MemberRecord::kSize) + record.NameLength;
    // A member held in memory gets its size at once instead of growing by steps.
    if (auto* memory = dynamic_cast<base::MemoryStream*>(&dest)) {
        const int64_t at = memory->Position();
        memory->SetSize(at + compress::ReservedSizeFor(record.CompressedSize, record.FullSize));
        memory->SetPosition(at);
    }
    // The stored bytes of all but the largest members come with the record's read, and are expanded
    // where they lie. A handler of a method of its own reads the package stream itself, so it is handed that.
    const auto storedSize = static_cast<size_t>(record.CompressedSize);
    if (record.Method != compress::CompressionMethod::coCustom && storedSize <= kMaxWindow) {
        if (const uint8_t* stored = WindowBytes(dataAt, storedSize, storedSize)) {
            // The window is lent to the expansion: should an event handler read the package meanwhile,
            // it reads into a window of its own, and this one is back afterwards as it was.
            struct Lend {
                Package& p;
                std::unique_ptr<uint8_t[]> window = std::move(p.window_);
                size_t capacity = std::exchange(p.windowCapacity_, 0);
                size_t size = std::exchange(p.windowSize_, 0);
                int64_t at = p.windowAt_;
                ~Lend()
                {
                    p.window_ = std::move(window);
                    p.windowCapacity_ = capacity;
                    p.windowSize_ = size;
                    p.windowAt_ = at;
                }
            } lend{*this};
            arc.ExpandData(dest, std::span<const uint8_t>(stored, storedSize), record.FullSize, record.CheckSum,
                           record.Method, std::string(), record.Locked);
            return;
        }
    }
    packageStream_->SetPosition(dataAt);
    arc.ExpandData(dest, *packageStream_, record.CompressedSize, record.FullSize, record.CheckSum, record.Method,
                   std::string(), record.Locked);
}

void Package::ExpandMember(std::string_view Name, base::MemoryStream& Dest)
{
    const size_t index = FindMember(Name);
    if (index == npos) {
        Dest.Clear();
        return;
    }
    ExpandMemberAt(index, Dest);
}

bool Package::SearchFolders(const std::string& Name, std::string& Cand)
{
    // The most recently used folder is last; it is tried first.
    for (size_t i = folderList_.Count(); i-- > 0;) {
        Cand = CollapseDotDot(base::ShortText(folderList_[i] + Name));
        if (HasMember(Cand)) {
            std::string folder = folderList_[i];
            folderList_.Delete(i);
            folderList_.Add(std::move(folder));
            return true;
        }
    }
    return false;
}

void Package::RememberFolder(const std::string& Cand)
{
    std::string folder = FolderPart(Cand);
    if (folderList_.IndexOfText(folder) == base::StringList<>::npos)
        folderList_.Add(std::move(folder));
}

bool Package::ResolveMemberName(std::string& Name)
{
    std::string name = base::AsciiUpper(base::UrlToDosName(Name));
    if (name.find(':') == 1)  // a drive letter
        name.erase(0, 2);
    std::string Cand = name;
    bool found = false;
    try {
        found = HasMember(Cand);
        if (!found)
            found = SearchFolders(name, Cand);
        if (!found) {
            // The source folder is compared exactly: it was recorded in the case the names are upper-cased to.
            const std::string& base = Settings.BaseFolder;
            Cand = name.compare(0, base.size(), base) == 0 ? name.substr(base.size()) : name;
            Cand = CollapseDotDot(Cand);
            found = HasMember(Cand);
        }
        if (found)
            RememberFolder(Cand);
    } catch (...) {
        Name = Cand;
        throw;
    }
    Name = Cand;
    return found;
}

}  // namespace vqx::package
