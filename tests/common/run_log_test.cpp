#include "core/run_log.hpp"

#include <gtest/gtest.h>

#include "support/test_pc.hpp"

namespace rgw {
namespace {

TEST(RunLog, PageTokensAreCutToTheirFirstFourCharacters) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"URL http://127.0.0.1:5000/ui/app.html?rgw=0123456789abcdef0123456789abcdef",
         "URL http://127.0.0.1:5000/ui/app.html?rgw=0123..."},
        {"a?rgw=deadbeefcafe&x=1 and b?rgw=feedfacefeed", "a?rgw=dead...&x=1 and b?rgw=feed..."},
        {"rgw=abcd", "rgw=abcd"},
        {"ends with rgw=", "ends with rgw="},
        {"no token here", "no token here"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(maskPageTokens(c.in), c.out) << c.in;
}

TEST(RunLog, ATailKeepsWholeLinesOnly) {
    const struct {
        std::string content;
        size_t keep;
        std::string tail;
    } cases[] = {
        {"one\r\ntwo\r\n", 100, "one\r\ntwo\r\n"},
        {"one\r\ntwo\r\n", 5, "two\r\n"},             // the cut falls just after a line
        {"one\r\ntwo\r\nthree\r\n", 9, "three\r\n"},  // inside "two": from the next line
        {"one\r\nlong line\r\n", 6, ""},              // no whole line fits
    };
    for (const auto& c : cases) EXPECT_EQ(logTail(c.content, c.keep), c.tail) << c.content << " " << c.keep;
}

class RunLogFile : public ::testing::Test {
protected:
    RunLogFile() {
        pc.machine["clock"] = "2026-12-14T05:06:07";
        pc.machine["clockFrozen"] = true;
    }
    const std::string path = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\rigwarden.log";
    test::TestPc pc;
};

TEST_F(RunLogFile, NotesGoToTheFileWhileItIsOpenWithTheTokenMasked) {
    App& app = pc.app();
    {
        RunLog log(app.pc.files, app.pc.clock, app.dataFile("rigwarden.log"));
        ASSERT_TRUE(log.open());
        logNote("URL http://127.0.0.1:5000/ui/app.html?rgw=0123456789abcdef");
        diagnostic("page host:\ncould not start");
    }
    diagnostic("after the log closed");
    EXPECT_EQ(pc.read(path),
              "2026-12-14 05:06:07  URL http://127.0.0.1:5000/ui/app.html?rgw=0123...\r\n"
              "2026-12-14 05:06:07  page host: could not start\r\n");
}

TEST_F(RunLogFile, AGrownLogIsCutToItsLastLinesAtStart) {
    std::string old;
    for (int i = 0; old.size() <= RunLog::kLimitBytes; ++i) old += "line " + std::to_string(i) + "\r\n";
    pc.file(path, old);
    App& app = pc.app();
    RunLog log(app.pc.files, app.pc.clock, path);
    logNote("new run");
    const std::string now = pc.read(path);
    EXPECT_LE(now.size(), RunLog::kKeepBytes + 100);
    EXPECT_GE(now.size(), RunLog::kKeepBytes - 100);
    EXPECT_EQ(now.rfind("line ", 0), 0u);                                   // begins with a whole line
    EXPECT_NE(now.find(old.substr(old.size() - 1000)), std::string::npos);  // the newest old lines stay
    EXPECT_TRUE(now.ends_with("2026-12-14 05:06:07  new run\r\n"));
}

TEST_F(RunLogFile, ALogThatCannotBeReadIsNeitherCutNorWrittenOver) {
    const std::string old(RunLog::kLimitBytes + 10, 'x');
    pc.file(path, old);
    for (const char* op : {"read", "stat"}) {
        pc.machine["faults"] = {{{"op", op}, {"path", "*rigwarden.log"}}};
        pc.restart();
        App& app = pc.app();
        RunLog log(app.pc.files, app.pc.clock, path);
        EXPECT_FALSE(log.open()) << op;
        logNote("new run");
        EXPECT_EQ(pc.read(path), old) << op;
    }
}

}  // namespace
}  // namespace rgw
