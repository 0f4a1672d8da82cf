// One Rigwarden per simulated PC: the real program started twice on one machine folder.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/live_program.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

namespace fs = std::filesystem;
using test::LiveProgram;

// Every file of the simulated drives, by host path, with its content and time.
std::map<fs::path, std::pair<std::string, fs::file_time_type>> driveFiles(const fs::path& machine) {
    std::map<fs::path, std::pair<std::string, fs::file_time_type>> out;
    for (const auto& e : fs::recursive_directory_iterator(machine / "drives"))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            out[e.path()] = {{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
                             e.last_write_time()};
        }
    return out;
}

// A second start, its standard input held open as a page that stays, ends
// by itself: it asks the running one to show its window and touches none of
// the data files.
TEST(SingleInstance, ASecondStartShowsTheFirstOnesWindowAndLeavesTheDataAlone) {
    test::TestPc pc;
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Temp\\setup.log", "x");
    pc.sim();
    LiveProgram first(pc.dir());
    ASSERT_TRUE(first.started());
    first.send("{\"cmd\":\"saveSettings\"}");  // the data folder is written, then left alone
    ASSERT_TRUE(first.waitForOutput("Saved."));
    const auto before = driveFiles(pc.dir());
    ASSERT_FALSE(before.empty());

    LiveProgram second(pc.dir(), "second.txt");
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_EQ(second.output(), "");  // no page messages: it never ran
    EXPECT_TRUE(first.waitForOutput("{\"type\":\"rgwHost\",\"op\":\"show\"}"));

    const auto handOver = pc.journal("instance");
    ASSERT_EQ(handOver.size(), 1u);
    EXPECT_EQ(handOver[0]["op"], "handOver");
    EXPECT_EQ(handOver[0]["delivered"], true);
    EXPECT_EQ(pc.journal("tray").size(), 1u);  // one tray icon: the first's
    EXPECT_EQ(driveFiles(pc.dir()), before);

    std::ofstream(pc.dir() / "tray.in") << "menu 2\n";
    EXPECT_EQ(first.waitForExit(), 0);
}

// The claim goes with its process, however it ends.
TEST(SingleInstance, AStartAfterARunThatCrashedRunsAsTheFirst) {
    test::TestPc pc;
    pc.sim();
    {
        LiveProgram crashed(pc.dir());
        ASSERT_TRUE(crashed.started());
        crashed.send("{\"cmd\":\"uiReady\"}");
        ASSERT_TRUE(crashed.waitForOutput("\"type\":\"state\""));
        kill(crashed.pid(), SIGKILL);
    }
    LiveProgram next(pc.dir(), "next.txt");
    ASSERT_TRUE(next.started());
    next.send("{\"cmd\":\"uiReady\"}");
    EXPECT_TRUE(next.waitForOutput("\"type\":\"state\""));
    EXPECT_TRUE(pc.journal("instance").empty());
    std::ofstream(pc.dir() / "tray.in") << "menu 2\n";
    EXPECT_EQ(next.waitForExit(), 0);
}

// The run a restart as administrator starts waits for the one it replaces:
// without the wait it would only ask that run to show itself, and once that
// run ended nothing would be left.
TEST(SingleInstance, ARestartedRunWaitsForTheOneItReplacesAndThenRuns) {
    std::signal(SIGPIPE, SIG_IGN);  // a run that ended early fails the send, not the test binary
    test::TestPc pc;
    pc.sim();
    LiveProgram first(pc.dir());
    ASSERT_TRUE(first.started());
    first.send("{\"cmd\":\"uiReady\"}");
    ASSERT_TRUE(first.waitForOutput("\"type\":\"state\""));

    LiveProgram second(pc.dir(), "second.txt", {"--restarted"});
    ASSERT_TRUE(second.started());
    std::ofstream(pc.dir() / "tray.in") << "menu 2\n";  // the first one's Exit, as after the prompt
    EXPECT_EQ(first.waitForExit(), 0);
    second.send("{\"cmd\":\"uiReady\"}");
    EXPECT_TRUE(second.waitForOutput("\"type\":\"state\""));
    for (const auto& e : pc.journal("instance")) EXPECT_NE(e.value("op", ""), "handOver");
    std::ofstream(pc.dir() / "tray.in") << "menu 2\n";
    EXPECT_EQ(second.waitForExit(), 0);
}

}  // namespace
}  // namespace rgw
