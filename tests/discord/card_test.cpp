// The server card: widget and invite answers, and the fetch thread.
#include <gtest/gtest.h>

#include <fstream>

#include "discord/server_card.hpp"
#include "services/https_client.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

using discord::Card;

std::string widgetWith(int people) {
    std::string members;
    for (int i = 0; i < people; ++i)
        members += (i ? "," : "") + std::string(R"({"id":"0","username":"player)") + std::to_string(i) +
                   R"(","status":"online","avatar_url":"https://cdn.discordapp.com/widget-avatars/x/y.png"})";
    return R"({"id":"1187414203261685800","name":"Quillhaven Live","instant_invite":"https://discord.com/invite/qh)"
           R"(","presence_count":57,"members":[)" +
           members + "]}";
}

TEST(ServerCard, WidgetTakesAtMost24PeopleAndSkipsBadNamesAndRepeats) {
    Card c;
    std::string w = widgetWith(40);
    // A one-letter name, punctuation only, a repeat, and a name with one letter and marks.
    w.insert(w.find("[") + 1, R"({"username":"x","status":"idle"},{"username":"!!..!!","status":"online"},)"
                              R"({"username":"player0","status":"dnd"},{"username":"z__","status":"online"},)");
    ASSERT_TRUE(discord::readWidget(c, w));
    ASSERT_EQ(c.people.size(), 24u);
    EXPECT_EQ(c.people[0].name, "player0");
    EXPECT_EQ(c.people[0].status, "dnd");
    EXPECT_EQ(c.people[1].name, "player1");  // the second player0 is skipped
    EXPECT_EQ(c.people[23].name, "player23");
    EXPECT_EQ(c.people[1].avatar, "https://cdn.discordapp.com/widget-avatars/x/y.png");
    EXPECT_EQ(c.name, "Quillhaven Live");
    EXPECT_EQ(c.online, 57);
    EXPECT_EQ(c.invite, "https://discord.com/invite/qh");
}

TEST(ServerCard, AddressesFromAnswersAreChecked) {
    Card c;
    ASSERT_TRUE(discord::readWidget(
        c,
        R"J({"instant_invite":"javascript:alert(1)","members":[{"username":"evil1","avatar_url":"http://cdn.discordapp.com/a.png"},)J"
        R"J({"username":"evil2","avatar_url":"https://attacker.test/a.png"}]})J"));
    EXPECT_EQ(c.invite, kCommunityInvite);
    ASSERT_EQ(c.people.size(), 2u);
    EXPECT_EQ(c.people[0].avatar, "");
    EXPECT_EQ(c.people[1].avatar, "");
    Card d;
    discord::readInvite(d, R"({"guild":{"id":"1187414203261685800","icon":"../../x","banner":"a\"b"}})");
    EXPECT_EQ(d.iconUrl, "");
    EXPECT_EQ(d.bannerUrl, "");
}

TEST(ServerCard, DisabledWidgetLeavesTheInviteCountsAndAnimatedHashesAreGif) {
    Card c;
    EXPECT_FALSE(discord::readWidget(c, R"({"message": "Widget Disabled", "code": 50004})"));
    ASSERT_TRUE(discord::readInvite(
        c, R"({"code":"quillhaven","guild":{"id":"1187414203261685800","name":"Quillhaven","icon":"a_1f2e3d",)"
           R"("banner":null,"splash":"b9c8","description":"Tune and talk"},"approximate_member_count":1200,)"
           R"("approximate_presence_count":310})"));
    EXPECT_EQ(c.online, 310);
    EXPECT_EQ(c.members, 1200);
    EXPECT_EQ(c.iconUrl, "https://cdn.discordapp.com/icons/1187414203261685800/a_1f2e3d.gif?size=128");
    EXPECT_EQ(c.bannerUrl, "https://cdn.discordapp.com/splashes/1187414203261685800/b9c8.png?size=512");
    EXPECT_EQ(c.description, "Tune and talk");
    Card e;
    discord::readInvite(e, R"({"guild":{"id":"5","icon":"a_"}})");
    EXPECT_EQ(e.iconUrl, "https://cdn.discordapp.com/icons/5/a_.png?size=128");
}

