#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/sim/reg_file.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

using platform::FileError;
using platform::Hive;
using platform::PathType;
using platform::RegType;
using platform::RegValue;

TEST(SimFiles, WindowsPathsIgnoreCaseAndNeverLeaveTheDrives) {
    test::TestPc pc;
    pc.file("C:\\Windows\\Temp\\A.tmp", "abc");
    platform::Files& files = pc.sim().files;
    EXPECT_EQ(files.read("c:\\WINDOWS\\temp\\a.TMP").value_or(""), "abc");
    EXPECT_EQ(files.read("C:/Windows/Temp/A.tmp").value_or(""), "abc");
    EXPECT_EQ(files.type("C:\\Windows"), PathType::Directory);
    for (const char* bad :
         {"C:\\Windows\\..\\..\\..\\machine.json", "relative\\path", "\\\\server\\share\\x", "C:\\bad|name",
          "C:\\a\x01"
          "b"}) {
        FileError e = FileError::None;
        EXPECT_FALSE(files.read(bad, &e)) << bad;
        EXPECT_EQ(files.write(bad, "x"), FileError::InvalidPath) << bad;
    }
}

TEST(SimFiles, FreeSpaceFollowsWritesAndRemovals) {
    test::TestPc pc;
    pc.machine["drives"] = {{"C", {{"totalBytes", 1000000}, {"freeBytes", 500000}}}};
    platform::Files& files = pc.sim().files;
    files.createDirectories("C:\\Data");
    ASSERT_EQ(files.write("C:\\Data\\f.bin", std::string(1000, 'x')), FileError::None);
    EXPECT_EQ(files.diskSpace("C:\\")->free, 499000u);
    ASSERT_EQ(files.removeFile("C:\\Data\\f.bin"), FileError::None);
    EXPECT_EQ(files.diskSpace("C:\\")->free, 500000u);
    EXPECT_EQ(files.diskSpace("C:\\")->total, 1000000u);
}

