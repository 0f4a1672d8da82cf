#include "cleaning/quarantine.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "clean_support.hpp"
#include "cleaning/clean_actions.hpp"
#include "cleaning/clean_targets.hpp"
#include "common/name_compare.hpp"
#include "common/text.hpp"

namespace rgw::test {
namespace {

namespace fs = std::filesystem;
using CleanQuarantine::ManifestLine;

constexpr const char* kSession = "20261213-031500";

// A simulated PC whose clock starts at a known second, so the session's name is known.
class SessionPc {
public:
    SessionPc() {
        pc.machine["clock"] = "2026-12-13T03:15:00";
        pc.machine["clockFrozen"] = true;
        // The system folders these sessions take from, given to this standard user.
        pc.machine["writableFolders"] = {"C:\\Windows\\Temp", "C:\\Windows\\Logs"};
    }

    App& app() {
        App& a = pc.app();
        quietSettings(a);
        return a;
    }
    // The session the last clean opened (the clock runs on), else the one named by the clock's start.
    std::string session() const { return opened.empty() ? kQuarantine + "\\" + kSession : opened; }
    std::string sessionName() const { return fileName(session()); }

    // Moves each folder's contents into one session, as a clean run does.
    std::vector<std::string> clean(const std::vector<std::string>& folders) {
        App& a = app();
        a.clean.openSession = opened = CleanQuarantine::openSession(a);
        std::vector<std::string> messages;
        for (const auto& f : folders) CleanQuarantine::storeTree(a, f, a.settings.dryRun, &messages, 0);
        CleanQuarantine::closeSession(a);
        return messages;
    }

    std::string manifest() const { return pc.read(session() + "\\manifest.tsv"); }

