/*
 * Builds a document package by appending to a stream that has no need to go back. The constructor
 * writes the archive header, AddMember writes each record with its name and data while noting its
 * offset, and Finish turns the noted offsets and names into the directory, then writes the
 * settings item and the trailer. Offsets count from where the writer began, except the settings
 * position, which counts from the start of the stream. WriteEmbedded therefore needs to redo only
 * the trailer when it joins a finished package to a viewer.
 */
#include "package/package_writer.h"

#include <ctime>
#include <limits>

#include "base/exception.h"
#include "base/short_text.h"
#include "compress/lh5_encoder.h"

namespace vqx::package {

using compress::CompressionMethod;

// An empty vector's data() may be null, which a file write must not be handed even for 0 bytes.
static void Put(base::Stream& dest, const void* data, size_t size)
{
    if (size > 0)
        dest.WriteBuffer(data, size);
}

// The length test comes first because substr needs a start inside the name; ".GIF" alone also
// counts.
bool IsStoredMember(const std::string& name)
{
    return name.size() >= 4 && base::SameTextAscii(std::string_view(name).substr(name.size() - 4), ".GIF");
}

uint32_t DosFileStamp(int64_t unixTime)
{
    std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80)
        return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00
    // Years take seven bits from 1980 and seconds are halved to fit five bits. 2024-03-15 13:45:30
    // gives date 44<<9 | 3<<5 | 15 = 0x586F and time 13<<11 | 45<<5 | 15 = 0x6DAF, so the stamp is
    // 0x586F6DAF.
    const uint32_t date = static_cast<uint32_t>(((tm.tm_year - 80) & 0x7F) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    const uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

void CheckMemberSize(const std::string& name, uint64_t size)
{
    if (size > static_cast<uint64_t>(compress::kMaxExpandedSize))
        throw base::Exception("\"" + name + "\" is too large to be a member (" + std::to_string(size) + " bytes)");
}

// start_ is read before the header goes out, so the header lies at package offset 0. dest is kept
// by reference and must outlive the writer.
PackageWriter::PackageWriter(base::Stream& dest, int32_t key) : dest_(dest), key_(key), start_(dest.Position())
{
    // The archive header describes no data of its own; the viewer never reads it.
    compress::ItemHeader header;
    header.CompressID = compress::CompressIdOf(CompressionMethod::coLZH5);
    header.ArchiveType = compress::ItemHeader::caMulti;
    header.Write(dest_);
}

// Also serves as the range check: callers that ignore the result want only the exception.
int32_t PackageWriter::PackageOffsetHere() const
{
    const int64_t offset = dest_.Position() - start_;
    if (offset > std::numeric_limits<int32_t>::max())
        throw base::WriteError("Stream write error: the package would be larger than 2 GB");
    return static_cast<int32_t>(offset);
}

void PackageWriter::AddMember(const std::string& name, const uint8_t* data, size_t size, uint32_t fileStamp,
                              const MemberOptions& options)
{
    if (finished_)
        throw base::Exception("The package is finished already");
    // The explicit length 3 keeps the zero byte in the searched set; a plain literal would end
    // before it.
    if (name.empty() || name.size() > base::kShortTextMax ||
        name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        throw base::Exception("\"" + name + "\" cannot be a member name: it must be 1 to 255 characters "
                              "without line breaks or zero bytes");
    CheckMemberSize(name, size);

    const CompressionMethod method =
        options.method.value_or(IsStoredMember(name) ? CompressionMethod::coNone : CompressionMethod::coLZH5);
    compress::CompressedData item = compress::CompressData(data, size, method, options.key.value_or(key_));
    // Done after compression, so the recorded checksum still belongs to the undamaged data. The
    // XOR value is not zero, so the byte surely changes; with 5 stored bytes it is the one at
    // index 2.
    if (options.flipStoredByte && !item.stored.empty())
        item.stored[item.stored.size() / 2] ^= 0x5A;

    MemberRecord record;
    record.NameLength = static_cast<uint16_t>(name.size());
    record.FileStamp = fileStamp;
    record.FullSize = options.fullSize.value_or(item.fullSize);
    record.CompressedSize = static_cast<int32_t>(item.stored.size());
    record.Method = item.method;
    record.CheckSum = item.checkSum + options.checkSumDelta;
    record.Locked = item.locked;

    // Taken before the record is written, since the directory points at the record and not at the
    // data.
    const int32_t offset = PackageOffsetHere();
    uint8_t bytes[MemberRecord::kSize];
    record.Serialize(bytes);
    dest_.WriteBuffer(bytes, sizeof bytes);
    dest_.WriteBuffer(name.data(), name.size());
    Put(dest_, item.stored.data(), item.stored.size());
    PackageOffsetHere();  // the member must still end inside the 32-bit range
    // Reached only once every write has succeeded, so a member that failed midway is not listed.
    // Both lists grow together and share their index.
    offsets_.push_back(offset);
    names_.push_back(options.directoryName.value_or(name));
}

void PackageWriter::Finish(bool embedded)
{
    if (finished_)
        throw base::Exception("The package is finished already");
    finished_ = true;

    base::MemoryStream directory;
    directory.WriteU32(static_cast<uint32_t>(offsets_.size()));
    for (int32_t offset : offsets_)
        directory.WriteI32(offset);
    // The min keeps the unsigned subtraction from wrapping: omitting 5 of 3 names leaves none,
    // while the count and the three offsets stay.
    const size_t named = offsets_.size() - std::min(Layout.namesOmitted, offsets_.size());
    for (size_t i = 0; i < named; ++i) {
        if (i > 0)
            directory.WriteBuffer("\r\n", 2);
        directory.WriteBuffer(names_[i].data(), names_[i].size());
    }
    directory.WriteU8(0);

    // Must be set before Settings is serialized below, or the stored settings would lack the
    // directory's place.
    Settings.DirectoryPos = PackageOffsetHere();
    if (Layout.compressedDirectory)
        compress::WriteItem(dest_, directory.Memory(), directory.Bytes().size(), CompressionMethod::coLZH5, 0);
    else
        dest_.WriteBuffer(directory.Memory(), directory.Bytes().size());

    const std::vector<uint8_t> filler(Layout.fillerBytes, 0xEE);
    Put(dest_, filler.data(), filler.size());

    const int64_t settingsAt = dest_.Position();
    const auto record = Settings.Serialize();
    compress::WriteItem(dest_, record.data(), std::min(Layout.settingsBytes, record.size()),
                        CompressionMethod::coLZH5, 0);
    PackageOffsetHere();

    // SettingsPos is a file offset, also in the embedded form.
    if (settingsAt > std::numeric_limits<int32_t>::max())
        throw base::WriteError("Stream write error: the file would be larger than 2 GB");
    dest_.WriteI32(static_cast<int32_t>(settingsAt));
    if (embedded) {
        if (start_ > std::numeric_limits<int32_t>::max())
            throw base::WriteError("Stream write error: the file would be larger than 2 GB");
        dest_.WriteI32(static_cast<int32_t>(start_));
    }
}

void WriteEmbedded(base::Stream& dest, base::Stream& viewer, base::Stream& separatePackage)
{
    const int64_t viewerSize = viewer.Size();
    if (viewerSize < 4)
        throw base::Exception("The viewer is too short to be an executable");
    viewer.Seek(-4, base::SeekOrigin::End);
    if (viewer.ReadU32("viewer trailer") != 0)
        throw base::Exception("The viewer does not end in four zero bytes: it is not a plain viewer (it may "
                              "carry a document already)");
    const int64_t packageSize = separatePackage.Size();
    if (packageSize < static_cast<int64_t>(compress::ItemHeader::kSize) + 4)
        throw base::Exception("The package is too short to be one");
    separatePackage.Seek(-4, base::SeekOrigin::End);
    const int32_t settingsPos = separatePackage.ReadI32("package trailer");
    if (settingsPos < 0 || settingsPos > packageSize - 4)
        throw base::Exception("The package's trailer points outside it: it is no separate package file");
    // The old 4-byte trailer gives way to one of 8, hence the 4 extra bytes. Passing this also
    // keeps the sums and casts below within 32 bits.
    if (viewerSize + packageSize + 4 > std::numeric_limits<int32_t>::max())
        throw base::WriteError("Stream write error: the file would be larger than 2 GB");

    // The trailer checks moved both sources, so each is rewound before it is copied.
    viewer.SetPosition(0);
    dest.CopyFrom(viewer, viewerSize);
    separatePackage.SetPosition(0);
    dest.CopyFrom(separatePackage, packageSize - 4);
    // Only the settings position is shifted. A 1000-byte viewer and a 500-byte package with
    // settings at 400 give 1496 copied bytes, then 1400 and 1000.
    dest.WriteI32(static_cast<int32_t>(viewerSize + settingsPos));
    dest.WriteI32(static_cast<int32_t>(viewerSize));
}

}  // namespace vqx::package
