/*
 * Checks reading packages back: most tests write a file with the package writer, open it with a
 * Package and compare the expanded bytes, or the message of the exception raised, with what went
 * in. The fixture supplies a scratch folder and the opening helper, and Expand turns a member into
 * a string so that data and errors can be compared directly. Lookup and PackageKey are set before
 * a package is opened. Damage is made through writer options for a single member, or by editing
 * the finished file. A failing member is reported as locked or as damaged depending on whether the
 * package's key opens anything else.
 */
#include "package/package.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/exception.h"
#include "base/little_endian.h"
#include "compress/lh5_encoder.h"
#include "compress/expander.h"
#include "tests/package/package_fixture.h"

using namespace vqx;
using namespace vqx::package;
using vqx::package::testing::FakeViewer;
using vqx::package::testing::Message;
using vqx::package::testing::PackageTest;

namespace {

// Uses a fresh stream for each call, so nothing is carried from one member to the next. A name
// that matches no member gives "" as an empty member does; tests that care about the difference
// must check it another way, as with HasMember.
std::string Expand(Package& pkg, const std::string& name)
{
    base::MemoryStream dest;
    pkg.ExpandMember(name, dest);
    return dest.Text();
}

// Compared as a whole string with the exception's message, so rewording the reader's error breaks
// the tests that use it.
const char* const kLocked = "File locked -- valid key required";

TEST(CollapseDotDot, RemovesFolderStepsUntilOneReachesTheStart)
{
    // Steps are removed from the left. In A\B\C\..\..\D the first ".." takes C away and leaves
    // A\B\..\D, the second takes B and leaves A\D. Neither removal reached the start of the name,
    // so the loop went on to the second.
    const std::pair<const char*, const char*> cases[] = {
        {"A\\B\\..\\C", "A\\C"},
        {"..\\X", "X"},
        {"A\\..\\B\\..\\C", "B\\..\\C"},  // the first step reached the start, so the loop ended
        {"A\\B\\C\\..\\..\\D", "A\\D"},
        {"A\\B\\\\..\\C", "A\\C"},        // doubled backslashes go with the step
        {"A\\B\\..", "A\\"},              // a ".." at the end
        {"NO\\DOTS", "NO\\DOTS"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(CollapseDotDot(input), expected) << input;
}

class PackageReaderTest : public PackageTest {
protected:
    // With embedded false the package is expected to begin at the file's first byte. The callback
    // captures the fixture, which outlives the packages declared in the test bodies.
    void OpenFile(Package& pkg, const std::string& path, bool embedded = false)
    {
        pkg.Open(path, embedded, [this](const std::string& m) { notices_.push_back(m); });
    }
    std::vector<std::string> notices_;
};

TEST_F(PackageReaderTest, ExpandsMembersToExactlyTheirSize)
{
    // One repeated letter, so the stored form is far smaller than the 20000 bytes that must come
    // back.
    const std::string big(20000, 'z');
    const std::string path = Make("doc.vqx", [&](PackageWriter& w) {
        w.AddMember("INDEX.HTML", "<html>home</html>");
        w.AddMember("PIC.GIF", "GIF89a pretend image");
        w.AddMember("BIG.TXT", big);
        w.AddMember("EMPTY.TXT", "");
    });
    Package pkg;
    OpenFile(pkg, path);
    ASSERT_EQ(pkg.MemberNames().Count(), 4u);
    EXPECT_EQ(Expand(pkg, "index.html"), "<html>home</html>");
    EXPECT_EQ(Expand(pkg, "PIC.GIF"), "GIF89a pretend image");
    EXPECT_EQ(Expand(pkg, "Big.Txt"), big);
    EXPECT_EQ(Expand(pkg, "EMPTY.TXT"), "");

    // Starts with text in it, so the two checks after the call prove that a failed lookup empties
    // the stream and rewinds it instead of leaving the earlier content.
    base::MemoryStream dest(std::string("left over"));
    pkg.ExpandMember("NONE.HTM", dest);  // no such member: empty, no error
    EXPECT_EQ(dest.Size(), 0);
    EXPECT_EQ(dest.Position(), 0);
    // The root folder "" is still alone in the list: neither the members found above, which have
    // no folder in their names, nor the failed lookup added an entry.
    EXPECT_EQ(pkg.FolderList().Count(), 1u);
    EXPECT_EQ(pkg.FolderList()[0], "");
}

TEST_F(PackageReaderTest, MembersComeOutWholeInAnyOrderOfReading)
{
    // Pages of the sizes documents have, a stored picture, members larger than one read of the file
    // (one compressible, one not), and empty ones; read in order, backwards and skipping about, as
    // the viewer, the tool and the search's workers read them.
    std::mt19937 random(12);
    // Names with the bytes expected back, in the order they are added, so an index here is also
    // the member's index in the directory.
    std::vector<std::pair<std::string, std::string>> members;
    // Builds whole words until the size is reached or passed, then cuts the surplus. About one
    // word in nine ends in a line break instead of a space.
    auto text = [&](size_t size) {
        std::string t;
        while (t.size() < size)
            t += "word" + std::to_string(random() % 500) + (random() % 9 ? " " : "\r\n");
        t.resize(size);
        return t;
    };
    // Every fifth page is empty, which makes 8 of the 40; the others have 2000 to 21999 bytes. The
    // generator's fixed seed gives the same pages on each run.
    for (int i = 0; i < 40; ++i)
        members.emplace_back("PAGE" + std::to_string(i) + ".HTM", text(i % 5 == 0 ? 0 : 2000 + random() % 20000));
    // Random bytes hardly compress, so this member's stored form stays about as large as its
    // 307200 bytes.
    std::string noise(300 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    members.emplace_back("NOISE.WAV", noise);
    members.emplace_back("LONG.HTM", text(900 * 1024));
    members.emplace_back("PIC.GIF", "GIF89a" + noise.substr(0, 5000));
    members.emplace_back("LAST.HTM", text(3000));
    const std::string path = Make("doc.vqx", [&](PackageWriter& w) {
        for (const auto& [name, data] : members)
            w.AddMember(name, data);
    });
    Package pkg;
    OpenFile(pkg, path);
    ASSERT_EQ(pkg.MemberNames().Count(), members.size());
    const size_t n = members.size();
    // Holds every index three times: upwards, downwards and in strides.
    std::vector<size_t> order;
    for (size_t i = 0; i < n; ++i)
        order.push_back(i);
    // The decrement sits in the condition because i is unsigned: the body sees n - 1 down to 0,
    // and a plain i >= 0 would be true for ever.
    for (size_t i = n; i-- > 0;)
        order.push_back(i);
    // Seven passes with a stride of 7 cover each index once. With the 44 members here the first
    // pass visits 0, 7, 14 and so on to 42, the second 1, 8 and so on to 43.
    for (size_t start = 0; start < 7; ++start)
        for (size_t i = start; i < n; i += 7)
            order.push_back(i);
    // Shared by all the expansions, so bytes left from a long member would show up after a shorter
    // one.
    base::MemoryStream dest;
    for (size_t i : order) {
        SCOPED_TRACE(members[i].first);
        pkg.ExpandMemberAt(i, dest);
        ASSERT_EQ(dest.Text(), members[i].second);
        std::string storedName;
        // Index 1 reads record 5 and index 43 reads record 215 % 44 = 39, so the file position is
        // usually far from the member expanded next.
        pkg.ReadMemberRecord((i * 5) % n, &storedName);  // the reads of records in between move the window
        EXPECT_EQ(storedName, members[(i * 5) % n].first);
    }
}

TEST_F(PackageReaderTest, AMemberExpandedDuringAnotherComesOutWholeAndSoDoesTheOther)
{
    // A progress handler is told not to start another expansion, but one that does must not spoil
    // either: they share the expander and the package's reading of the file.
    const std::string first(40000, 'f'), second = "<p>second page</p>";
    std::string third(30000, 't');
    // A single odd byte in a run of equal ones: text of the right length but shifted or partly
    // overwritten would no longer compare equal.
    third[12345] = 'x';
    const std::string path = Make("doc.vqx", [&](PackageWriter& w) {
        w.AddMember("FIRST.HTM", first);
        w.AddMember("SECOND.HTM", second);
        w.AddMember("THIRD.HTM", third);
    });
    Package pkg;
    OpenFile(pkg, path);
    std::vector<std::string> inner;
    // Set while the inner expansions run, as their events arrive at this same handler. Without it
    // they could start expansions of their own.
    bool busy = false;
    int events = 0;
    // The test of busy comes first, so events raised by the inner expansions are not counted. The
    // count stays at 2 while they run, and the outer expansion's next event makes it 3, so the
    // block is entered once.
    pkg.arc.OnShowProgress = [&](compress::Expander&, int32_t&) {
        // The second event comes with the first chunk of stored bytes, in the middle of the decoding.
        if (busy || ++events != 2)
            return;
        busy = true;
        inner.push_back(Expand(pkg, "THIRD.HTM"));
        inner.push_back(Expand(pkg, "SECOND.HTM"));
        busy = false;
    };
    EXPECT_EQ(Expand(pkg, "FIRST.HTM"), first);
    // THIRD comes first because the handler expands it first. Expanding SECOND once more below
    // shows that the shared expander still works after the interruption.
    EXPECT_EQ(inner, (std::vector<std::string>{third, second}));
    EXPECT_EQ(Expand(pkg, "SECOND.HTM"), second);
}

TEST_F(PackageReaderTest, AFileCutShortAfterOpeningFailsClearly)
{
    std::mt19937 random(5);
    // Random, so that each member's stored form is large enough for a cut 50000 bytes past the
    // start of B's record to fall inside it.
    std::string noise(100000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string path = Make("doc.vqx", [&](PackageWriter& w) {
        w.AddMember("A.HTM", noise);
        w.AddMember("B.HTM", noise);
    });
    Package pkg;
    // Must come before the cut: the position of the settings is in the last four bytes of the
    // file, so a shortened file could not be opened at all.
    OpenFile(pkg, path);
    // Cut in the middle of B's stored bytes, which nothing has read yet.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(pkg.MemberNames().ObjectAt(1)) + 50000);
    // The key opens A, so B is damaged.
    EXPECT_EQ(Message([&] { Expand(pkg, "B.HTM"); }), "Bad checksum during expansion -- data may be invalid");
    // A's record lies wholly before the cut, so it still expands after the failure of B.
    EXPECT_EQ(Expand(pkg, "A.HTM"), noise);
}

TEST_F(PackageReaderTest, EmbeddedPackageOpensFromItsOffset)
{
    // The pretend viewer goes in front of the package. It is 24 + 4 = 28 bytes long, so the
    // package is expected at offset 28.
    const std::string path =
        Make("doc.exe", [](PackageWriter& w) { w.AddMember("INDEX.HTML", "embedded home"); }, true, FakeViewer());
    const PackageForm form = DetectPackageForm(path);
    EXPECT_TRUE(form.Embedded);
    EXPECT_EQ(form.PackageOffset, static_cast<int32_t>(FakeViewer().size()));
    Package pkg;
    OpenFile(pkg, path, true);
    EXPECT_EQ(pkg.PackageOffset, form.PackageOffset);
    EXPECT_EQ(Expand(pkg, "INDEX.HTML"), "embedded home");

    EXPECT_FALSE(DetectPackageForm(Make("doc.vqx", [](PackageWriter& w) { w.AddMember("A", "a"); })).Embedded);
    // The same file opened as a separate package is read from its first byte, which belongs to the
    // executable. Opening must throw and leave the object closed.
    Package separate;
    EXPECT_THROW(OpenFile(separate, path, false), base::Exception);
    EXPECT_FALSE(separate.IsOpen());
}

TEST_F(PackageReaderTest, DirectoryFormsAndFewerNamesThanCount)
{
    // Runs the same checks with the directory compressed and raw, as both forms must give the same
    // list.
    for (bool compressed : {false, true}) {
        const std::string path = Make("doc.vqx", [&](PackageWriter& w) {
            w.Layout.compressedDirectory = compressed;
            // Three members are written but one name is left out, so the list must end at two. The
            // last member's record exists, yet no name leads to it.
            w.Layout.namesOmitted = 1;
            w.Layout.fillerBytes = 37;
            w.AddMember("ONE.HTM", "1");
            w.AddMember("TWO.HTM", "22");
            w.AddMember("THREE.HTM", "333");
        });
        Package pkg;
        OpenFile(pkg, path);
        ASSERT_EQ(pkg.MemberNames().Count(), 2u) << compressed;
        EXPECT_EQ(Expand(pkg, "ONE.HTM"), "1");
        EXPECT_EQ(Expand(pkg, "TWO.HTM"), "22");
        EXPECT_FALSE(pkg.HasMember("THREE.HTM"));
    }
}

TEST_F(PackageReaderTest, FirstEqualNameInDirectoryOrderWinsWithAsciiFoldingOnly)
{
    const std::string path = Make("doc.vqx", [](PackageWriter& w) {
        w.AddMember("dup.htm", "first");
        w.AddMember("DUP.HTM", "second");
        w.AddMember("\xC4RGER.HTM", "latin");  // Ä: no folding beyond ASCII
        w.AddMember("C:\\OUTSIDE\\LOGO.BMP", "logo");
        w.AddMember("CTRL\x01" "NAME", "control");
    });
    for (MemberLookup lookup : {MemberLookup::Index, MemberLookup::LinearScan}) {
        Package pkg;
        pkg.Lookup = lookup;
        OpenFile(pkg, path);
        EXPECT_EQ(Expand(pkg, "Dup.Htm"), "first");
        EXPECT_EQ(Expand(pkg, "\xC4rger.htm"), "latin");
        // The bytes C4 and E4 differ by 0x20, just as ASCII capitals and small letters do. Folding
        // by that bit without checking the range would wrongly find the member here; the empty
        // result shows that it is not found.
        EXPECT_EQ(Expand(pkg, "\xE4RGER.HTM"), "");
        EXPECT_EQ(Expand(pkg, "c:\\outside\\logo.bmp"), "logo");  // the logo is looked up by its exact name
        EXPECT_EQ(Expand(pkg, "ctrl\x01name"), "control");
    }
}

TEST_F(PackageReaderTest, IndexAnswersAsTheLinearScan)
{
    // Many names that collide under ASCII folding, some only beyond ASCII; lookups of random spellings.
    std::mt19937 random(7);
    // Eight characters that fold to six. About 100 of the 400 names are a single character, so
    // many are equal after folding and the choice of the first one is put to the test.
    const std::string letters = "aAbB\xE4\xC4.\\";
    auto randomName = [&](size_t length) {
        std::string s;
        for (size_t i = 0; i < length; ++i)
            s += letters[random() % letters.size()];
        return s;
    };
    const std::string path = Make("doc.vqx", [&](PackageWriter& w) {
        for (int i = 0; i < 400; ++i)
            w.AddMember(randomName(1 + random() % 4), std::to_string(i));
    });
    Package indexed, scanned;
    scanned.Lookup = MemberLookup::LinearScan;
    OpenFile(indexed, path);
    OpenFile(scanned, path);
    for (int i = 0; i < 3000; ++i) {
        const std::string name = randomName(1 + random() % 4);
        // Compares the results of the lookup and not the expanded data, so both methods must agree
        // on which of several equal names wins and on names that are absent.
        ASSERT_EQ(indexed.FindMember(name), scanned.FindMember(name)) << name;
    }
}

TEST_F(PackageReaderTest, LockedMembersNeedThePackageKey)
{
    const std::string path = Make("doc.vqx", [](PackageWriter& w) {
        w.AddMember("INDEX.HTML", "home");
        w.AddMember("PIC.GIF", "GIF89a stored but locked");
        MemberOptions other;
        // Differs from the key the writer uses for the rest of the package, so one file holds
        // members that need different keys.
        other.key = 99;
        const std::string text = "locked with another key";
        w.AddMember("OTHER.HTM", reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0, other);
    });
    Package right;
    OpenFile(right, path);
    EXPECT_EQ(Expand(right, "PIC.GIF"), "GIF89a stored but locked");
    // The package's key opens its other members, so a member it does not open is damaged as far as
    // the reader can tell; no writer locks members of one package with different keys.
    EXPECT_EQ(Message([&] { Expand(right, "OTHER.HTM"); }), "Bad checksum during expansion -- data may be invalid");

    // Neither value is the package's key. No member can be opened with them, so the failure is
    // reported as a locked file, for the compressed page and the stored picture alike.
    for (int32_t key : {0, 1234}) {
        Package wrong;
        wrong.PackageKey = key;
        OpenFile(wrong, path);  // settings and directory are read whatever the key
        EXPECT_EQ(Message([&] { Expand(wrong, "INDEX.HTML"); }), kLocked) << key;
        EXPECT_EQ(Message([&] { Expand(wrong, "PIC.GIF"); }), kLocked) << key;
    }
    Package other;
    other.PackageKey = 99;
    OpenFile(other, path);
    EXPECT_EQ(Expand(other, "OTHER.HTM"), "locked with another key");
}

TEST_F(PackageReaderTest, DamagedMembersFailWithTheExpandersErrors)
{
    const std::string text(3000, 'q');
    // Points into text, which lives until the test ends; Make runs the writer before it returns,
    // so the pointer stays valid throughout.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::string path = Make("doc.vqx", [&](PackageWriter& w) {
        MemberOptions flip, sum, storedSum, tooBig, negative, storedLonger, storedShorter;
        flip.flipStoredByte = true;
        sum.checkSumDelta = 1;
        storedSum.checkSumDelta = 1;
        // With a zero key and no compression the bytes are kept as they are, which shows that the
        // checksum is verified even when there is nothing to decode.
        storedSum.key = 0;
        storedSum.method = compress::CompressionMethod::coNone;
        // The smallest size above the limit. This and the negative size are wrong as declared, and
        // are expected as a PackageError instead of a checksum failure.
        tooBig.fullSize = compress::kMaxExpandedSize + 1;
        negative.fullSize = -1;
        // Declares 3001 bytes where 3000 are stored; the next option declares 2999, so a
        // difference of one is caught in both directions.
        storedLonger.fullSize = static_cast<int32_t>(text.size()) + 1;
        storedShorter.fullSize = static_cast<int32_t>(text.size()) - 1;
        w.AddMember("FLIP.HTM", bytes, text.size(), 0, flip);
        w.AddMember("SUM.HTM", bytes, text.size(), 0, sum);
        w.AddMember("PLAIN.HTM", bytes, text.size(), 0, storedSum);
        w.AddMember("HUGE.HTM", bytes, text.size(), 0, tooBig);
        w.AddMember("NEGATIVE.HTM", bytes, text.size(), 0, negative);
        w.AddMember("LONGER.GIF", bytes, text.size(), 0, storedLonger);
        w.AddMember("SHORTER.GIF", bytes, text.size(), 0, storedShorter);
        w.AddMember("GOOD.HTM", "good");
    });
    Package pkg;
    OpenFile(pkg, path);
    // The key opens GOOD.HTM, which the reader tries when FLIP.HTM fails: both are damage.
    const char* const kDamaged = "Bad checksum during expansion -- data may be invalid";
    EXPECT_EQ(Message([&] { Expand(pkg, "FLIP.HTM"); }), kDamaged);
    EXPECT_EQ(Message([&] { Expand(pkg, "SUM.HTM"); }), kDamaged);
    EXPECT_EQ(Message([&] { Expand(pkg, "PLAIN.HTM"); }), kDamaged);
    EXPECT_THROW(Expand(pkg, "HUGE.HTM"), PackageError);
    EXPECT_THROW(Expand(pkg, "NEGATIVE.HTM"), PackageError);
    // Stored bytes are the data: sizes that disagree cannot both be right.
    EXPECT_THROW(Expand(pkg, "LONGER.GIF"), PackageError);
    EXPECT_THROW(Expand(pkg, "SHORTER.GIF"), PackageError);
    EXPECT_EQ(Expand(pkg, "GOOD.HTM"), "good");  // the package stays usable
    // With a key that opens nothing, every failure may be the key's.
    Package wrong;
    wrong.PackageKey = 1234;
    OpenFile(wrong, path);
    EXPECT_EQ(Message([&] { Expand(wrong, "GOOD.HTM"); }), kLocked);
    // The same member was reported as damaged under the right key. Only the key differs, so the
    // message depends on what else the package's key can open.
    EXPECT_EQ(Message([&] { Expand(wrong, "SUM.HTM"); }), kLocked);
}

TEST_F(PackageReaderTest, AbsurdDirectoriesAndRecordsFailClearly)
{
    // Writes the same file afresh. Called again for each case, so that the damage of one case does
    // not add to that of the next.
    auto make = [&] {
        return Make("doc.vqx", [](PackageWriter& w) {
            w.AddMember("A.HTM", "aaaa");
            w.AddMember("B.HTM", "bbbb");
        });
    };
    const std::string path = make();
    // Opened while the file is intact, to learn where the directory and the second record are. The
    // writer puts them at the same places each time, so the positions hold for every rewritten
    // copy.
    Package probe;
    OpenFile(probe, path);
    const int32_t directoryPos = probe.Settings.DirectoryPos;
    const int32_t secondRecord = probe.MemberNames().ObjectAt(1);

    struct Case {
        const char* what;
        int64_t at;
        uint32_t value;
        // The count is checked while opening. A bad offset or record is noticed when its own
        // member is expanded, so the package still opens.
        bool failsOnOpen;
    };
    // The directory starts with the count, followed by a four-byte offset for each member, so
    // directoryPos + 8 is B's offset. The large values are also read as signed: 0xFFFFFFF0 is -16
    // and 0x80000000 is the lowest 32-bit number.
    const Case cases[] = {
        {"Count of two billion", directoryPos, 2000000000u, true},
        {"Count of four billion", directoryPos, 0xFFFFFFFFu, true},
        {"offset outside the package", directoryPos + 8, 0x7FFFFF00u, false},
        {"negative offset", directoryPos + 8, 0xFFFFFFF0u, false},
        {"stored size past the end", secondRecord + 12, 0x7FFFFFFFu, false},
        {"negative stored size", secondRecord + 12, 0x80000000u, false},
        {"name past the end", secondRecord, 0x0000FFFFu, false},
    };
    for (const Case& c : cases) {
        make();
        Patch32("doc.vqx", c.at, c.value);
        Package pkg;
        if (c.failsOnOpen) {
            // Searching backwards from position 0 can match at the very start and nowhere else, so
            // this tests the beginning of the message and leaves the announced number open.
            EXPECT_EQ(Message([&] { OpenFile(pkg, path); }).rfind(path + " is damaged: its member directory announces ", 0),
                      0u)
                << c.what;
            EXPECT_FALSE(pkg.IsOpen());
            continue;
        }
        OpenFile(pkg, path);
        EXPECT_THROW(Expand(pkg, "B.HTM"), PackageError) << c.what;
        // Damage to one member's entry must not reach the other.
        EXPECT_EQ(Expand(pkg, "A.HTM"), "aaaa") << c.what;
    }

    // A directory position outside the package.
    Package pkg;
    // OpenPackage works from the settings already in the object, so the false position can be
    // given without changing the file.
    pkg.Settings = probe.Settings;
    pkg.Settings.DirectoryPos = 1 << 30;
    EXPECT_EQ(Message([&] { pkg.OpenPackage(path); }),
              path + " is damaged: its member directory at package offset 1073741824 lies outside the package of " +
                  std::to_string(Read("doc.vqx").size()) + " bytes");
    EXPECT_FALSE(pkg.IsOpen());
}

TEST_F(PackageReaderTest, DirectoriesBoundedByTheMembersThePackageCanHold)
{
    // The package as the writer makes it, with its directory replaced by one of names lines (each a
    // line break only); the settings item is kept, so DirectoryPos still points at the new directory.
    const std::string path = Make("doc.vqx", [](PackageWriter& w) { w.AddMember("INDEX.HTML", "home"); });
    Package probe;
    OpenFile(probe, path);
    const auto good = Read("doc.vqx");
    // The last four bytes of a package hold the position of its settings item, which in turn holds
    // the position of the directory.
    const int64_t settingsPos = base::GetU32(good.data() + good.size() - 4);
    // Puts together the original bytes up to the directory, the new directory, the original
    // settings item and the item's new position. What comes before the directory is unchanged, so
    // its position and the member's offset stay right although the settings item moves.
    auto withDirectory = [&](size_t lines, bool compressed) {
        base::MemoryStream directory;
        // The announced count stays 1, which is correct for the package, so the surplus is in the
        // list of names alone.
        directory.WriteU32(1);
        directory.WriteI32(probe.MemberNames().ObjectAt(0));
        directory.WriteBuffer("INDEX.HTML", 10);
        const std::string breaks(lines, '\n');
        directory.WriteBuffer(breaks.data(), breaks.size());
        // A zero byte ends the list of names.
        directory.WriteU8(0);
        base::MemoryStream file;
        file.WriteBuffer(good.data(), static_cast<size_t>(probe.Settings.DirectoryPos));
        if (compressed)
            compress::WriteItem(file, directory.Memory(), directory.Bytes().size(),
                                compress::CompressionMethod::coLZH5, 0);
        else
            file.WriteBuffer(directory.Memory(), directory.Bytes().size());
        const int64_t newSettingsPos = file.Position();
        // Copies the settings item without the last four bytes, the old position, which is
        // replaced just below.
        file.WriteBuffer(good.data() + settingsPos, good.size() - 4 - static_cast<size_t>(settingsPos));
        file.WriteI32(static_cast<int32_t>(newSettingsPos));
        Write("doc.vqx", file.Bytes());
    };

    struct Case {
        const char* what;
        size_t lines;
        bool compressed;
        const char* message;  // empty: the package opens
    };
    // Three million equal bytes compress to very little, so the file stays small while the
    // directory would expand to megabytes. The cases with 100 lines have a modest size but far
    // more names than the single record, and must be refused in both forms.
    const Case cases[] = {
        {"a few names", 0, true, ""},
        {"millions of empty names in a few KB", 3000000, true, "claims"},
        {"more names than the package has records for", 100, true, "names more than"},
        {"the same, raw", 100, false, "names more than"},
    };
    for (const Case& c : cases) {
        withDirectory(c.lines, c.compressed);
        Package pkg;
        const std::string message = Message([&] { OpenFile(pkg, path); });
        // Without extra lines the rebuilt file must open and expand as usual, which shows that the
        // other cases fail because of their names and not because of the rebuilding.
        if (!*c.message) {
            EXPECT_EQ(message, "no exception") << c.what;
            EXPECT_EQ(Expand(pkg, "INDEX.HTML"), "home") << c.what;
            continue;
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        EXPECT_FALSE(pkg.IsOpen()) << c.what;
    }
}

}  // namespace