    std::vector<std::string> sessionFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(pc.host(session())))
            if (e.path().filename() != "manifest.tsv") out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    TestPc pc;
    std::string opened;
};

class Quarantine : public ::testing::Test, public SessionPc {};

TEST_F(Quarantine, SameNamesAreNumberedInFrontAndEachRestoresToItsOwnFolder) {
    const std::vector<std::string> dirs = {"C:\\Windows\\Temp", "C:\\Windows\\Logs", local("Temp")};
    for (const auto& d : dirs) pc.file(d + "\\setup.log", "from " + d);
    EXPECT_TRUE(clean(dirs).empty());
    EXPECT_EQ(sessionFiles(), (std::vector<std::string>{"1_setup.log", "2_setup.log", "setup.log"}));
    EXPECT_EQ(manifest(),
              "setup.log\tC:\\Windows\\Temp\\setup.log\r\n1_setup.log\tC:\\Windows\\Logs\\setup.log\r\n"
              "2_setup.log\t" +
                  local("Temp\\setup.log") + "\r\n");
    for (const auto& d : dirs) EXPECT_FALSE(pc.exists(d + "\\setup.log"));

    restoreLatest(app());
    EXPECT_EQ(said(app()).back(), (Said{"Done", "Restored quarantine session " + sessionName()}));
    for (const auto& d : dirs) EXPECT_EQ(pc.read(d + "\\setup.log"), "from " + d);
    // The session and its manifest stay; a second restore finds every stored file gone.
    restoreLatest(app());
    EXPECT_EQ(said(app()).back(), (Said{"Issue", "Restored some files with failures: 3"}));
}

// Two cleans in the same second share a session; a file of the chosen name
// may also turn up there meanwhile: the next free number is used.
TEST_F(Quarantine, NamesAlreadyInTheSessionAreSkipped) {
    pc.file(session() + "\\setup.log", "an earlier clean's");
    pc.file(session() + "\\manifest.tsv", "setup.log\tC:\\old\\setup.log\r\n");
    pc.file("C:\\a\\setup.log", "a");
    clean({"C:\\a"});
    pc.file(session() + "\\2_setup.log", "appeared meanwhile");
    pc.file("C:\\b\\setup.log", "b");
    clean({"C:\\b"});
    EXPECT_EQ(sessionFiles(), (std::vector<std::string>{"1_setup.log", "2_setup.log", "3_setup.log", "setup.log"}));
    EXPECT_EQ(manifest(),
              "setup.log\tC:\\old\\setup.log\r\n1_setup.log\tC:\\a\\setup.log\r\n3_setup.log\tC:\\b\\setup.log\r\n");
    EXPECT_EQ(pc.read(session() + "\\2_setup.log"), "appeared meanwhile");
    EXPECT_EQ(pc.read(session() + "\\3_setup.log"), "b");
}

TEST_F(Quarantine, RestoreRecreatesDeletedFoldersAndReplacesRecreatedFiles) {
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Temp\\deep\\er\\gone.tmp", "old gone");
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Temp\\back.tmp", "old back");
    clean({local("Temp")});
    EXPECT_FALSE(pc.exists(local("Temp\\deep")));  // emptied sub-folders are removed
    EXPECT_TRUE(pc.exists(local("Temp")));         // the target folder itself stays
    fs::remove_all(pc.host(local("Temp")));
    pc.file(local("Temp\\back.tmp"), "new");

    restoreLatest(app());
    EXPECT_EQ(pc.read(local("Temp\\deep\\er\\gone.tmp")), "old gone");
    EXPECT_EQ(pc.read(local("Temp\\back.tmp")), "old back");
}

TEST_F(Quarantine, RestoreCountsLinesItCannotUse) {
    pc.file(session() + "\\here.txt", "here");
    pc.file("C:\\outside.txt", "must stay");
    const struct {
        const char* name;
        std::string manifest;
        Said result;
        bool restored;  // here.txt went back to C:\Windows\Temp\back\here.txt
    } cases[] = {
        {"only line names a gone file",
         "gone.txt\tC:\\Windows\\Temp\\x\\gone.txt\r\n",
         {"Issue", "Restored some files with failures: 1"},
         false},
        {"a partial restore puts back what it can and reports what it could not",
         "gone.txt\tC:\\Windows\\Temp\\x\\gone.txt\r\nhere.txt\tC:\\Windows\\Temp\\back\\here.txt\r\n",
         {"Issue", "Restored some files with failures: 1"},
         true},
        {"no usable line at all",
         "\r\njust text\r\n\r\n",
         {"Done", std::string("Restored quarantine session ") + kSession},
         false},
        {"a stored name leaving the session",
         "..\\..\\..\\..\\..\\..\\outside.txt\tC:\\stolen.txt\n",
         {"Issue", "Restored some files with failures: 1"},
         false},
        {"a source that is not a full path",
         "here.txt\trelative\\here.txt\n",
         {"Issue", "Restored some files with failures: 1"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc.file(session() + "\\manifest.tsv", c.manifest);
        restoreLatest(app());
        EXPECT_EQ(said(app()).back(), c.result);
        EXPECT_EQ(pc.exists("C:\\Windows\\Temp\\back\\here.txt"), c.restored);
        if (c.restored) fs::rename(pc.host("C:\\Windows\\Temp\\back\\here.txt"), pc.host(session() + "\\here.txt"));
    }
    EXPECT_EQ(pc.read("C:\\outside.txt"), "must stay");
    EXPECT_FALSE(pc.exists("C:\\stolen.txt"));
}

// Within a folder's run of lines the move itself finds a stored file gone:
// that line fails and leaves the file now at its place alone, and the lines
// around it, one naming its stored file in another case too, go back.
TEST_F(Quarantine, ARestoreGoesPastAStoredFileGoneWithinItsFolderRun) {
    const std::string back = "C:\\Windows\\Temp\\back\\";
    pc.file(session() + "\\a.tmp", "a");
    pc.file(session() + "\\c.tmp", "c");
    pc.file(session() + "\\d.tmp", "d");
    pc.file(back + "b.tmp", "newer b");
    pc.file(session() + "\\manifest.tsv", "a.tmp\t" + back + "a.tmp\r\nb.tmp\t" + back + "b.tmp\r\nC.TMP\t" + back +
                                              "c.tmp\r\nd.tmp\t" + back + "d.tmp\r\n");
    std::string error;
    EXPECT_FALSE(CleanQuarantine::restoreSession(app(), session(), error));
    EXPECT_EQ(error, "Restored some files with failures: 1");
    EXPECT_EQ(pc.read(back + "a.tmp"), "a");
    EXPECT_EQ(pc.read(back + "b.tmp"), "newer b");
    EXPECT_EQ(pc.read(back + "c.tmp"), "c");
    EXPECT_EQ(pc.read(back + "d.tmp"), "d");
    EXPECT_TRUE(sessionFiles().empty());
}

// Read a part at a time, a manifest gives the lines a whole read does, also
// where a part ends inside a line or between its CR and LF; a line too long to
// be a path is handed on once, unusable, and the lines after it still come.
TEST_F(Quarantine, ManifestReadInPartsGivesTheLinesOfAWholeRead) {
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += std::to_string(i) + "_x.log\tC:\\Windows\\Temp\\" + std::string(static_cast<size_t>(i % 37), 'n') +
                (i % 3   ? "\r\n"
                 : i % 5 ? "\n"
                         : "\r\nno tab\n");
    const std::string overLong = "big\t" + std::string(CleanQuarantine::kMaxManifestLine + 300000, 'y') + "\r\n";
    const std::string after = "after.log\tC:\\after.log\r\nlast\tC:\\l";
    struct Case {
        std::string text;
        std::vector<ManifestLine> lines;
    };
    std::vector<ManifestLine> withOverLong = CleanQuarantine::parseManifest(text);
    withOverLong.push_back({"", ""});
    for (const auto& l : CleanQuarantine::parseManifest(after)) withOverLong.push_back(l);
    const Case cases[] = {
        {text, CleanQuarantine::parseManifest(text)},
        {text + overLong + after, withOverLong},
        {"", {}},
    };
    for (const auto& c : cases) {
        pc.file("C:\\m.tsv", c.text);
        std::vector<ManifestLine> got;
        bool readError = false;
        EXPECT_TRUE(CleanQuarantine::forEachManifestLine(
            app().pc.files, "C:\\m.tsv",
            [&](const ManifestLine& l) {
                got.push_back(l);
                return true;
            },
            &readError));
        EXPECT_FALSE(readError);
        ASSERT_EQ(got.size(), c.lines.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].stored, c.lines[i].stored) << i;
            EXPECT_EQ(got[i].source, c.lines[i].source) << i;
        }
    }
}

TEST_F(Quarantine, ManifestReaderSplitsAtTheFirstTabAndSkipsOtherLines) {
    const auto lines =
        CleanQuarantine::parseManifest("a.txt\tC:\\a.txt\r\n\r\nno tab here\nb\tC:\\odd\tname\nlast\tC:\\l");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].stored, "a.txt");
    EXPECT_EQ(lines[0].source, "C:\\a.txt");
    EXPECT_EQ(lines[1].source, "C:\\odd\tname");
    EXPECT_EQ(lines[2].source, "C:\\l");

    const struct {
        ManifestLine line;
        bool usable;
    } cases[] = {
        {{"1_setup.log", "C:\\Windows\\Temp\\setup.log"}, true},
        {{"x", "\\\\server\\share\\x"}, false},  // a restore writes on this PC's drives only
        {{"manifest.tsv", "C:\\x"}, false},      // the session's own manifest
        {{"MANIFEST.TSV", "C:\\x"}, false},
        {{"CON", "C:\\x"}, false},
        {{"x", "C:\\Windows\\Temp\\..\\System32\\x"}, false},
        {{"", "C:\\x"}, false},
        {{"..", "C:\\x"}, false},
        {{"a\\b", "C:\\x"}, false},
        {{"a/b", "C:\\x"}, false},
        {{"C:x", "C:\\x"}, false},
        {{"x", "x"}, false},
        {{"x", ""}, false},
        {{"x", "C:x"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanQuarantine::usableLine(c.line), c.usable) << c.line.stored << " | " << c.line.source;
}

TEST_F(Quarantine, FoldersDeeperThanTwentyFourLevelsStay) {
    std::string at24 = "C:\\t", at25;
    for (int i = 1; i <= 24; ++i) at24 += "\\d" + std::to_string(i);
    at25 = at24 + "\\d25";
    pc.file(at24 + "\\moved.txt", "24");
    pc.file(at25 + "\\stays.txt", "25");
    clean({"C:\\t"});
    EXPECT_FALSE(pc.exists(at24 + "\\moved.txt"));
    EXPECT_EQ(pc.read(at25 + "\\stays.txt"), "25");
    EXPECT_EQ(sessionFiles(), std::vector<std::string>{"moved.txt"});
}

TEST_F(Quarantine, DryRunOpensAnEmptySessionThatHasNothingToRestore) {
    pc.file(local("Temp\\a.tmp"), "a");
    app().settings.dryRun = true;
    EXPECT_TRUE(clean({local("Temp")}).empty());
    EXPECT_TRUE(pc.exists(session()));
    EXPECT_TRUE(sessionFiles().empty());
    EXPECT_FALSE(pc.exists(session() + "\\manifest.tsv"));
    EXPECT_EQ(pc.read(local("Temp\\a.tmp")), "a");
    restoreLatest(app());
    EXPECT_EQ(said(app()).back(), (Said{"Issue", "No manifest in session"}));
}

// The Discord protection quarantine keeps its log and dp- folders in the same
// folder (Windows ignores case): only session-named folders are clean sessions.
TEST_F(Quarantine, SharedRootOnlySessionFoldersCount) {
    const std::string shared = local("Rigwarden\\quarantine");
    pc.file(shared + "\\discord-protect.json", "{\"items\":[]}");
    pc.file(shared + "\\dp-99999999\\item.rgwq", "protected");
    pc.file(shared + "\\zzz-notes\\keep.txt", "keep");
    App& a = app();
    restoreLatest(a);
    EXPECT_EQ(said(a).back(), (Said{"Notice", "Quarantine is empty."}));

    pc.file(shared + "\\20261101-100000\\manifest.tsv", "");
    pc.file(shared + "\\20261213-031500\\manifest.tsv", "");
    EXPECT_EQ(CleanQuarantine::listSessions(a), (std::vector<std::string>{"20261213-031500", "20261101-100000"}));

    a.settings.confirmClean = false;
    emptyQuarantine(a);
    EXPECT_EQ(said(a).back(), (Said{"Done", "Emptied 2 quarantine session(s)."}));
    EXPECT_EQ(pc.read(shared + "\\discord-protect.json"), "{\"items\":[]}");
    EXPECT_EQ(pc.read(shared + "\\dp-99999999\\item.rgwq"), "protected");
    EXPECT_EQ(pc.read(shared + "\\zzz-notes\\keep.txt"), "keep");

    emptyQuarantine(a);
    EXPECT_EQ(said(a).back(), (Said{"Done", "Emptied 0 quarantine session(s)."}));
}

TEST_F(Quarantine, EmptyingAsksFirstAndAnythingButYesKeepsTheSessions) {
    pc.machine["dialogAnswer"] = "no";
    pc.file(session() + "\\a.tmp", "a");
    App& a = app();
    emptyQuarantine(a);
    EXPECT_TRUE(pc.exists(session() + "\\a.tmp"));
    EXPECT_TRUE(said(a).empty());
    const auto boxes = pc.journal("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["title"], "Empty quarantine");
    EXPECT_EQ(boxes[0]["text"], "Permanently delete all quarantined clean files?");
}

// A file the user made read-only goes with its session; one a running program
// holds open stays, alone, and the other sessions still go.
TEST_F(Quarantine, EmptyingTakesReadOnlyFilesAndGoesPastAHeldOne) {
    const std::string first = kQuarantine + "\\20261211-010000", held = kQuarantine + "\\20261212-010000",
                      last = kQuarantine + "\\20261213-010000";
    pc.file(first + "\\ro.tmp", "r");
    pc.file(held + "\\held.tmp", "h");
    pc.file(held + "\\sub\\other.tmp", "o");
    pc.file(last + "\\plain.tmp", "p");
    std::ofstream(pc.dir() / "attributes.json") << nlohmann::json{{first + "\\ro.tmp", {"readOnly"}}}.dump();
    pc.machine["processes"] = {{{"pid", 7}, {"name", "backup.exe"}, {"holds", {held + "\\held.tmp"}}}};
    App& a = app();
    a.settings.confirmClean = false;
    emptyQuarantine(a);
    EXPECT_FALSE(pc.exists(first));
    EXPECT_FALSE(pc.exists(last));
    EXPECT_TRUE(pc.exists(held + "\\held.tmp"));
    EXPECT_FALSE(pc.exists(held + "\\sub"));
    EXPECT_EQ(said(a),
              (std::vector<Said>{{"Notice", "in use by another program [" + held + "]; 1 item(s) could not be removed"},
                                 {"Done", "Emptied 2 quarantine session(s)."}}));
}

// A restore puts a file back over one the user made read-only meanwhile, and
// a file that was read-only when it was taken comes back read-only.
TEST_F(Quarantine, RestoreReplacesAReadOnlyFileAndKeepsTheAttributeItTook) {
    pc.file(local("Temp\\keep.cfg"), "old keep");
    pc.file(local("Temp\\back.cfg"), "old back");
    std::ofstream(pc.dir() / "attributes.json") << nlohmann::json{{local("Temp\\keep.cfg"), {"readOnly"}}}.dump();
    clean({local("Temp")});
    EXPECT_FALSE(pc.exists(local("Temp\\keep.cfg")));
    pc.file(local("Temp\\back.cfg"), "new");
    ASSERT_EQ(app().pc.files.setAttributes(local("Temp\\back.cfg"), {true, false, false}), platform::FileError::None);
    restoreLatest(app());
    EXPECT_EQ(said(app()).back(), (Said{"Done", "Restored quarantine session " + sessionName()}));
    EXPECT_EQ(pc.read(local("Temp\\back.cfg")), "old back");
    EXPECT_EQ(pc.read(local("Temp\\keep.cfg")), "old keep");
    EXPECT_TRUE(app().pc.files.status(local("Temp\\keep.cfg")).attributes.readOnly);
}

// File faults during a clean: the clean goes on, says what it left, and every
// file is either where it was or in the session with its way back.
TEST_F(Quarantine, FileFaultsNeverLoseAFile) {
    const std::map<std::string, std::string> files = {
        {"C:\\T\\a.tmp", "a"},       {"C:\\T\\locked.tmp", "locked"}, {"C:\\T\\sub\\b.tmp", "b"},
        {"C:\\T\\shut\\c.tmp", "c"}, {"C:\\T\\z.tmp", "z"},
    };
    const struct {
        const char* name;
        std::vector<platform::sim::Fault> faults;
        std::vector<std::string> messages;
        std::vector<std::string> staying;  // files still at their source
    } cases[] = {
        {"no fault", {}, {}, {}},
        {"access denied on one file",
         {{"any", "C:\\T\\locked.tmp", platform::FileError::AccessDenied}},
         {"locked.tmp: access denied"},
         {"C:\\T\\locked.tmp"}},
        {"a folder that cannot be listed",
         {{"list", "C:\\T\\shut", platform::FileError::AccessDenied}},
         {"skip: access denied [C:\\T\\shut]"},
         {"C:\\T\\shut\\c.tmp"}},
        {"a failed rename falls back to copy and delete",
         {{"move", "C:\\T\\a.tmp", platform::FileError::Other}},
         {},
         {}},
        {"rename and copy both fail",
         {{"move", "C:\\T\\a.tmp", platform::FileError::Other}, {"read", "C:\\T\\a.tmp", platform::FileError::Other}},
         {"a.tmp: failed"},
         {"C:\\T\\a.tmp"}},
        {"copied but the original cannot be deleted",
         {{"move", "C:\\T\\a.tmp", platform::FileError::Other},
          {"remove", "C:\\T\\a.tmp", platform::FileError::AccessDenied}},
         {"a.tmp: access denied"},
         {"C:\\T\\a.tmp"}},
        {"the manifest cannot be written",
         {{"write", "*\\manifest.tsv", platform::FileError::DiskFull}},
         {"a.tmp: not moved, the quarantine manifest cannot be written (disk full)",
          "locked.tmp: not moved, the quarantine manifest cannot be written (disk full)",
          "c.tmp: not moved, the quarantine manifest cannot be written (disk full)",
          "b.tmp: not moved, the quarantine manifest cannot be written (disk full)",
          "z.tmp: not moved, the quarantine manifest cannot be written (disk full)"},
         {"C:\\T\\a.tmp", "C:\\T\\locked.tmp", "C:\\T\\sub\\b.tmp", "C:\\T\\shut\\c.tmp", "C:\\T\\z.tmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionPc fresh;  // a new simulated PC for each case
        for (const auto& [path, content] : files) fresh.pc.file(path, content);
        for (const auto& f : c.faults) fresh.pc.sim().addFault(f);
        EXPECT_EQ(fresh.clean({"C:\\T"}), c.messages);

        const auto lines = CleanQuarantine::parseManifest(fresh.manifest());
        std::map<std::string, std::string> stored;  // source -> stored name
        for (const auto& l : lines) stored[l.source] = l.stored;
        for (const auto& [path, content] : files) {
            const bool stays = std::find(c.staying.begin(), c.staying.end(), path) != c.staying.end();
            EXPECT_EQ(fresh.pc.exists(path), stays) << path;
            if (stays) {
                EXPECT_EQ(fresh.pc.read(path), content) << path;
                EXPECT_EQ(stored.count(path), 0u) << path;  // no manifest line without its file
            } else {
                ASSERT_EQ(stored.count(path), 1u) << path;
                EXPECT_EQ(fresh.pc.read(fresh.session() + "\\" + stored[path]), content) << path;
            }
        }
        // Nothing in the session lacks its manifest line.
        EXPECT_EQ(fresh.pc.exists(fresh.session()) ? fresh.sessionFiles().size() : 0u, lines.size());
    }
}

// A manifest is a file any program of the user can edit, and a session named
// in the future is always the newest: a restore puts a file back only below a
// folder a clean takes files from, whatever the line says.
TEST_F(Quarantine, RestoreWritesOnlyBelowTheFoldersACleanTakesFrom) {
    const std::string planted = kQuarantine + "\\29991231-235959";
    const std::string profiles = local("Mozilla\\Firefox\\Profiles");
    pc.file("C:\\Windows\\System32\\drivers\\etc\\hosts", "the real hosts");
    const struct {
        const char* source;
        bool restored;
    } cases[] = {
        {"C:\\Windows\\System32\\evil.dll", false},
        {"C:\\Windows\\System32\\drivers\\etc\\hosts", false},
        {"C:\\Windows\\Temp\\..\\System32\\evil.dll", false},
        {"C:\\Windows\\Temp\\.\\evil.dll", false},
        {"C:\\Windows\\Temp2\\evil.dll", false},  // a whole name, not a prefix
        {"C:\\Windows\\Temp", false},             // the target folder itself
        {"\\\\?\\C:\\Windows\\Temp\\evil.dll", false},
        {"\\\\.\\C:\\Windows\\Temp\\evil.dll", false},
        {"\\\\server\\share\\evil.dll", false},
        {"C:\\Windows\\Temp\\setup.log:hidden", false},
        {"C:\\Windows\\Temp\\NUL.txt", false},
        {"C:\\Windows\\Temp\\evil.dll.", false},
        {"D:\\Windows\\Temp\\evil.dll", false},
        {"C:\\Users\\Gamer\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\a.default\\prefs.js", false},
        {"C:\\Windows\\Temp\\setup.log", true},
        {"c:/WINDOWS/temp/sub/setup.log", true},  // Windows reads it so: the same folder
        {"C:\\Users\\Gamer\\AppData\\Local\\Temp\\x.tmp", true},
        // Every row counts, browser rows even with their setting off, and any Firefox profile.
        {"C:\\Users\\Gamer\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Cache\\f_1", true},
        {"C:\\Users\\Gamer\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\any.name\\cache2\\entries\\E1", true},
    };
    App& a = app();
    a.settings.scanChrome = a.settings.scanFirefox = false;
    std::string manifest;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string stored = "f" + std::to_string(i);
        pc.file(planted + "\\" + stored, "planted " + stored);
        manifest += stored + "\t" + cases[i].source + "\r\n";
    }
    pc.file(planted + "\\manifest.tsv", manifest);
    restoreLatest(a);
    size_t failures = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].source);
        const bool back = !pc.exists(planted + "\\f" + std::to_string(i));
        EXPECT_EQ(back, cases[i].restored);
        failures += back ? 0 : 1;
    }
    // The lines it refused are never reported as restored.
    EXPECT_EQ(said(a).back(), (Said{"Issue", "Restored some files with failures: 14"}));
    std::string error;
    CleanQuarantine::restoreSession(a, planted, error);
    EXPECT_EQ(error, "Restored some files with failures: " + std::to_string(std::size(cases)));
    EXPECT_EQ(pc.read("C:\\Windows\\System32\\drivers\\etc\\hosts"), "the real hosts");
    EXPECT_FALSE(pc.exists("C:\\Windows\\System32\\evil.dll"));
    EXPECT_EQ(pc.read("C:\\Windows\\Temp\\sub\\setup.log"), "planted f15");
    EXPECT_EQ(failures, 14u);
}

