// The real program through its stdio bridge: a game starts while it runs, the
// launch watcher tunes it, and Rollback leaves the registry as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "games/tunes.hpp"
#include "games_support.hpp"

namespace rgw::test {
namespace {

TEST(StdioTune, AGameStartedWhileRunningIsTunedAndRollbackRestoresTheRegistry) {
    TestPc pc;
    pc.machine["elevated"] = true;
    pc.command(R"(.*powercfg /getactivescheme)", 0, kBalancedAnswer);
    pc.command(R"(.*)", 0);
    pc.file(R"(C:\Program Files (x86)\Steam\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)",
            "exe");
    pc.file(R"(C:\Users\Gamer\AppData\Local\Rigwarden\rgw.store)", "RGW1\ntune cs2\n");
    pc.reg("HKEY_CURRENT_USER",
           "[HKEY_CURRENT_USER\\Control Panel\\Mouse]\n\"MouseSpeed\"=\"0\"\n\n"
           "[HKEY_CURRENT_USER\\Software\\Microsoft\\GameBar]\n\"AutoGameModeEnabled\"=dword:00000000\n");
    pc.reg("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers]\n");
    settleRegistry(pc);
    const std::string before = registryFiles(pc);
    pc.restart();

    std::ofstream(pc.dir() / "tray.in") << R"(process start {"pid":4242,"name":"cs2.exe"})"
                                        << "\n";
    const std::string journal = (pc.dir() / "journal.jsonl").string();
    // Rollback is sent once the tune is seen in the journal (at most a minute).
    const std::string cmd = "(for i in $(seq 600); do grep -q 'Tune applied for Counter-Strike 2' '" + journal +
                            "' 2>/dev/null && break; sleep 0.1; done; echo '{\"cmd\":\"rollback\"}') | " +
                            std::string(RGW_EXE) + " --machine '" + pc.dir().string() + "' --ui stdio > '" +
                            (pc.dir() / "stdout.txt").string() + "' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The launch's tune gets its outcome balloon; the page's rollback is answered on the page only.
    std::vector<std::string> texts;
    for (const auto& b : pc.journal("balloon")) texts.push_back(b.value("text", ""));
    EXPECT_NE(
        std::find(texts.begin(), texts.end(), "Tune applied for Counter-Strike 2. Restart the game if it was open."),
        texts.end());
    EXPECT_EQ(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.rfind("Rolled back the last tune snapshot.", 0) == 0; }),
              texts.end());
    std::ifstream out(pc.dir() / "stdout.txt");
    const std::string page{std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>()};
    EXPECT_NE(page.find("Rolled back the last tune snapshot. Put back: Game Mode, GPU scheduling, fullscreen "
                        "optimizations."),
              std::string::npos);
    EXPECT_EQ(registryFiles(pc), before);
}

}  // namespace
}  // namespace rgw::test
