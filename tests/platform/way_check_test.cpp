// The files layer with Administrator rights: no write, move or delete goes
// through a link or junction, the one rule every feature's changes pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "support/test_pc.hpp"

namespace rgw {
namespace {

namespace fs = std::filesystem;
using platform::FileError;
using platform::Files;
using platform::PathType;

const std::string kLocal = "C:\\Users\\Gamer\\AppData\\Local";
const std::string kJunction = kLocal + "\\J";  // -> C:\Target
const std::string kReal = kLocal + "\\Real";

// A junction in the user's folder pointing at C:\Target, which holds kept.dll
// and an empty folder, and a real folder beside it with one file.
void plant(test::TestPc& pc, bool elevated) {
    pc.machine["elevated"] = elevated;
    pc.file("C:\\Target\\kept.dll", "system");
    fs::create_directories(pc.host("C:\\Target\\empty"));
    pc.junction(kJunction, "C:\\Target");
    pc.file(kReal + "\\f.txt", "mine");
}

struct Change {
    const char* what;
    std::function<FileError(Files&)> run;
};

const Change kChanges[] = {
    {"write", [](Files& f) { return f.write(kJunction + "\\kept.dll", "planted"); }},
    {"atomic write", [](Files& f) { return platform::writeFileAtomic(f, kJunction + "\\kept.dll", "planted"); }},
    {"append", [](Files& f) { return f.append(kJunction + "\\kept.dll", "planted"); }},
    {"open for appending",
     [](Files& f) {
         FileError e = FileError::None;
         f.openAppend(kJunction + "\\new.log", &e);
         return e;
     }},
    {"make folders", [](Files& f) { return f.createDirectories(kJunction + "\\made\\deeper"); }},
    {"delete a file", [](Files& f) { return f.removeFile(kJunction + "\\kept.dll"); }},
    {"delete a folder", [](Files& f) { return f.removeEmptyDirectory(kJunction + "\\empty"); }},
    {"move out", [](Files& f) { return f.move(kJunction + "\\kept.dll", kReal + "\\taken.dll", false); }},
    {"move in", [](Files& f) { return f.move(kReal + "\\f.txt", kJunction + "\\f.txt", false); }},
    {"copy in", [](Files& f) { return f.copy(kReal + "\\f.txt", kJunction + "\\kept.dll"); }},
    {"copy new in", [](Files& f) { return f.copyNew(kReal + "\\f.txt", kJunction + "\\f.txt"); }},
    {"copy out", [](Files& f) { return f.copy(kJunction + "\\kept.dll", kReal + "\\copy.dll"); }},
    {"copy a link in", [](Files& f) { return f.copyLink(kJunction, kJunction + "\\again"); }},
    {"clear attributes", [](Files& f) { return f.clearAttributes(kJunction + "\\kept.dll"); }},
};

// Elevated, every change through the junction is refused and C:\Target stays
// as it was. A standard user's program could make the same changes itself:
// without elevation the user's own junctions are left to the user's rights.
TEST(ElevatedFiles, RefuseEveryChangeThroughAJunctionThatAStandardUserMakes) {
    for (const bool elevated : {true, false}) {
        for (const auto& c : kChanges) {
            SCOPED_TRACE(std::string(c.what) + (elevated ? ", elevated" : ", standard user"));
            test::TestPc pc;
            plant(pc, elevated);
            EXPECT_EQ(c.run(pc.sim().files), elevated ? FileError::LinkOnTheWay : FileError::None);
            if (!elevated) continue;
            EXPECT_EQ(pc.read("C:\\Target\\kept.dll"), "system");
            std::set<std::string> names;
            for (const auto& e : fs::directory_iterator(pc.host("C:\\Target"))) names.insert(e.path().filename());
            EXPECT_EQ(names, (std::set<std::string>{"empty", "kept.dll"}));  // nothing added
            EXPECT_EQ(pc.read(kReal + "\\f.txt"), "mine");
        }
    }
}

// Deleting or renaming a link takes the link itself and so is allowed; a
// write at a link's name would go where it points.
TEST(ElevatedFiles, TakeALinkItselfButNeverWriteThroughIt) {
    test::TestPc pc;
    plant(pc, true);
    fs::create_symlink(pc.host("C:\\Target\\kept.dll"), pc.host(kLocal + "\\kept.lnk"));
    Files& files = pc.sim().files;
    EXPECT_EQ(files.write(kLocal + "\\kept.lnk", "planted"), FileError::LinkOnTheWay);
    EXPECT_EQ(files.move(kReal + "\\f.txt", kLocal + "\\kept.lnk", true), FileError::LinkOnTheWay);
    EXPECT_EQ(pc.read("C:\\Target\\kept.dll"), "system");
    EXPECT_EQ(files.removeFile(kLocal + "\\kept.lnk"), FileError::None);
    EXPECT_EQ(files.move(kJunction, kLocal + "\\J2", false), FileError::None);
    EXPECT_TRUE(fs::is_symlink(pc.host(kLocal + "\\J2")));
    EXPECT_EQ(files.removeEmptyDirectory(kLocal + "\\J2"), FileError::None);
    EXPECT_FALSE(fs::exists(fs::symlink_status(pc.host(kLocal + "\\J2"))));
    EXPECT_EQ(pc.read("C:\\Target\\kept.dll"), "system");
    // Where nothing is linked, every change goes through.
    EXPECT_EQ(files.createDirectories(kReal + "\\a\\b"), FileError::None);
    EXPECT_EQ(files.write(kReal + "\\a\\b\\c.txt", "c"), FileError::None);
    EXPECT_EQ(files.move(kReal + "\\a\\b\\c.txt", kReal + "\\c.txt", false), FileError::None);
    EXPECT_EQ(files.removeFile(kReal + "\\c.txt"), FileError::None);
}

// Folders found clean are remembered so a clean of many files stays cheap:
// a folder swapped for a junction after that, or one above it, is still refused.
TEST(ElevatedFiles, AFolderSwappedForAJunctionAfterACheckIsRefused) {
    for (const std::string& swapped : {kReal, kReal + "\\sub"}) {
        SCOPED_TRACE(swapped);
        test::TestPc pc;
        plant(pc, true);
        pc.file("C:\\Target\\sub\\x", "system");
        Files& files = pc.sim().files;
        ASSERT_EQ(files.createDirectories(kReal + "\\sub"), FileError::None);
        ASSERT_EQ(files.write(kReal + "\\sub\\a.txt", "a"), FileError::None);
        fs::rename(pc.host(swapped), pc.host(swapped + ".old"));
        fs::create_directory_symlink(pc.host(swapped == kReal ? "C:\\Target" : "C:\\Target\\sub"), pc.host(swapped));
        EXPECT_EQ(files.write(kReal + "\\sub\\b.txt", "b"), FileError::LinkOnTheWay);
        EXPECT_EQ(files.removeFile(kReal + "\\sub\\x"), FileError::LinkOnTheWay);
        EXPECT_FALSE(pc.exists("C:\\Target\\sub\\b.txt"));
        EXPECT_EQ(pc.read("C:\\Target\\sub\\x"), "system");
    }
}

}  // namespace
}  // namespace rgw