// TEMP is the user's own setting: pointed at System32 it must not open
// System32 to restores, while the temp folder inside the profile still takes them.
TEST_F(Quarantine, ATempSettingOutsideTheProfileOpensNoFolderToRestores) {
    pc.machine["tempFolder"] = "C:\\Windows\\System32";
    const std::string planted = kQuarantine + "\\29991231-235959";
    pc.file(planted + "\\f0", "planted");
    pc.file(planted + "\\f1", "a temp file");
    pc.file(planted + "\\manifest.tsv",
            "f0\tC:\\Windows\\System32\\evil.dll\r\n"
            "f1\tC:\\Users\\Gamer\\AppData\\Local\\Temp\\x.tmp\r\n");
    App& a = app();
    std::string error;
    CleanQuarantine::restoreSession(a, planted, error);
    EXPECT_FALSE(pc.exists("C:\\Windows\\System32\\evil.dll"));
    EXPECT_EQ(pc.read("C:\\Users\\Gamer\\AppData\\Local\\Temp\\x.tmp"), "a temp file");
    EXPECT_EQ(error, "Restored some files with failures: 1");
}

// With Administrator rights a restore may write where the user cannot: a link
// planted inside a target folder must not carry a file elsewhere.
TEST_F(Quarantine, AnElevatedRestoreDoesNotFollowALinkOnTheWay) {
    pc.machine["elevated"] = true;
    fs::create_directories(pc.host("C:\\Windows\\System32"));
    fs::create_directories(pc.host("C:\\Windows\\Temp"));
    fs::create_directory_symlink(pc.host("C:\\Windows\\System32"), pc.host("C:\\Windows\\Temp\\planted"));
    pc.file(session() + "\\evil.dll", "evil");
    pc.file(session() + "\\fine.tmp", "fine");
    pc.file(session() + "\\manifest.tsv",
            "evil.dll\tC:\\Windows\\Temp\\planted\\evil.dll\r\nfine.tmp\tC:\\Windows\\Temp\\fine.tmp\r\n");
    std::string error;
    EXPECT_FALSE(CleanQuarantine::restoreSession(app(), session(), error));
    EXPECT_EQ(error, "Restored some files with failures: 1");
    EXPECT_FALSE(pc.exists("C:\\Windows\\System32\\evil.dll"));
    EXPECT_EQ(pc.read(session() + "\\evil.dll"), "evil");
    EXPECT_EQ(pc.read("C:\\Windows\\Temp\\fine.tmp"), "fine");
}

