// The real program through its stdio bridge: the feed offers a newer build,
// the page is told, doUpdate verifies it, starts the swap and the program ends.
#include <gtest/gtest.h>

#include "common/text.hpp"
#include "support/live_program.hpp"
#include "update/updater.hpp"
#include "update_support.hpp"

namespace rgw::test {
namespace {

TEST(UpdateEndToEnd, AnOfferedBuildIsVerifiedSwappedInHiddenAndTheProgramQuits) {
    TestPc pc;
    ReleaseKey key{pc.dir() / "keys"};
    RGW_NEED_MINISIGN(key);
    const std::string exe = "C:\\Program Files\\Rigwarden\\rigwarden.exe";
    const std::string build = fakeExe(120000, 'n');
    pc.file(exe, fakeExe(100000, 'o'));
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\settings.json",
            nlohmann::json{{"updateKey", key.publicKey()}, {"firstRunDone", true}}.dump());
    hostAnswers(pc, "rigwarden.gg",
                {{"/update/feed.json", R"({"version": "99.0", "url": "https://rigwarden.gg/dl/rigwarden.exe",
                                          "message": "Rigwarden 99 is out."})"},
                 {"/dl/rigwarden.exe", build},
                 {"/dl/rigwarden.exe.sha256", sha256Hex(build) + "  rigwarden.exe\n"},
                 {"/dl/rigwarden.exe.minisig", key.sign(build)}});
    pc.machine["pid"] = 7788;
    pc.sim();

    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send(R"({"cmd":"uiReady"})");
    // The feed is read off the UI thread; its offer reaches the page once.
    ASSERT_TRUE(program.waitForOutput(R"("type":"update","avail":true,"url":"https://rigwarden.gg/dl/rigwarden.exe")"));
    ASSERT_TRUE(program.waitForOutput(R"("updateAvail":true,"updateUrl":"https://rigwarden.gg/dl/rigwarden.exe")"));
    program.send(R"({"cmd":"doUpdate"})");
    EXPECT_EQ(program.waitForExit(), 0);

    const std::string out = slurp(pc.dir() / "stdout.txt");
    EXPECT_NE(out.find("Rigwarden 99 is out."), std::string::npos);
    bool verified = false;  // the Done notice, as its tray balloon shows it
    for (const auto& b : pc.journal("balloon"))
        verified = verified || (b.value("title", "") == "Done" &&
                                b.value("text", "") == "Update verified (SHA-256). Restarting...");
    EXPECT_TRUE(verified);
    EXPECT_EQ(pc.read(exe + ".new"), build);
    EXPECT_EQ(pc.read(exe), fakeExe(100000, 'o'));
    std::vector<std::string> paths;
    for (const auto& e : pc.journal("https"))  // the server card's requests go to Discord
        if (e.value("host", "") == "rigwarden.gg") paths.push_back(e.value("path", ""));
    const std::vector<std::string> want = {"/update/feed.json", "/dl/rigwarden.exe.sha256", "/dl/rigwarden.exe",
                                           "/dl/rigwarden.exe.minisig"};
    EXPECT_EQ(paths, want);
    const auto started = pc.journal("startHidden");
    ASSERT_EQ(started.size(), 1u);
    const std::string script = started[0]["target"];
    std::string text;
    for (const auto& l : swapScriptLines(exe, parentPath(script), 7788)) text += l + "\r\n";
    EXPECT_EQ(started[0]["text"], text);
    // It waits for this very process before it touches the executable.
    EXPECT_NE(text.find("tasklist.exe\" /fi \"PID eq 7788\""), std::string::npos);
    // The program then shut down in order: the tray went last.
    const auto all = pc.journal();
    EXPECT_EQ(all.back()["kind"], "tray");
    EXPECT_EQ(all.back()["op"], "remove");
}

}  // namespace
}  // namespace rgw::test