// As on Windows, what needs more room than the drive has free fails with
// DiskFull before anything is written: an append, copy or move changes
// nothing; a write has emptied its file first, as CREATE_ALWAYS does.
TEST(SimFiles, AWriteThatDoesNotFitFailsWithDiskFull) {
    const std::string big(101, 'b'), fits(100, 'f');
    const struct {
        const char* name;
        std::function<FileError(platform::Files&)> op;
        FileError result;
        std::map<std::string, std::optional<std::string>> after;  // nullopt: no such file
        uint64_t freeOnC;
    } cases[] = {
        {"a new file one byte too big",
         [&](auto& f) { return f.write("C:\\New.bin", big); },
         FileError::DiskFull,
         {{"C:\\New.bin", ""}},
         100},
        {"a new file that takes the last byte",
         [&](auto& f) { return f.write("C:\\New.bin", fits); },
         FileError::None,
         {{"C:\\New.bin", fits}},
         0},
        {"rewriting a file larger by more than is free",
         [&](auto& f) { return f.write("C:\\Old.txt", std::string(112, 'n')); },
         FileError::DiskFull,
         {{"C:\\Old.txt", ""}},
         111},
        {"rewriting a file larger by just what is free",
         [&](auto& f) { return f.write("C:\\Old.txt", std::string(111, 'n')); },
         FileError::None,
         {{"C:\\Old.txt", std::string(111, 'n')}},
         0},
        {"an append",
         [&](auto& f) { return f.append("C:\\Old.txt", big); },
         FileError::DiskFull,
         {{"C:\\Old.txt", "old content"}},
         100},
        {"an append through an open file",
         [&](auto& f) {
             FileError e = FileError::None;
             auto out = f.openAppend("C:\\Old.txt", &e);
             return out ? out->write(big) : e;
         },
         FileError::DiskFull,
         {{"C:\\Old.txt", "old content"}},
         100},
        {"a copy from another drive",
         [&](auto& f) { return f.copy("D:\\Big.bin", "C:\\Copy.bin"); },
         FileError::DiskFull,
         {{"C:\\Copy.bin", std::nullopt}},
         100},
        {"a move from another drive",
         [&](auto& f) { return f.move("D:\\Big.bin", "C:\\Big.bin", false); },
         FileError::DiskFull,
         {{"D:\\Big.bin", big}, {"C:\\Big.bin", std::nullopt}},
         100},
        {"a move within the drive needs no room",
         [&](auto& f) { return f.move("C:\\Same.bin", "C:\\Moved.bin", false); },
         FileError::None,
         {{"C:\\Same.bin", std::nullopt}, {"C:\\Moved.bin", big}},
         100},
        {"an atomic save keeps the old file",
         [&](auto& f) { return platform::writeFileAtomic(f, "C:\\Old.txt", big); },
         FileError::DiskFull,
         {{"C:\\Old.txt", "old content"}, {"C:\\Old.txt.tmp", std::nullopt}},
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestPc pc;
        pc.machine["drives"] = {{"C", {{"totalBytes", 10000}, {"freeBytes", 100}}},
                                {"D", {{"totalBytes", 10000}, {"freeBytes", 10000}}}};
        pc.file("C:\\Old.txt", "old content");
        pc.file("C:\\Same.bin", big);
        pc.file("D:\\Big.bin", big);
        platform::Files& files = pc.sim().files;
        EXPECT_EQ(c.op(files), c.result);
        for (const auto& [path, content] : c.after) {
            EXPECT_EQ(pc.exists(path), content.has_value()) << path;
            if (content && pc.exists(path)) {
                EXPECT_EQ(pc.read(path), *content) << path;
            }
        }
        EXPECT_EQ(files.diskSpace("C:\\")->free, c.freeOnC);
        EXPECT_EQ(files.diskSpace("D:\\")->free, 10000u);  // nothing left the other drive
    }
}

TEST(SimFiles, InjectedFaultsFailOnlyTheirOperationAndPath) {
    test::TestPc pc;
    pc.machine["faults"] = {{{"op", "remove"}, {"path", "C:\\Locked\\*"}, {"error", "accessDenied"}},
                            {{"op", "list"}, {"path", "C:\\Secret"}, {"error", "accessDenied"}}};
    pc.file("C:\\Locked\\a.txt", "a");
    pc.file("C:\\Secret\\b.txt", "b");
    platform::Files& files = pc.sim().files;
    EXPECT_EQ(files.removeFile("C:\\locked\\A.TXT"), FileError::AccessDenied);
    EXPECT_EQ(files.read("C:\\Locked\\a.txt").value_or(""), "a");
    EXPECT_EQ(files.list("C:\\Secret", [](const auto&) {}), FileError::AccessDenied);
    EXPECT_EQ(files.removeFile("C:\\Secret\\b.txt"), FileError::None);
}

TEST(SimFiles, ListingIsSortedIgnoringCaseAndMoveRefusesToOverwriteUnlessAsked) {
    test::TestPc pc;
    pc.file("C:\\D\\beta.txt", "1");
    pc.file("C:\\D\\Alpha.txt", "22");
    pc.file("C:\\D\\sub\\c.txt", "3");
    platform::Files& files = pc.sim().files;
    std::vector<std::string> names;
    files.list("C:\\D", [&](const platform::DirEntry& e) { names.push_back(e.name + (e.isDir ? "/" : "")); });
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha.txt", "beta.txt", "sub/"}));
    EXPECT_EQ(files.move("C:\\D\\beta.txt", "C:\\D\\Alpha.txt", false), FileError::AlreadyExists);
    EXPECT_EQ(files.move("C:\\D\\beta.txt", "C:\\D\\Alpha.txt", true), FileError::None);
    EXPECT_EQ(pc.read("C:\\D\\Alpha.txt"), "1");
    EXPECT_EQ(files.move("C:\\D\\none", "C:\\D\\x", false), FileError::NotFound);
    EXPECT_EQ(files.move("C:\\D\\Alpha.txt", "C:\\Nowhere\\x", false), FileError::NotFound);
    // A name that differs only in case, and a link even when it points nowhere, take the name.
    pc.file("C:\\D\\gamma.txt", "4");
    EXPECT_EQ(files.move("C:\\D\\gamma.txt", "C:\\D\\ALPHA.TXT", false), FileError::AlreadyExists);
    std::filesystem::create_symlink("missing", pc.dir() / "drives/C/D/dangling");
    EXPECT_EQ(files.move("C:\\D\\gamma.txt", "C:\\D\\dangling", false), FileError::AlreadyExists);
    EXPECT_EQ(files.move("C:\\D\\gamma.txt", "C:\\D\\dangling", true), FileError::None);
    EXPECT_EQ(pc.read("C:\\D\\dangling"), "4");
}

// The name index that lets a move skip reading the target folder is told of
// names another program puts there: a name taken in another case, or exactly,
// meanwhile, is still refused and left as it is.
TEST(SimFiles, AMoveRefusesANameAnotherProgramTookMeanwhile) {
    test::TestPc pc;
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) pc.file(std::string("C:\\S\\") + name, name);
    pc.file("C:\\Q\\keep.txt", "keep");
    platform::Files& files = pc.sim().files;
    ASSERT_EQ(files.move("C:\\S\\one.txt", "C:\\Q\\one.txt", false), FileError::None);
    std::ofstream(pc.dir() / "drives/C/Q/TWO.TXT") << "other";
    EXPECT_EQ(files.move("C:\\S\\two.txt", "C:\\Q\\two.txt", false), FileError::AlreadyExists);
    std::ofstream(pc.dir() / "drives/C/Q/three.txt") << "other too";
    EXPECT_EQ(files.move("C:\\S\\three.txt", "C:\\Q\\three.txt", false), FileError::AlreadyExists);
    EXPECT_EQ(pc.read("C:\\Q\\TWO.TXT"), "other");
    EXPECT_EQ(pc.read("C:\\Q\\three.txt"), "other too");
    EXPECT_EQ(pc.read("C:\\S\\two.txt"), "two.txt");
    EXPECT_EQ(pc.read("C:\\S\\three.txt"), "three.txt");
    EXPECT_EQ(pc.read("C:\\Q\\one.txt"), "one.txt");
}