// A file from another drive fills the quarantine's drive: the clean stops
// before C: would keep less than kKeepFree free, and what it moved keeps its
// manifest line.
TEST_F(Quarantine, ACleanFromAnotherDriveStopsBeforeTheQuarantineDriveRunsShort) {
    constexpr uint64_t kFile = 1000, kKeep = CleanQuarantine::kKeepFree;
    pc.machine["drives"] = {{"C", {{"totalBytes", 100 * kKeep}, {"freeBytes", kKeep + 2 * kFile + 500}}},
                            {"D", {{"totalBytes", 100 * kKeep}, {"freeBytes", kKeep}}}};
    for (int i = 0; i < 5; ++i) pc.file("D:\\Cache\\f" + std::to_string(i) + ".bin", std::string(kFile, 'x'));
    App& a = app();
    a.clean.openSession = opened = CleanQuarantine::openSession(a);
    EXPECT_FALSE(clearFolder(a, "D:\\Cache"));
    CleanQuarantine::closeSession(a);
    EXPECT_EQ(said(a), (std::vector<Said>{{"Issue",
                                           "Clean stopped: moving D:\\Cache\\f2.bin would leave less than 1.0 GB "
                                           "free on C:. It and the files after it stay where they are."}}));
    EXPECT_EQ(sessionFiles(), (std::vector<std::string>{"f0.bin", "f1.bin"}));
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(pc.exists("D:\\Cache\\f" + std::to_string(i) + ".bin")) << i;
    EXPECT_GE(a.pc.files.diskSpace("C:\\")->free, kKeep);

    // What moved has its way back.
    const auto lines = CleanQuarantine::parseManifest(manifest());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].source, "D:\\Cache\\f1.bin");
}

