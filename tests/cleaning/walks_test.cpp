// Tree walks against folders nested far deeper than a stack allows for one
// call per level, a clean or restore that stops between two files when the
// program is asked to quit, and a failed move that takes back only its own
// manifest line.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "clean_support.hpp"
#include "cleaning/clean_actions.hpp"
#include "cleaning/clean_targets.hpp"
#include "cleaning/quarantine.hpp"
#include "common/text.hpp"
#include "platform/file_tree.hpp"
#include "services/remove_path.hpp"

namespace rgw::test {
namespace {

namespace fs = std::filesystem;

// Runs work on a thread with a 128 KiB stack: a walk that recursed once per
// level of a 1,000-level tree would overflow it.
void onSmallStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    auto run = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

constexpr int kLevels = 1000;  // well within the host's own path limit (each level "\d")

// A tree kLevels folders deep below `windowsDir`, with a file at the top and one at the bottom.
std::string deepTree(TestPc& pc, const std::string& windowsDir) {
    std::string deepest = windowsDir;
    for (int i = 0; i < kLevels; ++i) deepest += "\\d";
    fs::create_directories(pc.host(windowsDir));
    fs::path host = pc.host(windowsDir);
    for (int i = 0; i < kLevels; ++i) host /= "d";
    fs::create_directories(host);
    pc.file(windowsDir + "\\top.bin", "123");
    pc.file(deepest + "\\bottom.bin", "4567");
    return deepest;
}

TEST(DeepTrees, MeasureRemoveScanAndCleanWalkWithoutRecursion) {
    TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Windows\\Temp"};  // given to this standard user
    const std::string deepest = deepTree(pc, "C:\\Windows\\Temp");
    App& app = pc.app();
    quietSettings(app);
    app.settings.confirmClean = false;
    onSmallStack([&] {
        EXPECT_EQ(measurePath(app.pc.files, "C:\\Windows\\Temp"), 7u);
        StorageScan::run(app);
        cleanSelected(app);  // no scan yet: only the refusal
        scanTargets(app);
        cleanSelected(app);
    });
    const auto rows = CleanTargets::rows(app);
    EXPECT_EQ(rows[1].bytes, 4u);  // Windows Temp after the clean: the bottom file stays (24 levels at most)
    {
        std::lock_guard lock(app.clean.lock);
        const auto& folders = app.clean.folders;
        const auto windows = std::find_if(folders.begin(), folders.end(),
                                          [](const StorageFolder& f) { return f.path == "C:\\Windows"; });
        ASSERT_NE(windows, folders.end());
        EXPECT_EQ(windows->bytes, 7u);
    }
    EXPECT_FALSE(pc.exists("C:\\Windows\\Temp\\top.bin"));
    EXPECT_TRUE(pc.exists(deepest + "\\bottom.bin"));

    // A deep tree planted in a session goes with the session.
    const std::string session = kQuarantine + "\\20200101-000000";
    deepTree(pc, session + "\\planted");
    onSmallStack([&] {
        EXPECT_TRUE(removePath(app, "C:\\Windows\\Temp\\d"));
        std::string error;
        EXPECT_GE(CleanQuarantine::emptyAll(app, error), 2u);
        EXPECT_EQ(error, "");
    });
    EXPECT_FALSE(pc.exists("C:\\Windows\\Temp\\d"));
    EXPECT_FALSE(pc.exists(session));
    EXPECT_TRUE(pc.exists("C:\\Windows\\Temp"));
}

TEST(DeepTrees, EmptyingTheRecycleBinWalksWithoutRecursion) {
    TestPc pc;
    deepTree(pc, "C:\\$Recycle.Bin\\S-1-5-21");
    App& app = pc.app();
    onSmallStack([&] { EXPECT_TRUE(app.pc.shell.emptyRecycleBin()); });
    EXPECT_FALSE(pc.exists("C:\\$Recycle.Bin\\S-1-5-21"));
    EXPECT_EQ(pc.journal("recycleBin").back()["files"], 2);
}

// Exit stops a clean and a restore between two files: every file is either
// where it was or in the session with its manifest line.
TEST(QuitRequest, StopsACleanAndARestoreBetweenTwoFiles) {
    TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Windows\\Temp"};  // given to this standard user
    for (int i = 0; i < 10; ++i) pc.file(format("C:\\Windows\\Temp\\f%d.tmp", i), "x");
    auto& sim = pc.sim();
    HookedFiles files(sim.files);
    platform::Platform hooked = withFiles(sim, files);
    App app(hooked);
    quietSettings(app);
    int moves = 0;
    files.afterMove = [&] {
        if (++moves == 3) app.quitRequested = true;
    };
    app.clean.openSession = CleanQuarantine::openSession(app);
    const std::string session = app.clean.openSession;
    EXPECT_EQ(CleanQuarantine::storeTree(app, "C:\\Windows\\Temp", false, nullptr, 0), 3u);
    CleanQuarantine::closeSession(app);
    EXPECT_EQ(files.manifestOpens, 1);  // one open for the whole clean
    const auto lines = CleanQuarantine::parseManifest(pc.read(session + "\\manifest.tsv"));
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 10; ++i) {
        const std::string source = format("C:\\Windows\\Temp\\f%d.tmp", i);
        EXPECT_EQ(pc.exists(source), i >= 3) << source;
        if (i < 3) {
            EXPECT_EQ(lines[i].source, source);
        }
    }

