// The files vqx makes are written through new files of their own, never through a link planted where a
// temporary file could be.
#include "tools/vqx/output_file.h"


#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/exception.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using namespace vqx;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "folder");
        fs::create_directories(dir_ / "outside");
    }

    vqx::test_support::ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.Path();
};

TEST_F(OutputFile, LinksPlantedUnderEveryTemporaryNameLeaveEverythingOutsideAlone)
{
    // The names the writer will try, each one taken by a link out of the folder: to a file that exists,
    // to one that does not yet, and to a folder.
    const std::vector<std::string> names = {".vqxaaaaaaaa", ".vqxbbbbbbbb", ".vqxcccccccc", ".vqxdddddddd"};
    std::ofstream(dir_ / "outside/victim") << "keep";
    fs::create_symlink(dir_ / "outside/victim", dir_ / "folder" / names[0]);
    fs::create_symlink(dir_ / "outside/new", dir_ / "folder" / names[1]);
    fs::create_directory_symlink(dir_ / "outside", dir_ / "folder" / names[2]);
    size_t next = 0;
    auto planted = [&] { return names.at(next++); };

    tool::WriteFileAtomically(dir_ / "folder/target",
                              [](base::Stream& file) { file.WriteBuffer("written", 7); }, planted);
    EXPECT_EQ(Slurp(dir_ / "folder/target"), "written");
    EXPECT_EQ(next, 4u);  // three names skipped, the fourth free
    EXPECT_EQ(Slurp(dir_ / "outside/victim"), "keep");
    EXPECT_FALSE(fs::exists(dir_ / "outside/new"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "outside"), fs::directory_iterator()), 1);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(fs::is_symlink(dir_ / "folder" / names[i])) << names[i];
    EXPECT_FALSE(fs::exists(dir_ / "folder" / names[3]));  // renamed into place

    // A folder where every name is taken gives up with an error and writes nothing.
    next = 0;
    const std::vector<std::string> one = {names[0]};
    EXPECT_THROW(tool::WriteFileAtomically(dir_ / "folder/other", [](base::Stream&) {}, [&] { return one[0]; }),
                 base::FileOpenError);
    EXPECT_FALSE(fs::exists(dir_ / "folder/other"));
    EXPECT_EQ(Slurp(dir_ / "outside/victim"), "keep");
}

TEST_F(OutputFile, AFailedWriteLeavesTheTargetAndNoTemporaryFile)
{
    std::ofstream(dir_ / "folder/target") << "old";
    EXPECT_THROW(tool::WriteFileAtomically(dir_ / "folder/target",
                                           [](base::Stream& file) {
                                               file.WriteBuffer("half", 4);
                                               throw base::Exception("the writer failed");
                                           }),
                 base::Exception);
    EXPECT_EQ(Slurp(dir_ / "folder/target"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "folder"), fs::directory_iterator()), 1);

    // The new file gets the mode of any new file: 0666 less the umask.
    const mode_t mask = ::umask(022);
    tool::WriteFileAtomically(dir_ / "folder/fresh", [](base::Stream& file) { file.WriteBuffer("x", 1); });
    ::umask(mask);
    EXPECT_EQ(fs::status(dir_ / "folder/fresh").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_LE(tool::RandomTemporaryName().size(), 12u);
}

TEST_F(OutputFile, ANameTakenIsKeptOrReplacedButNeverWrittenThrough)
{
    // The name is taken by a link out of the folder, planted while the new file was being written, after
    // any look the caller took. Only Keep leaves it; no mode writes through it.
    struct Case {
        tool::Existing existing;
        bool written;
    };
    const Case cases[] = {{tool::Existing::Keep, false}, {tool::Existing::Replace, true},
                          {tool::Existing::RemoveFirst, true}};
    std::ofstream(dir_ / "outside/victim") << "keep";
    const tool::Folder folder = tool::Folder::Open(dir_ / "folder", false);
    for (const Case& c : cases) {
        const int mode = static_cast<int>(c.existing);
        fs::remove(dir_ / "folder/target");
        const bool written = tool::WriteFileAtomically(
            folder, "target",
            [&](base::Stream& file) {
                fs::create_symlink(dir_ / "outside/victim", dir_ / "folder/target");
                file.WriteBuffer("new", 3);
            },
            c.existing);
        EXPECT_EQ(written, c.written) << mode;
        EXPECT_EQ(fs::is_symlink(dir_ / "folder/target"), !c.written) << mode;
        EXPECT_EQ(Slurp(dir_ / "folder/target"), c.written ? "new" : "keep") << mode;
        EXPECT_EQ(Slurp(dir_ / "outside/victim"), "keep") << mode;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "folder"), fs::directory_iterator()), 1) << mode;
    }
}

}  // namespace
