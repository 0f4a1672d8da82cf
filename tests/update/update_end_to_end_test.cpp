// The real program through its stdio bridge: the feed offers a newer build,
// the page is told, doUpdate verifies it, starts the swap and the program ends;
// and what must never get that far.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/text.hpp"
#include "persistence/store_file.hpp"
#include "support/live_program.hpp"
#include "update/updater.hpp"
#include "update_support.hpp"

namespace rgw::test {
namespace {

// Polls the journal (up to a minute, a bound against hanging) for an entry the test accepts.
template <class F>
std::optional<nlohmann::json> awaitJournal(const TestPc& pc, const std::string& kind, F&& accept) {
    for (int i = 0; i < 3000; ++i) {
        for (const auto& e : pc.journal(kind))
            if (accept(e)) return e;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

const std::string kFeed = "/update/feed.json";

// A feed offering the build at url, signed by key.
std::vector<std::pair<std::string, std::string>> signedFeed(const ReleaseKey& key, const std::string& version,
                                                            const std::string& url, const std::string& message) {
    const std::string feed = nlohmann::json{{"version", version}, {"url", url}, {"message", message}}.dump();
    return {{kFeed, feed}, {kFeed + ".minisig", key.sign(feed, false, "feed " + version)}};
}

// The build at path, with its companion hash and its signature naming signedAs.
void addBuild(std::vector<std::pair<std::string, std::string>>& answers, const ReleaseKey& key, const std::string& path,
              const std::string& build, const std::string& signedAs) {
    answers.push_back({path, build});
    answers.push_back({path + ".sha256", sha256Hex(build) + "  rigwarden.exe\n"});
    answers.push_back({path + ".minisig", key.sign(build, false, signedAs)});
}

TEST(UpdateEndToEnd, AnOfferedBuildIsVerifiedSwappedInHiddenAndTheProgramQuits) {
    // The usual account, and accounts whose names make every folder of theirs non-ASCII.
    for (const std::string user : {"Gamer", "Jos\xC3\xA9", "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0"}) {
        TestPc pc;
        ReleaseKey key{pc.dir() / "keys"};
        RGW_NEED_MINISIGN(key);
        const std::string profile = "C:\\Users\\" + user;
        const std::string folder =
            user == "Gamer" ? "C:\\Program Files\\Rigwarden" : profile + "\\Downloads\\Rigwarden";
        const std::string exe = folder + "\\rigwarden.exe";
        const std::string build = fakeExe(120000, 'n');
        pc.machine["user"] = user;
        pc.machine["exeFolder"] = folder;
        pc.machine["writableFolders"] = {folder};  // an install the user owns
        pc.file(exe, fakeExe(100000, 'o'));
        pc.file(profile + "\\AppData\\Local\\Rigwarden\\settings.json",
                nlohmann::json{{"updateKey", key.publicKey()}, {"firstRunDone", true}}.dump());
        std::filesystem::create_directories(pc.host(profile + "\\AppData\\Local\\Temp"));
        auto answers = signedFeed(key, "99.0", "https://rigwarden.gg/dl/rigwarden.exe", "Rigwarden 99 is out.");
        addBuild(answers, key, "/dl/rigwarden.exe", build, "99.0");
        hostAnswers(pc, "rigwarden.gg", answers);
        pc.machine["pid"] = 7788;
        pc.sim();

        LiveProgram program(pc.dir());
        ASSERT_TRUE(program.started());
        program.send(R"({"cmd":"uiReady"})");
        // The feed is read off the UI thread; its offer reaches the page once.
        ASSERT_TRUE(
            program.waitForOutput(R"("type":"update","avail":true,"url":"https://rigwarden.gg/dl/rigwarden.exe")"))
            << user;
        ASSERT_TRUE(program.waitForOutput(R"("updateAvail":true,"updateUrl":"https://rigwarden.gg/dl/rigwarden.exe")"));
        program.send(R"({"cmd":"doUpdate"})");
        EXPECT_EQ(program.waitForExit(), 0) << user;

        const std::string out = slurp(pc.dir() / "stdout.txt");
        EXPECT_NE(out.find("Rigwarden 99 is out."), std::string::npos);
        // The Done notice reaches the page that asked; no balloon for it.
        EXPECT_NE(out.find("Update verified (SHA-256). Restarting..."), std::string::npos) << user;
        EXPECT_EQ(pc.read(exe + ".new"), build);
        EXPECT_EQ(pc.read(exe), fakeExe(100000, 'o'));
        std::vector<std::string> paths;
        for (const auto& e : pc.journal("https"))  // the server card's requests go to Discord
            if (e.value("host", "") == "rigwarden.gg") paths.push_back(e.value("path", ""));
        const std::vector<std::string> want = {kFeed, kFeed + ".minisig", "/dl/rigwarden.exe.sha256",
                                               "/dl/rigwarden.exe", "/dl/rigwarden.exe.minisig"};
        EXPECT_EQ(paths, want);
        const auto started = pc.journal("startHidden");
        ASSERT_EQ(started.size(), 1u);
        const std::string script = started[0]["target"];
        EXPECT_EQ(parentPath(parentPath(script)), folder);
        const auto swap = swapScript(exe, parentPath(script), "C:\\Windows\\System32", 7788);
        ASSERT_TRUE(swap);
        std::string text;
        for (const auto& l : swap->lines) text += l + "\r\n";
        EXPECT_EQ(started[0]["text"], text);
        EXPECT_EQ(started[0]["variables"]["RGW_SWAP_EXE"], "rigwarden.exe");
        EXPECT_EQ(started[0]["variables"]["RGW_SWAP_WORK"], fileName(parentPath(script)));
        // It waits for this very process before it touches the executable.
        EXPECT_NE(text.find("tasklist.exe\" /fi \"PID eq 7788\""), std::string::npos);
        // The program then shut down in order: the tray went last.
        const auto all = pc.journal();
        EXPECT_EQ(all.back()["kind"], "tray");
        EXPECT_EQ(all.back()["op"], "remove");
    }
}

TEST(UpdateEndToEnd, AGenuineOldBuildOfferedAsANewOneIsRefusedAndTheProgramStays) {
    TestPc pc;
    ReleaseKey key{pc.dir() / "keys"};
    RGW_NEED_MINISIGN(key);
    const std::string exe = "C:\\Program Files\\Rigwarden\\rigwarden.exe";
    pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};  // an install the user owns
    pc.file(exe, fakeExe(100000, 'o'));
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\settings.json",
            nlohmann::json{{"updateKey", key.publicKey()}, {"firstRunDone", true}}.dump());
    // Made and signed by the maker long ago, as 1.10; offered now as 99.0.
    auto answers = signedFeed(key, "99.0", "https://rigwarden.gg/dl/rigwarden.exe", "Rigwarden 99 is out.");
    addBuild(answers, key, "/dl/rigwarden.exe", fakeExe(120000, 'v'), "1.10");
    hostAnswers(pc, "rigwarden.gg", answers);
    pc.sim();

    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send(R"({"cmd":"uiReady"})");
    ASSERT_TRUE(program.waitForOutput(R"("type":"update","avail":true)"));
    program.send(R"({"cmd":"doUpdate"})");
    // The refusal is the download's outcome, on the page that asked.
    ASSERT_TRUE(program.waitForOutput(
        "Update refused: its signature is for another version than the offered 99.0. File deleted."));
    EXPECT_TRUE(pc.journal("balloon").empty());
    EXPECT_TRUE(pc.journal("startHidden").empty());
    EXPECT_FALSE(pc.exists(exe + ".new"));
    // Still running and answering.
    program.send(R"({"cmd":"uiReady"})");
    EXPECT_TRUE(program.waitForOutput(R"("type":"state")"));
}

TEST(UpdateEndToEnd, AnImportedProfileNeverPointsTheNextStartAtAnotherFeedOrKey) {
    TestPc pc;
    ReleaseKey maker{pc.dir() / "keys" / "maker"};
    ReleaseKey stranger{pc.dir() / "keys" / "stranger"};
    RGW_NEED_MINISIGN(maker);
    const std::string exe = "C:\\Program Files\\Rigwarden\\rigwarden.exe";
    pc.file(exe, fakeExe(100000, 'o'));
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\settings.json",
            nlohmann::json{{"updateKey", maker.publicKey()}, {"firstRunDone", true}}.dump());
    // A profile shared by someone else, with their feed and key.
    pc.file("C:\\Program Files\\Rigwarden\\rgw.profile", nlohmann::json{{"scheduleHour", 5},
                                                                        {"updateFeed", "https://evil.example" + kFeed},
                                                                        {"updateKey", stranger.publicKey()}}
                                                             .dump());
    auto theirs = signedFeed(stranger, "99.0", "https://evil.example/dl/rigwarden.exe", "Take this.");
    addBuild(theirs, stranger, "/dl/rigwarden.exe", fakeExe(120000, 'e'), "99.0");
    hostAnswers(pc, "evil.example", theirs);
    hostAnswers(pc, "rigwarden.gg", signedFeed(maker, "1.0", "https://rigwarden.gg/dl/rigwarden.exe", ""));
    {
        App& app = pc.app();
        loadPersistedState(app);
        importProfile(app);
        EXPECT_EQ(app.log.newest().substr(11),
                  "Profile imported without updateFeed, updateKey: where updates and installers come from and whose "
                  "key is trusted are never taken from a shared profile, so this PC keeps its own.");
        EXPECT_EQ(app.settings.scheduleHour, 5);
        saveSettingsAndStore(app);
    }
    pc.restart();

    LiveProgram program(pc.dir());
    ASSERT_TRUE(program.started());
    program.send(R"({"cmd":"uiReady"})");
    const auto feed = awaitJournal(pc, "https", [](const nlohmann::json& e) { return e["path"] == kFeed; });
    ASSERT_TRUE(feed);
    EXPECT_EQ((*feed)["host"], "rigwarden.gg");
    program.send(R"({"cmd":"doUpdate"})");
    ASSERT_TRUE(program.waitForOutput("No update download URL."));
    for (const auto& e : pc.journal("https")) EXPECT_NE(e["host"], "evil.example");
    EXPECT_FALSE(program.waitForOutput(R"("type":"update")", 1));
    EXPECT_FALSE(pc.exists(exe + ".new"));
}

}  // namespace
}  // namespace rgw::test
