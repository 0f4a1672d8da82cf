#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace rgw::test {
namespace {

using platform::FileError;

// Files in memory that record each call that changes them.
class RecordingFiles final : public platform::Files {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> calls;

    platform::PathType type(const std::string& p) override {
        return files.count(p) ? platform::PathType::File : platform::PathType::None;
    }
    std::optional<std::string> read(const std::string& p, FileError* e) override {
        if (e) *e = files.count(p) ? FileError::None : FileError::NotFound;
        if (!files.count(p)) return std::nullopt;
        return files[p];
    }
    FileError write(const std::string& p, const std::string& d) override {
        calls.push_back("write " + p);
        files[p] = d;
        return FileError::None;
    }
    FileError writeDurable(const std::string& p, const std::string& d) override {
        calls.push_back("writeDurable " + p);
        files[p] = d;
        return FileError::None;
    }
    FileError createDirectories(const std::string&) override { return FileError::None; }
    FileError removeFile(const std::string& p) override {
        calls.push_back("remove " + p);
        return files.erase(p) ? FileError::None : FileError::NotFound;
    }
    FileError removeEmptyDirectory(const std::string&) override { return FileError::NotFound; }
    FileError move(const std::string& a, const std::string& b, bool replace) override {
        calls.push_back("move " + a + " " + b + (replace ? " replace" : ""));
        files[b] = files[a];
        files.erase(a);
        return FileError::None;
    }
    FileError list(const std::string&, const std::function<void(const platform::DirEntry&)>&) override {
        return FileError::NotFound;
    }
    std::optional<platform::DiskSpace> diskSpace(const std::string&) override { return std::nullopt; }
    bool isFixedDrive(const std::string&) override { return false; }
};

// A save survives a power loss only when the new text is on the disk before
// it replaces the old file.
TEST(WriteFileAtomic, PutsTheTextOnTheDiskBeforeItReplacesTheTarget) {
    RecordingFiles files;
    files.files["C:\\d\\rgw.store"] = "old";
    EXPECT_EQ(platform::writeFileAtomic(files, "C:\\d\\rgw.store", "new"), FileError::None);
    EXPECT_EQ(files.calls, (std::vector<std::string>{"writeDurable C:\\d\\rgw.store.tmp",
                                                     "move C:\\d\\rgw.store.tmp C:\\d\\rgw.store replace"}));
    EXPECT_EQ(files.files["C:\\d\\rgw.store"], "new");
}

}  // namespace
}  // namespace rgw::test