    app.quitRequested = false;
    moves = 0;
    files.afterMove = [&] {
        if (++moves == 2) app.quitRequested = true;
    };
    std::string error;
    CleanQuarantine::restoreSession(app, session, error);
    EXPECT_EQ(moves, 2);
    EXPECT_TRUE(pc.exists("C:\\Windows\\Temp\\f0.tmp"));
    EXPECT_TRUE(pc.exists("C:\\Windows\\Temp\\f1.tmp"));
    EXPECT_FALSE(pc.exists("C:\\Windows\\Temp\\f2.tmp"));
    EXPECT_TRUE(pc.exists(session + "\\f2.tmp"));
}

// A file gone between its folder's listing and its move, whose name an
// earlier file of the clean took in the session: nothing is stored for it,
// and the earlier file stays in the session with its way back.
TEST(GoneMeanwhile, AFileGoneBeforeItsMoveLeavesTheStoredFileOfItsNameAlone) {
    TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Windows\\Temp"};  // given to this standard user
    pc.file("C:\\Windows\\Temp\\a\\setup.log", "first");
    pc.file("C:\\Windows\\Temp\\b\\setup.log", "gone");
    auto& sim = pc.sim();
    HookedFiles files(sim.files);
    platform::Platform hooked = withFiles(sim, files);
    App app(hooked);
    quietSettings(app);
    files.beforeMove = [&](const std::string& from) {
        if (from == "C:\\Windows\\Temp\\b\\setup.log") fs::remove(pc.host(from));
    };
    app.clean.openSession = CleanQuarantine::openSession(app);
    const std::string session = app.clean.openSession;
    std::vector<std::string> messages;
    CleanQuarantine::storeTree(app, "C:\\Windows\\Temp", false, &messages, 0);
    CleanQuarantine::closeSession(app);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(pc.read(session + "\\setup.log"), "first");
    const auto lines = CleanQuarantine::parseManifest(pc.read(session + "\\manifest.tsv"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].source, "C:\\Windows\\Temp\\a\\setup.log");
    files.beforeMove = nullptr;
    std::string error;
    EXPECT_TRUE(CleanQuarantine::restoreSession(app, session, error)) << error;
    EXPECT_EQ(pc.read("C:\\Windows\\Temp\\a\\setup.log"), "first");
}

// A move that fails takes its manifest line back, and only that line: one
// another writer appended before it, or while the file was moving, stays (the
// manifest is never cut back to a length remembered earlier).
TEST(ManifestTakeBack, RemovesOnlyTheLineOfTheMoveThatFailed) {
    const std::string other = "w.tmp\tC:\\Windows\\Temp\\w.tmp\r\n";
    const struct {
        const char* name;
        bool whileMoving;
    } cases[] = {
        {"another writer's line came before the failed file's line", false},
        {"another writer's line came while the failed file was moving", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPc pc;
        pc.machine["writableFolders"] = {"C:\\Windows\\Temp"};  // given to this standard user
        pc.file("C:\\Windows\\Temp\\a.tmp", "a");
        pc.file("C:\\Windows\\Temp\\b.tmp", "b");
        auto& sim = pc.sim();
        // b.tmp's line is written, then neither the rename nor the copy can move it.
        sim.addFault({"move", "C:\\Windows\\Temp\\b.tmp", platform::FileError::AccessDenied});
        sim.addFault({"read", "C:\\Windows\\Temp\\b.tmp", platform::FileError::AccessDenied});
        HookedFiles files(sim.files);
        platform::Platform hooked = withFiles(sim, files);
        App app(hooked);
        quietSettings(app);
        app.clean.openSession = CleanQuarantine::openSession(app);
        const std::string manifest = app.clean.openSession + "\\manifest.tsv";
        int written = 0;
        auto anotherWriter = [&] {
            std::ofstream(pc.host(manifest), std::ios::app | std::ios::binary) << other;
            ++written;
        };
        files.afterMove = [&] {  // a.tmp has moved, b.tmp's line is not written yet
            if (!c.whileMoving) anotherWriter();
        };
        files.beforeMove = [&](const std::string& from) {  // b.tmp's line is written
            if (c.whileMoving && endsWith(from, "b.tmp")) anotherWriter();
        };
        std::vector<std::string> messages;
        CleanQuarantine::storeTree(app, "C:\\Windows\\Temp", false, &messages, 0);
        CleanQuarantine::closeSession(app);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(messages, std::vector<std::string>{"b.tmp: access denied"});
        EXPECT_EQ(pc.read(manifest), "a.tmp\tC:\\Windows\\Temp\\a.tmp\r\n" + other);
        EXPECT_EQ(pc.read("C:\\Windows\\Temp\\b.tmp"), "b");
    }
}

}  // namespace
}  // namespace rgw::test
