#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/shell.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

TEST(ActivityLog, TrimsTheOldest250WhenItPasses1000Lines) {
    test::TestPc pc;
    pc.machine["clock"] = "2026-12-13T09:08:07";
    pc.machine["clockFrozen"] = true;
    App& app = pc.app();
    for (int i = 0; i < 1001; ++i) app.log.add("line " + std::to_string(i), kPlainGrey);
    const auto lines = app.log.lines();
    ASSERT_EQ(lines.size(), 751u);
    EXPECT_EQ(lines.front().text, "[09:08:07] line 250");
    EXPECT_EQ(app.log.newest(), "[09:08:07] line 1000");
}

TEST(Notices, FiveNoticesLeaveFourToastsAndEachKindItsBalloonIcon) {
    test::TestPc pc;
    App& app = pc.app();
    app.notices.done("one");
    app.notices.issue("two");
    app.notices.notice("three");
    app.notices.done("four");
    app.notices.done("five");
    const auto toasts = app.log.toasts();
    ASSERT_EQ(toasts.size(), 4u);
    EXPECT_EQ(toasts.front().text, "two");
    EXPECT_EQ(toasts.front().title, "Issue");
    EXPECT_EQ(app.log.timeline().size(), 5u);

    const auto balloons = pc.journal("balloon");
    ASSERT_EQ(balloons.size(), 5u);
    EXPECT_EQ(balloons[0]["icon"], "info");
    EXPECT_EQ(balloons[1]["icon"], "error");
    EXPECT_EQ(balloons[2]["icon"], "warning");
    EXPECT_EQ(balloons[2]["title"], "Notice");
}

TEST(Notices, WithToastsOffOnlyTheLogAndTimelineChange) {
    test::TestPc pc;
    App& app = pc.app();
    app.settings.toasts = false;
    app.notices.done("Saved.");
    app.notices.plain("grey line");
    EXPECT_EQ(app.log.lines().size(), 2u);
    EXPECT_EQ(app.log.timeline().size(), 1u);  // plain lines are not on the timeline
    EXPECT_TRUE(app.log.toasts().empty());
    EXPECT_TRUE(pc.journal("balloon").empty());
}

TEST(Notices, BalloonTextIsCutToTheTrayLimits) {
    test::TestPc pc;
    App& app = pc.app();
    app.notices.balloon(std::string(70, 't'), std::string(300, 'x'), platform::BalloonIcon::Info);
    const auto b = pc.journal("balloon").at(0);
    EXPECT_EQ(b["title"].get<std::string>().size(), 63u);
    EXPECT_EQ(b["text"].get<std::string>().size(), 255u);
}

// Characters are counted as the tray counts them, in UTF-16 units, and never split.
TEST(Notices, BalloonCutKeepsWholeCharactersWithinTheUtf16Limit) {
    const std::string e = "\u00e9", euro = "\u20ac", smile = "\U0001F600";  // 2, 3 and 4 bytes
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        std::string text;
        size_t units;
        std::string want;
    };
    const Case cases[] = {
        {std::string(62, 'a') + e + "x", 63, std::string(62, 'a') + e},
        {std::string(254, 'x') + smile, 255, std::string(254, 'x')},  // the pair would need 256
        {std::string(253, 'x') + smile + "y", 255, std::string(253, 'x') + smile},
        {times(euro, 100), 255, times(euro, 100)},  // 300 bytes, 100 characters
        {times(euro, 300), 255, times(euro, 255)},
        {"caf\xE9 ok", 63, "caf\uFFFD ok"},  // ANSI byte shown as U+FFFD
        {"", 63, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cutToUtf16Units(c.text, c.units), c.want) << c.text;
    }

    test::TestPc pc;
    App& app = pc.app();
    app.notices.balloon(std::string(62, 't') + e, std::string(254, 'x') + smile, platform::BalloonIcon::Info);
    const auto b = pc.journal("balloon").at(0);
    EXPECT_EQ(b["title"], std::string(62, 't') + e);
    EXPECT_EQ(b["text"], std::string(254, 'x'));
}

TEST(TaskRunner, RunsOneTaskAtATimeAndRecoversFromAThrowingTask) {
    test::TestPc pc;
    App& app = pc.app();
    std::atomic<bool> release{false};
    ASSERT_TRUE(app.tasks.start([&] {
        while (!release) std::this_thread::yield();
    }));
    EXPECT_TRUE(app.tasks.busy());
    EXPECT_FALSE(app.tasks.start([] {}));
    EXPECT_EQ(app.log.newest().substr(11), "Already working.");
    release = true;
    app.tasks.wait();
    EXPECT_FALSE(app.tasks.busy());

    ASSERT_TRUE(app.tasks.start([] { throw std::runtime_error("boom"); }));
    app.tasks.wait();
    EXPECT_FALSE(app.tasks.busy());
    std::atomic<bool> ran{false};
    EXPECT_TRUE(app.tasks.start([&] { ran = true; }));
    app.tasks.wait();
    EXPECT_TRUE(ran);
}

TEST(TaskRunner, ABoundedWaitGivesUpOnATaskThatGoesOn) {
    test::TestPc pc;
    App& app = pc.app();
    EXPECT_TRUE(app.tasks.waitFor(std::chrono::milliseconds(0)));  // nothing runs
    std::atomic<bool> release{false};
    ASSERT_TRUE(app.tasks.start([&] {
        while (!release) std::this_thread::yield();
    }));
    EXPECT_FALSE(app.tasks.waitFor(std::chrono::milliseconds(20)));
    EXPECT_TRUE(app.tasks.busy());
    release = true;
    EXPECT_TRUE(app.tasks.waitFor(std::chrono::minutes(1)));
    EXPECT_FALSE(app.tasks.busy());
    EXPECT_TRUE(app.tasks.start([] {}));  // the slot is free again
    app.tasks.wait();
}

}  // namespace
}  // namespace rgw

namespace rgw {
namespace {

TEST(ActivityLog, ExportWritesEveryLineBesideTheProgram) {
    test::TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};  // an install the user owns
    pc.machine["clock"] = "2026-12-13T09:08:07";
    pc.machine["clockFrozen"] = true;
    App& app = pc.app();
    app.notices.plain("first");
    app.notices.issue("second");
    exportLog(app);
    EXPECT_EQ(pc.read("C:\\Program Files\\Rigwarden\\rigwarden_log.txt"), "[09:08:07] first\n[09:08:07] second\n");
    EXPECT_EQ(app.log.newest(), "[09:08:07] Log exported.");
}

}  // namespace
}  // namespace rgw