TEST(ServerCard, TwoRefreshesMakeOneFetchAndTheCardFillsIn) {
    test::TestPc pc;
    std::filesystem::create_directories(pc.dir() / "http");
    std::ofstream(pc.dir() / "http" / "discord.com.json")
        << nlohmann::json::array(
               {{{"match", "/api/guilds/.*/widget\\.json"}, {"body", widgetWith(3)}, {"delayMs", 300}},
                {{"path", "/api/v10/invites/quillhaven?with_counts=true"},
                 {"body", R"({"guild":{"id":"1187414203261685800","icon":"abc"},"approximate_member_count":99})"}}})
               .dump();
    std::ofstream(pc.dir() / "http" / "cdn.discordapp.com.json")
        << nlohmann::json::array({{{"match", "/icons/.*"}, {"body", "PNGDATA"}}}).dump();
    App& app = pc.app();
    refreshServerCard(app);
    refreshServerCard(app);
    EXPECT_TRUE(app.discord.busy);
    forceRefreshServerCard(app);  // the page's Refresh while one runs: still one fetch
    waitForServerCard(app);
    int widgetCalls = 0;
    for (const auto& e : pc.journal("https"))
        if (e.value("path", "").find("widget.json") != std::string::npos) ++widgetCalls;
    EXPECT_EQ(widgetCalls, 1);
    // Every request of the card gives up on a stalled host within seconds.
    for (const auto& e : pc.journal("https")) {
        EXPECT_EQ(e.value("receiveMs", 0u), kLookupLimits.receiveMs) << e.value("path", "");
        EXPECT_EQ(e.value("totalMs", 0u), kLookupLimits.totalMs) << e.value("path", "");
    }
    std::lock_guard lock(app.discord.cardLock);
    EXPECT_FALSE(app.discord.busy);
    EXPECT_TRUE(app.discord.ok);
    EXPECT_EQ(app.discord.people.size(), 3u);
    EXPECT_EQ(app.discord.members, 99);
    EXPECT_EQ(app.discord.icon, "https://cdn.discordapp.com/icons/1187414203261685800/abc.png?size=128");
    EXPECT_EQ(app.discord.iconImage, "PNGDATA");
}

TEST(ServerCard, AnImageLargerThanTheCapIsRefusedWhileItArrives) {
    test::TestPc pc;
    std::filesystem::create_directories(pc.dir() / "http");
    std::ofstream(pc.dir() / "http" / "cdn.discordapp.com.json")
        << nlohmann::json::array({{{"path", "/icons/1/fits.png"}, {"bodyBytes", discord::kMaxImageBytes}},
                                  {{"path", "/icons/1/over.png"}, {"bodyBytes", discord::kMaxImageBytes + 1}},
                                  {{"path", "/icons/1/huge.png"}, {"bodyBytes", 1ull << 62}}})
               .dump();
    App& app = pc.app();
    EXPECT_EQ(discord::fetchCdnImage(app, "https://cdn.discordapp.com/icons/1/fits.png").size(),
              discord::kMaxImageBytes);
    EXPECT_EQ(discord::fetchCdnImage(app, "https://cdn.discordapp.com/icons/1/over.png"), "");
    EXPECT_EQ(discord::fetchCdnImage(app, "https://cdn.discordapp.com/icons/1/huge.png"), "");
}

TEST(ServerCard, NameAndDescriptionAreCutOnWholeCharacters) {
    std::string name, desc;
    for (int i = 0; i < 40; ++i) name += "\xE5\x85\x89";       // 120 bytes of three-byte characters
    for (int i = 0; i < 200; ++i) desc += "\xF0\x9F\x8E\xAE";  // 800 bytes of four-byte characters
    Card c;
    ASSERT_TRUE(discord::readWidget(c, R"({"name":")" + name + R"(","members":[]})"));
    EXPECT_EQ(c.name, name.substr(0, 99));
    Card d;
    discord::readInvite(d, R"({"guild":{"name":")" + name + R"(","description":")" + desc + R"("}})");
    EXPECT_EQ(d.name, name.substr(0, 99));
    EXPECT_EQ(d.description, desc.substr(0, 600));
}

}  // namespace
}  // namespace rgw
