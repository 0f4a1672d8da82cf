/*
 * Repairs Discord installs on a simulated PC and checks what was rewritten, what went to the
 * quarantine and what was left alone. The tests call repairCore where running Discord processes or
 * the check of the given path matter, and repairInstall where only the files do. A repair has to
 * get Discord closed before it touches a file, and it backs up a tampered loader before writing
 * the stock one. The ids in the result come in the order the items were taken, while the
 * quarantine list has the newest first.
 */
#include "protection/repair.hpp"

#include <gtest/gtest.h>

#include "protect_support.hpp"
#include "protection/discovery.hpp"
#include "protection/protect_quarantine.hpp"

namespace rgw::test {
namespace {

using protection::repairCore;
using protection::repairInstall;

// Builds one entry for the machine's process list. With closes false the process ignores a polite
// request to close and has to be ended.
nlohmann::json discordProcess(uint32_t pid, const std::string& name, const std::string& path, bool closes) {
    return {{"pid", pid}, {"name", name}, {"path", path}, {"closesOnRequest", closes}};
}

TEST(DiscordRepair, RefusesAPathThatIsNotALoader) {
    TestPc pc;
    install(pc, coreDir(), kEvil);
    // Has the right file name and a tampered text but lies outside a core module folder, so its
    // location alone must get it refused.
    pc.file(kLocal + "\\Discord\\index.js", kEvil);
    const auto r = repairCore(pc.app().protection, kLocal + "\\Discord\\index.js", true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "That path isn't a Discord core index.js RGW recognizes.");
    EXPECT_EQ(pc.read(kLocal + "\\Discord\\index.js"), kEvil);
}

TEST(DiscordRepair, TamperedLoaderWithTwoExtrasGivesThreeItemsBackupFirst) {
    TestPc pc;
    install(pc, coreDir(), "steal();module.exports = require('./core.asar');");
    pc.file(coreDir() + "\\a.js", "1");
    pc.file(coreDir() + "\\b.node", "2");
    pc.file(coreDir() + "\\readme.txt", "3");
    const auto r = repairInstall(pc.app().protection, loader(), false);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.coreAsarMissing);
    // One backup of the loader plus the moved a.js and b.node. The loader names neither of them,
    // but once it is tampered, loose scripts and native modules beside it are taken as well;
    // readme.txt is not.
    ASSERT_EQ(r.qids.size(), 3u);
    const auto list = protection::quarantineList(pc.app().protection);
    ASSERT_EQ(list.size(), 3u);
    // The last entry in the list is the oldest, so it must match the first id returned: the loader
    // was saved before anything was moved.
    EXPECT_EQ(list.back().id, r.qids.front());
    EXPECT_EQ(list.back().kind, "backup");
    EXPECT_EQ(pc.read(loader()), kStock);
    EXPECT_FALSE(pc.exists(coreDir() + "\\a.js"));
    EXPECT_TRUE(pc.exists(coreDir() + "\\readme.txt"));
}

TEST(DiscordRepair, AStockLoaderIsRewrittenWithoutABackupAndOnlyNamedExtrasMove) {
    TestPc pc;
    // Differs from the stock text only in spacing, so it counts as stock and needs no backup, yet
    // it is still rewritten to the exact stock bytes.
    install(pc, coreDir(), "module.exports=require('./core.asar');");
    // The name is matched as plain text: e.asar occurs at the end of core.asar and therefore
    // counts as named, while loose.js does not occur and stays.
    pc.file(coreDir() + "\\e.asar", "its name is inside the loader's text");
    pc.file(coreDir() + "\\loose.js", "not named");
    const auto r = repairInstall(pc.app().protection, loader(), false);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.qids.size(), 1u);
    EXPECT_EQ(protection::quarantineList(pc.app().protection).at(0).kind, "moved");
    EXPECT_FALSE(pc.exists(coreDir() + "\\e.asar"));
    EXPECT_TRUE(pc.exists(coreDir() + "\\loose.js"));
    EXPECT_EQ(pc.read(loader()), kStock);
}

TEST(DiscordRepair, AMissingCoreAsarIsReported) {
    TestPc pc;
    pc.file(loader(), kEvil);
    // The repair still succeeds without core.asar; the flag tells the caller that restoring the
    // loader was not enough.
    const auto r = repairInstall(pc.app().protection, loader(), false);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.coreAsarMissing);
}

