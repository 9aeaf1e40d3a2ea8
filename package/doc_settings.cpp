/*
 * Converts between the settings structure and its fixed-size binary record, and finds that record
 * in a package file. Parse and Serialize mirror each other through the same offsets and the same
 * flag list, so a change to the layout must reach both. ReadSettings follows the trailer to the
 * settings item, expands it, checks the signature and only then parses, because Parse itself
 * accepts any bytes.
 */
#include "package/doc_settings.h"

#include <algorithm>
#include <cstring>

#include "base/exception.h"
#include "base/little_endian.h"
#include "base/stream.h"

namespace vqx::package {

namespace {

// Field offsets of the record; the gaps between them are reserved.
constexpr size_t kSignatureAt = 0, kSignatureWidth = 5;
constexpr size_t kFormatVersionAt = 10;
constexpr size_t kDirectoryPosAt = 11;
// One length byte and up to 255 characters.
constexpr size_t kTextWidth = 256;
constexpr size_t kBaseFolderAt = 15;
constexpr size_t kHomePageAt = 271;
// HomePage ends at 271 + 256 = 527, so eight reserved bytes lie before this field; offsets cannot
// be found by adding up widths alone.
constexpr size_t kLogoFileAt = 535;
constexpr size_t kAuthorUrlAt = 791;
constexpr size_t kAuthorPageAt = 1047;
constexpr size_t kHelpPageAt = 1303;
constexpr size_t kPasswordAt = 1567;
constexpr size_t kAskPasswordAtOpenAt = 1823;
constexpr size_t kFlagsAt = 1826;  // Restrict .. NoPrint, one byte each, in field order

// The Booleans from Restrict on, in record order.
template <typename Settings>
auto Flags(Settings& s)
{
    // The position in this list is the byte's place in the record: Restrict is at 1826 and
    // NoPrint, the fourteenth, at 1839. Inserting an entry anywhere but at the end would shift the
    // meaning of the bytes after it in existing files. The template serves both the writable
    // settings in Parse and the const ones in Serialize.
    return std::array{&s.Restrict,    &s.StartMaximized, &s.CacheImages, &s.Borderless, &s.ShowMenu,
                      &s.ShowExitButton, &s.ShowBack,    &s.ShowForward, &s.ShowHome,   &s.ShowRefresh,
                      &s.ShowPrint,   &s.ShowFont,       &s.NoCopy,      &s.NoPrint};
}

std::string GetText(const uint8_t* record, size_t at, size_t width)
{
    // A damaged length byte must not run into the next field: in the signature's five bytes a
    // length of 200 is cut to 4.
    size_t length = std::min<size_t>(record[at], width - 1);
    return std::string(reinterpret_cast<const char*>(record + at + 1), length);
}

void PutText(uint8_t* record, size_t at, size_t width, const std::string& text)
{
    // Longer text is cut without notice: 300 characters in a 256-byte field keep the first 255.
    // The cut also makes the length fit its single byte.
    size_t length = std::min(text.size(), width - 1);
    record[at] = static_cast<uint8_t>(length);
    std::memcpy(record + at + 1, text.data(), length);
}

}  // namespace

DocSettings DocSettings::Parse(const uint8_t* bytes, size_t size)
{
    // The record starts as zeros, so a short input leaves its missing texts empty, numbers 0 and
    // flags false. Bytes beyond kSize are ignored.
    std::array<uint8_t, kSize> record{};
    if (size > 0)  // a settings item may expand to nothing at all
        std::memcpy(record.data(), bytes, std::min(size, kSize));
    const uint8_t* r = record.data();

    DocSettings s;
    s.Signature = GetText(r, kSignatureAt, kSignatureWidth);
    s.FormatVersion = r[kFormatVersionAt];
    s.DirectoryPos = static_cast<int32_t>(base::GetU32(r + kDirectoryPosAt));
    s.BaseFolder = GetText(r, kBaseFolderAt, kTextWidth);
    s.HomePage = GetText(r, kHomePageAt, kTextWidth);
    s.LogoFile = GetText(r, kLogoFileAt, kTextWidth);
    s.AuthorURL = GetText(r, kAuthorUrlAt, kTextWidth);
    s.AuthorPage = GetText(r, kAuthorPageAt, kTextWidth);
    s.HelpPage = GetText(r, kHelpPageAt, kTextWidth);
    s.Password = GetText(r, kPasswordAt, kTextWidth);
    s.AskPasswordAtOpen = r[kAskPasswordAtOpenAt] != 0;
    auto flags = Flags(s);
    for (size_t i = 0; i < flags.size(); ++i)
        *flags[i] = r[kFlagsAt + i] != 0;
    return s;
}

bool DocSettings::HasSignature(const uint8_t* bytes, size_t size)
{
    const size_t length = std::strlen(kSignature);
    // The length byte and the text take length + 1 bytes, hence the strict comparison. It stands
    // first so that nothing is read from an input that is too short or empty.
    return size > length && bytes[kSignatureAt] == length &&
           std::memcmp(bytes + kSignatureAt + 1, kSignature, length) == 0;
}

std::array<uint8_t, DocSettings::kSize> DocSettings::Serialize() const
{
    // Zeroed first, so that the reserved gaps and the unused tails of the texts are written as
    // zeros and equal settings give equal bytes.
    std::array<uint8_t, kSize> record{};
    uint8_t* r = record.data();
    PutText(r, kSignatureAt, kSignatureWidth, Signature);
    r[kFormatVersionAt] = FormatVersion;
    base::PutU32(r + kDirectoryPosAt, static_cast<uint32_t>(DirectoryPos));
    PutText(r, kBaseFolderAt, kTextWidth, BaseFolder);
    PutText(r, kHomePageAt, kTextWidth, HomePage);
    PutText(r, kLogoFileAt, kTextWidth, LogoFile);
    PutText(r, kAuthorUrlAt, kTextWidth, AuthorURL);
    PutText(r, kAuthorPageAt, kTextWidth, AuthorPage);
    PutText(r, kHelpPageAt, kTextWidth, HelpPage);
    PutText(r, kPasswordAt, kTextWidth, Password);
    r[kAskPasswordAtOpenAt] = AskPasswordAtOpen ? 1 : 0;
    auto flags = Flags(*this);
    for (size_t i = 0; i < flags.size(); ++i)
        r[kFlagsAt + i] = *flags[i] ? 1 : 0;
    return record;
}

DocSettings ReadSettings(const std::string& FileName, bool Embedded, compress::Expander& arc,
                         const NoticeHandler& notify)
{
    base::FileStream file(FileName, base::FileMode::OpenRead);
    const int64_t size = file.Size();
    // The position of the settings is held in four bytes at the end of the file, or just before
    // four further bytes when the package is embedded. In a file of 1000 bytes it is read at 996,
    // or at 992 if embedded.
    const int64_t trailerAt = size - 4 - (Embedded ? 4 : 0);
    if (trailerAt < 0)
        throw base::ReadError("Stream read error: \"" + FileName + "\" is too short to hold a package trailer (" +
                              std::to_string(size) + " bytes)");
    file.SetPosition(trailerAt);
    const int32_t settingsPos = file.ReadI32("package trailer");
    // The settings item runs to the end of the file, trailer included; a position outside the file can only
    // come from a damaged trailer or a file that is no package.
    if (settingsPos < 0 || settingsPos > size)
        throw base::ReadError("Stream read error: the trailer of \"" + FileName + "\" puts the settings at " +
                              std::to_string(settingsPos) + ", outside the file of " + std::to_string(size) +
                              " bytes");
    file.SetPosition(settingsPos);

    // An item that claims another size than a record's is damaged; expanding it first would only spend
    // time and memory on what cannot be used.
    constexpr auto kRecordSize = static_cast<int32_t>(DocSettings::kSize);
    // The claimed size is tested only when a header is found and its ArchiveType is 0; anything
    // else goes on to the expansion and is judged by its signature.
    if (const auto header = compress::Expander::PeekHeader(file);
        header && header->ArchiveType == 0 && header->FullSize != kRecordSize)
        throw PackageError("The settings item claims " + std::to_string(header->FullSize) + " bytes, not the " +
                           std::to_string(kRecordSize) + " of a settings record: the file is damaged");

    base::MemoryStream record;
    arc.ExpandItem(record, file);

    // The pointer leads into the memory of record, which must stay unchanged until Parse has
    // copied the fields out.
    const auto* bytes = record.Memory();
    const auto recordSize = static_cast<size_t>(record.Size());
    if (!DocSettings::HasSignature(bytes, recordSize))
        throw base::Exception(kInvalidVqxFile);
    DocSettings settings = DocSettings::Parse(bytes, recordSize);
    // Another format version does not stop the reading: the caller is told if it gave a handler,
    // and the settings are returned either way.
    if (settings.FormatVersion != DocSettings::kFormatVersion && notify)
        notify(kLaterVersionMessage);
    return settings;
}

}  // namespace vqx::package
