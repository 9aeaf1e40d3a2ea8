#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace vqx::platform {

// What the desktop does with files, addresses and programs. Nothing here goes through a command
// interpreter: a target is opened as one name, and a program's parameters are separate arguments, so
// no character in a link can change what runs.
class Shell {
public:
    virtual ~Shell() = default;

    // Opens a web or mail address with the desktop's handler for it.
    virtual Status OpenAddress(const std::string& address) = 0;
    // Opens a file with the desktop's handler for its type.
    virtual Status OpenFile(const std::filesystem::path& file) = 0;
    // Starts program with the given arguments, detached; workingFolder empty = the current folder.
    virtual Status StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& workingFolder = {}) = 0;
};

}  // namespace vqx::platform
