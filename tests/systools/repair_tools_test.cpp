#include "systools/repair_tools.hpp"

#include <gtest/gtest.h>

#include "systools/command_runner.hpp"
#include "systools_support.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::test {
namespace {

using nlohmann::json;

const std::string kRestorePointLine = RestorePoint::kCommand;
const std::string kAdminTail = " needs Administrator. Re-run the app elevated (Restart as Admin).";

struct Machine {
    bool elevated = true;
    bool updateBusy = false;
    bool confirm = true;
    const char* answer = "yes";
};

struct Outcome {
    std::vector<std::string> boxes;  // titles asked
    std::vector<std::string> lines;  // commands run
    std::vector<Raised> notices;
};

Outcome run(const std::string& cmd, const Machine& m) {
    TestPc pc;
    pc.machine["elevated"] = m.elevated;
    pc.machine["dialogAnswer"] = m.answer;
    if (m.updateBusy) pc.machine["processes"] = json::array({{{"pid", 77}, {"name", "TiWorker.exe"}}});
    pc.command("powershell .*Checkpoint-Computer.*", 0);
    App& app = started(pc);
    app.settings.confirmClean = m.confirm;
    send(app, cmd);
    Outcome o;
    for (const auto& b : pc.journal("messageBox")) o.boxes.push_back(b.value("title", ""));
    o.lines = commandLines(pc);
    o.notices = raised(pc);
    return o;
}

TEST(Repair, SfcAsksCreatesARestorePointAndRuns) {
    const auto o = run("sfc", {});
    EXPECT_EQ(o.boxes, (std::vector<std::string>{"SFC"}));
    EXPECT_EQ(o.lines, (std::vector<std::string>{kRestorePointLine, "cmd.exe /C sfc /scannow"}));
    EXPECT_EQ(o.notices, (std::vector<Raised>{{"Notice", "Creating restore point before SFC..."},
                                              {"Done", "Restore point created."},
                                              {"Notice", "SFC running. Leave the app open."},
                                              {"Done", "SFC finished."}}));
}

TEST(Repair, SfcWhileWindowsUpdateWorksIsRefusedBeforeTheAdminGate) {
    for (bool elevated : {true, false}) {
        const auto o = run("sfc", {.elevated = elevated, .updateBusy = true});
        EXPECT_TRUE(o.lines.empty());
        EXPECT_TRUE(o.boxes.empty());
        EXPECT_EQ(o.notices, (std::vector<Raised>{{"Notice", "Windows Update is busy. Don't run SFC now."}}));
    }
}

TEST(Repair, DismHasNoUpdateGate) {
    const auto o = run("dism", {.updateBusy = true});
    EXPECT_EQ(o.boxes, (std::vector<std::string>{"DISM"}));
    EXPECT_EQ(o.lines.back(), "cmd.exe /C DISM /Online /Cleanup-Image /RestoreHealth");
    EXPECT_EQ(o.notices.back(), (Raised{"Done", "DISM finished."}));
}

TEST(Repair, WithoutAdministratorNoBoxNoRestorePointNoCommand) {
    const struct {
        const char* cmd;
        std::string label;
    } cases[] = {{"sfc", "This action"}, {"dism", "This action"}, {"componentCleanup", "Component cleanup (DISM)"}};
    for (const auto& c : cases) {
        const auto o = run(c.cmd, {.elevated = false});
        EXPECT_TRUE(o.boxes.empty()) << c.cmd;
        EXPECT_TRUE(o.lines.empty()) << c.cmd;
        EXPECT_EQ(o.notices, (std::vector<Raised>{{"Issue", c.label + kAdminTail}})) << c.cmd;
    }
}

TEST(Repair, ComponentCleanupAsksNothing) {
    const auto o = run("componentCleanup", {});
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_EQ(o.lines, (std::vector<std::string>{"cmd.exe /C DISM /Online /Cleanup-Image /StartComponentCleanup"}));
    EXPECT_EQ(o.notices, (std::vector<Raised>{{"Done", "Component cleanup requested."}}));
}

TEST(Repair, ChkdskNeedsNoAdministratorAndSchedulesThroughThePipe) {
    const auto o = run("chkdsk", {.elevated = false});
    EXPECT_EQ(o.boxes, (std::vector<std::string>{"CHKDSK"}));
    EXPECT_EQ(o.lines, (std::vector<std::string>{"cmd.exe /C echo Y | chkdsk C: /F"}));
    EXPECT_EQ(o.notices, (std::vector<Raised>{{"Notice", "CHKDSK scheduled."}}));
}

TEST(Repair, ConfirmOffSkipsTheBoxes) {
    for (const char* cmd : {"sfc", "dism", "chkdsk"}) {
        const auto o = run(cmd, {.confirm = false});
        EXPECT_TRUE(o.boxes.empty()) << cmd;
        EXPECT_FALSE(o.lines.empty()) << cmd;
    }
}

TEST(Repair, AnswerNoEndsSilently) {
    for (const char* cmd : {"sfc", "dism", "chkdsk"}) {
        const auto o = run(cmd, {.answer = "no"});
        EXPECT_EQ(o.boxes.size(), 1u) << cmd;
        EXPECT_TRUE(o.lines.empty()) << cmd;
        EXPECT_TRUE(o.notices.empty()) << cmd;
    }
}

}  // namespace
}  // namespace rgw::test
