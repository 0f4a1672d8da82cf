// Who the program runs as, told at start.
#include "systools/run_account.hpp"

#include <gtest/gtest.h>

#include "app/run.hpp"
#include "core/page_host.hpp"
#include "fallback/fallback_window.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

// A page host with no page that ends the run at its first pass.
class QuitAtOnce final : public PageHost {
public:
    bool start(App&) override { return true; }
    void stop() override {}
    void post(const std::string&) override {}
    bool pageReady() override { return false; }
    std::optional<std::string> nextMessage() override { return std::nullopt; }
    void poll(App& app) override { app.quitRequested = true; }
    void show(App&) override {}
};

const char* const kOtherAccount =
    "Rigwarden runs as Admin, not as Gamer who is signed in: the tunes, Run keys, Discord installs and data folder "
    "it works on are Admin's.";

size_t linesEndingWith(App& app, const std::string& text) {
    size_t n = 0;
    for (const auto& line : app.log.lines())
        n += line.text.size() >= text.size() &&
             line.text.compare(line.text.size() - text.size(), text.size(), text) == 0;
    return n;
}

// An administrator's password typed over a standard user's shoulder: the
// elevated program is the administrator's, and so is all it works on.
TEST(RunAccount, ARunAsAnotherAccountThanTheSignedInOneIsToldOnceAtStart) {
    test::TestPc pc;
    pc.machine["user"] = "Admin";
    pc.machine["elevated"] = true;
    pc.machine["sessionUser"] = "Gamer";
    App& app = pc.app();
    QuitAtOnce host;
    FallbackWindow fallback;
    ASSERT_EQ(runProgram(app, &host, fallback), 0);
    EXPECT_EQ(linesEndingWith(app, kOtherAccount), 1u);
    size_t balloons = 0;
    for (const auto& b : pc.journal("balloon")) balloons += b["text"] == kOtherAccount;
    EXPECT_EQ(balloons, 1u);  // the tray was there to show it
}

TEST(RunAccount, TheSignedInUserHearsNothing) {
    const struct {
        const char* name;
        nlohmann::json sessionUser;  // null: not in machine.json
    } cases[] = {
        {"same account", nullptr},
        {"same account, other case", "admin"},
        {"session user unknown", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestPc pc;
        pc.machine["user"] = "Admin";
        pc.machine["elevated"] = true;
        if (!c.sessionUser.is_null()) pc.machine["sessionUser"] = c.sessionUser;
        App& app = pc.app();
        systools::checkRunAccount(app);
        for (const auto& line : app.log.lines()) EXPECT_EQ(line.text.find("Rigwarden runs as"), std::string::npos);
        EXPECT_TRUE(pc.journal("balloon").empty());
    }
}

}  // namespace
}  // namespace rgw
