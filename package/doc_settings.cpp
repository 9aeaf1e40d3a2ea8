/*
 * Turns the settings of a package between a fixed-layout byte record and DocSettings, and finds
 * that record in a file. ReadSettings follows the position in the file's trailer to the settings
 * item, judges the item by its header or signature before expanding it, then checks the signature
 * of the result and hands it to Parse. Parse and Serialize work from the same offsets and the same
 * list of flags, so a change to either alters the stored format for reading and writing alike.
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
// One length byte and up to 255 bytes of text. BaseFolder thus fills 15 to 270 and HomePage 271 to
// 526, which leaves eight reserved bytes before LogoFile at 535.
constexpr size_t kTextWidth = 256;
constexpr size_t kBaseFolderAt = 15;
constexpr size_t kHomePageAt = 271;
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
    // The place in this list is the byte's distance from kFlagsAt: Restrict is at 1826 and
    // NoPrint, the fourteenth, at 1839. Reordering or inserting an entry would give stored bytes
    // another meaning. The pointers lead into s, writable for Parse and const for Serialize.
    return std::array{&s.Restrict,    &s.StartMaximized, &s.CacheImages, &s.Borderless, &s.ShowMenu,
                      &s.ShowExitButton, &s.ShowBack,    &s.ShowForward, &s.ShowHome,   &s.ShowRefresh,
                      &s.ShowPrint,   &s.ShowFont,       &s.NoCopy,      &s.NoPrint};
}

std::string GetText(const uint8_t* record, size_t at, size_t width)
{
    // A length byte larger than the field is cut to it, so a bad record cannot make the read run
    // into the next field: 200 in the signature's field of 5 yields 4 characters.
    size_t length = std::min<size_t>(record[at], width - 1);
    return std::string(reinterpret_cast<const char*>(record + at + 1), length);
}

void PutText(uint8_t* record, size_t at, size_t width, const std::string& text)
{
    // Longer text is cut without notice: 300 bytes are stored as 255. With widths of at most 256
    // the length fits its single byte.
    size_t length = std::min(text.size(), width - 1);
    record[at] = static_cast<uint8_t>(length);
    std::memcpy(record + at + 1, text.data(), length);
}

}  // namespace

DocSettings DocSettings::Parse(const uint8_t* bytes, size_t size)
{
    // Zeros stand in for whatever a short input lacks, so its missing texts come out empty, its
    // numbers 0 and its flags false. Bytes beyond kSize are ignored.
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
    // The size is tested first, as bytes may not be read when there are none. It must exceed
    // length because the length byte comes before the characters.
    return size > length && bytes[kSignatureAt] == length &&
           std::memcmp(bytes + kSignatureAt + 1, kSignature, length) == 0;
}

std::array<uint8_t, DocSettings::kSize> DocSettings::Serialize() const
{
    // Reserved bytes are written as zeros; Parse does not keep them, so what a read record held
    // there is not carried over.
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

PackageError Damaged(const std::string& FileName, const std::string& what)
{
    return PackageError(FileName + " is damaged: " + what);
}

namespace {

// The trailer leads to no settings item. A file that begins as a package does has lost its end (a download
// cut short, most often); anything else is no document at all.
[[noreturn]] void ThrowNoSettingsItem(base::FileStream& file, const std::string& FileName, bool Embedded)
{
    if (!Embedded) {
        file.SetPosition(0);
        // A package's first item is known by an archive type other than 0, while the settings item
        // in ReadSettings must have type 0.
        if (const auto header = compress::Expander::PeekHeader(file); header && header->ArchiveType != 0)
            throw Damaged(FileName, "it begins as a document does, but its trailer leads to no settings; the file "
                                    "may have been cut short");
    }
    throw NotADocumentError(FileName);
}

}  // namespace

DocSettings ReadSettings(const std::string& FileName, bool Embedded, compress::Expander& arc,
                         const NoticeHandler& notify)
{
    base::FileStream file(FileName, base::FileMode::OpenRead);
    const int64_t size = file.Size();
    // The last four bytes hold the settings' position, or the four before them when Embedded: in a
    // file of 1000 bytes the trailer is at 996 or 992. A file too short for it gives a negative
    // number.
    const int64_t trailerAt = size - 4 - (Embedded ? 4 : 0);
    if (trailerAt < 0)
        ThrowNoSettingsItem(file, FileName, Embedded);
    file.SetPosition(trailerAt);
    const int32_t settingsPos = file.ReadI32("package trailer");
    // The position counts from the start of the file, embedded or not, and must lie inside it
    // before it is used for seeking.
    if (settingsPos < 0 || settingsPos >= size)
        ThrowNoSettingsItem(file, FileName, Embedded);
    file.SetPosition(settingsPos);

    // The settings are a compressed item of their own; a record stored raw passes through the expander
    // unchanged and is read as well.
    constexpr auto kRecordSize = static_cast<int32_t>(DocSettings::kSize);
    const auto header = compress::Expander::PeekHeader(file);
    // No header suggests a raw record, so its first bytes must carry the signature. Near the end
    // of the file fewer may be read, which is why got is passed on.
    if (!header) {
        uint8_t start[kSignatureWidth] = {};
        const size_t got = file.Read(start, sizeof start);
        // The probe moved the file on; ExpandItem has to begin at the record's first byte.
        file.SetPosition(settingsPos);
        if (!DocSettings::HasSignature(start, got))
            ThrowNoSettingsItem(file, FileName, Embedded);
    } else if (header->ArchiveType != 0) {
        ThrowNoSettingsItem(file, FileName, Embedded);
    } else if (header->FullSize != kRecordSize) {
        // Expanding it first would only spend time and memory on what cannot be used.
        throw Damaged(FileName, "its settings item claims " + std::to_string(header->FullSize) +
                                    " bytes, not the " + std::to_string(kRecordSize) + " of a settings record");
    }

    base::MemoryStream record;
    try {
        arc.ExpandItem(record, file);
    } catch (const base::Exception& e) {
        // The expander's own message does not say which file failed, so it is wrapped with the
        // file's name.
        throw Damaged(FileName, std::string("its settings cannot be expanded (") + e.what() + ")");
    }

    const auto* bytes = record.Memory();
    const auto recordSize = static_cast<size_t>(record.Size());
    // Only now can the signature of a compressed record be seen; for a raw one this repeats the
    // earlier test on the expanded bytes.
    if (!DocSettings::HasSignature(bytes, recordSize))
        throw base::Exception(kInvalidVqxFile);
    DocSettings settings = DocSettings::Parse(bytes, recordSize);
    // A different format version does not stop the reading: the caller is told if it gave a
    // handler, and the settings are returned as parsed.
    if (settings.FormatVersion != DocSettings::kFormatVersion && notify)
        notify(kLaterVersionMessage);
    return settings;
}

}  // namespace vqx::package