// A file whose rename fails is copied; the copy never overwrites, and no
// stored name is the manifest's or another file's, compared as Windows
// compares names (case ignored, non-ASCII letters too).
TEST_F(Quarantine, StoredNamesNeverMeetTheManifestOrEachOther) {
    pc.file("C:\\Windows\\Temp\\a.log", "a");
    pc.file("C:\\Windows\\Temp\\manifest.tsv", "a file of the manifest's name");
    pc.file("C:\\Windows\\Logs\\MANIFEST.TSV", "another");
    pc.file("C:\\Windows\\Temp\\\u00c9t\u00e9.log", "upper");
    pc.file("C:\\Windows\\Logs\\\u00e9T\u00c9.log", "lower");
    pc.file("C:\\Windows\\Temp\\\u0416\u0443\u043a.txt", "cyrillic upper");
    pc.file("C:\\Windows\\Logs\\\u0436\u0443\u043a.txt", "cyrillic lower");
    pc.sim().addFault({"move", "*manifest.tsv", platform::FileError::Other});  // the rename fails: copy and delete
    pc.sim().addFault({"move", "*.log", platform::FileError::Other});
    EXPECT_TRUE(clean({"C:\\Windows\\Temp", "C:\\Windows\\Logs"}).empty());
    const auto lines = CleanQuarantine::parseManifest(manifest());
    std::map<std::string, std::string> stored;  // source -> stored name
    for (const auto& l : lines) stored[l.source] = l.stored;
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(stored["C:\\Windows\\Temp\\manifest.tsv"], "1_manifest.tsv");
    EXPECT_EQ(stored["C:\\Windows\\Logs\\MANIFEST.TSV"], "2_MANIFEST.TSV");
    EXPECT_EQ(stored["C:\\Windows\\Temp\\\u00c9t\u00e9.log"], "\u00c9t\u00e9.log");
    EXPECT_EQ(stored["C:\\Windows\\Logs\\\u00e9T\u00c9.log"], "1_\u00e9T\u00c9.log");
    EXPECT_EQ(stored["C:\\Windows\\Logs\\\u0436\u0443\u043a.txt"], "1_\u0436\u0443\u043a.txt");
    EXPECT_EQ(pc.read(session() + "\\1_manifest.tsv"), "a file of the manifest's name");
    EXPECT_EQ(pc.read(session() + "\\1_\u00e9T\u00c9.log"), "lower");

    // Every file goes back to where it was.
    restoreLatest(app());
    EXPECT_EQ(said(app()).back(), (Said{"Done", "Restored quarantine session " + sessionName()}));
    EXPECT_EQ(pc.read("C:\\Windows\\Temp\\manifest.tsv"), "a file of the manifest's name");
    EXPECT_EQ(pc.read("C:\\Windows\\Logs\\\u00e9T\u00c9.log"), "lower");
    EXPECT_EQ(pc.read("C:\\Windows\\Logs\\\u0436\u0443\u043a.txt"), "cyrillic lower");
}

