/*
 * Drives the repair commands (sfc, dism, componentCleanup, chkdsk) through the dispatcher against
 * a simulated PC, and checks what the user is asked, which command lines run and which notices
 * appear. Each test describes a PC as a Machine, passes it with a command name to run(), and
 * compares the Outcome that comes back. As run() builds a new TestPc each time, no state passes
 * from one case to the next. Together the tests fix the order of the gates: update check,
 * Administrator check, question, restore point, tool, and then the reading of its result.
 */
#include "systools/repair_tools.hpp"

#include <gtest/gtest.h>

#include "services/command_runner.hpp"
#include "systools_support.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::test {
namespace {

using nlohmann::json;

// Taken from the code under test, so a new restore point script does not break these tests; what
// they check is whether it runs and at which place.
const std::string kRestorePointLine = RestorePoint::kCommand;
const std::string kAdminTail = " needs Administrator. Re-run the app elevated (Restart as Admin).";

// The defaults describe an elevated, idle PC whose user says yes, so a test names just what
// differs. Tests fill it with designated initialisers, which must follow the declaration order:
// moving a field here can stop them compiling.
struct Machine {
    bool elevated = true;
    bool updateBusy = false;
    bool confirm = true;
    const char* answer = "yes";
    json tool = json();       // the repair tool's commands.json answer, before the catch-all
    std::string cbsLog = {};  // C:\Windows\Logs\CBS\CBS.log, when not empty
};

// Holds copies, because the TestPc they were read from is gone once run() returns.
struct Outcome {
    std::vector<std::string> boxes;  // titles asked
    std::vector<std::string> lines;  // commands run
    std::vector<Raised> notices;
};

// Sets the PC up first, then starts the app, sends one command and reads the journals. The files,
// processes and command answers have to be in place before send(), as the command looks at them
// while it runs.
Outcome run(const std::string& cmd, const Machine& m) {
    TestPc pc;
    pc.machine["elevated"] = m.elevated;
    pc.machine["dialogAnswer"] = m.answer;
    // A running TiWorker.exe is the sign by which the system snapshot reports Windows Update as
    // busy.
    if (m.updateBusy) pc.machine["processes"] = json::array({{{"pid", 77}, {"name", "TiWorker.exe"}}});
    // Answers are listed from the most specific to the most general. With the ".*" entry in front,
    // a failing exit code given in m.tool would be hidden by its exit 0.
    pc.command("powershell .*Checkpoint-Computer.*", 0);
    if (!m.tool.is_null()) pc.commands.push_back(m.tool);
    pc.commands.push_back({{"match", ".*"}, {"exit", 0}});
    // CBS.log lines carry the local time; the run starts at this one.
    pc.machine["clock"] = "2024-05-01T10:00:00";
    // Without the freeze the start time could drift past the first log lines of a sample. Frozen,
    // a line stamped 10:00:04 belongs to this run and one from 2024-04-30 to an earlier run.
    pc.machine["clockFrozen"] = true;
    if (!m.cbsLog.empty()) pc.file("C:\\Windows\\Logs\\CBS\\CBS.log", m.cbsLog);
    App& app = started(pc);
    // Set between start and command, so that the command meets this value and not the one the app
    // started with.
    app.settings.confirmClean = m.confirm;
    send(app, cmd);
    Outcome o;
    for (const auto& b : pc.journal("messageBox")) o.boxes.push_back(b.value("title", ""));
    o.lines = commandLines(pc);
    o.notices = raised(pc);
    return o;
}

// The restore point must come before the scan, since it is meant to hold the state from before SFC
// replaces files. The notices are compared as a whole list, so an extra or reordered one fails
// too.
TEST(Repair, SfcAsksCreatesARestorePointAndRuns) {
    const auto o = run("sfc", {});
    EXPECT_EQ(o.boxes, (std::vector<std::string>{"SFC"}));
    EXPECT_EQ(o.lines, (std::vector<std::string>{kRestorePointLine, "cmd.exe /C sfc /scannow"}));
    EXPECT_EQ(o.notices, (std::vector<Raised>{{"Notice", "Creating restore point before SFC..."},
                                              {"Done", "Restore point created."},
                                              {"Notice", "SFC running. Leave the app open."},
                                              {"Done", "SFC finished."}}));
}

// The run without elevation proves the order: if the Administrator check came first, its "needs
// Administrator" notice would stand here instead.
TEST(Repair, SfcWhileWindowsUpdateWorksIsRefusedBeforeTheAdminGate) {
    for (bool elevated : {true, false}) {
        const auto o = run("sfc", {.elevated = elevated, .updateBusy = true});
        EXPECT_TRUE(o.lines.empty());
        EXPECT_TRUE(o.boxes.empty());
        EXPECT_EQ(o.notices, (std::vector<Raised>{{"Notice", "Windows Update is busy. Don't run SFC now."}}));
    }
}

// Only the last command is compared, because the restore point runs ahead of DISM.
TEST(Repair, DismHasNoUpdateGate) {
    const auto o = run("dism", {.updateBusy = true});
    EXPECT_EQ(o.boxes, (std::vector<std::string>{"DISM"}));
    EXPECT_EQ(o.lines.back(), "cmd.exe /C DISM /Online /Cleanup-Image /RestoreHealth");
    EXPECT_EQ(o.notices.back(), (Raised{"Done", "DISM finished."}));
}

// DISM /RestoreHealth as it ends on a PC whose component store it cannot mend.
const std::string kDismSourceMissing =
    "\r\nDeployment Image Servicing and Management tool\r\nVersion: 10.0.19041.3636\r\n\r\nImage Version: "
    "10.0.19045.4291\r\n\r\n[===========================84.9%=================         ] \r\nError: 0x800f081f\r\n\r\n"
    "The source files could not be found. \r\nUse the \"Source\" option to specify the location of the files that "
    "are required to restore the feature. For more information on specifying a source location, see "
    "https://go.microsoft.com/fwlink/?LinkId=243077.\r\n\r\nThe DISM log file can be found at "
    "C:\\WINDOWS\\Logs\\DISM\\dism.log\r\n";

// The exit code picks the closing notice: 0 is success, 3010 is success that needs a restart, and
// other codes are failures. Codes of the 0x800f.... kind are shown in hex and small ones such as
// 87 in decimal. As an int, 0x800f081f is negative (-2146498529), hence the casts and the need to
// format it as unsigned.
TEST(Repair, DismSaysWhatItsExitCodeMeans) {
    const struct {
        const char* cmd;
        int exit;
        std::string output;
        Raised last;
    } cases[] = {
        {"dism", 0, "The restore operation completed successfully.\r\n", {"Done", "DISM finished."}},
        {"dism",
         3010,
         "The restore operation completed successfully.\r\n",
         {"Done", "DISM finished. Restart Windows to complete it."}},
        {"dism",
         static_cast<int>(0x800f081fu),
         kDismSourceMissing,
         {"Issue",
          "DISM could not repair the image (error 0x800f081f): the repair source was not found. Check the internet "
          "connection or Windows Update, then try again."}},
        // The same end in German: the code, not the words, decides.
        {"dism",
         static_cast<int>(0x800f081fu),
         "Fehler: 0x800f081f\r\n\r\nDie Quelldateien wurden nicht gefunden.\r\n",
         {"Issue",
          "DISM could not repair the image (error 0x800f081f): the repair source was not found. Check the internet "
          "connection or Windows Update, then try again."}},
        {"dism",
         87,
         "Error: 87\r\n\r\nThe parameter is incorrect.\r\n",
         {"Issue", "DISM could not repair the image (error 87). Restart Windows, then try again."}},
        {"componentCleanup",
         static_cast<int>(0x800f0806u),
         "Error: 0x800f0806\r\n",
         {"Issue", "Component cleanup failed (error 0x800f0806). Restart Windows, then try again."}},
    };
    for (const auto& c : cases) {
        // The pattern wants DISM right after "/C", so the failing exit code reaches the repair
        // tool and not the restore point command before it.
        const auto o =
            run(c.cmd, {.tool = {{"match", "cmd\\.exe /C DISM .*"}, {"exit", c.exit}, {"output", c.output}}});
        // Has to be an ASSERT: back() on an empty vector is undefined, so the case must stop here.
        ASSERT_FALSE(o.notices.empty()) << c.exit;
        EXPECT_EQ(o.notices.back(), c.last) << c.exit;
    }
}

// CBS.log as SFC leaves it: an older run that could not mend a file, then
// this run's own lines (the run starts at 10:00:00).
const std::string kEarlierRunUnrepaired =
    "2024-04-30 18:12:40, Info                  CSI    00000008 [SR] Verifying 100 components\r\n"
    "2024-04-30 18:12:44, Info                  CSI    0000000c [SR] Could not reproject corrupted file "
    "\\??\\C:\\WINDOWS\\System32\\\\msvcp_win.dll; source file in store is also corrupted\r\n"
    "2024-04-30 18:13:02, Info                  CSI    0000000f [SR] Verify complete\r\n";
// Ends in "Verify complete" with no complaint between. The CBS line at the top shows that other
// components write to the same log, so not every line of the run carries [SR].
const std::string kThisRunClean =
    "2024-05-01 10:00:04, Info                  CBS    TI: --- Initializing Trusted Installer ---\r\n"
    "2024-05-01 10:00:05, Info                  CSI    00000010 [SR] Verifying 100 components\r\n"
    "2024-05-01 10:00:05, Info                  CSI    00000011 [SR] Beginning Verify and Repair transaction\r\n"
    "2024-05-01 10:09:51, Info                  CSI    00000013 [SR] Verify complete\r\n";
// Holds both "Cannot repair member file" and "Could not reproject corrupted file". The
// unprotected-file sample below has the first without the second, so the first alone must not
// count as damage.
const std::string kThisRunUnrepaired =
    "2024-05-01 10:00:05, Info                  CSI    00000010 [SR] Verifying 100 components\r\n"
    "2024-05-01 10:00:07, Info                  CSI    00000013 [SR] Cannot repair member file [l:11]'dxgkrnl.sys' "
    "of Microsoft-Windows-DxgKrnl, version 10.0.19041.3636, arch amd64, nonSxS, pkt {l:8 b:31bf3856ad364e35} in "
    "the store, hash mismatch\r\n"
    "2024-05-01 10:00:07, Info                  CSI    00000014 [SR] This component was referenced by "
    "[l:96]'Microsoft-Windows-Client-Features-Package0416~31bf3856ad364e35~amd64~~10.0.19041.3636.Client'\r\n"
    "2024-05-01 10:00:07, Info                  CSI    00000016 [SR] Could not reproject corrupted file "
    "\\??\\C:\\WINDOWS\\System32\\drivers\\\\dxgkrnl.sys; source file in store is also corrupted\r\n"
    "2024-05-01 10:09:51, Info                  CSI    00000018 [SR] Verify complete\r\n";
// A changed file the store does not protect: "Cannot repair" and still a clean end.
const std::string kThisRunUnprotectedFile =
    "2024-05-01 10:00:05, Info                  CSI    00000142 [SR] Repairing 1 components\r\n"
    "2024-05-01 10:00:05, Info                  CSI    00000145 [SR] Cannot repair member file [l:18{9}]\"img11.jpg\" "
    "of Microsoft-Windows-Shell-Wallpaper-Common, Version = 6.0.5720.0, in the store, hash mismatch\r\n"
    "2024-05-01 10:00:06, Info                  CSI    00000149 [SR] Repair complete\r\n"
    "2024-05-01 10:00:06, Info                  CSI    0000014e [SR] Verify and Repair Transaction completed. All "
    "files and registry keys listed in this transaction  have been successfully repaired\r\n"
    "2024-05-01 10:09:51, Info                  CSI    00000150 [SR] Verify complete\r\n";

// The log lines of this run outrank the exit code in both directions: damage with exit 0 is still
// an Issue, and a completed verify with exit 1 is still finished. The exit code decides when the
// log holds nothing from this run, as in the last case, where the only lines are from the day
// before.
TEST(Repair, SfcReadsItsOwnRunInCbsLogThenItsExitCode) {
    const Raised finished{"Done", "SFC finished."};
    const Raised unrepaired{"Issue",
                            "SFC found damaged system files it could not repair. Run DISM first, then run SFC again."};
    const struct {
        const char* what;
        std::string cbsLog;
        int exit;
        Raised last;
    } cases[] = {
        {"this run left files unrepaired", kEarlierRunUnrepaired + kThisRunUnrepaired, 0, unrepaired},
        {"the same, whatever the exit code", kThisRunUnrepaired, 2, unrepaired},
        {"only an earlier run did", kEarlierRunUnrepaired + kThisRunClean, 0, finished},
        {"an unprotected file changed", kThisRunUnprotectedFile, 0, finished},
        {"no log, exit 0", "", 0, finished},
        {"verified to the end, exit code not 0", kThisRunClean, 1, finished},
        {"never got to verify",
         kEarlierRunUnrepaired,
         1,
         {"Issue", "SFC could not finish the scan (error 1). Restart Windows, run DISM, then run SFC again."}},
    };
    for (const auto& c : cases) {
        // No date is passed here: the frozen clock in run() is what separates the lines of this
        // run from the older ones.
        const auto o =
            run("sfc", {.tool = {{"match", "cmd\\.exe /C sfc /scannow"}, {"exit", c.exit}}, .cbsLog = c.cbsLog});
        ASSERT_FALSE(o.notices.empty()) << c.what;
        EXPECT_EQ(o.notices.back(), c.last) << c.what;
    }
}

// The check comes before the question, so nobody confirms an action that is then refused. One
// exact notice per command also shows that no restore point was announced.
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

// Confirmation is on by default in Machine, so the missing box is this command's own behaviour.
// The single command line shows that it makes no restore point either.
TEST(Repair, ComponentCleanupAsksNothing) {
    const auto o = run("componentCleanup", {});
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_EQ(o.lines, (std::vector<std::string>{"cmd.exe /C DISM /Online /Cleanup-Image /StartComponentCleanup"}));
    EXPECT_EQ(o.notices, (std::vector<Raised>{{"Done", "Component cleanup requested."}}));
}

// Unlike SFC and DISM, this command has no Administrator check up front: the box and the command
// come even for a standard user. Failure is read from the exit code, as the German output shows,
// and elevation then picks the advice. Both failing rows exit with 1, yet one points to
// Administrator and the other to a restart.
TEST(Repair, ChkdskIsScheduledInAnyLanguageAndSaysSoOnlyWhenItWas) {
    // A pattern, so the dot is escaped; the expected command line in the loop is plain text.
    const std::string line = "cmd\\.exe /C fsutil dirty set C:";
    const struct {
        const char* what;
        bool elevated;
        json tool;
        Raised notice;
    } cases[] = {
        {"set", true, {{"match", line}, {"exit", 0}}, {"Notice", "CHKDSK scheduled."}},
        {"a standard user",
         false,
         {{"match", line}, {"exit", 1}, {"output", "Fehler:  Zugriff verweigert\r\n"}},
         {"Issue",
          "CHKDSK could not be scheduled (error 1). It needs Administrator. Re-run the app elevated (Restart as "
          "Admin)."}},
        {"refused elevated",
         true,
         {{"match", line}, {"exit", 1}},
         {"Issue", "CHKDSK could not be scheduled (error 1). Restart Windows, then try again."}},
    };
    for (const auto& c : cases) {
        const auto o = run("chkdsk", {.elevated = c.elevated, .tool = c.tool});
        EXPECT_EQ(o.boxes, (std::vector<std::string>{"CHKDSK"})) << c.what;
        EXPECT_EQ(o.lines, (std::vector<std::string>{"cmd.exe /C fsutil dirty set C:"})) << c.what;
        EXPECT_EQ(o.notices, (std::vector<Raised>{c.notice})) << c.what;
    }
}

// Turning confirmation off must drop the question and nothing else, so the commands still have to
// run.
TEST(Repair, ConfirmOffSkipsTheBoxes) {
    for (const char* cmd : {"sfc", "dism", "chkdsk"}) {
        const auto o = run(cmd, {.confirm = false});
        EXPECT_TRUE(o.boxes.empty()) << cmd;
        EXPECT_FALSE(o.lines.empty()) << cmd;
    }
}

// Exactly one box means that a refusal is not followed by a second question. The empty command
// list covers the restore point as well: it must wait for the answer.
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
