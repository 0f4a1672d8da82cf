#include "cleaning/quarantine.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "clean_support.hpp"
#include "cleaning/clean_actions.hpp"
#include "cleaning/clean_targets.hpp"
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
        a.clean.openSession.clear();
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
    const std::vector<std::string> dirs = {"C:\\a", "C:\\b", "C:\\c"};
    for (const auto& d : dirs) pc.file(d + "\\setup.log", "from " + d);
    EXPECT_TRUE(clean(dirs).empty());
    EXPECT_EQ(sessionFiles(), (std::vector<std::string>{"1_setup.log", "2_setup.log", "setup.log"}));
    EXPECT_EQ(manifest(),
              "setup.log\tC:\\a\\setup.log\r\n1_setup.log\tC:\\b\\setup.log\r\n2_setup.log\tC:\\c\\setup.log\r\n");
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
        bool restored;  // here.txt went back to C:\back\here.txt
    } cases[] = {
        {"only line names a gone file",
         "gone.txt\tC:\\x\\gone.txt\r\n",
         {"Issue", "Restored some files with failures: 1"},
         false},
        {"partial restore reports success",
         "gone.txt\tC:\\x\\gone.txt\r\nhere.txt\tC:\\back\\here.txt\r\n",
         {"Done", std::string("Restored quarantine session ") + kSession},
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
        EXPECT_EQ(pc.exists("C:\\back\\here.txt"), c.restored);
        if (c.restored) fs::rename(pc.host("C:\\back\\here.txt"), pc.host(session() + "\\here.txt"));
    }
    EXPECT_EQ(pc.read("C:\\outside.txt"), "must stay");
    EXPECT_FALSE(pc.exists("C:\\stolen.txt"));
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
        {{"x", "\\\\server\\share\\x"}, true},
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

}  // namespace
}  // namespace rgw::test