// A name taken in the session meanwhile (by another program) is not
// overwritten by the copy fallback: the file takes the next number.
TEST_F(Quarantine, TheCopyFallbackNeverOverwrites) {
    pc.file("C:\\Windows\\Temp\\a.log", "first");
    clean({"C:\\Windows\\Temp"});
    pc.file(session() + "\\1_A.LOG", "appeared meanwhile");
    pc.file("C:\\Windows\\Logs\\a.log", "second");
    pc.sim().addFault({"move", "C:\\Windows\\Logs\\a.log", platform::FileError::Other});
    App& a = app();
    a.clean.openSession = session();
    a.clean.namesOf = session();  // names read before 1_A.LOG appeared
    a.clean.storedNames = {foldName("a.log"), foldName("manifest.tsv")};
    std::vector<std::string> messages;
    CleanQuarantine::storeTree(a, "C:\\Windows\\Logs", false, &messages, 0);
    CleanQuarantine::closeSession(a);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(pc.read(session() + "\\1_A.LOG"), "appeared meanwhile");
    EXPECT_EQ(pc.read(session() + "\\2_a.log"), "second");
    EXPECT_EQ(manifest(), "a.log\tC:\\Windows\\Temp\\a.log\r\n2_a.log\tC:\\Windows\\Logs\\a.log\r\n");
}

