#pragma once
// The real program run through its stdio bridge, its standard input held open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/spawn_program.hpp"

namespace rgw::test {

// The program with its standard input held open, as a page that stays connected.
class LiveProgram {
public:
    // Its standard output goes to outName in the machine folder.
    explicit LiveProgram(const std::filesystem::path& machine, const std::string& outName = "stdout.txt",
                         const std::vector<std::string>& extraArgs = {})
        : outFile_(machine / outName) {
        pid_ = spawnProgram(machine, extraArgs, outFile_, "/dev/null", &in_);
    }
    ~LiveProgram() {
        if (pid_ > 0 && exitCode_ == -2) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (in_ >= 0) close(in_);
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::string output() const {
        std::ifstream in(outFile_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Polls (up to a minute, a bound against hanging, not a measurement) for
    // an output line that holds the text.
    bool waitForOutput(const std::string& text, int seconds = 60) {
        for (int i = 0; i < seconds * 50; ++i) {
            std::ifstream in(outFile_);
            for (std::string line; std::getline(in, line);)
                if (line.find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit code, or -1 when the program has not ended within a minute.
    int waitForExit() {
        for (int i = 0; i < 3000 && exitCode_ == -2; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exitCode_ == -2 ? -1 : exitCode_;
    }

private:
    std::filesystem::path outFile_;
    pid_t pid_ = -1;
    int in_ = -1;
    int exitCode_ = -2;  // -2: still running
};

}  // namespace rgw::test
