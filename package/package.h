#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/exception.h"
#include "base/stream.h"
#include "base/string_list.h"
#include "compress/expander.h"
#include "compress/item_header.h"
#include "package/doc_settings.h"
#include "package/multi_file_stream.h"

// An open document package: its settings, its member directory, the folders in which members were found,
// and the expansion of members on demand. The viewer's main window and the command-line tool hold one
// each, so that both resolve the names of links and images alike.
namespace vqx::package {

// The key the authoring side locks members with, unless a package was made with another.
inline constexpr int32_t kDefaultPackageKey = 5318;

// The 25 bytes in front of each member's name and stored data.
struct MemberRecord {
    static constexpr size_t kSize = 25;

    uint16_t NameLength = 0;
    uint32_t FileStamp = 0;  // DOS date (high word) and time (low word) of the source file
    int32_t FullSize = 0;
    int32_t CompressedSize = 0;
    compress::CompressionMethod Method = compress::CompressionMethod::coNone;
    uint32_t CheckSum = 0;
    int32_t Locked = 0;

    static MemberRecord Parse(const uint8_t* bytes);
    void Serialize(uint8_t* bytes) const;
};

// How a package lies in its file.
struct PackageForm {
    bool Embedded = false;      // appended to an executable, with the two-value trailer
    int32_t PackageOffset = 0;  // file offset of the package; 0 for a separate file
};

// The last four bytes of the file as a signed number: the package offset of an executable that carries a
// document, 0 for a viewer without one.
int32_t ReadPackageOffset(const std::string& FileName);

// Tells a separate package file from an executable with an appended package: the latter's last four bytes
// point inside the file at the package's archive header. Anything else is taken as a separate file.
PackageForm DetectPackageForm(const std::string& FileName);

// Removes ".." folder steps from a backslash-separated name: "A\B\..\C" is "A\C". A step that reaches the
// start of the name ends the collapsing, so "A\..\B\..\C" is "B\..\C".
std::string CollapseDotDot(std::string_view S);

// How names are looked up in the directory. Both give the same answer, the first entry in directory order
// that equals the name without regard to the case of ASCII letters; the scan is kept to measure the index
// against and to check that they agree.
enum class MemberLookup { Index, LinearScan };

class Package {
public:
    // The key that members locked with 2 are unlocked with. Written to arc's Key once the settings are read.
    int32_t PackageKey = kDefaultPackageKey;
    compress::Expander arc;
    DocSettings Settings;
    int32_t PackageOffset = 0;
    MemberLookup Lookup = MemberLookup::Index;

    // The whole opening of a document file without the password question: reads the settings with Key 0,
    // sets Key to PackageKey (also when reading failed), takes the package offset from the trailer when
    // Embedded, and opens the package.
    void Open(const std::string& FileName, bool Embedded, const NoticeHandler& notify);

    // Opens FileName as the package stream at PackageOffset and loads the directory. On failure the
    // package is left closed and empty.
    void OpenPackage(const std::string& FileName);
    // Fills MemberNames from the directory at Settings.DirectoryPos.
    void LoadDirectory();

    // Expands the member called Name (lookup without name resolution) into Dest, which ends with the
    // member's bytes from position 0; Dest ends empty when there is no such member.
    void ExpandMember(std::string_view Name, base::MemoryStream& Dest);
    // Expands the member of directory entry index, whatever its name.
    void ExpandMemberAt(size_t index, base::MemoryStream& Dest);
    // The same into any stream, at its position, each piece written as it is expanded: a large member
    // need not be held whole before it goes out. On a failure dest has what came before it.
    // A locked member that fails while the key opens others of the package (one opened before, or one
    // of the first few tried now) is reported as damaged (BadChecksum), not as locked.
    void ExpandMemberInto(size_t index, base::Stream& dest);
    // The record of directory entry index; storedName, when given, receives the name stored in front of
    // the data (normally the directory's name again).
    MemberRecord ReadMemberRecord(size_t index, std::string* storedName = nullptr);
    // The record at a package offset, whichever entry it belongs to; name is what messages call it.
    MemberRecord ReadRecordAt(int32_t offset, const std::string& name, std::string* storedName = nullptr);
    // The package's size in bytes, from the package offset to the end of the file.
    int64_t PackageSize() const { return packageSize_; }

    // Rewrites Name, a reference from a page, to the member name it resolves to and tells whether that
    // member exists. A name found in a folder makes that folder the first place later names are tried.
    bool ResolveMemberName(std::string& Name);

    // Index of the first entry equal to name without regard to ASCII case, or npos.
    size_t FindMember(std::string_view name) const;
    bool HasMember(std::string_view name) const { return FindMember(name) != npos; }
    static constexpr size_t npos = base::StringList<>::npos;

    // Each entry: a member name and the package offset of its record.
    const base::StringList<int32_t>& MemberNames() const { return memberNames_; }
    const base::StringList<>& FolderList() const { return folderList_; }
    // The number of member offsets the directory announces; normally one per name.
    uint32_t DirectoryCount() const { return directoryCount_; }
    MultiFileStream* PackageStream() { return packageStream_.get(); }
    bool IsOpen() const { return packageStream_ != nullptr; }

private:
    [[nodiscard]] bool SearchFolders(const std::string& Name, std::string& Cand);
    void RememberFolder(const std::string& Cand);
    void Close();
    void ExpandRecord(size_t index, const MemberRecord& record, base::Stream& dest);
    // Whether the key opens one of the first few locked members other than failed.
    [[nodiscard]] bool TryKeyOnOthers(size_t failed);
    MemberRecord ReadRecord(int32_t offset, const std::string& name, size_t extent, std::string* storedName);
    // count bytes at package offset at, through a window of the file that later reads share; null when
    // the file ends before them. A read of the file takes at least extent bytes: what the caller
    // expects to need next.
    const uint8_t* WindowBytes(int64_t at, size_t count, size_t extent = 0);
    // How many bytes the member of directory entry index is likely to take, record to end of data.
    size_t ExtentHint(size_t index) const;

    std::unique_ptr<MultiFileStream> packageStream_;
    // The key that has opened a locked member of this package, if any has yet; the key last tried on
    // other members after a failure, which opened none of them.
    std::optional<int32_t> openedWithKey_;
    std::optional<int32_t> triedKey_;
    base::StringList<int32_t> memberNames_;
    base::StringList<> folderList_;
    // ASCII-upper-cased name -> first entry with that name; made again after every LoadDirectory, at
    // the first lookup (so a package is looked up in by one thread at a time, as it is read).
    mutable std::unordered_map<std::string, size_t> index_;
    mutable bool indexed_ = false;
    uint32_t directoryCount_ = 0;
    int64_t packageSize_ = 0;
    std::unique_ptr<uint8_t[]> window_;
    size_t windowCapacity_ = 0;
    size_t windowSize_ = 0;
    int64_t windowAt_ = 0;
};

}  // namespace vqx::package
