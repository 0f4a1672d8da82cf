// Runs the real program through its stdio bridge against a simulated PC.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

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
    pc.sim();  // writes machine.json
    const ProgramRun r = runProgram(pc.dir(),
                                    "{\"cmd\":\"setOpt\",\"key\":\"toasts\",\"user\":\"0\"}\n"
                                    "{\"cmd\":\"saveSettings\"}\n"
                                    "{\"cmd\":\"hardware\"}\n"
                                    "{\"cmd\":\"winFit\",\"key\":\"900x700\"}\n");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.out.size(), 7u);
    EXPECT_EQ(r.out[0]["text"], "Done.");
    EXPECT_EQ(r.out[1]["type"], "state");
    EXPECT_EQ(r.out[1]["gpu"], "Radeon RX 7800 XT");
    // The simulated clock starts at 10:11:12 and runs on in real time.
    EXPECT_EQ(r.out[2]["text"].get<std::string>().substr(0, 8), "[10:11:1");
    EXPECT_EQ(r.out[2]["text"].get<std::string>().substr(10), " Saved.");
    EXPECT_EQ(r.out[6]["op"], "fit");

    // Settings were saved at shutdown with the option turned off.
    EXPECT_NE(pc.read("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\settings.json").find("\"toasts\": false"),
              std::string::npos);
    // The hardware task finished before the exit; the tray went last.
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
