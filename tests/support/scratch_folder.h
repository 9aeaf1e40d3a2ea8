#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vqx::test_support {

// A folder of one test's own under the system's temporary folder, removed with everything in it when
// the object goes. Tests write here and nowhere else, so that they run in parallel, twice at once, and
// from a build folder that cannot be written. The name carries the running test's name and a part
// made unique by the system, so that two runs of the same test never share a folder.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    // Writes bytes to name (its folders made as needed) and returns the file's path.
    std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace vqx::test_support
