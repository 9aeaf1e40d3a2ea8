/*
 * Checks the settings record of a package on its own and inside whole files, then the stream that
 * positions are counted in. Serialize and Parse are run on bare bytes, which pins the layout of
 * the record and how odd bytes are read. ReadSettings is run on files that Make has built or that
 * were altered byte by byte; it either returns settings, with a notice for a later format, or
 * throws an exception whose text is compared. Last, MultiFileStream is read from a base that
 * moves.
 */
#include "package/doc_settings.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/exception.h"
#include "base/little_endian.h"
#include "compress/expander.h"
#include "compress/lh5_encoder.h"
#include "package/multi_file_stream.h"
#include "tests/package/package_fixture.h"

using namespace vqx;
using namespace vqx::package;
using vqx::package::testing::FakeViewer;
using vqx::package::testing::Message;
using vqx::package::testing::PackageTest;

namespace {

TEST(DocSettings, FieldsSitAtTheirOffsets)
{
    DocSettings s;
    s.DirectoryPos = 0x01020304;
    s.BaseFolder = "\\WEB\\";
    s.HomePage = "INDEX.HTML";
    s.LogoFile = "LOGO.BMP";
    s.AuthorURL = "http://a/";
    s.AuthorPage = "AUTHOR.HTM";
    s.HelpPage = "HELP.HTM";
    s.Password = "secret";
    s.AskPasswordAtOpen = true;
    s.Restrict = s.ShowMenu = s.ShowFont = s.NoPrint = true;
    const auto r = s.Serialize();
    ASSERT_EQ(r.size(), 6278u);

    // A string field is a length byte followed by its characters: for the base folder r[15] is 5
    // and the text starts at r[16]. Fields have fixed room, so the next one starts at the same
    // offset however short the text is.
    auto text = [&r](size_t at) { return std::string(reinterpret_cast<const char*>(&r[at + 1]), r[at]); };
    EXPECT_EQ(text(0), "VQXv");
    EXPECT_EQ(r[10], 1);
    // The position is stored low byte first: 0x01020304 puts 04 at 11 and 01 at 14.
    EXPECT_EQ(r[11], 0x04);
    EXPECT_EQ(r[14], 0x01);
    EXPECT_EQ(text(15), "\\WEB\\");
    EXPECT_EQ(text(271), "INDEX.HTML");
    EXPECT_EQ(text(535), "LOGO.BMP");
    EXPECT_EQ(text(791), "http://a/");
    EXPECT_EQ(text(1047), "AUTHOR.HTM");
    EXPECT_EQ(text(1303), "HELP.HTM");
    EXPECT_EQ(text(1567), "secret");
    EXPECT_EQ(r[1823], 1);
    EXPECT_EQ(r[1826], 1);  // Restrict
    EXPECT_EQ(r[1829], 0);  // Borderless
    EXPECT_EQ(r[1830], 1);  // ShowMenu
    EXPECT_EQ(r[1837], 1);  // ShowFont
    EXPECT_EQ(r[1838], 0);  // NoCopy
    EXPECT_EQ(r[1839], 1);  // NoPrint
    for (size_t i = 1840; i < r.size(); ++i)
        ASSERT_EQ(r[i], 0) << i;

    const DocSettings back = DocSettings::Parse(r.data(), r.size());
    EXPECT_EQ(back.DirectoryPos, 0x01020304);
    EXPECT_EQ(back.AuthorURL, "http://a/");
    EXPECT_EQ(back.Password, "secret");
    EXPECT_TRUE(back.AskPasswordAtOpen && back.Restrict && back.ShowMenu && back.ShowFont && back.NoPrint);
    EXPECT_FALSE(back.Borderless || back.NoCopy || back.ShowBack);
}

TEST(DocSettings, AnEmptyRecordReadsAsZeros)
{
    // An empty vector may give a null pointer, so Parse has to go by the size and read nothing.
    // Missing bytes count as zeros: the signature comes back empty, not as the VQXv that a new
    // DocSettings holds.
    const std::vector<uint8_t> none;
    const DocSettings s = DocSettings::Parse(none.data(), none.size());
    EXPECT_EQ(s.Signature, "");
    EXPECT_EQ(s.FormatVersion, 0);
    EXPECT_FALSE(s.ShowMenu);
}

TEST(DocSettings, AnyNonzeroByteIsTrueAndLengthsStayInsideTheirField)
{
    std::vector<uint8_t> r(DocSettings::kSize, 0);
    // The cast keeps the low byte, so the fourteen flags get 34 to 47 (1826 is 7 * 256 + 34). A
    // reader that compared with 1 would take them all for false.
    for (size_t i = 1826; i < 1840; ++i)
        r[i] = static_cast<uint8_t>(i);  // none of them 0 or 1
    r[1823] = 0xFF;
    r[0] = 9;  // a length beyond the 4 characters of the signature field
    for (int i = 1; i <= 9; ++i)
        r[i] = 'A';
    // The most a length byte can say, and it just fills the password field. The characters are
    // zeros here and still count: the length decides the size, not the first zero.
    r[1567] = 255;
    const DocSettings s = DocSettings::Parse(r.data(), r.size());
    EXPECT_TRUE(s.AskPasswordAtOpen && s.Restrict && s.StartMaximized && s.CacheImages && s.Borderless &&
                s.ShowMenu && s.ShowExitButton && s.ShowBack && s.ShowForward && s.ShowHome && s.ShowRefresh &&
                s.ShowPrint && s.ShowFont && s.NoCopy && s.NoPrint);
    EXPECT_EQ(s.Signature, "AAAA");
    EXPECT_EQ(s.Password.size(), 255u);
}

class ReadSettingsTest : public PackageTest {
protected:
    // Uses a new Expander for each call, while the notices of all calls in a test pile up in
    // notices_.
    DocSettings ReadFrom(const std::string& path, bool embedded)
    {
        compress::Expander arc;
        return ReadSettings(path, embedded, arc, [this](const std::string& m) { notices_.push_back(m); });
    }
    std::vector<std::string> notices_;
};

TEST_F(ReadSettingsTest, ReadsSeparateAndEmbeddedForms)
{
    auto fill = [](PackageWriter& w) {
        w.Settings.HomePage = "START.HTM";
        w.Settings.Password = "pw";
        w.AddMember("START.HTM", "<p>hi");
    };
    const std::string separate = Make("doc.vqx", fill);
    const std::string embedded = Make("doc.exe", fill, true, FakeViewer());
    EXPECT_EQ(ReadFrom(separate, false).HomePage, "START.HTM");
    const DocSettings s = ReadFrom(embedded, true);
    EXPECT_EQ(s.HomePage, "START.HTM");
    EXPECT_EQ(s.Password, "pw");
    EXPECT_TRUE(notices_.empty());
}

TEST_F(ReadSettingsTest, WrongSignatureIsAnInvalidFile)
{
    const std::string path = Make("bad.vqx", [](PackageWriter& w) { w.Settings.Signature = "VQXV"; });
    try {
        ReadFrom(path, false);
        FAIL() << "no exception";
    } catch (const base::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid VQX file");
    }
}

TEST_F(ReadSettingsTest, LaterFormatVersionIsToldOnceAndTheRecordIsUsed)
{
    // The notice is the only sign of a later format: nothing is thrown, and the caller still finds
    // the 2 in FormatVersion.
    const std::string path = Make("v2.vqx", [](PackageWriter& w) {
        w.Settings.FormatVersion = 2;
        w.Settings.HomePage = "HOME.HTM";
    });
    const DocSettings s = ReadFrom(path, false);
    EXPECT_EQ(s.HomePage, "HOME.HTM");
    EXPECT_EQ(s.FormatVersion, 2);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0], kLaterVersionMessage);
}

