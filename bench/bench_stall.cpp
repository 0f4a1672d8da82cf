// The stall benchmark: the real program (host build, stdio bridge) is driven
// through a table of hostile conditions, and each scenario ends with the
// tray's Exit while its condition still holds. Per scenario it prints the
// longest gap between two host-loop passes (the program's --stall-report: how
// long the page and the tray went unanswered) and the time from Exit to the
// end of the process. Goals: every gap at most 100 ms, every exit at most 2 s.
//   rgw_bench_stall [holdMs=3000] [cleanFiles=100000] [only scenarios whose name holds this]
// Exits 1 when a scenario misses a goal.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "discord/fake_discord.hpp"
#include "games/edge_text.hpp"
#include "support/spawn_program.hpp"
#include "support/test_pc.hpp"

namespace fs = std::filesystem;
using rgw::test::TestPc;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kGapGoalMs = 100;
constexpr int kExitGoalMs = 2000;

// The program on a simulated PC, its standard input held open as a page's is.
class Program {
public:
    explicit Program(const fs::path& machine) : out_(machine / "stdout.txt"), err_(machine / "stderr.txt") {
        pid_ = rgw::test::spawnProgram(machine, {"--stall-report"}, out_, err_, &in_);
    }
    ~Program() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (in_ >= 0) close(in_);
    }
    bool started() const { return pid_ > 0; }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::fprintf(stderr, "could not send %s\n", line.c_str());
    }
    // Polls (a bound against hanging, not a measurement) for an output line holding text.
    bool waitForOutput(const std::string& text, int seconds = 60) const {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < until) {
            std::ifstream in(out_);
            for (std::string line; std::getline(in, line);)
                if (line.find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Milliseconds until the process ended, or -1 when it had not within the limit (then it is killed).
    long waitForEnd(int seconds) {
        const auto start = Clock::now();
        const auto until = start + std::chrono::seconds(seconds);
        while (Clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    }
    // The longest gap the program reported, or -1 when it printed none.
    long longestGap() const {
        std::ifstream in(err_);
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, std::regex("^stall longestGapMs=([0-9]+)"))) return std::stol(m[1]);
        return -1;
    }

private:
    fs::path out_, err_;
    pid_t pid_ = -1;
    int in_ = -1;
    bool ended_ = false;
};

// One hostile condition: how the PC is set up, then what is sent once the program runs.
struct Scenario {
    std::string name;
    std::function<void(TestPc&)> prepare;
    std::function<void(TestPc&, Program&)> drive;
};

void answer(TestPc& pc, const std::string& match, int delayMs, const std::string& output = "") {
    pc.commands.push_back({{"match", match}, {"exit", 0}, {"output", output}, {"delayMs", delayMs}});
}

void httpAnswers(TestPc& pc, const std::string& host, const nlohmann::json& answers) {
    fs::create_directories(pc.dir() / "http");
    std::ofstream(pc.dir() / "http" / (host + ".json")) << answers.dump();
}

// Every host the program reaches by itself (the server card and its images, the update feed).
void everyHostAnswers(TestPc& pc, const nlohmann::json& answer) {
    for (const char* host : {"discord.com", "cdn.discordapp.com", "rigwarden.gg"})
        httpAnswers(pc, host, nlohmann::json::array({answer}));
}

bool journalHas(const TestPc& pc, const std::string& kind, const std::string& key, const std::string& value) {
    for (const auto& e : pc.journal(kind))
        if (e.value(key, "") == value) return true;
    return false;
}

