#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/exception.h"
#include "compress/expander.h"

// The settings record of a document and how it is found at the end of a package file.
namespace vqx::package {

// A package whose structure is damaged: an offset or size that cannot be right.
class PackageError : public base::Exception {
public:
    using Exception::Exception;
};

// A file whose trailer leads to no settings item: whatever it is, it is no document.
class NotADocumentError : public base::Exception {
public:
    explicit NotADocumentError(const std::string& FileName) : Exception(FileName + " is not a VQX document") {}
};

// The failure of a file that is a document but cannot be read as one; what names what is wrong with it, in
// words that follow "is damaged: ".
PackageError Damaged(const std::string& FileName, const std::string& what);

// What a document tells the viewer about itself: where its directory is, its home page, logo, author and
// help pages, password, window layout, toolbar buttons and permissions. Stored as a 6278-byte record; the
// texts are short texts (a length byte and the characters), the Booleans one byte where any value but 0
// is True.
struct DocSettings {
    static constexpr size_t kSize = 6278;
    static constexpr const char* kSignature = "VQXv";
    static constexpr uint8_t kFormatVersion = 1;

    std::string Signature = kSignature;  // up to 4 characters
    uint8_t FormatVersion = kFormatVersion;
    int32_t DirectoryPos = 0;  // package offset of the member directory
    std::string BaseFolder;    // the source folder as the authoring side recorded it, ending in a backslash
    std::string HomePage;
    std::string LogoFile;
    std::string AuthorURL;
    std::string AuthorPage;
    std::string HelpPage;
    std::string Password;
    bool AskPasswordAtOpen = false;
    bool Restrict = false;
    bool StartMaximized = false;
    bool CacheImages = false;
    bool Borderless = false;
    bool ShowMenu = false;
    bool ShowExitButton = false;
    bool ShowBack = false;
    bool ShowForward = false;
    bool ShowHome = false;
    bool ShowRefresh = false;
    bool ShowPrint = false;
    bool ShowFont = false;
    bool NoCopy = false;
    bool NoPrint = false;

    // What the author allows the reader: NoCopy and NoPrint count only under Restrict.
    bool CanCopy() const { return !(Restrict && NoCopy); }
    bool CanPrint() const { return !(Restrict && NoPrint); }

    // From the first size bytes of a record; the bytes of a shorter record that are missing count as 0.
    static DocSettings Parse(const uint8_t* bytes, size_t size);
    // Whether the record starts with the signature itself: length 4 and "VQXv". Parse cuts a text to its
    // field, so Signature alone cannot tell "VQXv" from a longer text that starts with it.
    static bool HasSignature(const uint8_t* bytes, size_t size);
    // The whole record; reserved bytes are 0, texts longer than their field are cut.
    std::array<uint8_t, kSize> Serialize() const;
};

// Where the viewer shows a notice to the reader: a message box in the program, a warning line in the
// command-line tool.
using NoticeHandler = std::function<void(const std::string& message)>;

inline constexpr const char* kInvalidVqxFile = "Invalid VQX file";
inline constexpr const char* kLaterVersionMessage =
    "This file requires a later version of VQX-View.  If it does not function correctly you will need to "
    "download a newer version of VQX-View from our web site.";

// Reads and checks the settings record of the package in FileName, found through the file's trailer;
// Embedded tells whether the file is an executable with an appended package (two trailer values instead
// of one). Expands with arc, whose Key the caller has set to 0. Raises NotADocumentError when the trailer
// leads to no settings item, PackageError when it does and the item cannot be read as a whole record, and
// "Invalid VQX file" for a record with a wrong signature; a format version other than 1 is told through
// notify and the record is returned all the same.
DocSettings ReadSettings(const std::string& FileName, bool Embedded, compress::Expander& arc,
                         const NoticeHandler& notify);

}  // namespace vqx::package
