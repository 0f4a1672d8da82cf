/*
 * Checks the shared helpers under the system tools: building and quoting command lines, restore
 * points, the Administrator check, the system snapshot, GPU driver age, and the receipt and
 * clipboard. Each test sets facts on a simulated PC, calls a helper directly and reads the log,
 * balloons, toasts or app state it leaves. Facts go in before the call that reads them, and a
 * second PC is used where other facts are needed. Log texts are compared after substr(11), which
 * cuts the prefix in front of the message.
 */
#include <gtest/gtest.h>

#include "services/clipboard.hpp"
#include "services/command_runner.hpp"
#include "support/test_pc.hpp"
#include "systools/system_snapshot.hpp"

namespace rgw {
namespace {

// The first word is compared as a whole and without regard to case: "CMD.EXE" passes unchanged,
// while "cmdx" merely begins with cmd and gets the prefix.
TEST(CommandRunner, PrefixesCmdUnlessTheCommandIsCmdOrPowerShell) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ipconfig /flushdns >nul 2>&1", "cmd.exe /C ipconfig /flushdns >nul 2>&1"},
        {"PowerShell -NoProfile", "PowerShell -NoProfile"},
        {"CMD.EXE /C echo", "CMD.EXE /C echo"},
        {"cmdx", "cmd.exe /C cmdx"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandRunner::fullCommandLine(c.in), c.out);
}

TEST(RestorePoint, FollowsTheSettingAndTheExitCode) {
    test::TestPc pc;
    pc.command("powershell .*Checkpoint-Computer -Description 'Rigwarden'.*", 0);
    App& app = pc.app();
    RestorePoint::create(app, "clean");
    EXPECT_EQ(app.log.lines().at(0).text.substr(11), "Creating restore point before clean...");
    EXPECT_EQ(app.log.newest().substr(11), "Restore point created.");

    app.settings.autoRestorePoint = false;
    // Counted before the call, so an equal count afterwards proves that the setting stopped the
    // command itself and not just its message.
    const auto commands = pc.journal("command").size();
    RestorePoint::create(app, "manual");
    EXPECT_EQ(pc.journal("command").size(), commands);

    test::TestPc failing;  // no answer: the command exits 1
    App& other = failing.app();
    RestorePoint::create(other, "Deep Clean");
    EXPECT_EQ(other.log.newest().substr(11), "Restore point skipped/failed.");
}

// The exit code is looked at first, and the marker line counts only with exit 3: the last case has
// a readable date but exit 1, so it gets the general text. The date must have the ISO form, as
// 2024-05-01T09:12:44, which is shown cut to the minute as "2024-05-01 09:12". A local form such
// as 01.05.2024 falls back to the general text.
TEST(RestorePoint, SaysWhenWindowsMadeNoNewPoint) {
    // Within a day of the last point Windows makes none and Checkpoint-Computer
    // still succeeds; the command then exits 3 and names the newest point.
    const std::string none = "Restore point skipped/failed.";
    const struct {
        int exit;
        std::string output;
        std::string kind, text;
    } cases[] = {
        {0, "", "Done", "Restore point created."},
        {3, "RGW-NEWEST-POINT 2024-05-01T09:12:44\r\n", "Notice",
         "No new restore point was made: the last one is from 2024-05-01 09:12, and Windows makes at most one a day."},
        {3, "RGW-NEWEST-POINT 01.05.2024 09:12\r\n", "Notice", none},
        {3, "", "Notice", none},
        {1,
         "Checkpoint-Computer : Der Dienst kann nicht gestartet werden, da er deaktiviert ist.\r\n"
         "RGW-NEWEST-POINT 2024-05-01T09:12:44\r\n",
         "Notice", none},
    };
    for (const auto& c : cases) {
        test::TestPc pc;
        pc.command("powershell .*Get-ComputerRestorePoint.*Checkpoint-Computer -Description 'Rigwarden'.*", c.exit,
                   c.output);
        App& app = pc.app();
        RestorePoint::create(app, "clean");
        const auto balloons = pc.journal("balloon");
        // The first balloon announces the attempt and the second gives the result; the ASSERT
        // keeps [1] within range.
        ASSERT_EQ(balloons.size(), 2u) << c.output;
        EXPECT_EQ(balloons[1].value("title", ""), c.kind) << c.output;
        EXPECT_EQ(balloons[1].value("text", ""), c.text) << c.output;
    }
}

// The decision rests on app.sys.admin, which the snapshot fills in. Setting the flag by hand is
// therefore enough to pass, and a caller needs a snapshot before it asks.
TEST(RequireAdmin, RefusesWithTheLabel) {
    test::TestPc pc;
    App& app = pc.app();
    systools::refreshSnapshot(app);
    EXPECT_FALSE(requireAdmin(app, "Winsock reset"));
    EXPECT_EQ(app.log.newest().substr(11),
              "Winsock reset needs Administrator. Re-run the app elevated (Restart as Admin).");
    app.sys.admin = true;
    EXPECT_TRUE(requireAdmin(app, "Winsock reset"));
}

// Inside quotes cmd takes & literally, so it may stay. A quote would end the quoted part, % is
// expanded even within quotes and a line break ends the command, so these are refused with false
// instead of being escaped.
TEST(CmdQuoting, RefusesWhatCmdCouldStillExpand) {
    std::string q;
    EXPECT_TRUE(quoteCmdArgument("Ethernet 2 & calc", q));
    EXPECT_EQ(q, "\"Ethernet 2 & calc\"");
    for (const char* bad : {"Wi-Fi \"x", "100%", "%PATH%", "a\nb"}) EXPECT_FALSE(quoteCmdArgument(bad, q)) << bad;
}

// Both a pending reboot and a busy update are set here, and the reboot text wins. The second PC
// has just the update, which brings out the staging text.
TEST(SystemSnapshot, RebootUpdateAndPowerFacts) {
    test::TestPc pc;
    pc.reg("HKEY_LOCAL_MACHINE",
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto "
           "Update\\RebootRequired]\n");
    pc.machine["processes"] = {{{"pid", 40}, {"name", "TiWorker.exe"}}};
    pc.machine["onBattery"] = true;
    // Used space is 1000 - 250 = 750 of 1000 bytes, the 75 percent expected below.
    pc.machine["drives"] = {{"C", {{"totalBytes", 1000}, {"freeBytes", 250}}}};
    App& app = pc.app();
    systools::refreshSnapshot(app);
    EXPECT_TRUE(app.sys.rebootPending);
    EXPECT_TRUE(app.sys.updateBusy);
    EXPECT_EQ(app.sys.updateLine, "Windows wants a reboot.");
    EXPECT_EQ(app.sys.powerLine, "Laptop on battery \u2014 High Performance skipped.");
    EXPECT_EQ(app.sys.diskUsedPercent(), 75);

    test::TestPc desk;
    desk.machine["processes"] = {{{"pid", 40}, {"name", "TiWorker.exe"}}};
    App& d = desk.app();
    systools::refreshSnapshot(d);
    EXPECT_EQ(d.sys.updateLine, "Windows Update is staging files \u2014 DISM/SFC paused.");
    EXPECT_EQ(d.sys.powerLine, "Desktop / AC \u2014 full tools available.");
}

// The driver date goes in as month, day, year, the order of DriverDate, and today as year, month,
// day. Months count as 30 days: from 15 June to 20 August is 2 * 30 + 5 = 65, where a calendar
// gives 66. A driver date in the future yields 0, not a negative age.
TEST(GpuDriver, AgeArithmeticAndNoticeKind) {
    EXPECT_EQ(systools::driverAgeDays(6, 15, 2025, 2025, 8, 20), 65);
    EXPECT_EQ(systools::driverAgeDays(6, 15, 2025, 2025, 8, 10), 55);
    EXPECT_EQ(systools::driverAgeDays(6, 15, 2027, 2025, 8, 10), 0);

    const std::string cls =
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
    test::TestPc pc;
    // The same dates as in the first check above, so the 65 days in the log can be traced to that
    // sum.
    pc.machine["clock"] = "2025-08-20T12:00:00";
    // The basic adapter comes first on purpose: it must be passed over for the real card in the
    // next subkey.
    pc.reg("HKEY_LOCAL_MACHINE",
           cls + "\\0000]\n\"DriverDesc\"=\"Microsoft Basic Display Adapter\"\n" + cls +
               "\\0001]\n\"DriverDesc\"=\"NVIDIA GeForce RTX 4070\"\n\"DriverVersion\"=\"32.0.15.6094\"\n"
               "\"DriverDate\"=\"6-15-2025\"\n\"ProviderName\"=\"NVIDIA\"\n");
    App& app = pc.app();
    systools::checkGpuDriver(app);
    EXPECT_EQ(app.log.newest().substr(11), "GPU driver 65 days old \u2014 NVIDIA Game Ready 32.0.15.6094");
    EXPECT_EQ(app.log.toasts().back().title, "Notice");
    EXPECT_EQ(app.edge.drvAge, "65 days old");

    // With nothing but the basic adapter the class key is readable but names no vendor driver, so
    // the details stay empty. The PC after it has no class key, which is reported as a failed
    // read.
    test::TestPc basic;
    basic.reg("HKEY_LOCAL_MACHINE", cls + "\\0000]\n\"DriverDesc\"=\"Microsoft Basic Display Adapter\"\n");
    App& b = basic.app();
    systools::checkGpuDriver(b);
    EXPECT_EQ(b.log.newest().substr(11), "GPU driver:  ");
    EXPECT_EQ(b.edge.drvKind, "Unknown");

    test::TestPc none;
    App& n = none.app();
    systools::checkGpuDriver(n);
    EXPECT_EQ(n.log.newest().substr(11), "Could not read display driver class.");
}

// A text in app.edge.receipt takes precedence and is copied as it is; otherwise the receipt is
// built from the snapshot. The frozen clock makes its time line predictable.
TEST(Receipt, CopiesTheSystemReceiptOrTheReadinessLine) {
    test::TestPc pc;
    pc.machine["clock"] = "2026-12-13T10:11:12";
    pc.machine["clockFrozen"] = true;
    App& app = pc.app();
    systools::refreshSnapshot(app);
    systools::copyReceipt(app);
    EXPECT_EQ(pc.sim().shell.clipboard(), "Rigwarden receipt\n10:11:12\nRIGWARDEN-PC\nC: free 128.0 GB\nRAM 42%\n\n");
    EXPECT_EQ(app.log.newest().substr(11), "Receipt copied \u2014 paste it in Discord.");
    app.edge.receipt = "READY: val";
    systools::copyReceipt(app);
    EXPECT_EQ(pc.sim().shell.clipboard(), "READY: val");
    systools::clearClipboard(app);
    EXPECT_EQ(pc.sim().shell.clipboard(), "");
    EXPECT_EQ(app.log.newest().substr(11), "Clipboard cleared.");
}

// Another program can hold the Windows clipboard open, so a copy may fail on a healthy PC. The
// user has to hear of it, or would paste old content.
TEST(Clipboard, BusyClipboardIsAnIssue) {
    test::TestPc pc;
    pc.machine["clipboardBusy"] = true;
    App& app = pc.app();
    systools::copyToClipboard(app, "x");
    EXPECT_EQ(app.log.newest().substr(11), "Clipboard failed.");
    systools::copyToClipboard(app, "");
    EXPECT_EQ(app.log.toasts().back().title, "Issue");
}

}  // namespace
}  // namespace rgw
