// The cleaning feature on the real Windows file calls under Wine: the walk
// that measures a tree, a clean into a quarantine session and its restore, a
// file another program holds open, paths longer than MAX_PATH and the order in
// which Windows lists a folder.
#include <algorithm>
#include <memory>

#include "cleaning/quarantine.hpp"
#include "core/app.hpp"
#include "platform/file_tree.hpp"
#include "services/remove_path.hpp"
#include "test_support.hpp"

namespace rgw::test {
namespace {

using platform::FileError;
using platform::PathType;

class CleaningTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        app = std::make_unique<App>(pc);
        session = path("session");
        ASSERT_EQ(pc.files.createDirectories(session), FileError::None);
    }
    void TearDown() override {
        app.reset();
        TempFolderTest::TearDown();
    }

    void put(const std::string& rel, const std::string& content) {
        const std::string p = path(rel);
        ASSERT_EQ(pc.files.createDirectories(p.substr(0, p.rfind('\\'))), FileError::None);
        ASSERT_EQ(pc.files.write(p, content), FileError::None);
    }
    std::string get(const std::string& p) { return pc.files.read(p).value_or("<missing>"); }

    // Moves a folder's contents into the session, as a clean run does.
    std::vector<std::string> clean(const std::string& folder) {
        app->clean.openSession = session;
        std::vector<std::string> messages;
        CleanQuarantine::storeTree(*app, folder, false, &messages, 0);
        CleanQuarantine::closeSession(*app);
        return messages;
    }
    std::vector<CleanQuarantine::ManifestLine> manifest() {
        return CleanQuarantine::parseManifest(pc.files.read(session + "\\manifest.tsv").value_or(""));
    }
    bool restore() {
        std::string error;
        const bool ok = CleanQuarantine::restoreSession(*app, session, error);
        EXPECT_EQ(error, "");
        return ok;
    }

    std::unique_ptr<App> app;
    std::string session;
};

TEST_F(CleaningTest, MeasuringWalksTheWholeTree) {
    put("tree\\a.bin", std::string(10, 'a'));
    put("tree\\sub\\deeper\\b.bin", std::string(100, 'b'));
    put("tree\\sub\\c.bin", std::string(1000, 'c'));
    EXPECT_EQ(measurePath(pc.files, path("tree")), 1110u);
    EXPECT_EQ(measurePath(pc.files, path("tree\\a.bin")), 10u);
    EXPECT_EQ(measurePath(pc.files, path("nothing")), 0u);
    EXPECT_TRUE(removePath(*app, path("tree")));
    EXPECT_EQ(pc.files.type(path("tree")), PathType::None);
}

TEST_F(CleaningTest, MeasuringAndRemovingLeaveWhatALinkPointsAt) {
    put("tree\\a.bin", std::string(10, 'a'));
    put("elsewhere\\big.bin", std::string(1000, 'x'));
    const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (!CreateSymbolicLinkW(wide(path("tree\\link")).c_str(), wide(path("elsewhere")).c_str(), flags))
        GTEST_SKIP() << "CreateSymbolicLinkW failed with error " << GetLastError();
    const DWORD attrs = GetFileAttributesW(wide(path("tree\\link")).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "CreateSymbolicLinkW succeeded but left no reparse point (attributes " << attrs << ")";
    EXPECT_EQ(measurePath(pc.files, path("tree")), 10u);
    // Removing the tree removes the link, never what it points at.
    EXPECT_TRUE(removePath(*app, path("tree")));
    EXPECT_EQ(pc.files.type(path("tree")), PathType::None);
    EXPECT_EQ(get(path("elsewhere\\big.bin")), std::string(1000, 'x'));
}

TEST_F(CleaningTest, ACleanMovesEveryFileAndTheRestorePutsThemBack) {
    put("tree\\setup.log", "top");
    put("tree\\one\\setup.log", "one");
    put("tree\\two\\setup.log", "two");
    put("tree\\two\\three\\data.bin", std::string(5000, 'd'));
    EXPECT_EQ(clean(path("tree")), std::vector<std::string>{});
    EXPECT_EQ(pc.files.type(path("tree")), PathType::Directory);  // the target folder stays
    EXPECT_EQ(pc.files.type(path("tree\\one")), PathType::None);  // emptied folders go
    std::vector<std::string> stored;
    for (const auto& line : manifest()) stored.push_back(line.stored);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"1_setup.log", "2_setup.log", "data.bin", "setup.log"}));

    ASSERT_EQ(rgw::removeTree(pc.files, path("tree")), FileError::None);  // even the folders are gone now
    EXPECT_TRUE(restore());
    EXPECT_EQ(get(path("tree\\setup.log")), "top");
    EXPECT_EQ(get(path("tree\\one\\setup.log")), "one");
    EXPECT_EQ(get(path("tree\\two\\setup.log")), "two");
    EXPECT_EQ(get(path("tree\\two\\three\\data.bin")), std::string(5000, 'd'));
}