// MoveFileEx may copy across volumes and then fail to delete the source (held
// open) yet report success: that file was not moved.
TEST_F(Quarantine, AMoveThatLeavesItsSourceIsNoMove) {
    pc.file("C:\\Windows\\Temp\\held.tmp", "held");
    pc.file("C:\\Windows\\Temp\\free.tmp", "free");
    pc.sim().addFault({"moveKeep", "C:\\Windows\\Temp\\held.tmp", platform::FileError::None});
    EXPECT_EQ(clean({"C:\\Windows\\Temp"}), std::vector<std::string>{"held.tmp: access denied"});
    EXPECT_EQ(pc.read("C:\\Windows\\Temp\\held.tmp"), "held");
    EXPECT_EQ(sessionFiles(), std::vector<std::string>{"free.tmp"});
    EXPECT_EQ(manifest(), "free.tmp\tC:\\Windows\\Temp\\free.tmp\r\n");
}

// The names Windows takes for one: the upper-case mapping beyond ASCII.
TEST(NameCompare, FoldsCaseAsWindowsFileNamesDo) {
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"setup.LOG", "SETUP.log", true},
        {"\u00e9t\u00e9", "\u00c9T\u00c9", true},                        // Latin-1
        {"\u00ff", "\u0178", true},                                      // ÿ Ÿ
        {"\u0142\u00f3d\u017a", "\u0141\u00d3D\u0179", true},            // Latin Extended-A
        {"\u03b1\u03c3\u03c2\u03ac", "\u0391\u03a3\u03a3\u0386", true},  // Greek, final sigma
        {"\u0436\u0451\u0491", "\u0416\u0401\u0490", true},              // Cyrillic
        {"stra\u00dfe", "STRASSE", false},                               // ß has no single upper-case letter
        {"a.txt", "a.txt ", false},
        {"\xff\xfe", "\xff\xfe", true},  // bytes that are not UTF-8 compare as they are
        {"\xc3", "\xc3", true},
    };
    for (const auto& c : cases) EXPECT_EQ(sameName(c.a, c.b), c.same) << c.a << " | " << c.b;
}

