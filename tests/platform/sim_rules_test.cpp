// The simulated PC refuses what Windows refuses: a standard user's rights,
// read-only, hidden and system files, files held open, a full drive; and the
// files layer's clear-and-retry for files the user protected.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/test_pc.hpp"

namespace rgw {
namespace {

using nlohmann::json;
using platform::FileAttributes;
using platform::FileError;
using platform::Files;
using platform::Hive;
using platform::RegValue;
using test::TestPc;

const std::string kHome = "C:\\Users\\Gamer";

// One machine for every case: system files, another account's, a vendor's
// shared data, the user's protected files and a browser holding its cache.
void layOut(TestPc& pc, const json& extra) {
    pc.machine["processes"] = {{{"pid", 10}, {"name", "chrome.exe"}, {"holds", {kHome + "\\Cache\\data_*"}}}};
    pc.machine["drives"] = {{"C", {{"totalBytes", 1 << 20}, {"freeBytes", 4096}}}};
    for (const auto& [k, v] : extra.items()) pc.machine[k] = v;
    for (const char* f :
         {"C:\\Windows\\win.ini", "C:\\Windows\\Temp\\old.log", "C:\\Program Files\\App\\a.dll",
          "C:\\Program Files (x86)\\App\\a.dll", "C:\\Users\\Other\\secret.txt", "C:\\ProgramData\\Vendor\\conf.ini"})
        pc.file(f, "theirs");
    for (const char* f : {"ro.cfg", "hidden.cfg", "sys.cfg", "src.txt", "Cache\\data_0", "Cache\\index"})
        pc.file(kHome + "\\" + f, "mine");
    pc.reg("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kept]\n\"v\"=dword:00000001\n");
    std::ofstream(pc.dir() / "attributes.json") << json{
        {kHome + "\\ro.cfg", {"readOnly"}},
        {kHome + "\\hidden.cfg", {"hidden"}},
        {kHome + "\\sys.cfg", {"system"}}}.dump();
}

FileError regResult(bool ok) {
    return ok ? FileError::None : FileError::AccessDenied;
}

TEST(SimRules, RefuseWhatWindowsRefusesAndNothingElse) {
    using Op = std::function<FileError(TestPc&, Files&)>;
    const json elevated = {{"elevated", true}};
    const json granted = {{"writableFolders", {"C:\\Program Files\\App"}}};
    const struct {
        const char* name;
        json machine;
        Op op;
        FileError want;
    } cases[] = {
        // A standard user's rights
        {"a new file under Program Files",
         {},
         [](TestPc&, Files& f) { return f.write("C:\\Program Files\\App\\b.dll", "x"); },
         FileError::AccessDenied},
        {"a folder under Program Files (x86)",
         {},
         [](TestPc&, Files& f) { return f.createDirectories("C:\\Program Files (x86)\\New\\Sub"); },
         FileError::AccessDenied},
        {"a write over a Windows file",
         {},
         [](TestPc&, Files& f) { return f.write("c:\\windows\\WIN.INI", "x"); },
         FileError::AccessDenied},
        {"a delete under Program Files (x86)",
         {},
         [](TestPc&, Files& f) { return f.removeFile("C:\\Program Files (x86)\\App\\a.dll"); },
         FileError::AccessDenied},
        {"a move out of Windows' temp folder of a file the user did not make",
         {},
         [](TestPc&, Files& f) { return f.move("C:\\Windows\\Temp\\old.log", kHome + "\\old.log", false); },
         FileError::AccessDenied},
        {"a move into Program Files",
         {},
         [](TestPc&, Files& f) { return f.move(kHome + "\\src.txt", "C:\\Program Files\\App\\src.txt", false); },
         FileError::AccessDenied},
        {"a copy into Windows",
         {},
         [](TestPc&, Files& f) { return f.copy(kHome + "\\src.txt", "C:\\Windows\\src.txt"); },
         FileError::AccessDenied},
        {"reading a Windows file",
         {},
         [](TestPc&, Files& f) { return f.read("C:\\Windows\\win.ini") ? FileError::None : FileError::Other; },
         FileError::None},
        {"reading another account's file",
         {},
         [](TestPc&, Files& f) {
             FileError e = FileError::None;
             f.read("C:\\Users\\Other\\secret.txt", &e);
             return e;
         },
         FileError::AccessDenied},
        {"listing another account's profile",
         {},
         [](TestPc&, Files& f) { return f.list("C:\\Users\\Other", [](const platform::DirEntry&) {}); },
         FileError::AccessDenied},
        {"writing in another account's profile",
         {},
         [](TestPc&, Files& f) { return f.write("C:\\Users\\Other\\x.txt", "x"); },
         FileError::AccessDenied},
        {"writing in the Public profile",
         {},
         [](TestPc&, Files& f) { return f.createDirectories("C:\\Users\\Public\\Shared"); },
         FileError::None},
        {"a new file in ProgramData",
         {},
         [](TestPc&, Files& f) { return f.write("C:\\ProgramData\\Vendor\\new.ini", "x"); },
         FileError::None},
        {"reading a vendor's file in ProgramData",
         {},
         [](TestPc&, Files& f) {
             return f.read("C:\\ProgramData\\Vendor\\conf.ini") ? FileError::None : FileError::Other;
         },
         FileError::None},
        {"a write over a vendor's file in ProgramData",
         {},
         [](TestPc&, Files& f) { return f.write("C:\\ProgramData\\Vendor\\conf.ini", "x"); },
         FileError::AccessDenied},
        {"a delete of a vendor's file in ProgramData",
         {},
         [](TestPc&, Files& f) { return f.removeFile("C:\\ProgramData\\Vendor\\conf.ini"); },
         FileError::AccessDenied},
        {"the user's own folder and file in ProgramData change freely",
         {},
         [](TestPc&, Files& f) {
             if (FileError e = f.createDirectories("C:\\ProgramData\\Mine"); e != FileError::None) return e;
             if (FileError e = f.write("C:\\ProgramData\\Mine\\a.ini", "1"); e != FileError::None) return e;
             if (FileError e = f.write("C:\\ProgramData\\Mine\\a.ini", "2"); e != FileError::None) return e;
             return f.removeFile("C:\\ProgramData\\Mine\\a.ini");
         },
         FileError::None},
        {"a granted folder under Program Files", granted,
         [](TestPc&, Files& f) { return f.write("C:\\Program Files\\App\\b.dll", "x"); }, FileError::None},
        {"a grant covers only its own folder", granted,
         [](TestPc&, Files& f) { return f.createDirectories("C:\\Program Files\\Apple"); }, FileError::AccessDenied},
        {"elevated under Program Files", elevated,
         [](TestPc&, Files& f) { return f.removeFile("C:\\Program Files\\App\\a.dll"); }, FileError::None},
        {"elevated in another account's profile", elevated,
         [](TestPc&, Files& f) { return f.write("C:\\Users\\Other\\x.txt", "x"); }, FileError::None},
        {"an HKLM value",
         {},
         [](TestPc& pc, Files&) {
             return regResult(pc.sim().registry.set(Hive::LocalMachine, "SOFTWARE\\App", "v", RegValue::dword(1)));
         },
         FileError::AccessDenied},
        {"an HKLM key deleted",
         {},
         [](TestPc& pc, Files&) {
             return regResult(pc.sim().registry.removeKey(Hive::LocalMachine, "SOFTWARE\\Kept"));
         },
         FileError::AccessDenied},
        {"an HKLM key deleted, elevated", elevated,
         [](TestPc& pc, Files&) {
             return regResult(pc.sim().registry.removeKey(Hive::LocalMachine, "SOFTWARE\\Kept"));
         },
         FileError::None},
        {"an HKCU value",
         {},
         [](TestPc& pc, Files&) {
             return regResult(pc.sim().registry.set(Hive::CurrentUser, "Software\\App", "v", RegValue::dword(1)));
         },
         FileError::None},
        {"an HKLM value, elevated", elevated,
         [](TestPc& pc, Files&) {
             return regResult(pc.sim().registry.set(Hive::LocalMachine, "SOFTWARE\\App", "v", RegValue::dword(1)));
         },
         FileError::None},
        // Attributes
        {"a delete of a read-only file",
         {},
         [](TestPc&, Files& f) { return f.removeFile(kHome + "\\ro.cfg"); },
         FileError::AccessDenied},
        {"a delete once read-only is cleared",
         {},
         [](TestPc&, Files& f) {
             f.clearAttributes(kHome + "\\RO.cfg");
             return f.removeFile(kHome + "\\ro.cfg");
         },
         FileError::None},
        {"a copy over a read-only file",
         {},
         [](TestPc&, Files& f) { return f.copy(kHome + "\\src.txt", kHome + "\\ro.cfg"); },
         FileError::AccessDenied},
        {"a copy over a hidden file",
         {},
         [](TestPc&, Files& f) { return f.copy(kHome + "\\src.txt", kHome + "\\hidden.cfg"); },
         FileError::AccessDenied},
        {"a copy over a system file",
         {},
         [](TestPc&, Files& f) { return f.copy(kHome + "\\src.txt", kHome + "\\sys.cfg"); },
         FileError::None},
        {"a write over a read-only file",
         {},
         [](TestPc&, Files& f) { return f.write(kHome + "\\ro.cfg", "x"); },
         FileError::AccessDenied},
        {"a write over a hidden file",
         {},
         [](TestPc&, Files& f) { return f.write(kHome + "\\hidden.cfg", "x"); },
         FileError::AccessDenied},
        {"a write over a system file",
         {},
         [](TestPc&, Files& f) { return f.write(kHome + "\\sys.cfg", "x"); },
         FileError::AccessDenied},
        {"an append to a read-only file",
         {},
         [](TestPc&, Files& f) { return f.append(kHome + "\\ro.cfg", "x"); },
         FileError::AccessDenied},
        {"an append to a hidden file",
         {},
         [](TestPc&, Files& f) { return f.append(kHome + "\\hidden.cfg", "x"); },
         FileError::None},
        {"a move replacing a read-only file",
         {},
         [](TestPc&, Files& f) { return f.move(kHome + "\\src.txt", kHome + "\\ro.cfg", true); },
         FileError::AccessDenied},
        {"a read-only file moves and keeps its attribute",
         {},
         [](TestPc&, Files& f) {
             if (FileError e = f.move(kHome + "\\ro.cfg", kHome + "\\moved.cfg", false); e != FileError::None) return e;
             return f.status(kHome + "\\moved.cfg").attributes.readOnly &&
                            !f.status(kHome + "\\ro.cfg").attributes.any()
                        ? FileError::None
                        : FileError::Other;
         },
         FileError::None},
        {"a copy takes its source's attributes",
         {},
         [](TestPc&, Files& f) {
             if (FileError e = f.copy(kHome + "\\ro.cfg", kHome + "\\copy.cfg"); e != FileError::None) return e;
             return f.status(kHome + "\\copy.cfg").attributes == FileAttributes{true, false, false} ? FileError::None
                                                                                                    : FileError::Other;
         },
         FileError::None},
        // Files held open
        {"a delete of a held file",
         {},
         [](TestPc&, Files& f) { return f.removeFile(kHome + "\\Cache\\data_0"); },
         FileError::InUse},
        {"a move of a held file",
         {},
         [](TestPc&, Files& f) { return f.move(kHome + "\\Cache\\data_0", kHome + "\\data_0", false); },
         FileError::InUse},
        {"a move of the folder holding it",
         {},
         [](TestPc&, Files& f) { return f.move(kHome + "\\Cache", kHome + "\\Cache2", false); },
         FileError::InUse},
        {"reading a held file",
         {},
         [](TestPc&, Files& f) { return f.read(kHome + "\\Cache\\data_0") ? FileError::None : FileError::Other; },
         FileError::None},
        {"a file beside it the process does not hold",
         {},
         [](TestPc&, Files& f) { return f.removeFile(kHome + "\\Cache\\index"); },
         FileError::None},
        {"a delete once the process has ended",
         {},
         [](TestPc& pc, Files& f) {
             pc.sim().processes.terminate(10, nullptr);
             return f.removeFile(kHome + "\\Cache\\data_0");
         },
         FileError::None},
        // A full drive
        {"a write beyond the free space",
         {},
         [](TestPc&, Files& f) { return f.write(kHome + "\\big.bin", std::string(8192, 'b')); },
         FileError::DiskFull},
        {"a write within it",
         {},
         [](TestPc&, Files& f) { return f.write(kHome + "\\small.bin", std::string(1024, 'b')); },
         FileError::None},
        // The files layer's clear-and-retry, which keeps what the user set
        {"removing a read-only file, clearing",
         {},
         [](TestPc&, Files& f) { return platform::removeFileClearing(f, kHome + "\\ro.cfg"); },
         FileError::None},
        {"copying over a read-only file, clearing, keeps it read-only",
         {},
         [](TestPc& pc, Files& f) {
             if (FileError e = platform::copyClearing(f, kHome + "\\src.txt", kHome + "\\ro.cfg"); e != FileError::None)
                 return e;
             return pc.read(kHome + "\\ro.cfg") == "mine" && f.status(kHome + "\\ro.cfg").attributes.readOnly
                        ? FileError::None
                        : FileError::Other;
         },
         FileError::None},
        {"writing over a hidden file, clearing, keeps it hidden",
         {},
         [](TestPc& pc, Files& f) {
             if (FileError e = platform::writeClearing(f, kHome + "\\hidden.cfg", "new"); e != FileError::None)
                 return e;
             return pc.read(kHome + "\\hidden.cfg") == "new" && f.status(kHome + "\\hidden.cfg").attributes.hidden
                        ? FileError::None
                        : FileError::Other;
         },
         FileError::None},
        {"replacing a read-only file, clearing, the moved file keeps its own",
         {},
         [](TestPc&, Files& f) {
             if (FileError e = platform::moveClearing(f, kHome + "\\src.txt", kHome + "\\ro.cfg", true);
                 e != FileError::None)
                 return e;
             return !f.status(kHome + "\\ro.cfg").attributes.any() ? FileError::None : FileError::Other;
         },
         FileError::None},
        {"a held file is no attribute: clearing does not help",
         {},
         [](TestPc&, Files& f) { return platform::removeFileClearing(f, kHome + "\\Cache\\data_0"); },
         FileError::InUse},
        {"a file under Program Files stays refused",
         {},
         [](TestPc&, Files& f) { return platform::removeFileClearing(f, "C:\\Program Files\\App\\a.dll"); },
         FileError::AccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPc pc;
        layOut(pc, c.machine.is_object() ? c.machine : json::object());
        EXPECT_EQ(c.op(pc, pc.sim().files), c.want);
    }
}

TEST(SimRules, AttributesLastAcrossARestartAndFollowMovesAndDeletes) {
    TestPc pc;
    layOut(pc, json::object());
    Files& files = pc.sim().files;
    ASSERT_EQ(files.setAttributes(kHome + "\\src.txt", {false, true, false}), FileError::None);
    ASSERT_EQ(files.move(kHome + "\\ro.cfg", kHome + "\\Kept\\ro.cfg", false), FileError::NotFound);
    ASSERT_EQ(files.createDirectories(kHome + "\\Kept"), FileError::None);
    ASSERT_EQ(files.move(kHome + "\\ro.cfg", kHome + "\\Kept\\ro.cfg", false), FileError::None);
    ASSERT_EQ(files.move(kHome + "\\Kept", kHome + "\\Moved", false), FileError::None);
    ASSERT_EQ(files.clearAttributes(kHome + "\\sys.cfg"), FileError::None);
    pc.restart();
    Files& again = pc.sim().files;
    EXPECT_EQ(again.status(kHome + "\\src.txt").attributes, (FileAttributes{false, true, false}));
    EXPECT_EQ(again.status(kHome + "\\Moved\\ro.cfg").attributes, (FileAttributes{true, false, false}));
    EXPECT_FALSE(again.status(kHome + "\\sys.cfg").attributes.any());
    EXPECT_EQ(again.status(kHome + "\\hidden.cfg").attributes, (FileAttributes{false, true, false}));
    // A file made again where a protected one was deleted starts plain.
    ASSERT_EQ(again.clearAttributes(kHome + "\\hidden.cfg"), FileError::None);
    ASSERT_EQ(again.removeFile(kHome + "\\hidden.cfg"), FileError::None);
    ASSERT_EQ(again.write(kHome + "\\hidden.cfg", "new"), FileError::None);
    EXPECT_FALSE(again.status(kHome + "\\hidden.cfg").attributes.any());
}

}  // namespace
}  // namespace rgw
