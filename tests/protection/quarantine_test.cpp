#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.hpp"
#include "protect_support.hpp"
#include "protection/protect_quarantine.hpp"

namespace rgw::test {
namespace {

using protection::quarantineAdd;
using protection::QuarantineItem;
using protection::quarantineList;
using protection::quarantineRestore;

const std::string kQuarantine = kLocal + "\\Rigwarden\\quarantine";
const std::string kLog = kQuarantine + "\\discord-protect.json";

class ProtectionQuarantine : public ::testing::Test {
protected:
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
    ASSERT_TRUE(quarantineAdd(p(), loader(), "why", false, &backup, &error)) << error;
    ASSERT_TRUE(quarantineAdd(p(), coreDir() + "\\evil.js", "why", true, &moved, &error)) << error;
    EXPECT_NE(backup.id, moved.id);  // made within one millisecond of a frozen clock
    EXPECT_EQ(backup.stored, kQuarantine + "\\dp-" + backup.id + "\\index.js.rgwq");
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
    EXPECT_FALSE(quarantineAdd(p(), kLocal + "\\Rigwarden\\settings.json", "x", true, nullptr, &error));
    EXPECT_EQ(error, "Refusing to quarantine RGW's own data.");
    EXPECT_FALSE(quarantineAdd(p(), coreDir(), "x", false, nullptr, &error));
    EXPECT_EQ(error, "Backup copies are for single files.");
    EXPECT_FALSE(quarantineAdd(p(), coreDir() + "\\nothing.js", "x", true, nullptr, &error));
    EXPECT_EQ(error, "Not found: " + coreDir() + "\\nothing.js");
}

TEST_F(ProtectionQuarantine, RestoresBackupsAndMovedItems) {
    QuarantineItem backup, moved;
    ASSERT_TRUE(quarantineAdd(p(), loader(), "why", false, &backup));
    ASSERT_TRUE(quarantineAdd(p(), coreDir() + "\\evil.js", "why", true, &moved));
    pc.file(loader(), kStock);
    std::string error;
    ASSERT_TRUE(quarantineRestore(p(), backup.id, &error)) << error;
    EXPECT_EQ(pc.read(loader()), kEvil);
    EXPECT_TRUE(pc.exists(kQuarantine + "\\dp-" + backup.id + "\\restored.rgwq"));
    // A moved item never overwrites what took its place.
    pc.file(coreDir() + "\\evil.js", "new");
    EXPECT_FALSE(quarantineRestore(p(), moved.id, &error));
    EXPECT_EQ(error, "Something already exists at the original path; not overwriting it.");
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
    pc.file(kQuarantine + "\\dp-q1\\index.js.rgwq", "payload");
    pc.file(kQuarantine + "\\dp-q9\\x.rgwq", "payload");
    pc.file(kLocal + "\\Other\\victim.txt", "keep");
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
        pc.file(kLog, protection::quarantineLogText({it}));
        std::string error;
        EXPECT_FALSE(quarantineRestore(p(), "q1", &error)) << c.what;
        EXPECT_EQ(error, "Quarantine log entry points outside the quarantine folder.") << c.what;
        EXPECT_EQ(pc.read(kLocal + "\\Other\\victim.txt"), "keep") << c.what;
        EXPECT_EQ(pc.read(loader()), kEvil) << c.what;
    }
}

TEST_F(ProtectionQuarantine, ARecordThatCannotBeWrittenTakesNothing) {
    pc.machine["faults"] = {{{"op", "write"}, {"path", "*discord-protect.json*"}}};
    std::string error;
    EXPECT_FALSE(quarantineAdd(p(), coreDir() + "\\evil.js", "why", true, nullptr, &error));
    EXPECT_EQ(error, "The quarantine log could not be written; nothing was taken.");
    EXPECT_EQ(pc.read(coreDir() + "\\evil.js"), "steal()");
}

TEST_F(ProtectionQuarantine, AFailedMoveTakesItsRecordBack) {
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
    for (const auto& e : std::filesystem::directory_iterator(pc.host(kQuarantine)))
        keptOld = keptOld || (e.path().filename().string().starts_with("discord-protect.json.") &&
                              std::filesystem::file_size(e.path()) > 20);
    EXPECT_TRUE(keptOld);
    std::vector<std::string> events;
    waitForEvent(pc.app(), "could not be read", events, 0);
    EXPECT_EQ(countHolding(events, "\"ev\":\"toast\""), 1u);
}

}  // namespace
}  // namespace rgw::test
