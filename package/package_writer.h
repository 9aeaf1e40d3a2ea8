#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/stream.h"
#include "compress/item_header.h"
#include "package/doc_settings.h"
#include "package/package.h"

// The authoring side: writes a document package that the viewer reads. Members are compressed -lh5- and
// locked with the package key, except GIF images, which are stored as they are (and locked); the
// directory is written raw; the settings item is -lh5- and never locked.
namespace vqx::package {

// Deviations for one member, for making packages the way other writers (or damage) would.
struct MemberOptions {
    std::optional<compress::CompressionMethod> method;  // default: coNone for a .GIF, coLZH5 otherwise
    std::optional<int32_t> key;                          // default: the writer's key
    bool flipStoredByte = false;                         // damage one stored byte after locking
    uint32_t checkSumDelta = 0;                          // added to the recorded checksum
    std::optional<int32_t> fullSize;                     // recorded instead of the real size
    std::optional<std::string> directoryName;            // listed in the directory instead of name
};

// Deviations for the package as a whole.
struct PackageLayout {
    bool compressedDirectory = false;  // the directory as an -lh5- item instead of raw
    size_t namesOmitted = 0;           // the last names are left out of the name list (Count stays)
    size_t fillerBytes = 0;            // bytes between the directory and the settings item
    size_t settingsBytes = DocSettings::kSize;  // a settings item that expands to fewer bytes
};

class PackageWriter {
public:
    // Writes the package into dest from its current position, which becomes package offset 0: for a
    // separate file the start of the file, for an embedded package the first byte after the executable.
    explicit PackageWriter(base::Stream& dest, int32_t key = kDefaultPackageKey);

    DocSettings Settings;  // DirectoryPos is filled in by Finish
    PackageLayout Layout;

    // name: the member name as the viewer looks it up (backslashes, no CR, LF or zero byte, at most 255
    // characters). fileStamp: DOS date and time of the source.
    void AddMember(const std::string& name, const uint8_t* data, size_t size, uint32_t fileStamp = 0,
                   const MemberOptions& options = {});
    void AddMember(const std::string& name, const std::string& data) {
        AddMember(name, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }

    // Writes the directory, the settings item and the trailer: SettingsPos alone for a separate file,
    // SettingsPos (as a file offset) and the package offset for a package appended to an executable.
    void Finish(bool embedded = false);

    size_t MemberCount() const { return offsets_.size(); }

private:
    int32_t PackageOffsetHere() const;

    base::Stream& dest_;
    int32_t key_;
    int64_t start_;
    std::vector<int32_t> offsets_;
    std::vector<std::string> names_;
    bool finished_ = false;
};

// Raises the error AddMember gives for a member of size bytes that the viewer would refuse to expand, so
// that a source can be turned away before it is read.
void CheckMemberSize(const std::string& name, uint64_t size);

// Whether a member of this name is stored rather than compressed: GIF images are compressed already.
bool IsStoredMember(const std::string& name);

// The DOS date and time (date in the high word) of a Unix time, in local time; 1980-01-01 for earlier times.
uint32_t DosFileStamp(int64_t unixTime);

// Writes a copy of the viewer executable with the separate package appended in the embedded form. The
// viewer must end in four zero bytes (one that carries no document); raises otherwise.
void WriteEmbedded(base::Stream& dest, base::Stream& viewer, base::Stream& separatePackage);

}  // namespace vqx::package