// As the Windows adapter: a move that copied and could not delete its source
// takes the copy back and fails, so a move that succeeds never left its source.
TEST(SimFiles, AMoveThatLeavesItsSourceFailsAndTakesItsCopyBack) {
    test::TestPc pc;
    const std::string held = "C:\\Users\\Gamer\\Cache\\held.tmp", to = "C:\\Users\\Gamer\\Q\\held.tmp";
    pc.file(held, "held");
    pc.file("C:\\Users\\Gamer\\Q\\keep.txt", "keep");
    pc.sim().addFault({"moveKeep", held, FileError::None});
    platform::Files& files = pc.sim().files;
    EXPECT_EQ(files.move(held, to, false), FileError::AccessDenied);
    EXPECT_EQ(files.type(to), PathType::None);
    EXPECT_EQ(pc.read(held), "held");
    EXPECT_EQ(files.removeFile(held), FileError::AccessDenied);  // what kept it keeps it from a delete too
}

TEST(RegFile, ReadsRegeditTextAndWritesItBack) {
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
        "\"Discord\"=\"\\\"C:\\\\Users\\\\Gamer\\\\AppData\\\\Local\\\\Discord\\\\Update.exe\\\" --processStart\"\r\n"
        "@=\"default\"\r\n"
        "\"Count\"=dword:0000002a\r\n"
        "\"Path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
        "\"Multi\"=hex(7):61,00,00,00,62,00,\\\r\n  00,00,00,00\r\n"
        "\"Big\"=hex(b):01,00,00,00,01,00,00,00\r\n"
        "\"Blob\"=hex:de,ad\r\n"
        "\"Broken\"=dword:xyz\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
        "\"Skipped\"=\"x\"\r\n";
    const auto hive = platform::sim::parseRegFile(text, "HKEY_CURRENT_USER");
    const auto& key = hive.at("software\\microsoft\\windows\\currentversion\\run");
    EXPECT_EQ(key.values.at("discord").second.text,
              "\"C:\\Users\\Gamer\\AppData\\Local\\Discord\\Update.exe\" --processStart");
    EXPECT_EQ(key.values.at("").second.text, "default");
    EXPECT_EQ(key.values.at("count").second.number, 42u);
    EXPECT_EQ(key.values.at("path").second.type, RegType::ExpandString);
    EXPECT_EQ(key.values.at("path").second.text, "%TEMP%");
    EXPECT_EQ(key.values.at("multi").second.lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(key.values.at("big").second.number, 0x100000001ull);
    EXPECT_EQ(key.values.at("blob").second.bytes, (std::vector<uint8_t>{0xde, 0xad}));
    EXPECT_FALSE(key.values.count("broken"));
    EXPECT_TRUE(hive.count("software"));  // parents exist
    EXPECT_FALSE(hive.count("software\\other"));

    const auto again =
        platform::sim::parseRegFile(platform::sim::writeRegFile(hive, "HKEY_CURRENT_USER"), "HKEY_CURRENT_USER");
    EXPECT_EQ(platform::sim::writeRegFile(again, "HKEY_CURRENT_USER"),
              platform::sim::writeRegFile(hive, "HKEY_CURRENT_USER"));

    // regedit's own files are UTF-16LE with a byte order mark.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c :
         std::u16string(u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\A]\r\n\"n\"=\"caf\u00e9\"\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(platform::sim::parseRegFile(utf16, "HKEY_CURRENT_USER").at("a").values.at("n").second.text,
              "caf\xC3\xA9");
}