TEST(RestorePaths, PlainFormAndWholeNameContainment) {
    using CleanQuarantine::liesBelow;
    using CleanQuarantine::plainPath;
    EXPECT_EQ(plainPath("c:/Windows/Temp/x").value_or("-"), "C:\\Windows\\Temp\\x");
    for (const char* bad : {"C:\\", "C:", "C:x", "C:\\a\\\\b", "C:\\a\\", "\\\\?\\C:\\a", "\\\\.\\pipe\\x",
                            "\\\\s\\h\\x", "C:\\a:b", "C:\\a\\..", "C:\\a\\.\\b", "C:\\COM1.log", "C:\\lpt\u00b9",
                            "C:\\a \\b", "C:\\a\x01", "C:\\a?b", "relative\\x", ""})
        EXPECT_FALSE(plainPath(bad)) << bad;
    EXPECT_TRUE(liesBelow("C:\\Windows\\Temp\\x", "C:\\WINDOWS\\temp"));
    EXPECT_TRUE(liesBelow("C:\\P\\any\\cache2\\e", "C:\\P\\*\\cache2"));
    EXPECT_FALSE(liesBelow("C:\\P\\any\\cache3\\e", "C:\\P\\*\\cache2"));
    EXPECT_FALSE(liesBelow("C:\\Windows\\Temp2\\x", "C:\\Windows\\Temp"));
    EXPECT_FALSE(liesBelow("C:\\Windows\\Temp", "C:\\Windows\\Temp"));
    EXPECT_FALSE(liesBelow("D:\\Windows\\Temp\\x", "C:\\Windows\\Temp"));
}

}  // namespace
}  // namespace rgw::test
