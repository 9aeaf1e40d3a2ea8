/*
 * Each shell call becomes a Request handed to Answer, which logs it and replies with the oldest
 * queued outcome.
 */
#include "platform/testing/recording_services.h"

namespace vqx::platform::testing {

Status RecordingShell::Answer(Request request)
{
    // Logged before the outcome is chosen, so a call that is told to fail still appears in
    // requests.
    requests.push_back(std::move(request));
    if (outcomes.empty())
        return Status::Success();
    // Copied out first, because pop_front destroys the element.
    Status outcome = outcomes.front();
    outcomes.pop_front();
    return outcome;
}

Status RecordingShell::OpenAddress(const std::string& address) { return Answer({Kind::OpenAddress, address, {}, {}}); }

Status RecordingShell::OpenFile(const std::filesystem::path& file)
{
    return Answer({Kind::OpenFile, file.string(), {}, {}});
}

Status RecordingShell::StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& workingFolder)
{
    return Answer({Kind::StartProgram, program.string(), arguments, workingFolder});
}

}  // namespace vqx::platform::testing
