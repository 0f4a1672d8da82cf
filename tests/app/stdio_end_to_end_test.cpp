// Runs the real program through its stdio bridge against a simulated PC.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "common/text.hpp"
#include "games/edge_text.hpp"
#include "support/live_program.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

struct ProgramRun {
    int exitCode = -1;
    std::vector<nlohmann::json> out;
};

ProgramRun runProgram(const std::filesystem::path& machine, const std::string& input) {
    const auto inFile = machine / "stdin.txt";
    const auto outFile = machine / "stdout.txt";
    std::ofstream(inFile) << input;
    const std::string cmd = std::string(RGW_EXE) + " --machine '" + machine.string() + "' --ui stdio < '" +
                            inFile.string() + "' > '" + outFile.string() + "' 2>/dev/null";
    ProgramRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outFile);
    for (std::string line; std::getline(in, line);) r.out.push_back(nlohmann::json::parse(line));
    return r;
}

TEST(StdioBridge, DrivesTheWholeProgramAndShutsDownInOrder) {
    test::TestPc pc;
    pc.machine["clock"] = "2026-12-13T10:11:12";
    pc.machine["displayDevices"] = {{{"description", "Radeon RX 7800 XT"}, {"primary", true}}};
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Temp\\setup.log", std::string(3000, 'x'));
    pc.sim();  // writes machine.json
    const ProgramRun r = runProgram(pc.dir(),
                                    "{\"cmd\":\"setOpt\",\"key\":\"toasts\",\"user\":\"0\"}\n"
                                    "{\"cmd\":\"saveSettings\"}\n"
                                    "{\"cmd\":\"scan\"}\n"
                                    "{\"cmd\":\"winFit\",\"key\":\"900x700\"}\n");
    EXPECT_EQ(r.exitCode, 0);
    // Each command's answer in order: acknowledgement then snapshot, and the window
    // operation; the host's timer may add snapshots in between on a slow machine.
    std::vector<nlohmann::json> answers;
    // The scan's outcome comes whenever it ends, so it is looked at apart.
    std::vector<nlohmann::json> outcomes;
    for (const auto& m : r.out)
        if (m.value("type", "") == "dp")
            continue;  // the Discord guard reports its status on its own schedule
        else if (m.value("type", "") == "taskDone")
            outcomes.push_back(m);
        else if (m.value("type", "") != "state" || answers.empty() || answers.back().contains("ok"))
            answers.push_back(m);
    ASSERT_GE(answers.size(), 7u);
    EXPECT_EQ(answers[0]["text"], "Save option: done.");  // nothing to report, and not an older line
    EXPECT_EQ(answers[4]["text"].get<std::string>().substr(10), " Scan started...");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0]["cmd"], "scan");
    EXPECT_EQ(outcomes[0]["label"], "Scan");
    EXPECT_EQ(answers[1]["gpu"], "Radeon RX 7800 XT");
    // The simulated clock starts at 10:11:12 and runs on in real time.
    EXPECT_EQ(answers[2]["text"].get<std::string>().substr(0, 8), "[10:11:1");
    EXPECT_EQ(answers[2]["text"].get<std::string>().substr(10), " Saved.");
    EXPECT_EQ(answers[6]["op"], "fit");
    // At the end of input the program waits for the scan and sends one more snapshot holding it.
    const auto& last = r.out.back();
    EXPECT_EQ(last["type"], "state");
    EXPECT_EQ(last["status"], "Scan complete");
    ASSERT_FALSE(last["scan"].empty());
    EXPECT_EQ(last["scan"][0]["name"], "User Temp");
    EXPECT_EQ(last["scan"][0]["size"], "2.9 KB");

    // Settings were saved at shutdown with the option turned off.
    EXPECT_NE(pc.read("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\settings.json").find("\"toasts\": false"),
              std::string::npos);
    // The tray went last.
    const auto all = pc.journal();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()["kind"], "tray");
    EXPECT_EQ(all.back()["op"], "remove");
}

TEST(StdioBridge, StartsAndSavesWithOlderTextInTheAnsiCodePage) {
    // café.exe written by an older version with é as the single byte E9.
    const std::string data = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\";
    test::TestPc pc;
    pc.file("C:\\Program Files\\Rigwarden\\rigwarden_settings.txt",
            "0 1 1 0 1.6 1 1 0 1 1 0 0 3 1 1 1 1 0.86 0.13 0.18 1\ncaf\xE9.exe\n");
    pc.file(data + "installed.txt", "usr_1\tCaf\xE9 Racer\t\tD:\\Jeux\tcafe.exe\n");
    pc.sim();
    const ProgramRun r = runProgram(pc.dir(), "{\"cmd\":\"saveSettings\"}\n");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_FALSE(r.out.empty());
    EXPECT_NE(pc.read(data + "settings.json").find("\"caf\xC3\xA9.exe\""), std::string::npos);
    EXPECT_NE(pc.read(data + "rgw.store").find("game usr_1\tCaf\xC3\xA9 Racer\t"), std::string::npos);
}

using test::LiveProgram;

