/*
 * Runs the cleaning actions against a simulated PC and checks what each one moves, deletes, logs
 * and shows. CleanPc fills the disk with files of known size, so that the expected totals can be
 * worked out by hand. A typical test builds the target table, changes ticks or settings, calls the
 * action and then reads back the files, the activity log, the result card and the journal of
 * outside effects such as message boxes and commands. File sizes and row positions are shared by
 * many tests, so a change to either shifts expectations far from where it was made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/shell.hpp"
#include "clean_support.hpp"
#include "cleaning/clean_actions.hpp"
#include "cleaning/clean_targets.hpp"
#include "cleaning/quarantine.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::test {
namespace {

namespace fs = std::filesystem;

// A PC with something in most targets: temp files, web cache, a prefetch
// file, an old Windows install, dumps and thumbnails. Browsers are off.
class CleanPc {
public:
    // machine: the machine.json text.
    explicit CleanPc(const std::string& machine = "{}") {
        // Each test passes just the machine keys it cares about, such as drives, the clock or the
        // dialog answer. The default folder list below is added when the text has no
        // writableFolders of its own.
        pc.machine = nlohmann::json::parse(machine);
        // The system folders a clean takes from, given to this standard user,
        // so the clean itself is what these checks see.
        if (!pc.machine.contains("writableFolders"))
            pc.machine["writableFolders"] = {"C:\\Windows\\Temp", "C:\\Windows\\Prefetch", "C:\\Windows\\Minidump"};
        // User Temp holds 2048 + 1024 = 3072 bytes, which the tests expect as "3.0 KB". The sizes
        // here feed the totals below, and the fill letters differ so a restored file can be told
        // from another.
        pc.file(local("Temp\\setup.log"), std::string(2048, 't'));
        pc.file(local("Temp\\sub\\x.tmp"), std::string(1024, 't'));
        pc.file("C:\\Windows\\Temp\\setup.log", std::string(1024, 'w'));
        pc.file(local("Microsoft\\Windows\\INetCache\\IE\\page.htm"), std::string(512, 'i'));
        pc.file("C:\\Windows\\Prefetch\\GAME.EXE-1.pf", std::string(256, 'p'));
        pc.file("C:\\Windows.old\\Windows\\old.dll", std::string(4096, 'o'));
        pc.file(local("CrashDumps\\game.exe.1234.dmp"), std::string(300, 'd'));
        // The upper-case extension checks that dumps are found whatever the case of their ending.
        // The text file beside it is not listed as a dump, yet a clean of the whole folder takes
        // it too.
        pc.file("C:\\Windows\\Minidump\\121326-01.DMP", std::string(200, 'm'));
        pc.file("C:\\Windows\\Minidump\\notes.txt", "not a dump");
        pc.file(local("Microsoft\\Windows\\Explorer\\thumbcache_256.db"), "thumbs");
        pc.file(local("Microsoft\\Windows\\Explorer\\iconcache_32.db"), "icons");
        // Differs from the real cache files by its capital T alone, so it must survive
        // clearThumbnails.
        pc.file(local("Microsoft\\Windows\\Explorer\\Thumbcache_keep.db"), "case matters");
        pc.file(local("Microsoft\\Windows\\Explorer\\ExplorerStartupLog.etl"), "log");
        // These 700 bytes are the space that the Recycle Bin test expects to win back on C.
        pc.file("C:\\$Recycle.Bin\\S-1-5-21\\$RABC.txt", std::string(700, 'r'));
    }

    // Puts the quiet settings and the browser switches back on every call, and ticks() and
    // notices() call it as well. A test that wants autoRestorePoint on must therefore set it after
    // its last use of these helpers and before the action. Other settings, such as dryRun and
    // confirmClean, are not touched here.
    App& app() {
        App& a = pc.app();
        quietSettings(a);
        Settings& s = a.settings;
        s.scanChrome = s.scanEdge = s.scanBrave = s.scanFirefox = s.scanOperaGX = false;
        return a;
    }

    // One character per table row in row order, so "10010000000" means that rows 0 and 3 of eleven
    // are ticked.
    std::string ticks() {
        std::string t;
        for (const auto& r : CleanTargets::rows(app())) t += r.selected ? '1' : '0';
        return t;
    }

    // The log without its plain lines, which lets a test compare the complete list of outcomes and
    // so catch an unexpected extra one.
    std::vector<Said> notices() {
        auto all = said(app());
        std::erase_if(all, [](const Said& s) { return s.kind == "plain"; });
        return all;
    }

    // Public because tests reach through it to add files, set faults and read the journal.
    TestPc pc;
};

// Covers the two refusals that come before the confirmation box: no table yet, and a table whose
// ticked rows add up to nothing.
TEST(CleanSelected, NeedsAScanAndSomethingTicked) {
    CleanPc c;
    App& app = c.app();
    cleanSelected(app);
    EXPECT_EQ(said(app).back(), (Said{"Notice", "Run a scan first."}));

    // Ticked rows whose folders are empty measure 0 bytes.
    fs::remove_all(c.pc.host(local("Temp")));
    fs::remove_all(c.pc.host("C:\\Windows\\Temp"));
    fs::remove_all(c.pc.host(local("Microsoft\\Windows\\INetCache")));
    fs::remove_all(c.pc.host(local("CrashDumps")));
    // Temp comes back as an empty folder. The other three stay missing, and a row without a folder
    // is not ticked by the scan.
    fs::create_directories(c.pc.host(local("Temp")));
    ASSERT_TRUE(CleanTargets::build(app));
    // Rows 0 and 3, User Temp and LocalAppData Temp, are both ticked because they point at this
    // same folder.
    EXPECT_EQ(c.ticks(), "10010000000");
    cleanSelected(app);
    EXPECT_EQ(said(app).back(), (Said{"Notice", "Nothing selected."}));
    // Confirmation is still on here, so an empty journal shows that the refusal came before the
    // question.
    EXPECT_TRUE(c.pc.journal("messageBox").empty());
}

TEST(CleanSelected, MovesTheTickedRowsReportsEachAndRebuildsTheTable) {
    CleanPc c(R"({"drives": {"C": {"totalBytes": 1000000, "freeBytes": 500000}}})");
    App& app = c.app();
    ASSERT_TRUE(CleanTargets::build(app));
    // The scan leaves Prefetch unticked although its folder exists, so it has to be ticked by
    // hand.
    CleanTargets::toggle(app, 2);  // Prefetch
    // Rows 0 to 5 in order: User Temp, Windows Temp, Prefetch, LocalAppData Temp, INetCache and
    // CrashDumps.
    EXPECT_EQ(c.ticks(), "11111100000");
    cleanSelected(app);

    const auto boxes = c.pc.journal("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["title"], "Clean selected");
    // 3072 + 1024 + 256 + 512 + 300 = 5164 bytes, or 5.04 KB. Counting the shared Temp folder for
    // both of its rows would give 8236 bytes and "~8.0 KB".
    EXPECT_EQ(boxes[0]["text"],
              "Clean ~5.0 KB?\nFiles move to %LOCALAPPDATA%\\Rigwarden\\Quarantine (restoreable).\n"
              "Scope: this Windows account + selected system folders.");
    // LocalAppData Temp is User Temp's folder again: nothing is left there to free.
    EXPECT_EQ(c.notices(), (std::vector<Said>{{"Done", "User Temp freed 3.0 KB"},
                                              {"Done", "Windows Temp freed 1.0 KB"},
                                              {"Done", "Prefetch freed 256.0 B"},
                                              {"Done", "INetCache freed 512.0 B"},
                                              {"Done", "CrashDumps freed 300.0 B"},
                                              {"Done", "Freed ~5.0 KB (quarantined)"}}));
    // A clean takes the contents and leaves the target folder itself in place. Windows.old was not
    // ticked, so it keeps its file.
    EXPECT_FALSE(c.pc.exists(local("Temp\\setup.log")));
    EXPECT_TRUE(c.pc.exists(local("Temp")));
    EXPECT_TRUE(c.pc.exists("C:\\Windows.old\\Windows\\old.dll"));

    const auto sessions = CleanQuarantine::listSessions(app);
    ASSERT_EQ(sessions.size(), 1u);
    // The session is closed once the clean ends, even though its folder stays on disk to be
    // restored.
    EXPECT_TRUE(app.clean.openSession.empty());
    const auto& card = app.clean.card;
    EXPECT_TRUE(card.visible);
    EXPECT_EQ(card.title, "Clean finished");
    EXPECT_EQ(card.freeBefore, 500000u);
    EXPECT_LE(card.freeAfter, card.freeBefore);  // moved on the same drive: only the manifest costs space
    // 500000 / 1024 gives the 488.3 KB before the clean. The session name and the free space
    // afterwards are not fixed values, so they are taken from the run instead of being written
    // out.
    EXPECT_EQ(card.body, "Scope: this Windows account.\nFreed about 5.0 KB\nQuarantine: " + kQuarantine + "\\" +
                             sessions[0] + "\nC: free 488.3 KB \u2192 " + formatSize(card.freeAfter) +
                             "\n\n"
                             "  User Temp  3.0 KB\n  Windows Temp  1.0 KB\n  Prefetch  256.0 B\n"
                             "  INetCache  512.0 B\n  CrashDumps  300.0 B\n");

    // The rebuilt table shows what is left, with the default ticks again.
    EXPECT_EQ(c.ticks(), "11011100000");
    EXPECT_EQ(CleanTargets::rows(app)[0].bytes, 0u);

    // And the restore brings every file back.
    restoreLatest(app);
    // This file lay in a subfolder of Temp, so the restore has to bring back the nested path and
    // not just the top level.
    EXPECT_EQ(c.pc.read(local("Temp\\sub\\x.tmp")), std::string(1024, 't'));
    EXPECT_EQ(c.pc.read("C:\\Windows\\Prefetch\\GAME.EXE-1.pf"), std::string(256, 'p'));
}

// A dry run still goes through the clean and opens a session, but the session folder stays empty,
// without even a manifest.
TEST(CleanSelected, DryRunReportsNothingFreedAndLeavesAnEmptySession) {
    CleanPc c;
    App& app = c.app();
    app.settings.dryRun = true;
    app.settings.confirmClean = false;
    ASSERT_TRUE(CleanTargets::build(app));
    cleanSelected(app);
    // No line per target appears, because nothing was freed from any of them; just the total
    // remains.
    EXPECT_EQ(c.notices(), (std::vector<Said>{{"Done", "Freed ~0.0 B (quarantined)"}}));
    EXPECT_TRUE(c.pc.exists(local("Temp\\setup.log")));
    const auto sessions = CleanQuarantine::listSessions(app);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(fs::is_empty(c.pc.host(kQuarantine + "\\" + sessions[0])));
    EXPECT_TRUE(c.pc.journal("messageBox").empty());
}

// A target that fails in the middle ends the clean. What was moved before it must stay recorded,
// so that it can still be restored.
TEST(CleanSelected, EndsAtATargetWhoseStatusCannotBeReadKeepingWhatMoved) {
    CleanPc c;
    App& app = c.app();
    ASSERT_TRUE(CleanTargets::build(app));
    // Added after the scan, so the row is measured and ticked as usual and the failure strikes
    // during the clean itself.
    c.pc.sim().addFault({"stat", "C:\\Windows\\Temp", platform::FileError::AccessDenied});
    // User Temp is row 0 and is moved first; Windows Temp is row 1 and stops the run. INetCache
    // and CrashDumps are never reached, which is why neither they nor a "Freed" total appear in
    // the log.
    cleanSelected(app);
    // It says where it stopped: a clean that ended early is no success.
    EXPECT_EQ(c.notices(),
              (std::vector<Said>{{"Done", "User Temp freed 3.0 KB"},
                                 {"Issue", "Clean stopped: C:\\Windows\\Temp could not be read (access denied)."}}));
    EXPECT_FALSE(app.clean.card.visible);
    EXPECT_TRUE(app.clean.openSession.empty());
    EXPECT_TRUE(c.pc.exists("C:\\Windows\\Temp\\setup.log"));
    // The restore works from a session that was cut short, so the moves made before the stop were
    // written to its manifest.
    restoreLatest(app);
    EXPECT_EQ(c.pc.read(local("Temp\\setup.log")), std::string(2048, 't'));
}

TEST(CleanSelected, CleansWindowsOldWhenTheUserTicksIt) {
    CleanPc c;
    App& app = c.app();
    ASSERT_TRUE(CleanTargets::build(app));
    // The page sends the row index as text. Windows.old is row 10, the last one, and the scan
    // never ticks it by default.
    dispatch(app, {"scanToggle", "10", "", ""});
    cleanSelected(app);
    EXPECT_FALSE(c.pc.exists("C:\\Windows.old\\Windows\\old.dll"));
    EXPECT_TRUE(c.pc.exists("C:\\Windows.old"));
}

// TEMP is the user's own setting: a clean takes from it only what its restore
// can put back, and never a whole drive, the profile, the program's own data
// folder or the user's documents.
TEST(CleanSelected, TakesFromTempOnlyWhatItsRestoreCanPutBack) {
    // Files that must come through unchanged in each case below, whether the Temp folder is
    // cleaned or skipped. They include the program's own settings and an older quarantine session.
    const std::map<std::string, std::string> kept = {
        {local("Rigwarden\\settings.json"), "{}"},
        {local("Rigwarden\\Quarantine\\20200101-000000\\manifest.tsv"), ""},
        {"C:\\Users\\Gamer\\Documents\\thesis.docx", "thesis"},
        {"C:\\Users\\Gamer\\Pictures\\me.png", "me"},
        {"D:\\Games\\game.exe", "game"},
    };
    const struct {
        // The machine's TEMP value. Some cases end in a backslash and some do not; the notices
        // show the path without it, except for a bare drive such as D:\.
        const char* temp;
        const char* skipped;  // the notice, or null when the folder is cleaned
    } cases[] = {
        {"C:\\Users\\Gamer\\AppData\\Local\\Temp\\", nullptr},
        {"C:\\Users\\Gamer\\Temp", nullptr},
        {"C:\\Temp", "User Temp skipped: C:\\Temp lies outside the profile, and TEMP is cleaned only inside it."},
        {"D:\\Temp\\", "User Temp skipped: D:\\Temp lies outside the profile, and TEMP is cleaned only inside it."},
        {"C:\\Users\\Gamer", "User Temp skipped: C:\\Users\\Gamer is the profile folder."},
        {"C:\\Users", "User Temp skipped: C:\\Users holds the profile folder."},
        {"D:\\", "User Temp skipped: D:\\ is a whole drive."},
        {"C:\\Users\\Gamer\\AppData\\Local",
         "User Temp skipped: C:\\Users\\Gamer\\AppData\\Local holds Rigwarden's data folder."},
        {"C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\Quarantine",
         "User Temp skipped: C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\Quarantine lies inside Rigwarden's data "
         "folder."},
        {"C:\\Users\\Gamer\\Documents", "User Temp skipped: C:\\Users\\Gamer\\Documents is the Documents folder."},
    };
    // Each case gets a fresh plain TestPc, so no file from CleanPc or from an earlier case can
    // affect the outcome.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temp);
        TestPc pc;
        pc.machine["tempFolder"] = c.temp;
        std::string temp = c.temp;
        // Joins correctly for both spellings: "C:\Temp" gives "C:\Temp\junk.tmp", and "D:\" gives
        // "D:\junk.tmp" without a doubled separator.
        if (temp.back() != '\\') temp += '\\';
        const std::string junk = temp + "junk.tmp";
        pc.file(junk, "junk");
        for (const auto& [path, content] : kept) pc.file(path, content);
        App& app = pc.app();
        quietSettings(app);
        ASSERT_TRUE(CleanTargets::build(app));
        // Left unticked by the scan; ticked by hand, the clean still says why it takes nothing.
        EXPECT_EQ(CleanTargets::rows(app).at(0).selected, c.skipped == nullptr);
        CleanTargets::select(app, [](const CleanRow& r) { return r.name == "User Temp"; });
        cleanSelected(app);
        const auto log = said(app);
        // The test of c.skipped has to come first: it is null for cleaned folders, and a
        // std::string must not be built from a null pointer.
        const bool noticed = c.skipped && std::find(log.begin(), log.end(), Said{"Notice", c.skipped}) != log.end();
        EXPECT_EQ(noticed, c.skipped != nullptr);
        // The junk file is still there exactly when the folder was skipped.
        EXPECT_EQ(pc.exists(junk), c.skipped != nullptr);
        for (const auto& [path, content] : kept) EXPECT_EQ(pc.read(path), content) << path;
        if (!c.skipped) {  // what it cleaned goes back
            restoreLatest(app);
            EXPECT_EQ(said(app).back().kind, "Done");
            EXPECT_EQ(pc.read(junk), "junk");
        }
        // The same rule holds for a restore: a skipped folder takes nothing back either.
        const std::string planted = kQuarantine + "\\29991231-235959";
        pc.file(planted + "\\back.tmp", "back");
        pc.file(planted + "\\manifest.tsv", "back.tmp\t" + temp + "back.tmp\r\n");
        std::string error;
        // The restore must report failure for a skipped folder as well as leave the file out of
        // it, so both are checked.
        EXPECT_EQ(CleanQuarantine::restoreSession(app, planted, error), c.skipped == nullptr);
        EXPECT_EQ(pc.exists(temp + "back.tmp"), c.skipped == nullptr);
    }
}

// deepClean is called without a scan, so it has to build the table itself before it ticks
// anything.
TEST(DeepClean, TicksEveryExistingTargetButWindowsOldAndAsksTwice) {
    CleanPc c;
    App& app = c.app();
    deepClean(app);
    const auto boxes = c.pc.journal("messageBox");
    // The first box is deepClean's own and the second comes from cleanSelected, which it runs to
    // do the work.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]["title"], "Deep Clean");
    EXPECT_EQ(boxes[0]["text"], "Caches/logs/dumps. Can take a few minutes.");
    EXPECT_EQ(boxes[1]["title"], "Clean selected");
    EXPECT_TRUE(c.pc.exists("C:\\Windows.old\\Windows\\old.dll"));
    EXPECT_FALSE(c.pc.exists("C:\\Windows\\Prefetch\\GAME.EXE-1.pf"));
    // Deep Clean takes the whole Minidump folder, including the file that is no dump.
    EXPECT_FALSE(c.pc.exists("C:\\Windows\\Minidump\\notes.txt"));
    EXPECT_EQ(c.notices().back(), (Said{"Done", "Deep Clean finished."}));
}

TEST(DeepClean, FinishesEvenWhenCleanSelectedStopsEarly) {
    // The answer "no" would decline any box, so the run gets to its end only if confirmation off
    // really shows none.
    CleanPc c(R"({"dialogAnswer": "no"})");
    App& app = c.app();
    app.settings.confirmClean = false;
    // Empties the simulated C drive and puts back a bare Temp folder. The rows that exist then
    // measure 0 bytes and cleanSelected stops at "Nothing selected."
    fs::remove_all(c.pc.dir() / "drives" / "C");
    fs::create_directories(c.pc.host(local("Temp")));
    deepClean(app);
    EXPECT_EQ(c.notices(), (std::vector<Said>{{"Notice", "Nothing selected."}, {"Done", "Deep Clean finished."}}));
}

// Quick Optimize replaces the user's ticks with its own set, so rows ticked by hand or by the scan
// are not cleaned unless they belong to it.
TEST(QuickOptimize, CleansOnlyTempAndWebCacheRowsThenThumbnailsAndDns) {
    CleanPc c;
    App& app = c.app();
    ASSERT_TRUE(CleanTargets::build(app));
    CleanTargets::toggle(app, 2);  // the user ticked Prefetch
    quickOptimize(app);
    // Rows 0, 1, 3 and 4 remain: both Temp rows of the account, Windows Temp and INetCache.
    // Prefetch and CrashDumps have lost their ticks.
    EXPECT_EQ(c.ticks(), "11011000000");  // the table keeps Quick Optimize's ticks
    EXPECT_TRUE(c.pc.exists("C:\\Windows\\Prefetch\\GAME.EXE-1.pf"));
    EXPECT_TRUE(c.pc.exists(local("CrashDumps\\game.exe.1234.dmp")));
    EXPECT_FALSE(c.pc.exists(local("Temp\\setup.log")));
    EXPECT_FALSE(c.pc.exists("C:\\Windows\\Temp\\setup.log"));
    EXPECT_FALSE(c.pc.exists(local("Microsoft\\Windows\\INetCache\\IE\\page.htm")));
    EXPECT_FALSE(c.pc.exists(local("Microsoft\\Windows\\Explorer\\thumbcache_256.db")));
    // 2048 + 1024 bytes, although the files have already been moved.
    EXPECT_EQ(CleanTargets::rows(app)[0].bytes, 3072u);  // not rebuilt: the sizes before the clean

    const auto commands = c.pc.journal("command");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["line"], "cmd.exe /C ipconfig /flushdns >nul 2>&1");
    // 3072 + 1024 + 512 = 4608 bytes, or 4.5 KB; the thumbnails are not counted in. Unlike
    // cleanSelected, it logs no line per target. The flush command was journalled, yet the summary
    // says "not flushed", so running the command is not enough to claim success.
    EXPECT_EQ(c.notices(),
              (std::vector<Said>{
                  {"Done", "Thumbnails cleared."},
                  {"Done", "Quick Optimize done: ~4.5 KB moved to quarantine, thumbnails cleared, DNS not flushed."}}));
    EXPECT_EQ(app.clean.card.title, "Quick Optimize");
    // Just the start is compared, because the free space that follows depends on the run.
    EXPECT_TRUE(startsWith(app.clean.card.body, "Temps, thumbnails, DNS.\nAbout 4.5 KB cleaned.\nC: "));
}

// The dry run covers files alone: nothing is moved or deleted, while the one command still goes
// out.
TEST(QuickOptimize, DryRunMovesNothingButStillFlushesDns) {
    CleanPc c;
    App& app = c.app();
    app.settings.dryRun = true;
    quickOptimize(app);
    EXPECT_TRUE(c.pc.exists(local("Temp\\setup.log")));
    EXPECT_TRUE(c.pc.exists(local("Microsoft\\Windows\\Explorer\\thumbcache_256.db")));
    EXPECT_EQ(c.pc.journal("command").size(), 1u);
    EXPECT_TRUE(startsWith(app.clean.card.body, "Temps, thumbnails, DNS.\nAbout 0.0 B cleaned."));
    EXPECT_TRUE(startsWith(c.notices().back().text, "Quick Optimize done: ~0.0 B would move to quarantine (dry run)"));
}

TEST(QuickOptimize, TheSundayScheduleRunsIt) {
    // 03:20 lies within the scheduled hour 3, so the check must match on the hour and not on the
    // exact minute.
    CleanPc c(R"({"clock": "2026-12-13T03:20:00"})");  // a Sunday
    App& app = c.app();
    app.settings.scheduleOn = true;
    app.settings.scheduleHour = 3;
    scheduledCleanCheck(app);
    // The scheduled run works as a background task, so the files and the log can be read only
    // after it has ended.
    app.tasks.wait();
    EXPECT_FALSE(c.pc.exists(local("Temp\\setup.log")));
    EXPECT_TRUE(startsWith(c.notices().back().text, "Quick Optimize done: ~"));
}

TEST(Thumbnails, RemovesOnlyTheCacheFilesByCaseSensitivePrefix) {
    CleanPc c;
    App& app = c.app();
    clearThumbnails(app);
    // Both cache prefixes are matched in lower case. Everything else in the folder, such as the
    // Explorer log, stays.
    const std::string dir = local("Microsoft\\Windows\\Explorer\\");
    EXPECT_FALSE(c.pc.exists(dir + "thumbcache_256.db"));
    EXPECT_FALSE(c.pc.exists(dir + "iconcache_32.db"));
    EXPECT_TRUE(c.pc.exists(dir + "Thumbcache_keep.db"));
    EXPECT_TRUE(c.pc.exists(dir + "ExplorerStartupLog.etl"));
    EXPECT_EQ(c.notices(), (std::vector<Said>{{"Done", "Thumbnails cleared."}}));
}

TEST(RecycleBin, EmptiesEveryDriveBinAndShowsTheSpaceWon) {
    CleanPc c(R"({"drives": {"C": {"totalBytes": 1048576, "freeBytes": 1000}}})");
    // Drive D is known here just through this file, and its bin must be emptied as well.
    c.pc.file("D:\\$Recycle.Bin\\S-1-5-21\\$Rxyz.bin", "d");
    App& app = c.app();
    emptyRecycleBin(app);
    EXPECT_FALSE(c.pc.exists("C:\\$Recycle.Bin\\S-1-5-21\\$RABC.txt"));
    EXPECT_FALSE(c.pc.exists("D:\\$Recycle.Bin\\S-1-5-21\\$Rxyz.bin"));
    EXPECT_EQ(c.pc.journal("messageBox")[0]["text"], "Empty Recycle Bin? Cannot undo.");
    EXPECT_EQ(app.clean.card.title, "Recycle Bin");
    // 1000 free bytes plus the 700 from the bin make 1700, or 1.7 KB. The byte won on D does not
    // count towards C.
    EXPECT_EQ(app.clean.card.body, "Emptied.\nC: 1000.0 B \u2192 1.7 KB");
    EXPECT_EQ(c.notices(), (std::vector<Said>{{"Done", "Recycle Bin emptied."}}));

    copyReport(app);
    // The report is the last card's title and body followed by a version line, taken from
    // versionText() so that a new release does not break the test.
    EXPECT_EQ(c.pc.journal("clipboard").back()["text"],
              "Recycle Bin\nEmptied.\nC: 1000.0 B \u2192 1.7 KB\nRigwarden " + versionText() + "\n");
    EXPECT_EQ(c.notices().back(), (Said{"Done", "Report copied."}));
}

TEST(RecycleBin, DryRunLeavesTheBinAlone) {
    CleanPc c;
    App& app = c.app();
    app.settings.dryRun = true;
    emptyRecycleBin(app);
    EXPECT_TRUE(c.pc.exists("C:\\$Recycle.Bin\\S-1-5-21\\$RABC.txt"));
    // No request to empty the bin may be made at all, which the surviving file alone would not
    // prove.
    EXPECT_TRUE(c.pc.journal("recycleBin").empty());
    EXPECT_EQ(c.notices(), (std::vector<Said>{{"Done", "Recycle Bin emptied."}}));
}

TEST(CrashDumps, ListsDumpsOfBothFoldersAndDeletesThem) {
    CleanPc c;
    c.pc.file(local("CrashDumps\\shared.MDMP"), "12");
    c.pc.file(local("CrashDumps\\locked.dmp"), "1234");
    // Removing any path that ends in locked.dmp fails. The listing is not affected, so the dump
    // still shows up in the list.
    c.pc.machine["faults"] = {{{"op", "remove"}, {"path", "*locked.dmp"}}};
    App& app = c.app();
    CrashDumps::refresh(app);
    std::vector<std::string> paths;
    for (const auto& d : app.clean.dumps) paths.push_back(d.path);
    // The Minidump folder comes first, then CrashDumps in name order. Both .DMP and .MDMP count as
    // dumps, and notes.txt is left out.
    EXPECT_EQ(paths,
              (std::vector<std::string>{"C:\\Windows\\Minidump\\121326-01.DMP", local("CrashDumps\\game.exe.1234.dmp"),
                                        local("CrashDumps\\locked.dmp"), local("CrashDumps\\shared.MDMP")}));
    EXPECT_EQ(app.clean.dumps[0].bytes, 200u);
    EXPECT_EQ(app.clean.dumps[0].date.size(), 10u);

    deleteCrashDumps(app);  // the dump that cannot be removed is left out of the total
    // 200 + 300 + 2 bytes; the locked file's 4 would have made it 506.
    EXPECT_EQ(c.notices(), (std::vector<Said>{{"Done", "Removed dumps totaling 502.0 B"}}));
    // The list is refreshed after the deletion, so it holds just the dump that is still on disk.
    ASSERT_EQ(app.clean.dumps.size(), 1u);
    EXPECT_EQ(app.clean.dumps[0].path, local("CrashDumps\\locked.dmp"));
}

TEST(CrashDumps, DryRunReportsTheFullTotalAndDeletesNothing) {
    CleanPc c;
    App& app = c.app();
    app.settings.dryRun = true;
    // Called without a refresh, so the action lists the dumps itself: 300 + 200 = 500 bytes.
    deleteCrashDumps(app);
    EXPECT_EQ(c.notices(), (std::vector<Said>{{"Done", "Removed dumps totaling 500.0 B"}}));
    EXPECT_EQ(app.clean.dumps.size(), 2u);
}

// Family mode, then the game lock, then the confirmation box, then the restore point.
TEST(CleanGates, RefuseInOrderAndADeclinedBoxEndsSilently) {
    // Each row sets the gates, names the answer to the box and lists the exact notices and
    // effects. Rows with several gates closed at once show which one speaks first: with family
    // mode, lock and game all on, deepClean reports family mode, while cleanSelected ignores it
    // and reports the game.
    const struct {
        const char* name;
        void (*action)(App&);
        // The lock matters only while a game runs: Quick Optimize goes ahead with gameLock on and
        // no game, and with a game running and gameLock off it gets as far as the box.
        bool family, gameLock, gameRunning;
        const char* answer;
        std::vector<Said> notices;
        // Balloons are left out. For the accepted Quick Optimize the two commands are the restore
        // point and then the DNS flush, since the same action without a restore point journals
        // just one.
        std::vector<std::string> effects;  // journal kinds in order
        bool acts;                         // the action went ahead and changed files
    } cases[] = {
        {"deep clean: family mode comes first",
         deepClean,
         true,
         true,
         true,
         "yes",
         {{"Notice", "Family mode \u2014 Deep Clean locked."}},
         {},
         false},
        {"deep clean: the game lock",
         deepClean,
         false,
         true,
         true,
         "yes",
         {{"Notice", "Game running \u2014 deep clean paused."}},
         {},
         false},
        {"clean selected: the game lock",
         cleanSelected,
         true,
         true,
         true,
         "yes",
         {{"Notice", "Game running \u2014 clean paused."}},
         {},
         false},
        {"quick optimize: the game lock",
         quickOptimize,
         false,
         true,
         true,
         "yes",
         {{"Notice", "Game running \u2014 optimize paused."}},
         {},
         false},
        {"dumps: family mode",
         deleteCrashDumps,
         true,
         true,
         true,
         "yes",
         {{"Notice", "Family mode \u2014 dumps left alone."}},
         {},
         false},
        {"quick optimize: a game without the lock", quickOptimize, false, false, true, "no", {}, {"messageBox"}, false},
        {"quick optimize: yes, then the restore point",
         quickOptimize,
         false,
         true,
         false,
         "yes",
         {{"Notice", "Creating restore point before Quick Optimize..."},
          {"Notice", "Restore point skipped/failed."},
          {"Done", "Thumbnails cleared."},
          {"Done", "Quick Optimize done: ~4.5 KB moved to quarantine, thumbnails cleared, DNS not flushed."}},
         {"messageBox", "command", "command"},
         true},
        {"recycle bin: no keeps the bin", emptyRecycleBin, true, true, true, "no", {}, {"messageBox"}, false},
        {"thumbnails: no gates", clearThumbnails, true, true, true, "no", {{"Done", "Thumbnails cleared."}}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanPc pc(std::string(R"({"dialogAnswer": ")") + c.answer + "\"}");
        App& app = pc.app();
        app.settings.familyMode = c.family;
        app.settings.gameLock = c.gameLock;
        // Set after app(), which turns it off, and before the action. The later pc.notices() turns
        // it off again, which no longer matters by then.
        app.settings.autoRestorePoint = true;
        app.games.running = c.gameRunning;
        c.action(app);
        EXPECT_EQ(pc.notices(), c.notices);
        std::vector<std::string> kinds;
        for (const auto& j : pc.pc.journal())
            if (j["kind"] != "balloon") kinds.push_back(j["kind"]);
        EXPECT_EQ(kinds, c.effects);
        // The remaining checks apply to refused or declined actions: the bin, Temp and the dumps
        // must all be untouched.
        if (c.acts) continue;
        EXPECT_TRUE(pc.pc.exists("C:\\$Recycle.Bin\\S-1-5-21\\$RABC.txt"));
        EXPECT_TRUE(pc.pc.exists(local("Temp\\setup.log")));
        EXPECT_TRUE(pc.pc.exists(local("CrashDumps\\game.exe.1234.dmp")));
    }
}

TEST(CleanGates, NoBoxAtAllWithConfirmationOff) {
    for (auto action : {cleanSelected, quickOptimize, deepClean, emptyRecycleBin, emptyQuarantine}) {
        CleanPc c;
        App& app = c.app();
        app.settings.confirmClean = false;
        // Without a table cleanSelected would stop at "Run a scan first." and show no box for the
        // wrong reason.
        ASSERT_TRUE(CleanTargets::build(app));
        action(app);
        EXPECT_TRUE(c.pc.journal("messageBox").empty());
    }
}

TEST(DriveSpace, ListsEachDriveThatAnswers) {
    CleanPc c(
        R"({"drives": {"C": {"totalBytes": 2048, "freeBytes": 1024}, "E": {"totalBytes": 4096, "freeBytes": 0}}})");
    App& app = c.app();
    showDriveSpace(app);
    // Free space comes before the total. Drive C cannot show this, as 1024 bytes are both free and
    // used there, but the full drive E can: 0 free of 4096.
    EXPECT_EQ(c.notices(), (std::vector<Said>{{"Done", "C:\\  1.0 KB / 2.0 KB"}, {"Done", "E:\\  0.0 B / 4.0 KB"}}));
}

TEST(CleanCommands, PageCommandsRunTheirActions) {
    CleanPc c;
    App& app = c.app();
    app.settings.confirmClean = false;
    // The commands run in this order on one PC and build on each other. The scan gives
    // cleanSelected its ticks, the restore brings back the Temp files and the dumps it moved, and
    // deleteDumps then has a dump to delete.
    const struct {
        const char* cmd;
        std::function<bool()> done;
    } cases[] = {
        {"scan", [&] { return !CleanTargets::rows(app).empty(); }},
        {"cleanSelected", [&] { return !c.pc.exists(local("Temp\\setup.log")); }},
        {"quarantineRestore", [&] { return c.pc.exists(local("Temp\\setup.log")); }},
        {"thumbnails", [&] { return !c.pc.exists(local("Microsoft\\Windows\\Explorer\\iconcache_32.db")); }},
        {"deleteDumps", [&] { return !c.pc.exists(local("CrashDumps\\game.exe.1234.dmp")); }},
        {"recycle", [&] { return !c.pc.exists("C:\\$Recycle.Bin\\S-1-5-21\\$RABC.txt"); }},
        {"storageScan", [&] { return !app.clean.folders.empty(); }},
        {"quarantineEmpty", [&] { return CleanQuarantine::listSessions(app).empty(); }},
        {"quickOptimize", [&] { return app.clean.card.title == "Quick Optimize"; }},
        {"deepClean",
         [&] {
             return c.notices().back() == Said{"Done", "Deep Clean finished."};
         }},
    };
    for (const auto& k : cases) {
        dispatch(app, {k.cmd, "", "", ""});
        // Lets a command's background work end before its result is read and before the next
        // command starts.
        app.tasks.wait();
        EXPECT_TRUE(k.done()) << k.cmd;
    }
}

}  // namespace
}  // namespace rgw::test
