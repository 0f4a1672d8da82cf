/*
 * Runs the clean table, the scan, path measuring, path removal and the top-folder listing against
 * a simulated PC whose Windows paths map to real files on the host. A test plants files, settings
 * and faults on a TestPc, takes the App from it, runs one operation and checks the rows, log
 * lines, history or disk that result. CleanTargets::build fills the table held in the app, and
 * rows, selectedBytes and the scanToggle command then work on that table, so a changed setting or
 * fault shows only after another build. Many checks use fixed row indices, which hold only while
 * the eleven fixed rows come first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "clean_support.hpp"
#include "cleaning/clean_targets.hpp"
#include "common/text.hpp"
#include "persistence/store_file.hpp"
#include "platform/file_tree.hpp"
#include "services/remove_path.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::test {
namespace {

namespace fs = std::filesystem;

// Sets the five browser flags alike. With all of them off the table is just the eleven fixed rows,
// which keeps indices and counts predictable.
void browsers(App& app, bool on) {
    Settings& s = app.settings;
    s.scanChrome = s.scanEdge = s.scanBrave = s.scanFirefox = s.scanOperaGX = on;
}

// Keeps the table's order, so a test can check positions as well as which rows are present.
std::vector<std::string> names(App& app) {
    std::vector<std::string> out;
    for (const auto& r : CleanTargets::rows(app)) out.push_back(r.name);
    return out;
}

TEST(CleanTargets, FixedRowsKeepTheirOrderAndTickOnlyExistingDefaultRows) {
    TestPc pc;
    pc.file(local("Temp\\a.tmp"), "12345");
    pc.file(local("Temp\\sub\\b.tmp"), "678");
    pc.file("C:\\Windows\\Prefetch\\GAME.EXE-1.pf", "ab");
    pc.file("C:\\Windows.old\\Windows\\x.dll", "abcdefgh");
    App& app = pc.app();
    browsers(app, false);
    ASSERT_TRUE(CleanTargets::build(app));

    // A row is ticked only when it is on by default and its folder exists, so Windows Temp and
    // Prefetch each fail one half of that. The 8 bytes of User Temp are 5 from a.tmp plus 3 from
    // sub\b.tmp, which shows that subfolders count.
    const struct {
        const char* name;
        const char* path;
        bool exists, selected;
        uint64_t bytes;
    } want[] = {
        {"User Temp", "C:\\Users\\Gamer\\AppData\\Local\\Temp", true, true, 8},
        {"Windows Temp", "C:\\Windows\\Temp", false, false, 0},  // on by default, but missing
        {"Prefetch", "C:\\Windows\\Prefetch", true, false, 2},   // exists, off by default
        {"LocalAppData Temp", "C:\\Users\\Gamer\\AppData\\Local\\Temp", true, true, 8},
        {"INetCache", "C:\\Users\\Gamer\\AppData\\Local\\Microsoft\\Windows\\INetCache", false, false, 0},
        {"CrashDumps", "C:\\Users\\Gamer\\AppData\\Local\\CrashDumps", false, false, 0},
        {"Delivery Optimization", "C:\\Users\\Gamer\\AppData\\Local\\Microsoft\\Windows\\DeliveryOptimization\\Cache",
         false, false, 0},
        {"Windows Update Download", "C:\\Windows\\SoftwareDistribution\\Download", false, false, 0},
        {"Windows Logs", "C:\\Windows\\Logs", false, false, 0},
        {"Minidump", "C:\\Windows\\Minidump", false, false, 0},
        {"Windows.old", "C:\\Windows.old", true, false, 8},
    };
    const auto rows = CleanTargets::rows(app);
    // Must be an ASSERT: the loop below indexes want by row number, and a longer table would read
    // past its end.
    ASSERT_EQ(rows.size(), std::size(want));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(rows[i].name, want[i].name);
        EXPECT_EQ(rows[i].path, want[i].path);
        EXPECT_EQ(rows[i].exists, want[i].exists);
        EXPECT_EQ(rows[i].selected, want[i].selected);
        EXPECT_EQ(rows[i].bytes, want[i].bytes);
    }
    EXPECT_EQ(rows[0].reason, "This account only. Safe leftovers.");
    // Rows 0 and 3 are both ticked with 8 bytes each, so adding row by row would give 16.
    EXPECT_EQ(CleanTargets::selectedBytes(app), 8u);  // User Temp's folder is LocalAppData Temp's: once
}

TEST(CleanTargets, BrowserRowsFollowTheirSettingsWithOneFirefoxRowPerProfile) {
    TestPc pc;
    const std::string profiles = local("Mozilla\\Firefox\\Profiles");
    pc.file(profiles + "\\abc.default\\cache2\\entries\\E1", "1234");
    fs::create_directories(pc.host(profiles + "\\xyz.release"));  // a profile without a cache yet
    pc.file(profiles + "\\profiles.ini", "not a profile");
    App& app = pc.app();
    browsers(app, true);
    ASSERT_TRUE(CleanTargets::build(app));
    auto all = names(app);
    // Skips the eleven fixed rows, leaving only what the browser settings added.
    const std::vector<std::string> browserRows(all.begin() + 11, all.end());
    EXPECT_EQ(browserRows, (std::vector<std::string>{"Chrome Cache", "Chrome Code Cache", "Edge Cache", "Brave Cache",
                                                     "Firefox Cache abc.default", "Firefox Cache xyz.release",
                                                     "Opera GX Cache", "Opera GX Code Cache", "Opera GX GPUCache"}));
    const auto rows = CleanTargets::rows(app);
    // Index 15 is 11 fixed rows, two for Chrome, one for Edge and one for Brave. Index 16 is the
    // xyz.release profile, which gets a row although its cache2 folder does not exist.
    EXPECT_EQ(rows[15].path, profiles + "\\abc.default\\cache2");
    EXPECT_EQ(rows[15].reason, "cache2 only.");
    EXPECT_TRUE(rows[15].selected);
    EXPECT_EQ(rows[15].bytes, 4u);
    EXPECT_FALSE(rows[16].exists);

    // A flag turned off drops its rows at the next build; later rows move up.
    app.settings.scanChrome = false;
    ASSERT_TRUE(CleanTargets::build(app));
    EXPECT_EQ(names(app)[11], "Edge Cache");

    // A Profiles folder that cannot be listed ends the Firefox rows, not the build.
    pc.sim().addFault({"list", profiles, platform::FileError::AccessDenied});
    ASSERT_TRUE(CleanTargets::build(app));
    all = names(app);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& n) { return startsWith(n, "Firefox"); }), 0);
    EXPECT_EQ(all.back(), "Opera GX GPUCache");
}

// The setting alone adds nothing: Firefox rows come from the folders found under Profiles, and
// here there are none.
TEST(CleanTargets, NoFirefoxRowWithoutAProfilesFolder) {
    TestPc pc;
    App& app = pc.app();
    browsers(app, false);
    app.settings.scanFirefox = true;
    ASSERT_TRUE(CleanTargets::build(app));
    EXPECT_EQ(names(app).size(), 11u);
}

TEST(CleanTargets, BuildStopsAtARowWhoseStatusCannotBeRead) {
    TestPc pc;
    pc.file(local("Temp\\a.tmp"), "1");
    // Prefetch is the third fixed row, so the two rows before it are already in the table when the
    // build gives up, and they stay there.
    pc.machine["faults"] = {{{"op", "stat"}, {"path", "C:\\Windows\\Prefetch"}, {"error", "accessDenied"}}};
    App& app = pc.app();
    quietSettings(app);
    EXPECT_FALSE(CleanTargets::build(app));
    EXPECT_EQ(names(app), (std::vector<std::string>{"User Temp", "Windows Temp"}));
    app.log.clear();

    // The scan ends there too, saying where: no total, no history entry.
    scanTargets(app);
    EXPECT_EQ(said(app), (std::vector<Said>{{"plain", "Scanning this Windows account..."},
                                            {"Issue",
                                             "Scan stopped: C:\\Windows\\Prefetch could not be read "
                                             "(access denied)."}}));
    EXPECT_TRUE(app.clean.history.empty());
}

TEST(CleanTargets, ToggleFlipsOneRowAndIgnoresIndicesOutsideTheTable) {
    TestPc pc;
    App& app = pc.app();
    browsers(app, false);
    ASSERT_TRUE(CleanTargets::build(app));
    // One character per row in table order, so a single comparison shows both the row that flipped
    // and that no other row did.
    auto ticks = [&] {
        std::string t;
        for (const auto& r : CleanTargets::rows(app)) t += r.selected ? '1' : '0';
        return t;
    };
    const std::string before = ticks();
    // One below the first index, one past the last of the eleven rows (0 to 10), and a number too
    // large for 64 bits.
    for (const char* key : {"-1", "11", "99999999999999999999"}) {
        dispatch(app, {"scanToggle", key, "", ""});
        EXPECT_EQ(ticks(), before) << key;
    }
    dispatch(app, {"scanToggle", "2", "", ""});  // rows whose folder is missing can be ticked too
    EXPECT_EQ(ticks(), "00100000000");
    dispatch(app, {"scanToggle", "next", "", ""});  // not a number: reads as 0
    // Row 0 flips while row 2 keeps its tick from the command before.
    EXPECT_EQ(ticks(), "10100000000");
}

TEST(Scan, ReportsTheTotalAndKeepsTheLastFourteenTotals) {
    TestPc pc;
    pc.machine["clock"] = "2026-12-10T09:00:00";
    pc.machine["clockFrozen"] = true;
    pc.file(local("Temp\\a.tmp"), std::string(1536, 'x'));
    pc.file("C:\\Windows\\Prefetch\\p.pf", std::string(512, 'x'));  // unticked rows count too
    App& app = pc.app();
    browsers(app, false);
    // The log expected below has neither this line nor the lines of the first fourteen scans, so
    // each scan has to start from an empty log.
    app.log.add("older line", kPlainGrey);
    const int64_t start = app.pc.clock.unixNow();
    // Scans run at start, start + 60 and so on up to start + 840. Fifteen entries against a limit
    // of fourteen drop the one at start, leaving start + 60 as the oldest.
    for (int i = 0; i < 15; ++i) {
        scanTargets(app);
        pc.sim().clock.advance(60);
    }
    // User Temp and LocalAppData Temp are the same folder: it counts once.
    EXPECT_EQ(said(app), (std::vector<Said>{{"plain", "Scanning this Windows account..."},
                                            {"Done", "Scan complete. ~2.0 KB (this account)"}}));
    EXPECT_EQ(app.clean.status, "Scan complete");
    ASSERT_EQ(app.clean.history.size(), 14u);
    EXPECT_EQ(app.clean.history.front().time, start + 60);  // the first scan's entry was dropped
    // 1536 bytes in Temp plus 512 in Prefetch, the 2.0 KB of the log line.
    EXPECT_EQ(app.clean.history.back().bytes, 2048u);

    // Saved as the store's week lines and read back at the next start.
    pc.restart();
    // The app is fetched anew after the restart, so the history checked here can only come from
    // the store.
    ASSERT_TRUE(StoreFile::load(pc.app()));
    EXPECT_EQ(pc.app().clean.history.size(), 14u);
    EXPECT_EQ(pc.app().clean.history.back().time, start + 14 * 60);
}

TEST(MeasurePath, CountsFilesBelowAndStopsWhereAFolderCannotBeListed) {
    TestPc pc;
    pc.file("C:\\m\\one.bin", std::string(10, 'x'));
    pc.file("C:\\m\\deep\\a\\b\\two.bin", std::string(100, 'x'));
    pc.file("C:\\stop\\a.txt", "1");
    pc.file("C:\\stop\\b\\inner.txt", "22");
    pc.file("C:\\stop\\c.txt", std::string(100, 'x'));  // listed after b: not reached
    pc.file("C:\\elsewhere\\big.bin", std::string(1000, 'x'));
    fs::create_directory_symlink(pc.host("C:\\elsewhere"), pc.host("C:\\m\\link"));
    pc.machine["faults"] = {{{"op", "list"}, {"path", "C:\\stop\\b"}}, {{"op", "list"}, {"path", "C:\\shut"}}};
    fs::create_directories(pc.host("C:\\shut"));
    pc.file("C:\\shut\\x", "abc");
    auto& files = pc.app().pc.files;
    const struct {
        const char* path;
        uint64_t bytes;
    } cases[] = {
        {"C:\\missing", 0}, {"C:\\m\\one.bin", 10}, {"C:\\m", 110},  // the link to C:\elsewhere is not followed
        {"C:\\stop", 1},    {"C:\\shut", 0},
    };
    // C:\m gives 10 + 100 = 110 without the 1000 bytes behind the link. C:\stop keeps the 1 byte
    // counted before folder b failed, so a failure yields a partial sum and not zero or an error.
    for (const auto& c : cases) EXPECT_EQ(measurePath(files, c.path), c.bytes) << c.path;
}

TEST(RemovePath, RemovesFilesTreesAndLinksButNotWhatALinkPointsAt) {
    TestPc pc;
    pc.file("C:\\r\\file.txt", "x");
    pc.file("C:\\r\\tree\\a\\b.txt", "x");
    pc.file("C:\\r\\tree\\c.txt", "x");
    fs::create_directories(pc.host("C:\\r\\empty"));
    pc.file("C:\\keep\\precious.txt", "x");
    fs::create_directory_symlink(pc.host("C:\\keep"), pc.host("C:\\r\\dirlink"));
    fs::create_directories(pc.host("C:\\r\\tree2"));
    // A link inside a tree, unlike dirlink, is met during the walk, where following it would
    // delete the contents of C:\keep.
    fs::create_directory_symlink(pc.host("C:\\keep"), pc.host("C:\\r\\tree2\\inner"));
    pc.file("C:\\r\\locked.txt", "x");
    pc.machine["faults"] = {{{"op", "remove"}, {"path", "C:\\r\\locked.txt"}}};
    App& app = pc.app();

    for (const char* p : {"C:\\r\\file.txt", "C:\\r\\tree", "C:\\r\\empty", "C:\\r\\dirlink", "C:\\r\\tree2"}) {
        EXPECT_TRUE(removePath(app, p)) << p;
        // symlink_status looks at the link itself. Plain exists would follow it, and a link left
        // behind with its target gone would pass as removed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(pc.host(p)))) << p;
    }
    EXPECT_TRUE(pc.exists("C:\\keep\\precious.txt"));

    std::string error;
    EXPECT_FALSE(removePath(app, "C:\\r\\locked.txt", &error));
    EXPECT_EQ(error, "access denied");
    // The same string is passed again, so the new reason has to replace "access denied" and not be
    // added to it.
    EXPECT_FALSE(removePath(app, "C:\\r\\nothing", &error));
    EXPECT_EQ(error, "not found");

    pc.file("C:\\r\\again.txt", "x");
    app.settings.dryRun = true;
    EXPECT_TRUE(removePath(app, "C:\\r\\again.txt"));
    // The remove fault on this file is still set, so success here means a dry run never attempts
    // the removal.
    EXPECT_TRUE(removePath(app, "C:\\r\\locked.txt"));
    EXPECT_TRUE(pc.exists("C:\\r\\again.txt"));
}

TEST(StorageScan, ListsTheTwentyFiveLargestTopFoldersOfC) {
    TestPc pc;
    // Folder i holds i * 10 bytes, so sizes run from 10 to 300 with no ties. The 25 largest are
    // Folder30 down to Folder06, and the five smallest fall off.
    for (int i = 1; i <= 30; ++i) pc.file(format("C:\\Folder%02d\\data.bin", i), std::string(i * 10, 'x'));
    // At 5000 bytes it would head the list if files were counted.
    pc.file("C:\\pagefile.sys", std::string(5000, 'x'));  // files at the top are not folders
    App& app = pc.app();
    StorageScan::run(app);
    const auto folders = app.clean.folders;
    ASSERT_EQ(folders.size(), 25u);
    EXPECT_EQ(folders.front().path, "C:\\Folder30");
    EXPECT_EQ(folders.front().bytes, 300u);
    EXPECT_EQ(folders.back().path, "C:\\Folder06");
    const auto lines = said(app);
    // One line for each of the 25 folders, largest first, plus the closing line.
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines.front(), (Said{"plain", "300.0 B  C:\\Folder30"}));
    EXPECT_EQ(lines.back(), (Said{"Done", "Storage scan complete."}));
}

}  // namespace
}  // namespace rgw::test