TEST_F(ReadSettingsTest, TheSignatureIsExactlyVQXv)
{
    // A file of nothing but a settings item and its trailer is all that ReadSettings looks at.
    auto settingsFile = [this](uint8_t length, const std::string& characters) {
        std::array<uint8_t, DocSettings::kSize> record = DocSettings().Serialize();
        record[0] = length;
        std::copy(characters.begin(), characters.end(), record.begin() + 1);
        base::MemoryStream bytes;
        compress::WriteItem(bytes, record.data(), record.size(), compress::CompressionMethod::coLZH5, 0);
        bytes.WriteI32(0);
        Write("sig.vqx", bytes.Bytes());
        return PathOf("sig.vqx");
    };
    EXPECT_EQ(ReadFrom(settingsFile(4, "VQXv"), false).Signature, "VQXv");
    // Mostly one thing is wrong at a time: 255 and 3 go with the right four characters, so the
    // length byte alone must be enough to refuse the file, while VQXV has the right length and one
    // letter in the other case.
    const std::pair<uint8_t, std::string> wrong[] = {
        {5, "VQXv!"},  // longer, though its first four characters fit the field
        {255, "VQXv"},
        {3, "VQXv"},
        {4, "VQXV"},
        {0, ""},
    };
    for (const auto& [length, characters] : wrong)
        EXPECT_EQ(Message([&] { ReadFrom(settingsFile(length, characters), false); }), kInvalidVqxFile)
            << int(length) << " " << characters;
}

