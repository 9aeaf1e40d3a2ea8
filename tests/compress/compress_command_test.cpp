// vqx compress as a user runs it: usage errors, and items that vqx expand reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/compress/sample_inputs.h"
#include "tests/support/scratch_folder.h"

namespace vqx::compress {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// Runs the built vqx binary through the shell and judges it by its exit code, its captured output
// and the files it leaves in a scratch folder. A test puts its inputs there with Write, calls Run,
// then looks at the outcome with Read and Errors. Each Run overwrites out.log and err.log, so a
// test must read them before the next call. Both logs share the folder with the inputs and items,
// and therefore turn up when it is listed.
class CompressCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        vqx_ = fs::path(VQX_BINARY_DIR) / "tools" / "vqx" / "vqx";
        // A fatal failure in SetUp keeps the test body from running, so a missing binary is
        // reported once here and not as a string of wrong exit codes.
        ASSERT_TRUE(fs::exists(vqx_)) << vqx_ << " is not built";
    }

    // The exit code of vqx with these arguments (already quoted as needed).
    int Run(const std::string& arguments) const
    {
        std::string command = Quoted(vqx_);
        command += ' ';
        command += arguments;
        command += " >";
        command += Quoted(dir_ / "out.log");
        command += " 2>";
        command += Quoted(dir_ / "err.log");
        const int status = std::system(command.c_str());
        // -1 stands for a shell that did not exit normally; it matches none of the codes the tests
        // expect (0, 1 and 2).
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Single quotes keep spaces and shell characters in a path literal. Nothing is escaped, so the
    // path itself must hold no single quote.
    static std::string Quoted(const fs::path& path)
    {
        std::string quoted(1, '\'');
        quoted += path.string();
        quoted += '\'';
        return quoted;
    }
    std::string Path(const std::string& name) const { return Quoted(dir_ / name); }
    void Write(const std::string& name, const Bytes& data) const
    {
        std::ofstream f(dir_ / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    Bytes Read(const std::string& name) const
    {
        std::ifstream f(dir_ / name, std::ios::binary);
        // A file that cannot be opened reads as empty, which is why tests ask fs::exists when
        // absence matters.
        return Bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    std::string Errors() const
    {
        Bytes e = Read("err.log");
        return std::string(e.begin(), e.end());
    }

    fs::path vqx_;
    vqx::test_support::ScratchFolder scratch_;
    // Initialized from scratch_, so it must stay declared after it: members are constructed in
    // declaration order.
    const fs::path& dir_ = scratch_.Path();
};

TEST_F(CompressCommand, BadUsageExitsWith2)
{
    // The input really exists, so exit code 2 can only come from the arguments; a missing input
    // gives 1.
    Write("in", {1, 2, 3});
    const std::string in = Path("in"), item = Path("item");
    const std::string to = " -o " + item;
    const std::vector<std::string> usages = {
        "compress",                          // no input
        "compress " + in,                    // no output
        "compress " + in + " -o",            // -o without its value
        "compress -o " + item,               // no input
        "compress " + in + " " + in + to,    // two inputs
        "compress " + in + to + " --method RLE",
        "compress " + in + to + " --key -1",  // a key below 1 would not lock
        "compress " + in + to + " --key 12x",
        "compress " + in + to + " --level 9",
    };
    for (const std::string& args : usages) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(Errors().find("Usage: vqx compress"), std::string::npos) << Errors();
        EXPECT_FALSE(fs::exists(dir_ / "item"));
    }
}

TEST_F(CompressCommand, AMissingInputFailsWith1)
{
    EXPECT_EQ(Run("compress " + Path("nothing") + " -o " + Path("item")), 1);
    EXPECT_FALSE(Errors().empty());
    EXPECT_FALSE(fs::exists(dir_ / "item"));
}

TEST_F(CompressCommand, ItemsReadBackThroughVqxExpand)
{
    const Bytes text = testing::WordText(100000, 21);
    Write("text", text);
    struct Case {
        std::string options;
        std::string expandOptions;
        std::string id;
    };
    for (const Case& c : {Case{"", "", "LH5"}, Case{"--method LH5 --key 5318", "--key 5318", "LH5"},
                          Case{"--method NON", "", "NON"}, Case{"--method NON --key 77", "--key 77", "NON"}}) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(Run("compress " + Path("text") + " -o " + Path("item") + " " + c.options), 0) << Errors();
        const Bytes item = Read("item");
        // Besides requiring data after the 21-byte header, this keeps the iterators of the next
        // check in range.
        ASSERT_GT(item.size(), 21u);
        EXPECT_EQ(std::string(item.begin() + 5, item.begin() + 8), c.id);
        ASSERT_EQ(Run("expand " + Path("item") + " -o " + Path("back") + " " + c.expandOptions), 0) << Errors();
        EXPECT_TRUE(Read("back") == text);
    }
}

TEST_F(CompressCommand, ExpandWritesAsItGoesAndLeavesNoFileBehindOnFailure)
{
    const Bytes text = testing::WordText(1200000, 22);  // more than the tool gathers for one write
    Write("text", text);
    ASSERT_EQ(Run("compress " + Path("text") + " -o " + Path("item")), 0) << Errors();
    // Without -o the expanded bytes go to standard output, which Run redirects to out.log.
    ASSERT_EQ(Run("expand " + Path("item")), 0) << Errors();
    EXPECT_TRUE(Read("out.log") == text);
    EXPECT_EQ(Run("expand " + Path("item") + " -o /dev/null"), 0) << Errors();

    Bytes cut = Read("item");
    // Half the item still holds the whole header, so expanding starts normally and runs out of
    // data midway.
    cut.resize(cut.size() / 2);
    Write("cut", cut);
    EXPECT_EQ(Run("expand " + Path("cut") + " -o " + Path("back")), 1);
    EXPECT_NE(Errors().find("Compressed data ends before its full size is reached"), std::string::npos) << Errors();
    // Comparing the full listing also catches a leftover under a temporary name, not just "back".
    // Directory order is unspecified, hence the sort.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cut", "err.log", "item", "out.log", "text"}));
    // On standard output what was expanded has gone out; the exit code tells.
    EXPECT_EQ(Run("expand " + Path("cut")), 1);
    const Bytes partial = Read("out.log");
    EXPECT_GT(partial.size(), 0u);
    // Checks that the output is a prefix of the text; partial must not be longer than text, as
    // only its own range is bounded.
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), text.begin()));
}

}  // namespace
}  // namespace vqx::compress
