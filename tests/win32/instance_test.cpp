// One run per user: the mutex claim against names held or taken by others,
// and a later start's show request reaching the running one's tray.
#include "test_support.hpp"
// after windows.h
#include <sddl.h>

#include <thread>

#include "platform/win32/win32_adapters.hpp"

namespace rgw::test {
namespace {

using platform::win32::Handle;

struct Shows : platform::TrayEvents {
    int shows = 0;
    void trayShow() override { ++shows; }
    void trayMenu(int) override {}
    void hotkey() override {}
    void sessionEnding() override {}
};

// The claim's mutex name: the show event's without its suffix.
std::wstring mutexName() {
    std::wstring name = platform::win32::showRequestEventName();
    return name.substr(0, name.size() - std::wstring(L"-show").size());
}

class InstanceTest : public Win32Test {
protected:
    // A mutex belongs to the thread that took it: another thread stands for
    // another process.
    bool claimedElsewhere() {
        bool got = false;
        std::thread([&] { got = pc.instance.claim() != nullptr; }).join();
        return got;
    }
};

TEST_F(InstanceTest, OneClaimAtATimeAndAShowRequestReachesTheTray) {
    EXPECT_FALSE(pc.instance.askToShow());  // nobody holds the claim: nobody to ask
    auto claim = pc.instance.claim();
    ASSERT_TRUE(claim);
    EXPECT_FALSE(claimedElsewhere());

    Shows events;
    pc.tray.install(events, "tip");
    EXPECT_TRUE(pc.instance.askToShow());
    pc.tray.waitForInput(600000);  // the request ends the wait, or the test times out
    EXPECT_TRUE(pc.tray.pump());
    EXPECT_EQ(events.shows, 1);
    EXPECT_TRUE(pc.tray.pump());
    EXPECT_EQ(events.shows, 1);  // taken once
    pc.tray.remove();

    claim.reset();
    EXPECT_TRUE(claimedElsewhere());
}

// A mutex of that name still open elsewhere but owned by nobody (a program
// that only looked at it, a run that is ending) is taken; a name that is not
// a mutex counts as another run.
TEST_F(InstanceTest, NamesHeldOrTakenByOthers) {
    {
        auto claim = pc.instance.claim();
        ASSERT_TRUE(claim);
        Handle looker(OpenMutexW(SYNCHRONIZE, FALSE, mutexName().c_str()));
        ASSERT_TRUE(looker);
        claim.reset();
        EXPECT_TRUE(claimedElsewhere());
    }
    {
        Handle squatter(CreateEventW(nullptr, TRUE, FALSE, mutexName().c_str()));
        ASSERT_TRUE(squatter);
        EXPECT_FALSE(claimedElsewhere());
    }
}

// A mutex of that name made by another program that denies us: another run.
TEST_F(InstanceTest, AMutexThatDeniesUsCountsAsAnotherRun) {
    platform::win32::LocalMemory sd;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1, sd.put(), nullptr));
    SECURITY_ATTRIBUTES sa{sizeof sa, sd.get(), FALSE};
    Handle denying(CreateMutexW(&sa, FALSE, mutexName().c_str()));
    ASSERT_TRUE(denying);
    Handle probe(OpenMutexW(SYNCHRONIZE, FALSE, mutexName().c_str()));
    if (probe) GTEST_SKIP() << "this Windows (Wine) does not check a named mutex's DACL";
    EXPECT_FALSE(claimedElsewhere());
}

}  // namespace
}  // namespace rgw::test
