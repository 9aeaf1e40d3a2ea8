/*
 * Checks how a cache file gets written: the bytes go through a descriptor to a temporary file in
 * the target folder, and Commit renames that file to its final name. Put fills the temporary file,
 * while Names and Read look at the folder from outside, so the tests judge what is on disk. A
 * writing destroyed without a successful commit has to leave no trace.
 */
#include "base/cache_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace vqx::base {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const CacheWriting& writing, const std::string& bytes)
{
    // The assertion needs a void function, and on failure it leaves Put alone: the calling test
    // goes on.
    ASSERT_EQ(write(writing.Descriptor(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(CacheWriting, ReplacesTheFileWholeInAFolderOfTheUsersOwn)
{
    const test_support::ScratchFolder scratch;
    const fs::path folder = scratch / "home" / "vqx";
    const fs::path file = folder / "kept";
    // The first turn also has to make both missing folders, and the second replaces a file already
    // there, hence one name and then two while writing.
    for (const std::string bytes : {"first", "second, longer"}) {
        CacheWriting writing(folder);
        Put(writing, bytes);
        // Until it is renamed the file being written goes by a name the sweep knows.
        ASSERT_EQ(Names(folder).size(), fs::exists(file) ? 2u : 1u);
        for (const std::string& name : Names(folder))
            EXPECT_TRUE(name == "kept" || name.starts_with(kCacheWritingPrefix)) << name;
        ASSERT_TRUE(writing.Commit(file));
        EXPECT_EQ(Read(file), bytes);
        EXPECT_EQ(Names(folder), std::vector<std::string>{"kept"});
    }
    struct stat made {};
    ASSERT_EQ(stat(folder.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

TEST(CacheWriting, LeavesNothingWhenItIsNotCommittedOrCannotBe)
{
    const test_support::ScratchFolder scratch;
    {
        CacheWriting writing(scratch.Path());
        Put(writing, "abandoned");
    }
    EXPECT_TRUE(Names(scratch.Path()).empty());
    {
        CacheWriting writing(scratch.Path());
        Put(writing, "nowhere to go");
        // The rename fails because nothing made the folder "missing"; the temporary file still has
        // to be gone once the block ends.
        EXPECT_FALSE(writing.Commit(scratch / "missing" / "kept"));
    }
    EXPECT_TRUE(Names(scratch.Path()).empty());
    // A folder that cannot be made gives no file to write, and nothing fails later for it.
    scratch.Write("plain", "a file, not a folder");
    CacheWriting writing(scratch / "plain" / "vqx");
    EXPECT_LT(writing.Descriptor(), 0);
    EXPECT_FALSE(writing.Commit(scratch / "kept"));
    EXPECT_EQ(Names(scratch.Path()), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace vqx::base
