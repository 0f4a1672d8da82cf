// Junctions any program of the user can plant in its own AppData, met by the
// shader cache clear and the config vault of an elevated run.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.hpp"
#include "games/edge_radar.hpp"
#include "games_support.hpp"

namespace rgw::test {
namespace {

namespace fs = std::filesystem;

const std::string kLocal = R"(C:\Users\Gamer\AppData\Local)";
const std::string kDrivers = R"(C:\Windows\System32\drivers)";

bool hasRaised(TestPc& pc, const Raised& r) {
    const auto all = raised(pc);
    return std::find(all.begin(), all.end(), r) != all.end();
}

// The clear deletes a cache folder and makes it again empty: for a junction
// that is the junction, never the files of the folder it points at.
TEST(PlantedJunction, ShaderClearDeletesTheJunctionNotTheDriversItPointsAt) {
    for (const bool elevated : {true, false}) {
        SCOPED_TRACE(elevated ? "elevated" : "standard user");
        TestPc pc;
        pc.machine["elevated"] = elevated;
        pc.file(kDrivers + R"(\tcpip.sys)", "driver");
        pc.file(kDrivers + R"(\etc\hosts)", "127.0.0.1 localhost");
        pc.junction(kLocal + R"(\D3DSCache)", kDrivers);
        pc.file(kLocal + R"(\NVIDIA\DXCache\a.bin)", std::string(100, 'a'));
        App& app = pc.app();
        send(app, "shaderClear");
        EXPECT_EQ(pc.read(kDrivers + R"(\tcpip.sys)"), "driver");
        EXPECT_EQ(pc.read(kDrivers + R"(\etc\hosts)"), "127.0.0.1 localhost");
        const fs::path d3d = pc.host(kLocal + R"(\D3DSCache)");
        EXPECT_FALSE(fs::is_symlink(d3d));
        EXPECT_TRUE(fs::is_directory(d3d));
        EXPECT_TRUE(fs::is_empty(d3d));
        EXPECT_FALSE(pc.exists(kLocal + R"(\NVIDIA\DXCache\a.bin)"));  // a real cache is still cleared
        EXPECT_TRUE(
            hasRaised(pc, {"Notice", "Cleared 100.0 B of shader cache. First game launch will rebuild (stutters)."}));
    }
}

// A junction in the user's AppData where a game keeps its configs, and a DLL
// planted in the vault (the data folder is the user's too): the elevated
// restore writes nothing into System32 and says it failed.
TEST(PlantedJunction, VaultRestoreWritesNothingWhereAJunctionPoints) {
    TestPc pc;
    pc.machine["elevated"] = true;
    pc.file(R"(C:\Windows\System32\kernel32.dll)", "system");
    pc.junction(kLocal + R"(\Call of Duty)", R"(C:\Windows\System32)");
    pc.file(kLocal + R"(\Rigwarden\vault\cod\version.dll)", "planted");
    App& app = pc.app();
    EXPECT_FALSE(vaultRestore(app, "cod"));
    EXPECT_FALSE(pc.exists(R"(C:\Windows\System32\version.dll)"));
    EXPECT_EQ(pc.read(R"(C:\Windows\System32\kernel32.dll)"), "system");
    EXPECT_TRUE(hasRaised(pc, {"Issue", "Restore failed."}));
    EXPECT_FALSE(hasRaised(pc, {"Done", "Restored Call of Duty configs. Restart the game."}));
}

// Backing up through that junction would copy what it points at (for an
// elevated run, files the user may not read) into the user's data folder.
TEST(PlantedJunction, VaultBackupCopiesNothingFromWhereAJunctionPoints) {
    TestPc pc;
    pc.machine["elevated"] = true;
    pc.file(R"(C:\Users\Admin\secret.txt)", "not the user's");
    pc.junction(kLocal + R"(\Call of Duty)", R"(C:\Users\Admin)");
    App& app = pc.app();
    EXPECT_FALSE(vaultBackup(app, "cod"));
    EXPECT_FALSE(pc.exists(kLocal + R"(\Rigwarden\vault\cod\secret.txt)"));
    EXPECT_EQ(pc.read(R"(C:\Users\Admin\secret.txt)"), "not the user's");
}

}  // namespace
}  // namespace rgw::test