// The rename fails on a file held open without delete sharing; the copy
// succeeds but the original cannot be deleted, so the copy is taken back.
TEST_F(CleaningTest, AFileHeldOpenStaysAndLeavesNothingInTheSession) {
    put("tree\\held.tmp", "held");
    put("tree\\free.tmp", "free");
    HANDLE h = CreateFileW(wide(path("tree\\held.tmp")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(clean(path("tree")), std::vector<std::string>{"held.tmp: in use by another program"});
    CloseHandle(h);
    EXPECT_EQ(get(path("tree\\held.tmp")), "held");
    EXPECT_EQ(pc.files.type(session + "\\held.tmp"), PathType::None);
    ASSERT_EQ(manifest().size(), 1u);
    EXPECT_EQ(manifest()[0].source, path("tree\\free.tmp"));
    EXPECT_EQ(get(session + "\\free.tmp"), "free");
}

// Emptying a session: a file the user made read-only goes too, and one held
// open stays alone while the rest of the tree goes.
TEST_F(CleaningTest, EmptyingGoesPastAHeldFileAndTakesReadOnlyOnes) {
    put("ro\\a.tmp", "a");
    put("ro\\sub\\b.tmp", "b");
    ASSERT_EQ(pc.files.setAttributes(path("ro\\sub\\b.tmp"), {true, false, false}), FileError::None);
    size_t left = 0;
    EXPECT_EQ(rgw::removeTree(pc.files, path("ro"), &left), FileError::None);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(pc.files.type(path("ro")), PathType::None);

    put("held\\held.tmp", "held");
    put("held\\z\\free.tmp", "free");
    HANDLE h = CreateFileW(wide(path("held\\held.tmp")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(rgw::removeTree(pc.files, path("held"), &left), FileError::InUse);
    CloseHandle(h);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(get(path("held\\held.tmp")), "held");
    EXPECT_EQ(pc.files.type(path("held\\z")), PathType::None);
}

TEST_F(CleaningTest, PathsLongerThanMaxPathAreCleanedAndRestored) {
    std::string rel = "tree";
    while (dir.size() + rel.size() < 300) rel += "\\" + std::string(40, 'L');
    put(rel + "\\deep.txt", "deep");
    ASSERT_GT(path(rel).size(), 260u);
    EXPECT_EQ(clean(path("tree")), std::vector<std::string>{});
    EXPECT_EQ(pc.files.type(path(rel)), PathType::None);
    EXPECT_EQ(get(session + "\\deep.txt"), "deep");
    EXPECT_TRUE(restore());
    EXPECT_EQ(get(path(rel + "\\deep.txt")), "deep");
}

TEST_F(CleaningTest, TheCleanTakesFilesInTheOrderWindowsListsThem) {
    for (const char* name : {"c.tmp", "A.tmp", "b.tmp", "D.tmp"}) put(std::string("tree\\") + name, name);
    std::vector<std::string> listed;
    ASSERT_EQ(pc.files.list(path("tree"), [&](const platform::DirEntry& e) { listed.push_back(e.name); }),
              FileError::None);
    EXPECT_EQ(clean(path("tree")), std::vector<std::string>{});
    std::vector<std::string> stored;
    for (const auto& line : manifest()) stored.push_back(line.stored);
    EXPECT_EQ(stored, listed);
}

// Windows paths reach 32,767 characters: a tree 600 levels deep is measured
// and removed on a 256 KiB stack (a call per level would overflow it).
TEST_F(CleaningTest, VeryDeepTreesAreWalkedWithoutRecursion) {
    std::string deep = path("tree");
    for (int i = 0; i < 600; ++i) deep += "\\d";
    ASSERT_EQ(pc.files.createDirectories(deep), FileError::None);
    put("tree\\top.bin", "123");
    ASSERT_EQ(pc.files.write(deep + "\\bottom.bin", "4567"), FileError::None);
    struct Work {
        platform::Files& files;
        App& app;
        std::string tree;
    } work{pc.files, *app, path("tree")};
    auto run = [](void* w) -> DWORD {
        auto& t = *static_cast<Work*>(w);
        return measurePath(t.files, t.tree) == 7u && removePath(t.app, t.tree) ? 0 : 1;
    };
    platform::win32::Handle thread(
        CreateThread(nullptr, 256 * 1024, run, &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    ASSERT_TRUE(thread);
    WaitForSingleObject(thread.get(), INFINITE);
    DWORD code = 1;
    GetExitCodeThread(thread.get(), &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(pc.files.type(path("tree")), PathType::None);
}

}  // namespace
}  // namespace rgw::test
