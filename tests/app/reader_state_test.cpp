/*
 * Checks what ReaderState keeps in its file between runs: the place a reader left in a document,
 * the frames of a set, and the list of recent documents. A run is played by a ReaderState in an
 * inner block; once it is destroyed, a second one on the same path shows what was really stored.
 * Damage is made by editing the text of a file that ReaderState wrote itself. A place is found
 * again only when path, size and directory all match.
 */
#include "app/reader_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"

namespace vqx::app {
namespace {

namespace fs = std::filesystem;

// The defaults let a test name only the part of the identity it changes; documents made from the
// same path alone compare as the same one.
DocumentIdentity Document(const std::string& path, uint64_t size = 1000, const std::string& directory = "d1")
{
    return DocumentIdentity{path, size, directory};
}

// The frame list is left empty, which is how a page on its own is described.
ReaderPlace Place(const std::string& page, int32_t position, int font = 3, int zoom = 100)
{
    return ReaderPlace{page, position, font, zoom, {}};
}

TEST(ReaderState, APlaceIsReadBackInTheNextRunForTheSameDocumentOnly)
{
    test_support::ScratchFolder scratch;
    const fs::path file = scratch / "state" / "state.ini";
    // The position is 7 * 65536 + 12 = 458764, so a store that kept only 16 bits would fail. The
    // page name holds a backslash and the lone byte E9, which is not valid UTF-8, and both must
    // come back unchanged.
    const ReaderPlace kept = Place("sub\\Page \xE9.html", (7 << 16) + 12, 4, 150);
    {
        // The block ends this object's life before the file is read again, so the checks below
        // can't be answered from its memory.
        ReaderState state(file);
        state.Remember(Document("/docs/a.vqx"), kept);
        state.Remember(Document("/docs/b.vqx"), Place("b.html", 3));
        state.Remember(Document("/docs/u.vqx"), Place("\u03A3\u03B5\u03BB\u03AF\u03B4\u03B1.html", 5));
    }
    ReaderState next(file);
    EXPECT_EQ(next.PlaceOf(Document("/docs/a.vqx")), kept);
    EXPECT_EQ(next.PlaceOf(Document("/docs/b.vqx")), Place("b.html", 3));
    EXPECT_EQ(next.PlaceOf(Document("/docs/u.vqx")), Place("\u03A3\u03B5\u03BB\u03AF\u03B4\u03B1.html", 5));
    // The same path holding another document: rewritten (another size or directory) or never seen.
    for (const DocumentIdentity& other :
         {Document("/docs/a.vqx", 1001), Document("/docs/a.vqx", 1000, "d2"), Document("/docs/c.vqx")})
        EXPECT_EQ(next.PlaceOf(other), std::nullopt) << other.Path << " " << other.Size << " " << other.Directory;
}

TEST(ReaderState, TheFramesOfASetAreKeptInOrderAndDroppedWholeWhenAnyIsDamaged)
{
    test_support::ScratchFolder scratch;
    const fs::path file = scratch / "state.ini";
    ReaderPlace set = Place("index.html", -1);
    // The last frame has an empty name and page, so an empty entry must keep its slot and not
    // shorten the list. Equality with the whole place also checks the order.
    set.Frames = {{"menu", "menu.html", 0}, {"main", "sub\\Page \xE9.html", (4 << 16) + 30}, {"", "", 0}};
    {
        ReaderState state(file);
        state.Remember(Document("/docs/a.vqx"), set);
    }
    EXPECT_EQ(ReaderState(file).PlaceOf(Document("/docs/a.vqx")), set);

    // The file's own text is the base for the damaged copies, so these cases depend on the key
    // names ReaderState writes, such as frames\size.
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    };
    // The two position cases replace only the text up to the equals sign, so the stored digits
    // stay behind the inserted characters: x goes before the number, and -4 becomes the start of a
    // longer negative one.
    const Case cases[] = {
        {"a position that is no number", "frames\\2\\position=", "frames\\2\\position=x"},
        {"a negative position", "frames\\1\\position=", "frames\\1\\position=-4"},
        {"a count beyond any set", "frames\\size=3", "frames\\size=90000"},
        {"a count that is no number", "frames\\size=3", "frames\\size=three"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = written;
        const size_t at = text.find(c.from);
        // Stops here if the key has been renamed, since replace would throw when given npos as its
        // start.
        ASSERT_NE(at, std::string::npos) << written;
        text.replace(at, std::string(c.from).size(), c.to);
        ReaderState damaged(scratch.Write("damaged.ini", text));
        // The page, its zoom and font step stay; the set opens as its author made it.
        EXPECT_EQ(damaged.PlaceOf(Document("/docs/a.vqx")), Place("index.html", -1));
    }

    // The same document left at a page on its own forgets the frames it had.
    {
        // Storing a page without frames over a set must remove the old frame entries as well, or
        // the next run would bring them back.
        ReaderState state(file);
        state.Remember(Document("/docs/a.vqx"), Place("one.html", 5));
    }
    EXPECT_EQ(ReaderState(file).PlaceOf(Document("/docs/a.vqx")), Place("one.html", 5));
}

TEST(ReaderState, RecentDocumentsAreTheLastTenNewestFirstUntilCleared)
{
    test_support::ScratchFolder scratch;
    const fs::path file = scratch / "state.ini";
    {
        ReaderState state(file);
        // Documents 0 to 11 are added, so the limit of ten leaves 11 down to 2. Opening 5 again
        // moves it to the front and drops no other: 5, 11, 10, 9, 8, 7, 6, 4, 3, 2.
        for (int i = 0; i < 12; ++i)
            state.AddRecent(RecentDocument{"/docs/" + std::to_string(i) + ".vqx", i == 11});
        // Opened again: it moves to the front, once.
        state.AddRecent(RecentDocument{"/docs/5.vqx", false});
    }
    ReaderState state(file);
    std::vector<RecentDocument> recent = state.Recent();
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent[0].Path, "/docs/5.vqx");
    // Compared whole, so the flag set only for document 11 must survive the file too.
    EXPECT_EQ(recent[1], (RecentDocument{"/docs/11.vqx", true}));
    EXPECT_EQ(recent[2].Path, "/docs/10.vqx");
    EXPECT_EQ(recent[6].Path, "/docs/6.vqx");
    EXPECT_EQ(recent[7].Path, "/docs/4.vqx");
    EXPECT_EQ(recent[9].Path, "/docs/2.vqx");
    state.ClearRecent();
    EXPECT_TRUE(state.Recent().empty());
    // Read through a second object while the first still lives, so clearing must take effect for
    // others without waiting for the destructor.
    EXPECT_TRUE(ReaderState(file).Recent().empty());
}

TEST(ReaderState, PlacesOfTheDocumentsOpenedLongestAgoGoFirst)
{
    test_support::ScratchFolder scratch;
    ReaderState state(scratch / "state.ini");
    // The bound is inclusive, which stores one place more than is kept: document 0 is pushed out
    // and document 1 is the oldest left. The position equals the document's number, so a place
    // handed back for the wrong document shows.
    for (int i = 0; i <= ReaderState::kPlacesKept; ++i)
        state.Remember(Document("/docs/" + std::to_string(i) + ".vqx"), Place("p.html", i));
    EXPECT_EQ(state.PlaceOf(Document("/docs/0.vqx")), std::nullopt);
    EXPECT_EQ(state.PlaceOf(Document("/docs/1.vqx")), Place("p.html", 1));
    // The literal 200 relies on kPlacesKept being at least that; a smaller limit would never store
    // this document.
    EXPECT_EQ(state.PlaceOf(Document("/docs/200.vqx")), Place("p.html", 200));
}

TEST(ReaderState, AMissingOrDamagedFileStartsFreshAndIsReplacedAtTheFirstChange)
{
    struct Case {
        const char* what;
        // A std::string and not a C string, because the binary case begins with a zero byte.
        std::string contents;
    };
    const std::string good = "/docs/a.vqx";
    // What a place of a.vqx looks like in the file, with one value spoilt.
    auto placeWith = [&](const std::string& spoilt) {
        ReaderPlace place = Place("a.html", 5);
        test_support::ScratchFolder scratch;
        {
            ReaderState state(scratch / "x.ini");
            state.Remember(Document(good), place);
        }
        std::ifstream in(scratch / "x.ini");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Looks up the key with its equals sign and replaces that line up to the newline. For
        // "zoom=5000" it searches "zoom=" and turns the stored zoom=100 into zoom=5000; for
        // "page=" the value is simply removed.
        const size_t at = text.find(spoilt.substr(0, spoilt.find('=') + 1));
        const size_t end = text.find('\n', at);
        return text.replace(at, end - at, spoilt);
    };
    const Case cases[] = {
        {"binary bytes", std::string("\x00\xff\x13[\x01\n\x7f=\x80", 9)},
        {"a section that never ends", "[places\npath=/docs/a.vqx\n"},
        {"a font step out of range", placeWith("font=9")},
        {"a zoom out of range", placeWith("zoom=5000")},
        {"a position that is no number", placeWith("position=top")},
        {"an empty page", placeWith("page=")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ScratchFolder scratch;
        const fs::path file = scratch.Write("state.ini", c.contents);
        {
            ReaderState state(file);
            // One spoilt value makes the whole place count as absent, with no error raised.
            EXPECT_EQ(state.PlaceOf(Document(good)), std::nullopt);
            state.Remember(Document(good), Place("b.html", 9));
            state.AddRecent(RecentDocument{good, false});
        }
        // Shows that the damaged contents did not get in the way of saving: both the new place and
        // the recent document are read back.
        ReaderState next(file);
        EXPECT_EQ(next.PlaceOf(Document(good)), Place("b.html", 9));
        EXPECT_EQ(next.Recent().size(), 1u);
    }
    // Nothing there at all, or a folder where the file should be: nothing is kept, nothing breaks.
    test_support::ScratchFolder scratch;
    EXPECT_TRUE(ReaderState(scratch / "none" / "state.ini").Recent().empty());
    fs::create_directories(scratch / "folder.ini");
    // A folder can't be written as a file, so Remember and Sync have to fail quietly and leave the
    // folder standing.
    ReaderState blocked(scratch / "folder.ini");
    blocked.Remember(Document(good), Place("b.html", 9));
    blocked.Sync();
    EXPECT_TRUE(fs::is_directory(scratch / "folder.ini"));
}

}  // namespace
}  // namespace vqx::app