TEST(SimRegistry, ChangesPersistToTheHiveFile) {
    test::TestPc pc;
    pc.reg("HKEY_LOCAL_MACHINE", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n\"A\"=\"1\"\n");
    auto& reg = pc.sim().registry;
    EXPECT_TRUE(reg.keyExists(Hive::LocalMachine, "software\\test"));
    EXPECT_TRUE(reg.set(Hive::CurrentUser, "Software\\Rigwarden\\Deep", "Value", RegValue::dword(7)));
    EXPECT_EQ(reg.subkeys(Hive::CurrentUser, "Software\\Rigwarden"), std::vector<std::string>{"Deep"});
    pc.restart();
    auto& again = pc.sim().registry;
    EXPECT_EQ(again.get(Hive::CurrentUser, "SOFTWARE\\RIGWARDEN\\DEEP", "value")->number, 7u);
    EXPECT_TRUE(again.removeKey(Hive::CurrentUser, "Software\\Rigwarden"));
    EXPECT_FALSE(again.keyExists(Hive::CurrentUser, "Software\\Rigwarden\\Deep"));
}

// An outside check's writer creates tray.in before it writes to it; the
// pass that finds it empty or cut mid-line must not lose the action.
TEST(SimTray, AnInboxFoundHalfWrittenIsTakenOnceItIsWhole) {
    struct Clicks : platform::TrayEvents {
        std::vector<std::string> got;
        void trayShow() override { got.push_back("show"); }
        void trayMenu(int id) override { got.push_back("menu " + std::to_string(id)); }
        void hotkey() override { got.push_back("hotkey"); }
        void sessionEnding() override { got.push_back("sessionEnding"); }
    } clicks;
    test::TestPc pc;
    auto& tray = pc.sim().tray;
    ASSERT_TRUE(tray.install(clicks, "tip"));
    const auto inbox = pc.dir() / "tray.in";
    auto write = [&](const char* text) { std::ofstream(inbox, std::ios::binary | std::ios::trunc) << text; };

    write("");
    tray.pump();
    write("menu 3\nhot");
    tray.pump();
    EXPECT_TRUE(clicks.got.empty());
    write("menu 3\nhotkey\n");
    tray.pump();
    EXPECT_EQ(clicks.got, (std::vector<std::string>{"menu 3", "hotkey"}));
    EXPECT_FALSE(std::filesystem::exists(inbox));

    // A writer that ends without a newline is taken once it has stopped writing.
    write("show");
    tray.pump();
    EXPECT_EQ(clicks.got.size(), 2u);
    tray.pump();
    EXPECT_EQ(clicks.got.back(), "show");
    EXPECT_FALSE(std::filesystem::exists(inbox));
}

TEST(SimConsole, AnswersFromCommandsJsonAndReportsTheTimeLimit) {
    test::TestPc pc;
    pc.command("cmd\\.exe /C ipconfig.*", 0, "Windows IP Configuration\r\n");
    pc.commands.push_back({{"match", "cmd\\.exe /C slow"}, {"exit", 0}, {"delayMs", 200}});
    auto& console = pc.sim().console;
    std::string out;
    EXPECT_EQ(console.run("cmd.exe /C ipconfig /all", &out, 1000), 0);
    EXPECT_EQ(out, "Windows IP Configuration\r\n");
    EXPECT_EQ(console.run("cmd.exe /C unknown", &out, 1000), 1);
    EXPECT_EQ(console.run("cmd.exe /C slow", nullptr, 50), 259);
    EXPECT_EQ(pc.journal("command").size(), 3u);
}