TEST_F(ReadSettingsTest, ASettingsItemOfAnotherSizeIsDamage)
{
    // Shorter records as the writer makes them, and a full record whose size field was altered: the
    // last must fail before anything is expanded or allocated.
    for (size_t recordBytes : {size_t{300}, size_t{3}}) {
        const std::string path = Make("short.vqx", [&](PackageWriter& w) { w.Layout.settingsBytes = recordBytes; });
        EXPECT_EQ(Message([&] { ReadFrom(path, false); }),
                  path + " is damaged: its settings item claims " + std::to_string(recordBytes) +
                      " bytes, not the 6278 of a settings record");
    }
    // One byte too many, one too few, none, a size far beyond the file, and one that is negative
    // if taken as a signed 32-bit number.
    for (uint32_t fullSize : {6279u, 6277u, 0u, 0x0FFFFFFFu, 0x80000000u}) {
        const std::string path = Make("doc.vqx", [](PackageWriter& w) { w.AddMember("INDEX.HTML", "x"); });
        const auto bytes = Read("doc.vqx");
        const int64_t settingsPos = base::GetU32(bytes.data() + bytes.size() - 4);
        Patch32("doc.vqx", settingsPos + 8, fullSize);
        EXPECT_EQ(Message([&] { ReadFrom(path, false); }).rfind(path + " is damaged: its settings item claims ", 0),
                  0u)
            << fullSize;
    }
}

