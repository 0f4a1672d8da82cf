// The Disk page's two additions: every fixed drive in the state, and a measured folder opened in
// Explorer by its place in the list (never by a path the page sends).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/clean_state.hpp"
#include "support/test_pc.hpp"
#include "systools/system_snapshot.hpp"
#include "webhost/dispatcher.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw::test {
namespace {

TEST(DiskDrives, TheStateListsEveryFixedDriveAndNoOther) {
    TestPc pc;
    pc.machine["drives"] = {
        {"C", {{"totalBytes", 1000000000000}, {"freeBytes", 250000000000}, {"fixed", true}}},
        {"D", {{"totalBytes", 2000000000000}, {"freeBytes", 500000000000}, {"fixed", true}}},
        {"E", {{"totalBytes", 64000000000}, {"freeBytes", 60000000000}, {"fixed", false}}},
    };
    App& app = pc.app();
    systools::refreshSnapshot(app);
    const auto j = nlohmann::json::parse(buildState(app));
    ASSERT_EQ(j["drives"].size(), 2u) << j["drives"].dump();
    EXPECT_EQ(j["drives"][0]["letter"], "C");
    EXPECT_EQ(j["drives"][0]["usedPct"], 75);
    EXPECT_EQ(j["drives"][1]["letter"], "D");
    EXPECT_EQ(j["drives"][1]["usedPct"], 75);
    EXPECT_FALSE(j["drives"][1]["total"].get<std::string>().empty());
}

TEST(DiskFolders, AFolderOpensByItsPlaceInTheListOnly) {
    TestPc pc;
    pc.file("C:\\Games\\Big\\a.bin", "x");
    App& app = pc.app();
    {
        std::lock_guard lock(app.clean.lock);
        app.clean.folders = {{"C:\\Games\\Big", 1}, {"C:\\Gone", 1}};
    }
    const auto opened = [&] { return pc.journal("open").size(); };
    struct Case {
        const char* key;
        size_t opens;
        const char* says;
    };
    const Case cases[] = {
        {"0", 1, "Opened C:\\Games\\Big in Explorer."},
        {"1", 0, "C:\\Gone is gone. Scan large folders again."},
        {"2", 0, "That folder is not in the list any more. Scan large folders again."},
        {"C:\\Windows", 0, "That folder is not in the list any more. Scan large folders again."},
        {"0x0", 0, "That folder is not in the list any more. Scan large folders again."},
        {"", 0, "That folder is not in the list any more. Scan large folders again."},
        {"-1", 0, "That folder is not in the list any more. Scan large folders again."},
    };
    for (const auto& c : cases) {
        const size_t before = opened();
        dispatch(app, {"openFolder", c.key, "", ""});
        EXPECT_EQ(opened() - before, c.opens) << c.key;
        EXPECT_NE(app.log.newest().find(c.says), std::string::npos) << c.key << ": " << app.log.newest();
    }
    EXPECT_EQ(pc.journal("open").back().value("target", ""), "C:\\Games\\Big");
}

}  // namespace
}  // namespace rgw::test
