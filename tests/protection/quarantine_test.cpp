/*
 * Runs quarantine adds and restores against a simulated PC and checks the files, the log and the
 * error texts after each. An add writes a record to the log and puts the item in its own dp-<id>
 * folder; a restore looks the record up by id, checks its paths and brings the item back. Log and
 * folders must agree at each step, so the tests make writes, moves, reads and removals fail and
 * then check that no item is lost or left unlisted. Machine settings such as the clock and the
 * faults are filled in before the protection object is first used.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.hpp"
#include "protect_support.hpp"
#include "protection/protect_common.hpp"
#include "protection/protect_quarantine.hpp"

namespace rgw::test {
namespace {

using protection::quarantineAdd;
using protection::QuarantineItem;
using protection::quarantineList;
using protection::quarantineRestore;

// Paths as the simulated PC sees them. Calls to std::filesystem need pc.host() to turn them into
// real paths on the test machine.
const std::string kQuarantine = kLocal + "\\Rigwarden\\quarantine";
const std::string kLog = kQuarantine + "\\discord-protect.json";

class ProtectionQuarantine : public ::testing::Test {
protected:
    // Each test starts with a tampered loader and the script it requires. The frozen clock makes
    // the recorded times predictable and forces ids to differ by something other than time.
    ProtectionQuarantine() {
        pc.machine["clock"] = "2026-12-13T03:15:00";
        pc.machine["clockFrozen"] = true;
        install(pc, coreDir(), kEvil);
        pc.file(coreDir() + "\\evil.js", "steal()");
    }
    protection::Protection& p() { return pc.app().protection; }
    TestPc pc;
};

TEST_F(ProtectionQuarantine, BacksUpAndMovesWithTheirRecords) {
    QuarantineItem backup, moved;
    std::string error;
    // The fourth argument chooses between the two kinds: false copies the file and leaves the
    // original in place, true takes it away.
    ASSERT_TRUE(quarantineAdd(p(), loader(), "why", false, &backup, &error)) << error;
    ASSERT_TRUE(quarantineAdd(p(), coreDir() + "\\evil.js", "why", true, &moved, &error)) << error;
    EXPECT_NE(backup.id, moved.id);  // made within one millisecond of a frozen clock
    // Stored under a name made from the original's, which the record keeps.
    EXPECT_EQ(parentPath(backup.stored), kQuarantine + "\\dp-" + backup.id);
    // The hash covers the bare file name, not the full path. With 16 hex digits the stored name
    // has a fixed length, whatever the original was called.
    EXPECT_EQ(fileName(backup.stored),
              format("item-%016llx.rgwq", static_cast<unsigned long long>(protection::fnv1a("index.js"))));
    EXPECT_EQ(backup.name, "index.js");
    EXPECT_EQ(backup.original, loader());
    EXPECT_EQ(pc.read(backup.stored), kEvil);
    EXPECT_TRUE(pc.exists(loader()));
    EXPECT_FALSE(pc.exists(coreDir() + "\\evil.js"));
    EXPECT_EQ(backup.when, "2026-12-13 03:15");
    const auto list = quarantineList(p());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, moved.id);  // newest first
    EXPECT_EQ(list[1].kind, "backup");
}

TEST_F(ProtectionQuarantine, RefusesWhatItMustNotTake) {
    std::string error;
    pc.file(kLocal + "\\Rigwarden\\settings.json", "{}");
    // Each refusal has its own text, and the item pointer may be null when the caller needs no
    // record back. RGW's own folder is off limits even for a file that exists there.
    EXPECT_FALSE(quarantineAdd(p(), kLocal + "\\Rigwarden\\settings.json", "x", true, nullptr, &error));
    EXPECT_EQ(error, "Refusing to quarantine RGW's own data.");
    // A folder can be moved into the quarantine, as a later test does, but not backed up: with the
    // move flag false only a single file is accepted.
    EXPECT_FALSE(quarantineAdd(p(), coreDir(), "x", false, nullptr, &error));
    EXPECT_EQ(error, "Backup copies are for single files.");
    EXPECT_FALSE(quarantineAdd(p(), coreDir() + "\\nothing.js", "x", true, nullptr, &error));
    EXPECT_EQ(error, "Not found: " + coreDir() + "\\nothing.js");
}

TEST_F(ProtectionQuarantine, RestoresBackupsAndMovedItems) {
    QuarantineItem backup, moved;
    ASSERT_TRUE(quarantineAdd(p(), loader(), "why", false, &backup));
    ASSERT_TRUE(quarantineAdd(p(), coreDir() + "\\evil.js", "why", true, &moved));
    // Puts a stock loader in place, as a repair would, so that restoring the backup has something
    // to overwrite.
    pc.file(loader(), kStock);
    std::string error;
    ASSERT_TRUE(quarantineRestore(p(), backup.id, &error)) << error;
    // A backup replaces the file now at its path, unlike a moved item, which needs the path to be
    // free.
    EXPECT_EQ(pc.read(loader()), kEvil);
    EXPECT_TRUE(pc.exists(kQuarantine + "\\dp-" + backup.id + "\\restored.rgwq"));
    // A moved item never overwrites what took its place.
    pc.file(coreDir() + "\\evil.js", "new");
    EXPECT_FALSE(quarantineRestore(p(), moved.id, &error));
    EXPECT_EQ(error, "Something already exists at the original path; not overwriting it.");
    // The restored backup has left the list, while the refused item keeps its record and can be
    // tried again once the path is free.
    ASSERT_EQ(quarantineList(p()).size(), 1u);
    std::filesystem::remove(pc.host(coreDir() + "\\evil.js"));
    ASSERT_TRUE(quarantineRestore(p(), moved.id, &error)) << error;
    EXPECT_EQ(pc.read(coreDir() + "\\evil.js"), "steal()");
    EXPECT_TRUE(quarantineList(p()).empty());
    EXPECT_FALSE(quarantineRestore(p(), moved.id, &error));
    EXPECT_EQ(error, "Quarantine item not found.");
}

// The log is a file any program of the user can write: a record that points
// anywhere but its own item folder and Discord's folders is never acted on.
TEST_F(ProtectionQuarantine, RestoreGoesOnlyWhereTheItemCameFrom) {
    // Both item folders and the victim file really exist, so a refusal cannot come from a file
    // that is merely missing.
    pc.file(kQuarantine + "\\dp-q1\\index.js.rgwq", "payload");
    pc.file(kQuarantine + "\\dp-q9\\x.rgwq", "payload");
    pc.file(kLocal + "\\Other\\victim.txt", "keep");
    // Each case bends one path and leaves the other valid. Discord\..\Other\victim.txt, for
    // example, begins with an allowed folder but resolves to Other\victim.txt, so a plain prefix
    // comparison would accept it.
    struct Case {
        const char* what;
        std::string stored, original;
    } cases[] = {
        {"original outside Discord", kQuarantine + "\\dp-q1\\index.js.rgwq", kLocal + "\\Other\\victim.txt"},
        {"original climbing out", kQuarantine + "\\dp-q1\\index.js.rgwq", kLocal + "\\Discord\\..\\Other\\victim.txt"},
        {"another item's folder", kQuarantine + "\\dp-q9\\x.rgwq", loader()},
        {"stored outside", kLocal + "\\Other\\victim.txt", loader()},
        {"stored climbing out", kQuarantine + "\\dp-q1\\..\\..\\Other\\victim.txt", loader()},
    };
    for (const auto& c : cases) {
        const QuarantineItem it{"q1", "backup", "index.js", c.original, c.stored, "r", "", false, 7};
        // Rewrites the log with a single q1 record for each case. The id is therefore found, and
        // the paths alone decide the result.
        pc.file(kLog, protection::quarantineLogText({it}));
        std::string error;
        EXPECT_FALSE(quarantineRestore(p(), "q1", &error)) << c.what;
        EXPECT_EQ(error, "Quarantine log entry points outside the quarantine folder.") << c.what;
        // The victim file and the loader are the possible sources and targets in these records, so
        // both must keep their text.
        EXPECT_EQ(pc.read(kLocal + "\\Other\\victim.txt"), "keep") << c.what;
        EXPECT_EQ(pc.read(loader()), kEvil) << c.what;
    }
}

TEST_F(ProtectionQuarantine, ARecordThatCannotBeWrittenTakesNothing) {
    // Makes writing the log fail. The file must still be in place afterwards, because an item
    // moved without a record could not be listed or restored.
    pc.machine["faults"] = {{{"op", "write"}, {"path", "*discord-protect.json*"}}};
    std::string error;
    EXPECT_FALSE(quarantineAdd(p(), coreDir() + "\\evil.js", "why", true, nullptr, &error));
    EXPECT_EQ(error, "The quarantine log could not be written; nothing was taken.");
    EXPECT_EQ(pc.read(coreDir() + "\\evil.js"), "steal()");
}

TEST_F(ProtectionQuarantine, AFailedMoveTakesItsRecordBack) {
    // Here the log can be written but the move fails, so the record made for it has to be removed
    // again. Otherwise the list would offer an item that was never taken.
    pc.machine["faults"] = {{{"op", "move"}, {"path", "*evil.js"}}};
    std::string error;
    EXPECT_FALSE(quarantineAdd(p(), coreDir() + "\\evil.js", "why", true, nullptr, &error));
    EXPECT_EQ(error, "Move failed (error 5). Is the file in use?");
    EXPECT_TRUE(quarantineList(p()).empty());
    EXPECT_EQ(pc.read(coreDir() + "\\evil.js"), "steal()");
}

TEST_F(ProtectionQuarantine, AnUnreadableLogIsSetAsideNotReplaced) {
    pc.file(kLog, "[{\"id\":\"qold\",\"kind\":\"moved\"");  // cut short
    QuarantineItem it;
    std::string error;
    ASSERT_TRUE(quarantineAdd(p(), coreDir() + "\\evil.js", "why", true, &it, &error)) << error;
    ASSERT_EQ(quarantineList(p()).size(), 1u);
    bool keptOld = false;
    // The old log is looked for under its own name plus a suffix. Its cut-off text is 28 bytes
    // long, so a size above 20 shows that the content was kept and not just an empty file.
    for (const auto& e : std::filesystem::directory_iterator(pc.host(kQuarantine)))
        keptOld = keptOld || (e.path().filename().string().starts_with("discord-protect.json.") &&
                              std::filesystem::file_size(e.path()) > 20);
    EXPECT_TRUE(keptOld);
    std::vector<std::string> events;
    // With 0 seconds the helper still drains the channel once, which is enough to collect the
    // events already pushed. The count then requires exactly one toast.
    waitForEvent(pc.app(), "could not be read", events, 0);
    EXPECT_EQ(countHolding(events, "\"ev\":\"toast\""), 1u);
}

// A folder that cannot be renamed (another drive, or a file in it held open)
// is copied, checked and then removed; links inside stay links and what they
// point at is never copied or emptied.
TEST_F(ProtectionQuarantine, AFolderThatCannotBeRenamedIsCopiedLinksAndAll) {
    namespace fs = std::filesystem;
    const std::string dir = coreDir() + "\\plugins";
    const std::string outside = kLocal + "\\Other";
    struct Case {
        const char* what;
        const char* faultOp;  // a second fault besides the rename's
        const char* faultPath;
        const char* error;  // empty: the folder is taken
        // Read only for the failing cases: whether the list still holds a record after the add
        // returned false.
        bool recordKept;
    } cases[] = {
        {"copied", nullptr, nullptr, "", true},
        {"a file cannot be read", "read", "*plugins\\deep\\b.js", "Could not move the folder (access denied).", false},
        {"the copy cannot be written", "write", "*dp-*\\b.js", "Could not move the folder (access denied).", false},
        {"the original is held open", "remove", "*plugins\\deep\\b.js",
         "Copied to quarantine, but the original folder is in use: access denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's own PC is not used here, since each case needs its own faults and an
        // untouched folder tree.
        TestPc fresh;
        fresh.machine["clock"] = "2026-12-13T03:15:00";
        fresh.machine["clockFrozen"] = true;
        // Failing the rename of the folder forces the slower way of copying and then removing. The
        // second fault, if there is one, breaks a single step of that way.
        fresh.machine["faults"] = {{{"op", "move"}, {"path", "*plugins"}}};
        if (c.faultOp) fresh.machine["faults"].push_back({{"op", c.faultOp}, {"path", c.faultPath}});
        fresh.file(dir + "\\a.js", "aaaa");
        fresh.file(dir + "\\deep\\b.js", "bb");
        fresh.file(outside + "\\victim.txt", "keep");
        // The link sits one level down, so copying and removing both meet it while walking the
        // tree. Following it would copy victim.txt or delete it.
        fs::create_directory_symlink(fresh.host(outside), fresh.host(dir + "\\deep\\out"));
        auto& p = fresh.app().protection;
        QuarantineItem it;
        std::string error;
        const bool ok = quarantineAdd(p, dir, "why", true, &it, &error);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(ok) << error;
            EXPECT_FALSE(fresh.exists(dir));
            EXPECT_EQ(fresh.read(it.stored + "\\deep\\b.js"), "bb");
            // 4 bytes of a.js and 2 of b.js make 6.
            EXPECT_EQ(it.size, 6u);  // regular files only: the link's target is not counted
            const fs::path link = fresh.host(it.stored + "\\deep\\out");
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), fresh.host(outside));
            EXPECT_TRUE(fresh.exists(outside + "\\victim.txt"));
            // Back the same way: the stored folder cannot be renamed either.
            ASSERT_TRUE(quarantineRestore(p, it.id, &error)) << error;
            EXPECT_EQ(fresh.read(dir + "\\a.js"), "aaaa");
            EXPECT_TRUE(fs::is_symlink(fresh.host(dir + "\\deep\\out")));
            EXPECT_EQ(fresh.read(outside + "\\victim.txt"), "keep");
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
        // Nothing is lost: the original keeps its files, and a copy in the
        // quarantine is always listed with its way back.
        EXPECT_EQ(fresh.read(dir + "\\deep\\b.js"), "bb");
        EXPECT_EQ(fresh.read(outside + "\\victim.txt"), "keep");
        const auto list = quarantineList(p);
        EXPECT_EQ(list.size(), c.recordKept ? 1u : 0u);
        if (c.recordKept) {
            // The copy was complete before removing the original failed, so it stays listed
            // although the add reported an error.
            EXPECT_EQ(fresh.read(list[0].stored + "\\a.js"), "aaaa");
        } else {
            bool anyItem = false;
            // The quarantine folder may not exist at all after a failed add, and iterating over a
            // missing folder would throw.
            if (fresh.exists(kQuarantine))
                for (const auto& e : fs::directory_iterator(fresh.host(kQuarantine)))
                    anyItem = anyItem || e.path().filename().string().starts_with("dp-");
            EXPECT_FALSE(anyItem);  // the partial copy and its item folder are gone
        }
    }
}

// A planted file whose name is as long as a name may be still fits in the
// quarantine, and goes back under its own name; an item stored by an older
// version under its original name still restores.
TEST_F(ProtectionQuarantine, AnyLegalNameIsStoredAndAnOlderRecordStillRestores) {
    // Adding .rgwq to these 251 characters would give 256, one more than the 255 a file name may
    // have. The hashed name needs only 26.
    const std::string longName = std::string(248, 's') + ".js";  // 251 characters
    pc.file(coreDir() + "\\" + longName, "steal()");
    QuarantineItem moved;
    std::string error;
    ASSERT_TRUE(quarantineAdd(p(), coreDir() + "\\" + longName, "why", true, &moved, &error)) << error;
    EXPECT_FALSE(pc.exists(coreDir() + "\\" + longName));
    EXPECT_LE(fileName(moved.stored).size(), 255u);
    EXPECT_EQ(pc.read(moved.stored), "steal()");
    EXPECT_EQ(moved.name, longName);
    ASSERT_TRUE(quarantineRestore(p(), moved.id, &error)) << error;
    EXPECT_EQ(pc.read(coreDir() + "\\" + longName), "steal()");

    const std::string older = kQuarantine + "\\dp-q1\\evil.js.rgwq";
    pc.file(older, "old()");
    // The fixture's evil.js has to go first, because a moved item is not restored over an existing
    // file.
    std::filesystem::remove(pc.host(coreDir() + "\\evil.js"));
    QuarantineItem record;
    // The record is built by hand with a stored name that no hash produced, so a restore must use
    // the path in the record and not work it out from the name.
    record.id = "q1", record.kind = "moved", record.name = "evil.js", record.original = coreDir() + "\\evil.js";
    record.stored = older, record.reason = "why", record.when = "2026-12-01 10:00", record.size = 5;
    pc.file(kLog, protection::quarantineLogText({record}));
    ASSERT_TRUE(quarantineRestore(p(), "q1", &error)) << error;
    EXPECT_EQ(pc.read(coreDir() + "\\evil.js"), "old()");
}

}  // namespace
}  // namespace rgw::test
