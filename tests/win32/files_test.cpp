#include <algorithm>
#include <ctime>
#include <functional>
#include <map>

#include "test_support.hpp"

namespace rgw::test {
namespace {

using platform::FileError;
using platform::PathType;

class FilesTest : public TempFolderTest {};

TEST_F(FilesTest, WriteAndReadKeepEveryByte) {
    // The length is given because the text holds a zero byte, at which a plain C string would end
    // after 6 bytes. In UTF-8 the literal has 21 bytes, and the 22nd is its terminator, so the
    // data ends in a zero too.
    const std::string data("line\r\n\0bin\xff\xfe\x80 Grüße", 22);
    const std::string file = path("Grüße 日本.bin");
    ASSERT_EQ(pc.files.write(file, data), FileError::None);
    EXPECT_EQ(pc.files.type(file), PathType::File);
    // Starts as a value the call should not leave, so None afterwards shows that read() set it on
    // success.
    FileError err = FileError::Other;
    std::optional<std::string> back = pc.files.read(file, &err);
    EXPECT_EQ(err, FileError::None);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);

    // The wide name reached the disk as UTF-16, not as mangled bytes.
    EXPECT_NE(GetFileAttributesW(wide(file).c_str()), INVALID_FILE_ATTRIBUTES);

    // Writing 5 bytes over 22 must also cut the file, or 17 old bytes would follow "short".
    ASSERT_EQ(pc.files.write(file, "short"), FileError::None);
    EXPECT_EQ(pc.files.read(file).value_or(""), "short");
    ASSERT_EQ(pc.files.write(file, ""), FileError::None);
    // The fallback is "x" here because the right answer is an empty string: a failed read would
    // give "x" and be noticed.
    EXPECT_EQ(pc.files.read(file).value_or("x"), "");
}

TEST_F(FilesTest, MissingThingsAreNotFound) {
    FileError err = FileError::None;
    EXPECT_FALSE(pc.files.read(path("missing.txt"), &err));
    EXPECT_EQ(err, FileError::NotFound);
    EXPECT_EQ(pc.files.type(path("missing.txt")), PathType::None);
    // write() does not make the parent folder; a missing one is reported like a missing file.
    EXPECT_EQ(pc.files.write(path("no-such-folder\\a.txt"), "x"), FileError::NotFound);
    EXPECT_EQ(pc.files.removeFile(path("missing.txt")), FileError::NotFound);
    EXPECT_EQ(pc.files.removeEmptyDirectory(path("missing")), FileError::NotFound);
    EXPECT_EQ(pc.files.move(path("missing.txt"), path("b.txt"), true), FileError::NotFound);
    EXPECT_EQ(pc.files.list(path("missing"), [](const platform::DirEntry&) {}), FileError::NotFound);
}

TEST_F(FilesTest, CreateDirectoriesMakesEveryParentOnce) {
    const std::string deep = path("a\\b\\c\\d");
    EXPECT_EQ(pc.files.createDirectories(deep), FileError::None);
    EXPECT_EQ(pc.files.type(deep), PathType::Directory);
    // A folder that already exists counts as success, also with a trailing backslash. Forward
    // slashes work as separators too: of a/b/e just the last level is new.
    EXPECT_EQ(pc.files.createDirectories(deep), FileError::None);
    EXPECT_EQ(pc.files.createDirectories(deep + "\\"), FileError::None);
    EXPECT_EQ(pc.files.createDirectories(path("a/b/e")), FileError::None);
    EXPECT_EQ(pc.files.type(path("a\\b\\e")), PathType::Directory);

    ASSERT_EQ(pc.files.write(path("a\\file"), "x"), FileError::None);
    // A file in the way is an error even though an existing folder is not. For a path that runs
    // through a file, any error will do.
    EXPECT_EQ(pc.files.createDirectories(path("a\\file")), FileError::AlreadyExists);
    EXPECT_NE(pc.files.createDirectories(path("a\\file\\below")), FileError::None);
}

TEST_F(FilesTest, ListGivesNamesKindsSizesAndTimes) {
    ASSERT_EQ(pc.files.write(path("one.txt"), "12345"), FileError::None);
    ASSERT_EQ(pc.files.write(path("Ünï.txt"), ""), FileError::None);
    ASSERT_EQ(pc.files.createDirectories(path("sub")), FileError::None);
    std::map<std::string, platform::DirEntry> seen;
    ASSERT_EQ(pc.files.list(dir, [&](const platform::DirEntry& e) { seen[e.name] = e; }), FileError::None);
    // The count has to be checked before the lookups below, because operator[] on a map adds an
    // empty entry for a name that is not there.
    ASSERT_EQ(seen.size(), 3u);  // no "." or ".."
    EXPECT_FALSE(seen["one.txt"].isDir);
    EXPECT_EQ(seen["one.txt"].size, 5u);
    EXPECT_TRUE(seen.count("Ünï.txt"));
    EXPECT_TRUE(seen["sub"].isDir);
    const int64_t now = static_cast<int64_t>(time(nullptr));
    // Times are in seconds since 1970, as time() gives them. Windows counts file times from 1601,
    // so a missing conversion would be off by 11,644,473,600 seconds, far beyond the hour allowed
    // here.
    EXPECT_LE(std::abs(seen["one.txt"].modified - now), 3600);

    int count = 0;
    // An empty folder is a success without a single callback, unlike a missing one, which gives
    // NotFound.
    EXPECT_EQ(pc.files.list(path("sub"), [&](const platform::DirEntry&) { ++count; }), FileError::None);
    EXPECT_EQ(count, 0);
}

TEST_F(FilesTest, MoveReplacesOnlyWhenAsked) {
    ASSERT_EQ(pc.files.write(path("new"), "new"), FileError::None);
    ASSERT_EQ(pc.files.write(path("old"), "old"), FileError::None);
    // The refused move must leave both files as they were: "old" is read next, and "new" is still
    // needed as the source of the second move.
    EXPECT_EQ(pc.files.move(path("new"), path("old"), false), FileError::AlreadyExists);
    EXPECT_EQ(pc.files.read(path("old")).value_or(""), "old");

    EXPECT_EQ(pc.files.move(path("new"), path("old"), true), FileError::None);
    EXPECT_EQ(pc.files.read(path("old")).value_or(""), "new");
    EXPECT_EQ(pc.files.type(path("new")), PathType::None);

    ASSERT_EQ(pc.files.createDirectories(path("folder\\inner")), FileError::None);
    // A folder moves with its contents, so inner is looked up under the new name.
    EXPECT_EQ(pc.files.move(path("folder"), path("moved"), false), FileError::None);
    EXPECT_EQ(pc.files.type(path("moved\\inner")), PathType::Directory);

    // The atomic write must leave just the finished file: no saved.json.tmp may stay beside it.
    EXPECT_EQ(platform::writeFileAtomic(pc.files, path("saved.json"), "{}"), FileError::None);
    EXPECT_EQ(pc.files.read(path("saved.json")).value_or(""), "{}");
    EXPECT_EQ(pc.files.type(path("saved.json.tmp")), PathType::None);
}

TEST_F(FilesTest, CopyOverwritesAndAppendCreates) {
    ASSERT_EQ(pc.files.write(path("src"), "source"), FileError::None);
    EXPECT_EQ(pc.files.copy(path("src"), path("dst")), FileError::None);
    EXPECT_EQ(pc.files.read(path("dst")).value_or(""), "source");
    // The source gets new text so that the second copy can be told from the first: without
    // overwriting, dst would still read "source".
    ASSERT_EQ(pc.files.write(path("src"), "changed"), FileError::None);
    EXPECT_EQ(pc.files.copy(path("src"), path("dst")), FileError::None);
    EXPECT_EQ(pc.files.read(path("dst")).value_or(""), "changed");
    EXPECT_EQ(pc.files.read(path("src")).value_or(""), "changed");
    EXPECT_EQ(pc.files.copy(path("missing"), path("dst")), FileError::NotFound);

    // The first append creates the file and the second adds to its end, but a missing folder is
    // not created.
    EXPECT_EQ(pc.files.append(path("log.txt"), "one\n"), FileError::None);
    EXPECT_EQ(pc.files.append(path("log.txt"), "two\n"), FileError::None);
    EXPECT_EQ(pc.files.read(path("log.txt")).value_or(""), "one\ntwo\n");
    EXPECT_EQ(pc.files.append(path("no-folder\\log.txt"), "x"), FileError::NotFound);
}

TEST_F(FilesTest, StatusOfFilesFoldersAndMissingPaths) {
    ASSERT_EQ(pc.files.write(path("f.bin"), std::string(1000, 'x')), FileError::None);
    platform::PathStatus file = pc.files.status(path("f.bin"));
    EXPECT_EQ(file.type, PathType::File);
    EXPECT_EQ(file.size, 1000u);
    EXPECT_FALSE(file.link);
    EXPECT_EQ(file.error, FileError::None);
    EXPECT_LE(std::abs(file.modified - static_cast<int64_t>(time(nullptr))), 3600);

    platform::PathStatus folder = pc.files.status(dir);
    EXPECT_EQ(folder.type, PathType::Directory);
    EXPECT_FALSE(folder.link);

    // For status() a missing path is an answer, not a failure: type None with error None, even
    // when its parent is missing too. An error is kept for a path that cannot be asked about, such
    // as a device name.
    platform::PathStatus missing = pc.files.status(path("missing"));
    EXPECT_EQ(missing.type, PathType::None);
    EXPECT_EQ(missing.error, FileError::None);
    EXPECT_EQ(pc.files.status(path("missing\\deeper")).error, FileError::None);
    EXPECT_EQ(pc.files.status(path("NUL")).error, FileError::InvalidPath);
}

TEST_F(FilesTest, LinksAreReportedNotFollowed) {
    ASSERT_EQ(pc.files.createDirectories(path("target\\inner")), FileError::None);
    // The second flag lets an account without the symbolic link privilege create one when Windows
    // is in developer mode. Where creation is still refused, the test is skipped rather than
    // failed.
    const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (!CreateSymbolicLinkW(wide(path("link")).c_str(), wide(path("target")).c_str(), flags))
        GTEST_SKIP() << "CreateSymbolicLinkW failed with error " << GetLastError();
    // GetFileAttributesW describes the link itself, not its target, so a real link shows the
    // reparse point bit here. Without that bit there is nothing for the checks below to find.
    const DWORD attrs = GetFileAttributesW(wide(path("link")).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "CreateSymbolicLinkW succeeded but left no reparse point (attributes " << attrs << ")";
    EXPECT_TRUE(pc.files.status(path("link")).link);
    EXPECT_FALSE(pc.files.status(path("target")).link);
    std::map<std::string, bool> links;
    ASSERT_EQ(pc.files.list(dir, [&](const platform::DirEntry& e) { links[e.name] = e.isLink; }), FileError::None);
    EXPECT_TRUE(links["link"]);
    EXPECT_FALSE(links["target"]);
    EXPECT_EQ(pc.files.removeEmptyDirectory(path("link")), FileError::None);  // the link, not its target
    EXPECT_EQ(pc.files.type(path("target\\inner")), PathType::Directory);
}

TEST_F(FilesTest, OpenFilesRefuseDeleteAndReplace) {
    ASSERT_EQ(pc.files.write(path("held"), "held"), FileError::None);
    ASSERT_EQ(pc.files.write(path("other"), "other"), FileError::None);
    // The handle shares reading alone, so opening the file for writing or deleting fails while it
    // is held.
    HANDLE h =
        CreateFileW(wide(path("held")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(pc.files.removeFile(path("held")), FileError::InUse);
    // Replacing a held file comes back as AccessDenied, while deleting or writing it gives InUse.
    // Code that wants to recognise a file in use after a move has to expect this difference.
    EXPECT_EQ(pc.files.move(path("other"), path("held"), true), FileError::AccessDenied);
    EXPECT_EQ(pc.files.write(path("held"), "x"), FileError::InUse);
    CloseHandle(h);
    // The refused write must not have emptied the file before failing.
    EXPECT_EQ(pc.files.read(path("held")).value_or(""), "held");
    EXPECT_EQ(pc.files.removeFile(path("held")), FileError::None);
}

// DeleteFileW refuses a read-only file; the files layer clears the attribute
// and tries again, and a file written or copied over keeps it.
TEST_F(FilesTest, ReadOnlyFilesAreRefusedUntilTheFilesLayerClearsThem) {
    ASSERT_EQ(pc.files.write(path("ro.cfg"), "mine"), FileError::None);
    ASSERT_EQ(pc.files.write(path("src.cfg"), "saved"), FileError::None);
    // The first flag in the braces is read-only; the other two are hidden and system.
    ASSERT_EQ(pc.files.setAttributes(path("ro.cfg"), {true, false, false}), FileError::None);
    EXPECT_EQ(pc.files.status(path("ro.cfg")).attributes, (platform::FileAttributes{true, false, false}));
    EXPECT_EQ(pc.files.removeFile(path("ro.cfg")), FileError::AccessDenied);
    // src.cfg is not read-only, so the flag found on ro.cfg afterwards can't have come from the
    // source: it is the target's own, put back after the copy.
    EXPECT_EQ(platform::copyClearing(pc.files, path("src.cfg"), path("ro.cfg")), FileError::None);
    EXPECT_EQ(pc.files.read(path("ro.cfg")).value_or(""), "saved");
    EXPECT_TRUE(pc.files.status(path("ro.cfg")).attributes.readOnly);
    EXPECT_EQ(platform::writeClearing(pc.files, path("ro.cfg"), "written"), FileError::None);
    EXPECT_EQ(pc.files.read(path("ro.cfg")).value_or(""), "written");
    EXPECT_TRUE(pc.files.status(path("ro.cfg")).attributes.readOnly);
    EXPECT_EQ(platform::removeFileClearing(pc.files, path("ro.cfg")), FileError::None);
    EXPECT_EQ(pc.files.type(path("ro.cfg")), PathType::None);
}

// The raw calls as Windows documents them: CopyFileW refuses a read-only or
// hidden target, CreateFileW with CREATE_ALWAYS a hidden one. Wine lets both
// through (README, What Wine lacks), so each is checked where it holds.
TEST_F(FilesTest, ProtectedTargetsRefuseCopyAndCreateAlwaysWhereTheSystemDoes) {
    ASSERT_EQ(pc.files.write(path("src"), "new"), FileError::None);
    ASSERT_EQ(pc.files.write(path("ro"), "old"), FileError::None);
    ASSERT_EQ(pc.files.write(path("hidden"), "old"), FileError::None);
    ASSERT_EQ(pc.files.setAttributes(path("ro"), {true, false, false}), FileError::None);
    ASSERT_EQ(pc.files.setAttributes(path("hidden"), {false, true, false}), FileError::None);
    const FileError copied = pc.files.copy(path("src"), path("ro"));
    const FileError written = pc.files.write(path("hidden"), "new");
    // The results are already stored, so the protection comes off before the skip or a failed
    // check, and clean-up meets ordinary files.
    pc.files.clearAttributes(path("ro"));
    pc.files.clearAttributes(path("hidden"));
    // One call getting through is enough to skip the test, and the message tells which one it was.
    if (copied == FileError::None || written == FileError::None)
        GTEST_SKIP() << "the system wrote over a protected target (copy over read-only: "
                     << platform::fileErrorText(copied)
                     << ", create-always over hidden: " << platform::fileErrorText(written) << ")";
    EXPECT_EQ(copied, FileError::AccessDenied);
    EXPECT_EQ(written, FileError::AccessDenied);
}

TEST_F(FilesTest, AttributesAreSetReadAndClearedTogether) {
    ASSERT_EQ(pc.files.write(path("a"), "a"), FileError::None);
    ASSERT_EQ(pc.files.setAttributes(path("a"), {false, true, true}), FileError::None);
    // The mask leaves out other bits, such as the archive bit, which Windows may set on a new file
    // by itself.
    EXPECT_EQ(GetFileAttributesW(wide(path("a")).c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(pc.files.status(path("a")).attributes, (platform::FileAttributes{false, true, true}));
    ASSERT_EQ(pc.files.clearAttributes(path("a")), FileError::None);
    EXPECT_FALSE(pc.files.status(path("a")).attributes.any());
    EXPECT_EQ(pc.files.setAttributes(path("none"), {true, false, false}), FileError::NotFound);
}

// "C:\X": the folder right below a drive root, whose parent is the root itself.
TEST_F(FilesTest, AFolderDirectlyUnderADriveRootIsCreated) {
    // The process id keeps runs side by side from sharing a folder, since this one is not in the
    // fixture's folder.
    const std::string top = "C:\\rgw-top-" + std::to_string(GetCurrentProcessId());
    EXPECT_EQ(pc.files.createDirectories(top), FileError::None);
    EXPECT_EQ(pc.files.type(top), PathType::Directory);
    EXPECT_EQ(pc.files.createDirectories(top + "\\a\\b"), FileError::None);
    EXPECT_EQ(pc.files.type(top + "\\a\\b"), PathType::Directory);
    removeTree(top);
    // The same again with forward slashes, and with the top folder and its child made in one call.
    const std::string other = "C:/rgw-top2-" + std::to_string(GetCurrentProcessId());
    EXPECT_EQ(pc.files.createDirectories(other + "/x"), FileError::None);
    EXPECT_EQ(pc.files.type(other + "\\x"), PathType::Directory);
    removeTree(other);
    EXPECT_EQ(pc.files.type(other), PathType::None);
    EXPECT_EQ(pc.files.type(top), PathType::None);
}

TEST_F(FilesTest, RemoveEmptyDirectoryKeepsFullOnes) {
    ASSERT_EQ(pc.files.createDirectories(path("full")), FileError::None);
    ASSERT_EQ(pc.files.write(path("full\\f"), "x"), FileError::None);
    // The exact error is left open; what counts is that the folder and its file survive the
    // refusal.
    EXPECT_NE(pc.files.removeEmptyDirectory(path("full")), FileError::None);
    EXPECT_EQ(pc.files.type(path("full\\f")), PathType::File);
    EXPECT_EQ(pc.files.removeFile(path("full\\f")), FileError::None);
    EXPECT_EQ(pc.files.removeEmptyDirectory(path("full")), FileError::None);
    EXPECT_EQ(pc.files.type(path("full")), PathType::None);
}

TEST_F(FilesTest, PathsLongerThanMaxPathWork) {
    // Each round adds 41 characters until there are at least 300, so a 50-character dir ends at
    // 337 after seven rounds. It is the whole path that passes the 260 of MAX_PATH; each added
    // name stays at 40, well below the 255 a single name may have.
    std::string deep = dir;
    while (deep.size() < 300) deep += "\\" + std::string(40, 'L');
    ASSERT_GT(deep.size(), 260u);
    ASSERT_EQ(pc.files.createDirectories(deep), FileError::None);
    EXPECT_EQ(pc.files.type(deep), PathType::Directory);
    const std::string file = deep + "\\" + std::string(60, 'f') + ".txt";
    ASSERT_EQ(pc.files.write(file, "deep"), FileError::None);
    EXPECT_EQ(pc.files.read(file).value_or(""), "deep");
    std::vector<std::string> names;
    EXPECT_EQ(pc.files.list(deep, [&](const platform::DirEntry& e) { names.push_back(e.name); }), FileError::None);
    EXPECT_EQ(names, std::vector<std::string>{std::string(60, 'f') + ".txt"});
    EXPECT_EQ(pc.files.move(file, deep + "\\renamed.txt", true), FileError::None);
    EXPECT_EQ(pc.files.removeFile(deep + "\\renamed.txt"), FileError::None);
    // This removes just the deepest folder; its parents stay for the fixture to clear.
    EXPECT_EQ(pc.files.removeEmptyDirectory(deep), FileError::None);
}

TEST_F(FilesTest, TextThatIsNoPathIsRefused) {
    using namespace std::string_literals;
    // The s suffix keeps the characters after the zero byte; as a plain literal the name would
    // already end at "cut" and the case would test nothing.
    const std::string cases[] = {
        path("cut\0off.txt"s),  // would name "cut" if passed on
        path("bad\xff.txt"),    // not UTF-8
        path("NUL"),            // the null device, not a file
        path("COM1"),          "",
    };
    for (const std::string& p : cases) {
        SCOPED_TRACE(p);
        EXPECT_EQ(pc.files.write(p, "x"), FileError::InvalidPath);
        // type() has no error to return, so a refused path looks the same as a missing one.
        EXPECT_EQ(pc.files.type(p), PathType::None);
    }
    // If the first name had been cut at its zero byte, the write would have left a file called
    // "cut".
    EXPECT_EQ(pc.files.type(path("cut")), PathType::None);
}

TEST_F(FilesTest, DiskSpaceAndDriveType) {
    std::optional<platform::DiskSpace> c = pc.files.diskSpace("C:\\");
    ASSERT_TRUE(c);
    EXPECT_GT(c->total, 0u);
    // The three figures must nest: available within free, and free within total.
    EXPECT_LE(c->free, c->total);
    EXPECT_LE(c->available, c->free);
    EXPECT_GT(c->available, 0u);
    EXPECT_TRUE(pc.files.diskSpace("C:"));
    EXPECT_TRUE(pc.files.isFixedDrive("C:\\"));
    // Q: stands for a drive that does not exist, so the test needs a machine without one.
    EXPECT_FALSE(pc.files.diskSpace("Q:\\"));
    EXPECT_FALSE(pc.files.isFixedDrive("Q:\\"));
    // The listing the game scan reads each drive's .GamingRoot from.
    const auto fixed = pc.files.fixedDrives();
    // Roots are listed with their trailing backslash, the form the search relies on.
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "C:\\"), fixed.end());
    EXPECT_EQ(std::find(fixed.begin(), fixed.end(), "Q:\\"), fixed.end());
    for (const auto& root : fixed) EXPECT_TRUE(pc.files.isFixedDrive(root)) << root;
}

// Stored names in the quarantine rely on a copy that never replaces a file.
TEST_F(FilesTest, CopyNewNeverOverwrites) {
    ASSERT_EQ(pc.files.write(path("src"), "source"), FileError::None);
    ASSERT_EQ(pc.files.write(path("Taken"), "taken"), FileError::None);
    EXPECT_EQ(pc.files.copyNew(path("src"), path("taken")), FileError::AlreadyExists);  // names ignore case
    EXPECT_EQ(pc.files.read(path("Taken")).value_or(""), "taken");
    EXPECT_EQ(pc.files.copyNew(path("src"), path("free")), FileError::None);
    EXPECT_EQ(pc.files.read(path("free")).value_or(""), "source");
    EXPECT_EQ(pc.files.copyNew(path("missing"), path("other")), FileError::NotFound);
}

// One handle for a run of lines: each line is readable as soon as it is
// written, the last one can be taken back, and no other program writes the
// file meanwhile (the handle shares reading only).
TEST_F(FilesTest, AnAppendFileWritesThroughOneHandle) {
    ASSERT_EQ(pc.files.write(path("m.tsv"), "old\r\n"), FileError::None);
    FileError err = FileError::Other;
    auto file = pc.files.openAppend(path("m.tsv"), &err);
    ASSERT_TRUE(file);
    EXPECT_EQ(err, FileError::None);
    EXPECT_EQ(file->write("one\r\n"), FileError::None);
    EXPECT_EQ(pc.files.read(path("m.tsv")).value_or(""), "old\r\none\r\n");
    EXPECT_EQ(file->write("two\r\n"), FileError::None);
    // Takes back "two" alone. Only the latest write can be undone, so a second call succeeds
    // without changing anything, and "three" then follows directly after "one".
    EXPECT_EQ(file->takeBack(), FileError::None);
    EXPECT_EQ(file->takeBack(), FileError::None);  // nothing more to take back: "one" stays
    EXPECT_EQ(file->write("three\r\n"), FileError::None);
    EXPECT_EQ(pc.files.read(path("m.tsv")).value_or(""), "old\r\none\r\nthree\r\n");
    // The open handle also shuts out a second append handle from the same program, so file must be
    // reset before anyone else can write.
    EXPECT_FALSE(pc.files.openAppend(path("m.tsv"), &err));
    EXPECT_EQ(pc.files.write(path("m.tsv"), "over"), FileError::InUse);
    file.reset();
    EXPECT_FALSE(pc.files.openAppend(path("no-folder\\m.tsv"), &err));
    EXPECT_EQ(err, FileError::NotFound);
    EXPECT_EQ(pc.files.writeDurable(path("durable"), "kept"), FileError::None);
    EXPECT_EQ(pc.files.read(path("durable")).value_or(""), "kept");
}

// Runs work on a thread with a 256 KiB stack, a quarter of Windows' default,
// so a call per folder level would run out of it far sooner.
void onSmallStack(const std::function<void()>& work) {
    // A lambda without captures converts to the function pointer CreateThread wants, so work
    // travels through the void pointer. It belongs to the caller, which stays valid because this
    // function waits for the thread to end.
    auto run = [](void* w) -> DWORD {
        (*static_cast<const std::function<void()>*>(w))();
        return 0;
    };
    // With this flag the size is the stack's reserved limit. Without it, 256 KiB would only be the
    // part committed at the start, and the stack could grow to the program's default.
    platform::win32::Handle thread(CreateThread(nullptr, 256 * 1024, run, const_cast<std::function<void()>*>(&work),
                                                STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    ASSERT_TRUE(thread);
    WaitForSingleObject(thread.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread.get(), &code);
    EXPECT_EQ(code, 0u);
}

TEST_F(FilesTest, CreateDirectoriesMakesAVeryDeepTreeWithoutRecursion) {
    std::string deep = path("t");
    // 600 levels of two characters add 1200 to the path, so it is far beyond MAX_PATH as well as
    // deep.
    for (int i = 0; i < 600; ++i) deep += "\\d";
    onSmallStack([&] { EXPECT_EQ(pc.files.createDirectories(deep), FileError::None); });
    EXPECT_EQ(pc.files.type(deep), PathType::Directory);
    EXPECT_EQ(pc.files.write(deep + "\\f", "x"), FileError::None);
    // Taken down level by level here: the fixture's own clean-up recurses.
    EXPECT_EQ(pc.files.removeFile(deep + "\\f"), FileError::None);
    // Each step cuts the path at its last backslash, so "t\d\d" becomes "t\d", and the loop ends
    // at dir itself, which is kept. After a failure the parents are not empty either, so it stops
    // there.
    for (std::string at = deep; at.size() > dir.size(); at.resize(at.rfind('\\')))
        if (pc.files.removeEmptyDirectory(at) != FileError::None) break;
}

}  // namespace
}  // namespace rgw::test