TEST_F(ReadSettingsTest, NoDocumentAndADamagedOneAreToldApart)
{
    const std::string good = Make("doc.vqx", [](PackageWriter& w) { w.AddMember("INDEX.HTML", "x"); });
    const auto bytes = Read("doc.vqx");
    const int64_t settingsPos = base::GetU32(bytes.data() + bytes.size() - 4);
    // Changes a copy and leaves the good bytes alone. A negative position counts from the end, so
    // -4 is the trailer.
    auto changed = [&](int64_t at, uint32_t value) {
        std::vector<uint8_t> b = bytes;
        base::PutU32(b.data() + (at < 0 ? at + static_cast<int64_t>(b.size()) : at), value);
        return b;
    };
    const std::string notADocument = " is not a VQX document";
    const std::string cutShort =
        " is damaged: it begins as a document does, but its trailer leads to no settings; the file may have been "
        "cut short";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool embedded;
        std::string message;  // after the file's name
    };
    const std::string text = "not a package at all\r\n...";  // 26 bytes; its end reads as 174417761
    // A file that begins as a package is called cut short when its trailer points outside it, and
    // also when it points at something that is no settings item. In the last case the item is
    // found and only its checksum is wrong, so the expander's own message is passed on in
    // brackets.
    const Case cases[] = {
        {"an empty file", {}, false, notADocument},
        {"three bytes", {1, 2, 3}, false, notADocument},
        {"a short text", std::vector<uint8_t>(text.begin(), text.end()), false, notADocument},
        {"seven bytes read as an executable", {1, 2, 3, 4, 5, 6, 7}, true, notADocument},
        {"a package cut in half",
         std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)), false,
         cutShort},
        {"a trailer beyond the end", changed(-4, static_cast<uint32_t>(bytes.size())), false, cutShort},
        {"a trailer pointing at the first member", changed(-4, 21), false, cutShort},
        {"a settings item that fails its checksum", changed(settingsPos + 13, 12345), false,
         " is damaged: its settings cannot be expanded (Bad checksum during expansion -- data may be invalid)"},
    };
    for (const Case& c : cases) {
        Write("x.vqx", c.bytes);
        EXPECT_EQ(Message([&] { ReadFrom(PathOf("x.vqx"), c.embedded); }), PathOf("x.vqx") + c.message) << c.what;
    }
    // x.vqx still holds the last case of the table, the one with the wrong checksum, so a case
    // added at the end would change what this line tests. The two exception types let a caller
    // tell damage from a file of another kind.
    EXPECT_THROW(ReadFrom(PathOf("x.vqx"), false), PackageError);
    Write("x.vqx", text);
    EXPECT_THROW(ReadFrom(PathOf("x.vqx"), false), NotADocumentError);

    // Whatever length a package is cut to, it is told to be one of the two, in either form.
    for (size_t length = 0; length < bytes.size(); ++length) {
        // After a cut, whatever data now stands in the last four bytes is read as the trailer. The
        // full length is left out because that file is good.
        Write("x.vqx", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
        for (bool embedded : {false, true}) {
            const std::string message = Message([&] { ReadFrom(PathOf("x.vqx"), embedded); });
            EXPECT_TRUE(message == PathOf("x.vqx") + notADocument || message == PathOf("x.vqx") + cutShort)
                << length << " " << embedded << ": " << message;
        }
    }
}

TEST_F(ReadSettingsTest, EmbeddedExecutableOpenedAsSeparateFileIsNoDocument)
{
    // The file begins with the viewer and not with a package, so the plain message is expected and
    // not the one for a package cut short.
    const std::string path = Make("doc.exe", [](PackageWriter& w) { w.AddMember("INDEX.HTML", "x"); }, true,
                                  FakeViewer());
    // Its last four bytes, the package offset, point at the archive header, which is no settings item.
    EXPECT_EQ(Message([&] { ReadFrom(path, false); }), path + " is not a VQX document");
}

class MultiFileStreamTest : public PackageTest {};

TEST_F(MultiFileStreamTest, PositionZeroIsTheBase)
{
    Write("f", "0123456789");
    MultiFileStream s(PathOf("f"), base::FileMode::OpenRead);
    EXPECT_EQ(s.BaseOffset(), 10);  // shows nothing until SetBase
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
    uint8_t b;
    EXPECT_EQ(s.Read(&b, 1), 0u);

    s.SetBase(4);
    // With base 4, position p is byte 4 + p of the file, so seeking to 2 reads byte 6. Further
    // down, -3 from position 6 gives position 3, which reads byte 7 and leaves 6 - 4 = 2 bytes.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.ReadU8(), '4');
    EXPECT_EQ(s.Seek(2, base::SeekOrigin::Beginning), 2);
    EXPECT_EQ(s.ReadU8(), '6');
    EXPECT_EQ(s.Seek(-1, base::SeekOrigin::End), 5);  // the file's own end
    EXPECT_EQ(s.ReadU8(), '9');
    EXPECT_EQ(s.Seek(-3, base::SeekOrigin::Current), 3);
    EXPECT_EQ(s.ReadU8(), '7');
    EXPECT_EQ(s.Remaining(), 2);

    // The end of the file is still a valid base and gives an empty stream; one past it, or below
    // zero, is refused.
    s.SetBase(10);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_THROW(s.SetBase(11), base::ReadError);
    EXPECT_THROW(s.SetBase(-1), base::ReadError);
}

}  // namespace