// ReadDirectoryChangesW may name a path by its folders' 8.3 names; the
// simulated PC does so for the paths machine.json lists.
TEST(SimConsole, GivesBytesInTheConsoleCodePageAsTheWindowsAdapterDecodesThem) {
    test::TestPc pc;
    pc.machine["oemCodePage"] = 850;
    pc.commands.push_back(
        {{"match", "cmd\\.exe /C ping -n 1 fd00::1"},
         {"outputBase64",
          "juKipeIgruIgZmQwMDo6MTogouClrO89N6zhDQogICAgj6CqpeKuojogruKv4KCiq6WtriA9IDEsIK+uq+Pnpa2uID0gMSwgr67i"
          "peDvra4gPSAwDQogICAgKDAlIK+u4qXg7CkNCg=="},
         {"codePage", 866}});
    pc.commands.push_back({{"match", "cmd\\.exe /C ping -n 1 1\\.1\\.1\\.1"},
                           {"outputBase64", "WmVpdIFiZXJzY2hyZWl0dW5nIGRlciBBbmZvcmRlcnVuZy4NCg=="}});
    pc.commands.push_back({{"match", "cmd\\.exe /U /C echo x"}, {"outputBase64", "//54AA0ACgA="}});
    pc.commands.push_back({{"match", "cmd\\.exe /C broken"}, {"outputBase64", "not base64"}});
    auto& console = pc.sim().console;
    std::string out;
    EXPECT_EQ(console.run("cmd.exe /C ping -n 1 fd00::1", &out, 1000), 0);
    EXPECT_EQ(out.substr(0, out.find('\r')),
              "\xD0\x9E\xD1\x82\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBE\xD1\x82 fd00::1: "
              "\xD0\xB2\xD1\x80\xD0\xB5\xD0\xBC\xD1\x8F=7\xD0\xBC\xD1\x81");
    out.clear();
    console.run("cmd.exe /C ping -n 1 1.1.1.1", &out, 1000);  // in the machine's OEM page
    EXPECT_EQ(out,
              "Zeit\xC3\xBC"
              "berschreitung der Anforderung.\r\n");
    out.clear();
    console.run("cmd.exe /U /C echo x", &out, 1000);
    EXPECT_EQ(out, "x\r\n");
    EXPECT_EQ(console.run("cmd.exe /C broken", nullptr, 1000), 1);  // an unreadable answer matches nothing
}

TEST(SimFolderWatch, NamesListedInShortNamesAreReportedInTheirShortForm) {
    test::TestPc pc;
    const std::string root = "C:\\Users\\Gamer\\AppData\\Local\\Discord";
    pc.machine["shortNames"] = {{root + "\\app-1.0.9001", "APP-10~1.900"},
                                {root + "\\APP-1.0.9001\\MODULES", "MODULE~1"},  // paths match ignoring case
                                {"C:\\elsewhere", "ELSEWH~1"}};
    pc.file(root + "\\app-1.0.9001\\modules\\index.js", "a");
    pc.file(root + "\\app-1.0.9002\\index.js", "a");
    auto watch = pc.sim().files.watchFolders();
    ASSERT_TRUE(watch);
    ASSERT_EQ(watch->add(root), FileError::None);
    pc.file(root + "\\app-1.0.9001\\modules\\index.js", "changed");
    pc.file(root + "\\app-1.0.9002\\index.js", "changed");
    std::set<std::string> names;
    for (int i = 0; i < 20 && names.size() < 2; ++i)
        for (const auto& c : watch->wait(1000).changes)
            if (c.name.ends_with("index.js")) names.insert(c.name);
    EXPECT_EQ(names, (std::set<std::string>{"APP-10~1.900\\MODULE~1\\index.js", "app-1.0.9002\\index.js"}));
}

}  // namespace
}  // namespace rgw