TEST(DiscordRepair, DiscordRunningWithoutTheCloseFlagWritesNothing) {
    TestPc pc;
    install(pc, coreDir(), kEvil);
    pc.machine["processes"] = {
        discordProcess(40, "Discord.exe", kLocal + "\\Discord\\app-1.0.9001\\Discord.exe", true)};
    const auto r = repairCore(pc.app().protection, loader(), false);
    EXPECT_FALSE(r.ok);
    // Tells the caller that closing Discord is what is needed, apart from the error text. The
    // empty quarantine below shows that the check comes before the backup.
    EXPECT_TRUE(r.needClose);
    EXPECT_EQ(r.error, "Close Discord first (including the tray icon).");
    EXPECT_EQ(pc.read(loader()), kEvil);
    EXPECT_TRUE(protection::quarantineList(pc.app().protection).empty());
}

TEST(DiscordRepair, ClosesDiscordPolitelyThenEndsWhatStays) {
    TestPc pc;
    install(pc, coreDir(), kEvil);
    // Process 40 closes when asked, 41 does not, and 42 shares its name with 41 but runs from
    // another program's folder.
    pc.machine["processes"] = {
        discordProcess(40, "Discord.exe", kLocal + "\\Discord\\app-1.0.9001\\Discord.exe", true),
        discordProcess(41, "Update.exe", kLocal + "\\Discord\\Update.exe", false),
        discordProcess(42, "Update.exe", "C:\\Program Files\\Game\\Update.exe", false),
    };
    const auto r = repairCore(pc.app().protection, loader(), true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(pc.read(loader()), kStock);
    std::vector<std::string> effects;
    // The journal records other effects too, so only closes and ends are picked out, in order.
    // Both Discord processes are asked first, and only 41, which stayed, is ended.
    for (const auto& j : pc.journal())
        if (j["kind"] == "close" || j["kind"] == "end")
            effects.push_back(j["kind"].get<std::string>() + " " + std::to_string(j["pid"].get<int>()));
    EXPECT_EQ(effects, (std::vector<std::string>{"close 40", "close 41", "end 41"}));
    bool otherLeft = false;
    for (const auto& proc : pc.sim().processes.list()) otherLeft = otherLeft || proc.pid == 42;
    EXPECT_TRUE(otherLeft);  // an Update.exe outside Discord's folders is left alone
}

TEST(DiscordRepair, DiscordThatCannotBeEndedStopsTheRepair) {
    TestPc pc;
    install(pc, coreDir(), kEvil);
    auto proc = discordProcess(40, "Discord.exe", kLocal + "\\Discord\\app-1.0.9001\\Discord.exe", false);
    // Makes ending the process fail as well, so neither way of stopping Discord works and the
    // loader must stay as it was.
    proc["denied"] = true;
    pc.machine["processes"] = {proc};
    const auto r = repairCore(pc.app().protection, loader(), true);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.needClose);
    EXPECT_NE(r.error.find("Discord is still running."), std::string::npos);
    EXPECT_EQ(pc.read(loader()), kEvil);
}

// package.json made to load evil.js: the repair puts the stock package.json
// back (the changed one kept in the quarantine) and moves evil.js aside.
TEST(DiscordRepair, AHijackedMainIsPutBackAndItsTargetMovedAside) {
    TestPc pc;
    // The loader itself is stock, so the tampering lies only in package.json and has to be found
    // through its main entry.
    install(pc, coreDir(), kStock);
    pc.file(coreDir() + "\\evil.js", "steal()");
    const std::string hijack = "{\"name\":\"discord_desktop_core\",\"main\":\"evil.js\"}";
    pc.file(coreDir() + "\\package.json", hijack);
    const auto r = repairInstall(pc.app().protection, loader(), false);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(pc.read(coreDir() + "\\package.json"), std::string(protection::kStockPackageJson));
    EXPECT_EQ(protection::packageMain(protection::kStockPackageJson), "index.js");
    EXPECT_EQ(pc.read(loader()), kStock);
    EXPECT_FALSE(pc.exists(coreDir() + "\\evil.js"));
    const auto list = protection::quarantineList(pc.app().protection);
    // Two items, the changed package.json and evil.js: the stock loader adds no backup.
    ASSERT_EQ(list.size(), 2u);
    for (const auto& it : list) EXPECT_EQ(pc.read(it.stored), it.name == "package.json" ? hijack : "steal()");
    protection::DiscordInstall in;
    // Looks the install up afresh after the repair, so the verdict comes from the files now on
    // disk and not from the repair's own result.
    ASSERT_TRUE(protection::findInstall(pc.app().protection, loader(), in));
    EXPECT_FALSE(in.tampered());
}

}  // namespace
}  // namespace rgw::test
