// A clean target that is a junction, as any program of the user can make one
// in its own AppData: it is skipped, never emptied through, elevated or not.
#include <gtest/gtest.h>

#include <filesystem>

#include "clean_support.hpp"
#include "cleaning/clean_actions.hpp"
#include "cleaning/clean_targets.hpp"
#include "cleaning/quarantine.hpp"

namespace rgw::test {
namespace {

namespace fs = std::filesystem;

const std::string kApp = "C:\\Program Files\\SomeApp";

// CrashDumps pointing at a program's folder, and one file of the account's
// own in Temp.
App& plantedPc(TestPc& pc, bool elevated) {
    pc.machine["elevated"] = elevated;
    pc.file(kApp + "\\SomeApp.exe", "program");
    pc.file(kApp + "\\old.dmp", "the program's own dump");
    pc.junction(local("CrashDumps"), kApp);
    pc.file(local("Temp\\setup.log"), "temp");
    App& app = pc.app();
    quietSettings(app);
    Settings& s = app.settings;
    s.scanChrome = s.scanEdge = s.scanBrave = s.scanFirefox = s.scanOperaGX = false;
    return app;
}

TEST(PlantedJunction, ACleanSkipsATargetThatIsAJunctionAndRestoresTheRest) {
    for (const bool elevated : {true, false}) {
        SCOPED_TRACE(elevated ? "elevated" : "standard user");
        TestPc pc;
        App& app = plantedPc(pc, elevated);
        ASSERT_TRUE(CleanTargets::build(app));
        cleanSelected(app);
        EXPECT_EQ(pc.read(kApp + "\\SomeApp.exe"), "program");
        EXPECT_EQ(pc.read(kApp + "\\old.dmp"), "the program's own dump");
        EXPECT_TRUE(fs::is_symlink(pc.host(local("CrashDumps"))));
        const auto all = said(app);
        EXPECT_NE(std::find(all.begin(), all.end(),
                            Said{"Notice", "skip: link or junction on the way [" + local("CrashDumps") + "]"}),
                  all.end());
        EXPECT_FALSE(pc.exists(local("Temp\\setup.log")));  // the other targets are cleaned
        restoreLatest(app);
        EXPECT_EQ(said(app).back().kind, "Done");
        EXPECT_EQ(pc.read(local("Temp\\setup.log")), "temp");
    }
}

TEST(PlantedJunction, DeletingCrashDumpsLeavesTheFolderAJunctionPointsAt) {
    for (const bool elevated : {true, false}) {
        SCOPED_TRACE(elevated ? "elevated" : "standard user");
        TestPc pc;
        App& app = plantedPc(pc, elevated);
        deleteCrashDumps(app);
        EXPECT_EQ(pc.read(kApp + "\\old.dmp"), "the program's own dump");
        EXPECT_EQ(said(app).back(), (Said{"Done", "Removed dumps totaling 0.0 B"}));
    }
}

}  // namespace
}  // namespace rgw::test
