#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vqx::test_support {

struct ProgramResult {
    int code = -1;  // the exit code, 128 + the signal's number for a process killed by one
    std::string out, err;
    long peakKilobytes = 0;  // the most memory the process held
};

// Runs a built program with the words, in folder, with nothing on its stdin; what it wrote goes through
// files there, so that a large output cannot stall it.
ProgramResult RunProgram(const std::string& binary, const std::vector<std::string>& words,
                         const std::filesystem::path& folder);

}  // namespace vqx::test_support
