#include "tests/support/scratch_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vqx::test_support {
namespace {

// The running test's name as a file name: parameterised tests carry slashes.
std::string TestName();

// The user's cache, configuration and state folders of the whole test process: folders of its own,
// made before main runs and removed after it, so that no test reads or writes the user's, and two test
// processes running at once never share one. Programs a test starts inherit them.
class ProcessHomes {
public:
    ProcessHomes()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx_homes_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;  // the temporary folder cannot be written: every test that needs it fails loudly
        root_ = pattern;
        for (const auto& [variable, name] : {std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                             std::pair{"XDG_STATE_HOME", "state"}}) {
            std::error_code ignored;
            std::filesystem::create_directory(root_ / name, ignored);
            ::setenv(variable, (root_ / name).c_str(), 1);
        }
    }
    ~ProcessHomes()
    {
        std::error_code ignored;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ignored);
    }

private:
    std::filesystem::path root_;
};

const ProcessHomes kProcessHomes;

std::string TestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : name)
        if (c == '/' || c == ' ')
            c = '_';
    return name;
}

}  // namespace

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("vqx_" + TestName() + "_XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + pattern);
    path_ = name.data();
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::Write(const std::filesystem::path& name, std::string_view bytes) const
{
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

}  // namespace vqx::test_support
