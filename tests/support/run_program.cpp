/*
 * Starts a program with posix_spawn, waits for it to end and gathers its exit code, output and
 * peak memory into one result. Standard output and error go to two hidden files in the folder,
 * read back only once the process has ended, when they are complete. A failed spawn returns the
 * default result, with code -1.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

extern char** environ;

namespace vqx::test_support {
namespace {

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

ProgramResult RunProgram(const std::string& binary, const std::vector<std::string>& words,
                         const std::filesystem::path& folder)
{
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    const std::filesystem::path out = folder / ".stdout", err = folder / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The child inherits the working directory, so the caller's is switched just for the spawn. It
    // belongs to the whole process: no other thread may depend on it meanwhile.
    std::filesystem::current_path(folder);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    std::filesystem::current_path(cwd);
    posix_spawn_file_actions_destroy(&actions);
    ProgramResult r;
    if (spawned != 0)
        return r;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.peakKilobytes = usage.ru_maxrss;
    // A process killed by signal 11 gives 139.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

}  // namespace vqx::test_support
