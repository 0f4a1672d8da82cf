// Folder sizes measured on several threads: the same totals as one
// depth-first walk in listing order, whatever the threads' timing, and a
// measure that stops when asked (Exit).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "clean_support.hpp"
#include "cleaning/clean_targets.hpp"
#include "common/text.hpp"
#include "platform/file_tree.hpp"

namespace rgw::test {
namespace {

namespace fs = std::filesystem;
using platform::DirEntry;
using platform::FileError;
using platform::PathType;

// The walk as one thread does it: depth first in listing order, links not
// entered, and the first folder that cannot be listed ends it all.
uint64_t oneWalk(platform::Files& files, const std::string& path) {
    const auto st = files.status(path);
    if (st.error != FileError::None) return 0;
    if (st.type == PathType::File) return st.size;
    if (st.type != PathType::Directory) return 0;
    uint64_t total = 0;
    TreeWalk walk(files);
    if (walk.enter(path) != FileError::None) return 0;
    while (!walk.done()) {
        auto& f = walk.top();
        if (f.next == f.entries.size()) {
            walk.leave();
            continue;
        }
        const DirEntry& e = f.entries[f.next++];
        if (!e.isDir)
            total += e.size;
        else if (!e.isLink && walk.enter(joinPath(f.dir, e.name)) != FileError::None)
            break;
    }
    return total;
}

constexpr uint64_t kOnlyTheWalk = UINT64_MAX;  // a total told by the one-thread walk alone

struct Tree {
    const char* path;
    uint64_t bytes;  // as counted by hand
};

// Trees below C:\t, each measured on its own and all together.
const Tree kTrees[] = {
    {"C:\\t\\nested", 1 + 20 + 300 + 4000},
    {"C:\\t\\empty", 0},             // empty folders only
    {"C:\\t\\bare", 0},              // nothing in it
    {"C:\\t\\unreadable", 1 + 2},    // b\xc cannot be listed: b's y and the z after b are not reached
    {"C:\\t\\links", 5 + 7},         // a folder link is not entered; a file link counts what it names
    {"C:\\t\\links\\dirlink", 0},    // a link itself counts 0
    {"C:\\t\\many", 150 * 151 / 2},  // d150 of 300 cannot be listed
    {"C:\\t\\deep", 200},            // a file on each of 300 levels; the 201st cannot be listed
    {"C:\\t\\deepFirst", 3},         // a long first branch ends it before the large folders after it
    {"C:\\t\\nested\\a\\b\\c\\four.bin", 4000},
    {"C:\\t\\missing", 0},
    {"C:\\Users", kOnlyTheWalk},  // another account's profile cannot be listed
    {"C:\\", kOnlyTheWalk},
};

class ParallelMeasure : public ::testing::Test {
protected:
    void SetUp() override {
        pc.file("C:\\t\\nested\\one.bin", std::string(1, 'x'));
        pc.file("C:\\t\\nested\\a\\two.bin", std::string(20, 'x'));
        pc.file("C:\\t\\nested\\a\\b\\three.bin", std::string(300, 'x'));
        pc.file("C:\\t\\nested\\a\\b\\c\\four.bin", std::string(4000, 'x'));
        for (const char* e : {"e1", "e2\\e3", "e4"}) fs::create_directories(pc.host("C:\\t\\empty\\" + std::string(e)));
        fs::create_directories(pc.host("C:\\t\\bare"));
        pc.file("C:\\t\\unreadable\\a.bin", "1");
        pc.file("C:\\t\\unreadable\\b\\x.bin", "22");
        pc.file("C:\\t\\unreadable\\b\\xc\\in.bin", "333");
        pc.file("C:\\t\\unreadable\\b\\y.bin", "4444");
        pc.file("C:\\t\\unreadable\\z.bin", "55555");
        pc.file("C:\\t\\links\\a.bin", "12345");
        pc.file("C:\\t\\target\\big.bin", std::string(1000, 'x'));
        pc.file("C:\\t\\target\\seven.bin", "1234567");
        fs::create_directory_symlink(pc.host("C:\\t\\target"), pc.host("C:\\t\\links\\dirlink"));
        fs::create_symlink(pc.host("C:\\t\\target\\seven.bin"), pc.host("C:\\t\\links\\filelink"));
        fs::create_symlink(pc.host("C:\\t\\gone"), pc.host("C:\\t\\links\\dangling"));
        nlohmann::json faults = {{{"op", "list"}, {"path", "C:\\t\\unreadable\\b\\xc"}},
                                 {{"op", "list"}, {"path", "C:\\t\\many\\d150"}}};
        for (int i = 0; i < 300; ++i)
            pc.file(format("C:\\t\\many\\d%03d\\f.bin", i), std::string(static_cast<size_t>(i + 1), 'x'));
        std::string level = "C:\\t\\deep";
        for (int i = 0; i < 300; ++i) {
            pc.file(level + "\\f.bin", "x");
            if (i == 200) faults.push_back({{"op", "list"}, {"path", level}});
            level += "\\g";  // listed after f.bin
        }
        std::string branch = "C:\\t\\deepFirst\\a";
        for (int i = 0; i < 50; ++i) branch += "\\d";
        pc.file(branch + "\\a.bin", "123");  // listed before d
        faults.push_back({{"op", "list"}, {"path", branch + "\\d"}});
        fs::create_directories(pc.host(branch + "\\d"));
        for (const char* later : {"b", "c", "d"})
            for (int i = 0; i < 20; ++i)
                pc.file(format("C:\\t\\deepFirst\\%s\\f%d.bin", later, i), std::string(100, 'x'));
        pc.file("C:\\Users\\Gamer\\mine.bin", "abc");
        pc.file("C:\\Users\\Other\\theirs.bin", "abc");
        pc.file("C:\\Users\\Public\\after.bin", "abc");
        pc.machine["faults"] = faults;
    }
    TestPc pc;
};

TEST_F(ParallelMeasure, GivesTheTotalsOfOneDepthFirstWalkOnAnyNumberOfThreads) {
    auto& files = pc.app().pc.files;
    std::vector<std::string> paths;
    std::vector<uint64_t> expected;
    for (const auto& t : kTrees) {
        paths.push_back(t.path);
        expected.push_back(oneWalk(files, t.path));
        if (t.bytes != kOnlyTheWalk) {
            EXPECT_EQ(expected.back(), t.bytes) << t.path;
        }
        EXPECT_EQ(measurePath(files, t.path), expected.back()) << t.path;
    }
    EXPECT_GT(expected[11], 0u);  // C:\Users counts Gamer's files before Other ends it
    for (size_t threads : {1, 2, 3, 8})
        for (int round = 0; round < 10; ++round)
            EXPECT_EQ(measurePaths(files, paths, nullptr, threads), expected) << threads << " threads";
}

TEST_F(ParallelMeasure, ListsNoFolderOnceStopped) {
    HookedFiles files(pc.app().pc.files);
    std::atomic<bool> stop{false};
    std::mutex m;
    std::vector<std::string> listedAfterStop;
    files.beforeList = [&](const std::string& dir) {
        std::lock_guard lock(m);
        if (stop) listedAfterStop.push_back(dir);
        if (dir == "C:\\t\\many\\d010") stop = true;
    };
    const auto totals = measurePaths(files, {"C:\\t\\many", "C:\\t\\nested"}, &stop, 1);
    EXPECT_EQ(listedAfterStop, std::vector<std::string>{});
    EXPECT_EQ(totals[0], 11u * 12 / 2);  // d000 to d010, listed before the stop took hold
    EXPECT_EQ(totals[1], 0u);
    stop = true;
    EXPECT_EQ(measurePaths(files, {"C:\\t\\nested", "C:\\t\\nested\\one.bin"}, &stop, 8),
              (std::vector<uint64_t>{0, 1}));
}

// Exit during a scan: the short totals are neither kept in the history nor told as complete.
TEST_F(ParallelMeasure, AScanStoppedByExitKeepsNoShortTotals) {
    pc.file("C:\\Windows\\Temp\\old\\a.tmp", "abc");
    auto& sim = pc.sim();
    HookedFiles files(sim.files);
    platform::Platform hooked = withFiles(sim, files);
    App app(hooked);
    quietSettings(app);
    files.beforeList = [&](const std::string& dir) {
        if (dir == "C:\\Windows\\Temp\\old" || dir == "C:\\t\\many\\d010") app.quitRequested = true;
    };
    scanTargets(app);
    EXPECT_TRUE(app.clean.history.empty());
    EXPECT_NE(app.clean.status, "Scan complete");
    app.quitRequested = false;
    StorageScan::run(app);
    EXPECT_TRUE(app.clean.folders.empty());
    for (const auto& s : said(app)) EXPECT_NE(s.text, "Storage scan complete.");
}

}  // namespace
}  // namespace rgw::test