void waitFor(const std::function<bool()>& done, int seconds = 30) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (!done() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Files of 1 to 4 KiB, 250 to a folder, as a browser cache looks.
void makeTree(const fs::path& root, int files) {
    const std::string bytes(4096, 'x');
    for (int i = 0; i < files; ++i) {
        const fs::path dir = root / ("cache" + std::to_string(i / 250));
        if (i % 250 == 0) fs::create_directories(dir);
        std::ofstream(dir / ("f" + std::to_string(i) + ".tmp"), std::ios::binary).write(bytes.data(), 1 + i % 4096);
    }
}

const std::string kOn = R"({"cmd":"setOpt","key":"rpc","user":"1"})";

// The pipe's other end, open to the end of its scenario.
std::unique_ptr<rgw::test::FakeDiscord> discord;

std::vector<Scenario> scenarios(int cleanFiles) {
    return {
        {"idle", [](TestPc&) {}, [](TestPc&, Program&) {}},
        {"slow console tools (powercfg, ping, netsh, ipconfig: 6 s each)",
         [](TestPc& pc) {
             pc.machine["elevated"] = true;
             pc.machine["adapters"] = {{{"name", "Wi-Fi"}, {"type", "wifi"}, {"ipv4", {"192.168.1.20"}}}};
             answer(pc, ".*powercfg /getactivescheme", 6000,
                    "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)");
             for (const char* tool : {".*powercfg .*", ".*ping .*", ".*netsh .*", ".*ipconfig .*"})
                 answer(pc, tool, 6000);
         },
         [](TestPc&, Program& p) {
             for (const char* cmd : {"powerHigh", "pingCf", "pingGo", "dnsCf", "flushDns", "queueCheck", "copyCode"})
                 p.send(std::string(R"({"cmd":")") + cmd + "\"}");
             p.send(R"({"cmd":"saveSettings"})");
         }},
        {"a tune (40 s DNS flush) with a tune code pasted during it",
         [](TestPc& pc) {
             pc.machine["elevated"] = true;
             answer(pc, ".*powercfg /getactivescheme", 0,
                    "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)");
             answer(pc, ".*ipconfig /flushdns.*", 40000);
             answer(pc, ".*", 0);
         },
         [](TestPc&, Program& p) {
             p.send(R"({"cmd":"gameTune","key":"cod"})");
             p.waitForOutput("Tune game started");
             const std::string code =
                 rgw::edge::formatTuneCode("COD", rgw::edge::kFlagHighPower | rgw::edge::kFlagGameMode);
             p.send(R"({"cmd":"importTune","key":")" + code + "\"}");
             p.send(R"({"cmd":"audioPreset","key":"cod","user":"steps"})");
             p.send(R"({"cmd":"pingCf"})");
         }},
        {"a discord-ipc-0 that never reads",
         [](TestPc& pc) {
             discord = std::make_unique<rgw::test::FakeDiscord>(pc.dir(), "discord-ipc-0");
             discord->stopReading();
         },
         [](TestPc& pc, Program& p) {
             p.send(kOn);
             waitFor([&] { return journalHas(pc, "pipe", "event", "open"); });
         }},
        {"a discord-ipc-0 that floods empty frames",
         [](TestPc& pc) { discord = std::make_unique<rgw::test::FakeDiscord>(pc.dir(), "discord-ipc-0"); },
         [](TestPc&, Program& p) {
             p.send(kOn);
             discord->waitFrames(2);
             discord->startFlood();
         }},
        {"HTTPS hosts answering after 45 s",
         [](TestPc& pc) {
             everyHostAnswers(pc, {{"match", ".*"}, {"body", "{}"}, {"delayMs", 45000}});
         },
         [](TestPc&, Program& p) { p.send(R"({"cmd":"refreshDiscord"})"); }},
        {"HTTPS hosts dropping the connection after 1 s",
         [](TestPc& pc) {
             everyHostAnswers(pc, {{"match", ".*"}, {"drop", true}, {"delayMs", 1000}});
         },
         [](TestPc&, Program& p) { p.send(R"({"cmd":"refreshDiscord"})"); }},
        {"Link Discord waiting for its callback",
         [](TestPc& pc) {
             pc.machine["loopbackPorts"] = {{"17891", 0}};
             pc.file("C:\\Program Files\\Rigwarden\\discord.json", R"({"botToken": "BotSecret.bench"})");
         },
         [](TestPc& pc, Program& p) {
             p.send(R"({"cmd":"linkDiscord"})");
             waitFor([&] { return journalHas(pc, "listen", "event", "open"); });
         }},
        {"a clean of " + std::to_string(cleanFiles) + " files (Quick Optimize)",
         [cleanFiles](TestPc& pc) {
             answer(pc, ".*", 0);
             makeTree(pc.host("C:\\Users\\Gamer\\AppData\\Local\\Temp"), cleanFiles);
         },
         [](TestPc&, Program& p) {
             p.send(R"({"cmd":"setOpt","key":"confirm","user":"0"})");
             p.send(R"({"cmd":"quickOptimize"})");
             p.waitForOutput("Quick Optimize started");
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    const int holdMs = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int cleanFiles = argc > 2 ? std::atoi(argv[2]) : 100000;
    const std::string only = argc > 3 ? argv[3] : "";
    bool allMet = true;
    std::printf("| scenario, then Exit | longest UI-thread gap | Exit to process end | goal |\n|---|---|---|---|\n");
    std::fflush(stdout);
    for (const Scenario& s : scenarios(cleanFiles)) {
        if (s.name.find(only) == std::string::npos) continue;
        long gap = -1, exitMs = -1;
        {
            TestPc pc;
            s.prepare(pc);
            pc.sim();  // writes machine.json and commands.json
            Program program(pc.dir());
            if (program.started() && program.waitForOutput("\"type\":\"state\"")) {
                s.drive(pc, program);
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                std::ofstream(pc.dir() / "tray.in") << "menu 2\n";
                exitMs = program.waitForEnd(60);
                gap = program.longestGap();
            }
            discord.reset();
        }
        const bool met = gap >= 0 && gap <= kGapGoalMs && exitMs >= 0 && exitMs <= kExitGoalMs;
        allMet = allMet && met;
        auto ms = [](long v) { return v < 0 ? std::string("none") : std::to_string(v) + " ms"; };
        std::printf("| %s | %s | %s | %s |\n", s.name.c_str(), ms(gap).c_str(),
                    exitMs < 0 ? "over 60 s" : ms(exitMs).c_str(), met ? "met" : "MISSED");
        std::fflush(stdout);
    }
    std::printf("\ngoal: every gap at most %d ms, every exit at most %d ms\n", kGapGoalMs, kExitGoalMs);
    return allMet ? 0 : 1;
}
