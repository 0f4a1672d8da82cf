#pragma once
// Starts the real program (RGW_EXE) on a simulated PC through its stdio
// bridge, its standard input a pipe the caller writes.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rgw::test {

// The process id (-1 when it could not start); *input is the write end of its
// standard input. Standard output goes to outFile, standard error to errFile.
inline pid_t spawnProgram(const std::filesystem::path& machine, const std::vector<std::string>& extraArgs,
                          const std::filesystem::path& outFile, const std::filesystem::path& errFile, int* input) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string dir = machine.string();
    std::vector<const char*> argv = {RGW_EXE, "--machine", dir.c_str(), "--ui", "stdio"};
    for (const auto& a : extraArgs) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, RGW_EXE, &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    *input = fds[1];
    return pid;
}

}  // namespace rgw::test
