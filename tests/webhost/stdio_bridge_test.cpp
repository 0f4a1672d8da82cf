// Outside text through the whole program and its stdio bridge: every line it
// writes is one JSON message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/text.hpp"
#include "support/live_program.hpp"
#include "support/test_pc.hpp"
#include "systools/network_tools.hpp"

namespace rgw {
namespace {

// The program on a simulated PC, fed line by line, its output in a file.
class LiveProgram {
public:
    explicit LiveProgram(const std::filesystem::path& machine) : outFile_(machine / "stdout.txt") {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string dir = machine.string();
        const int out = open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[0], 0);
            dup2(out, 1);
            dup2(null, 2);
            close(fds[0]);
            close(fds[1]);
            execl(RGW_EXE, RGW_EXE, "--machine", dir.c_str(), "--ui", "stdio", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out);
        close(null);
        close(fds[0]);
        in_ = fds[1];
    }
    ~LiveProgram() {
        if (pid_ > 0 && !exited_) finish();
    }
    void send(const std::string& line) {
        const std::string l = line + "\n";
        ASSERT_EQ(write(in_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }
    std::string output() const {
        std::ifstream in(outFile_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Ends the input and waits for the orderly exit.
    int finish() {
        close(in_);
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::filesystem::path outFile_;
    pid_t pid_ = -1;
    int in_ = -1;
    bool exited_ = false;
};

TEST(StdioBridge, OutsideTextWithControlCharactersLeavesEveryLineValidJson) {
    test::TestPc pc;
    // A public-IP answer holding a tab, an escape and a line feed passes the
    // address check (short, no '<') and lands in the log and the acknowledgement.
    const std::string answer = "203.0.113.9\tvia \x1b[1mproxy\nHost";
    std::filesystem::create_directories(pc.dir() / "http");
    std::ofstream(pc.dir() / "http" / (std::string(systools::kPublicIpHost) + ".json"))
        << nlohmann::json::array({{{"path", "/"}, {"body", answer}}}).dump();
    pc.sim();  // writes machine.json

    LiveProgram program(pc.dir());
    program.send(R"({"cmd":"publicIp"})");
    // A script waits for the task's outcome.
    for (int i = 0; i < 400 && program.output().find("taskDone") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_EQ(program.finish(), 0);

    std::istringstream lines(program.output());
    bool sawAck = false, sawState = false;
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        if (j.value("type", "") == "taskDone")
            for (const auto& n : j["notices"]) {
                const std::string text = n.value("text", "");
                if (text.find("Public IP") == std::string::npos) continue;
                EXPECT_EQ(text.substr(text.find("Public IP")), "Public IP " + answer);
                sawAck = true;
            }
        if (j.value("type", "") == "state" && j.value("pubIp", "") == "203.0.113.9via [1mproxy\nHost") {
            sawState = true;
        }
    }
    EXPECT_TRUE(sawAck);
    EXPECT_TRUE(sawState);
}

std::vector<nlohmann::json> outputLines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(StdioBridge, ALongTasksLinesArriveWhileItRunsAndTheStatusNamesItsStep) {
    test::TestPc pc;
    pc.machine["elevated"] = true;
    pc.machine["dialogAnswer"] = "yes";
    // SFC takes a while: its lines must come before it ends.
    pc.commands = nlohmann::json::array({
        {{"match", "cmd\\.exe /C sfc /scannow"},
         {"exit", 0},
         {"output", "Verification 100% complete."},
         {"delayMs", 3000}},
        {{"match", ".*"}, {"exit", 0}, {"output", ""}},
    });
    pc.sim();
    LiveProgram program(pc.dir());
    program.send(R"({"cmd":"sfc"})");
    std::string out;
    for (int i = 0; i < 400 && (out = program.output()).find("SFC running") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // A snapshot while it runs names the step.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        out = program.output();
        if (out.find(R"("status":"SFC running)") != std::string::npos) break;
    }
    const auto during = outputLines(out);
    EXPECT_EQ(program.finish(), 0);
    bool noted = false, stepShown = false;
    for (const auto& m : during) {
        EXPECT_NE(m.value("type", ""), "taskDone") << "the outcome came before the lines were checked";
        if (m.value("type", "") == "taskNote" && m.value("cmd", "") == "sfc" &&
            m.value("text", "").find("SFC running") != std::string::npos)
            noted = true;
        if (m.value("type", "") == "state" && m.value("busy", false) &&
            m.value("taskStep", "").starts_with("SFC running")) {
            stepShown = startsWith(m.value("status", ""), "SFC running");
            EXPECT_GE(m.value("taskSecs", -1), 0);
        }
    }
    EXPECT_TRUE(noted);
    EXPECT_TRUE(stepShown);
    // Every line it raised is in its outcome too, after the notes.
    const auto all = outputLines(program.output());
    size_t lastNote = 0, done = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].value("type", "") == "taskNote") lastNote = i;
        if (all[i].value("type", "") == "taskDone") done = i;
    }
    EXPECT_GT(done, lastNote);
}

TEST(StdioBridge, RestartAsAdminFromThePageQuitsWhenAcceptedAndKeepsRunningWhenDeclined) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        test::TestPc pc;
        pc.machine["dialogAnswer"] = accept ? "yes" : "no";
        pc.sim();
        test::LiveProgram program(pc.dir());
        ASSERT_TRUE(program.started());
        program.send(R"({"cmd":"restartAsAdmin"})");
        if (accept) {
            EXPECT_EQ(program.waitForExit(), 0);
        } else {
            ASSERT_TRUE(program.waitForOutput("Administrator prompt declined."));
            program.send(R"({"cmd":"uiReady"})");
            EXPECT_TRUE(program.waitForOutput(R"("type":"state")"));
            EXPECT_EQ(kill(program.pid(), 0), 0);  // still running: its input is still open
        }
        const auto runs = pc.journal("runas");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0]["accepted"], accept);
        EXPECT_EQ(runs[0]["target"], pc.sim().system.exePath());
    }
}

}  // namespace
}  // namespace rgw