TEST(StdioBridge, TrayExitEndsTheProgramWhileATaskIsStuckInOneLongStep) {
    // A speed test whose download takes ten minutes: nothing can cut that step short.
    test::TestPc pc;
    std::filesystem::create_directories(pc.dir() / "http");
    std::ofstream(pc.dir() / "http" / "speed.cloudflare.com.json")
        << R"([{"match": ".*", "body": "x", "delayMs": 600000}])";
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"speedTest\"}");
    ASSERT_TRUE(program.waitForOutput("\"ok\":true"));  // the task has started
    std::ofstream(pc.dir() / "tray.in") << "menu 2\n";
    EXPECT_EQ(program.waitForExit(), 0);

    EXPECT_TRUE(pc.exists("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\settings.json"));
    EXPECT_TRUE(pc.exists("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\rgw.store"));
    for (const auto& e : pc.journal("https"))  // it ended without the download
        EXPECT_NE(e.value("host", ""), "speed.cloudflare.com");
    const auto all = pc.journal();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()["kind"], "tray");
    EXPECT_EQ(all.back()["op"], "remove");
}

// What every console tool of the moved commands answers.
void answerTools(test::TestPc& pc) {
    pc.machine["elevated"] = true;
    pc.machine["adapters"] = {{{"name", "Wi-Fi"}, {"type", "wifi"}, {"ipv4", {"192.168.1.20"}}}};
    pc.command(".*powercfg /getactivescheme", 0, "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)");
    pc.command(".*powercfg /setactive .*", 0);
    pc.command(".*ping -n 1 1\\.1\\.1\\.1", 0, "Reply from 1.1.1.1: bytes=32 time=23ms TTL=57");
    pc.command(".*ping -n 1 8\\.8\\.8\\.8", 0, "Reply from 8.8.8.8: bytes=32 time=31ms TTL=117");
    pc.command(".*netsh .*", 0);
    pc.command(".*ipconfig /flushdns.*", 0);
}

TEST(StdioBridge, CommandsThatRunAConsoleToolAreEachAnsweredWithTheirOwnOutcome) {
    test::TestPc pc;
    answerTools(pc);
    pc.sim();
    struct Case {
        const char* cmd;
        const char* kind;
        const char* text;  // the answer, after its time prefix
    };
    const Case cases[] = {
        {"powerHigh", "done", "High performance."},  {"pingCf", "done", "Cloudflare ping 23 ms"},
        {"pingGo", "done", "Google ping 31 ms"},     {"dnsCf", "done", "DNS on Wi-Fi -> 1.1.1.1 / 1.0.0.1"},
        {"flushDns", "done", "DNS flushed."},        {"copyCode", "done", "Copied to clipboard."},
        {"queueCheck", "plain", "Queue checklist "},
    };
    std::string input;
    for (const auto& c : cases) input += std::string("{\"cmd\":\"") + c.cmd + "\"}\n";
    const std::string code = edge::formatTuneCode("COD", edge::kFlagHighPower | edge::kFlagGameMode);
    input += "{\"cmd\":\"importTune\",\"key\":\"" + code + "\"}\n";
    const ProgramRun r = runProgram(pc.dir(), input);
    EXPECT_EQ(r.exitCode, 0);
    for (const auto& c : cases) {
        std::vector<nlohmann::json> answers;
        for (const auto& m : r.out)
            if (m.value("cmd", "") == c.cmd) answers.push_back(m);
        ASSERT_EQ(answers.size(), 1u) << c.cmd;
        EXPECT_EQ(answers[0]["kind"], c.kind) << c.cmd;
        EXPECT_EQ(answers[0]["ok"], true) << c.cmd;
        EXPECT_TRUE(startsWith(answers[0]["text"].get<std::string>().substr(11), c.text)) << answers[0]["text"];
    }
    // The import is a tune: started at once, its outcome names the code.
    std::vector<nlohmann::json> import;
    for (const auto& m : r.out)
        if (m.value("cmd", "") == "importTune" && m.value("type", "") != "taskNote") import.push_back(m);
    ASSERT_EQ(import.size(), 2u);
    EXPECT_EQ(import[0]["kind"], "start");
    EXPECT_EQ(import[1]["type"], "taskDone");
    EXPECT_EQ(import[1]["ok"], true);
    ASSERT_FALSE(import[1]["notices"].empty());
    EXPECT_NE(import[1]["notices"].back()["text"].get<std::string>().find("Imported " + code), std::string::npos);
}

TEST(StdioBridge, ACommandIsAnsweredWhilePowercfgHangsAndExitDoesNotWaitForIt) {
    test::TestPc pc;
    answerTools(pc);
    // Listed first, so it wins over the quick answer.
    pc.commands.insert(pc.commands.begin(),
                       nlohmann::json::object(
                           {{"match", ".*powercfg /setactive .*"}, {"exit", 0}, {"output", ""}, {"delayMs", 600000}}));
    pc.sim();
    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send("{\"cmd\":\"powerHigh\"}");
    program.send("{\"cmd\":\"pingCf\"}");
    program.send("{\"cmd\":\"saveSettings\"}");
    EXPECT_TRUE(program.waitForOutput(" Saved.\""));
    std::ofstream(pc.dir() / "tray.in") << "menu 2\n";
    EXPECT_EQ(program.waitForExit(), 0);
    const auto all = pc.journal();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()["kind"], "tray");
    EXPECT_EQ(all.back()["op"], "remove");
}

TEST(StdioBridge, RejectsAMissingMachineArgument) {
    const int status = std::system((std::string(RGW_EXE) + " --ui stdio </dev/null >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace rgw
