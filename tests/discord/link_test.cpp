// The account link against the simulated PC: its http/ answers for Discord's
// API and a browser played by the test calling the loopback listener.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "common/text.hpp"
#include "discord/account_link.hpp"
#include "discord/discord_config.hpp"
#include "http_call.hpp"
#include "persistence/store_file.hpp"
#include "services/https_client.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

using nlohmann::json;

constexpr const char* kBotToken = "BotSecret.abc123";
constexpr const char* kAccessToken = "UserAccessTok987";
constexpr const char* kCode = "AuthCode555";
constexpr const char* kExeConfig = "C:\\Program Files\\Rigwarden\\discord.json";
constexpr const char* kDataConfig = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\discord.json";

json answer(const std::string& path, const std::string& body, const std::string& method = "", int status = 200) {
    json a = {{"path", path}, {"body", body}, {"status", status}};
    if (!method.empty()) a["method"] = method;
    return a;
}

struct LinkRig {
    test::TestPc pc;
    json api = json::array();

    LinkRig() {
        pc.machine["loopbackPorts"] = {{"17891", 0}};
        pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};  // an install the user owns
        api.push_back(answer("/api/oauth2/token", std::string(R"({"access_token":")") + kAccessToken + "\"}", "POST"));
        api.push_back(answer(
            "/api/v10/users/@me",
            R"({"id":"80351110224678912","username":"nelly","global_name":"Nelly","avatar":"8342729096ea3675442027381ff50dfe"})"));
        api.push_back(answer("/api/v10/guilds/1187414203261685800/members/80351110224678912", "", "PUT", 201));
        api.push_back(answer(
            "/api/v10/guilds/1187414203261685800/roles",
            R"([{"id":"41771983423143936","name":"@everyone"},{"id":"41771983423143937","name":"RGW User","color":15548997}])",
            "GET"));
        api.push_back(answer("/api/v10/guilds/1187414203261685800/roles",
                             R"({"id":"41771983423149999","name":"RGW User"})", "POST"));
        api.push_back(answer("/api/v10/guilds/1187414203261685800/members/80351110224678912/roles/41771983423143937",
                             "", "PUT", 204));
        api.push_back(answer("/api/v10/guilds/1187414203261685800/members/80351110224678912/roles/41771983423149999",
                             "", "PUT", 204));
    }
    void config(const std::string& text, const std::string& where = kExeConfig) { pc.file(where, text); }
    void configured(const std::string& extra = "") {
        config(std::string("{\"botToken\": \"") + kBotToken + "\"" + extra + "}");
    }
    App& start() {
        std::filesystem::create_directories(pc.dir() / "http");
        std::ofstream(pc.dir() / "http" / "discord.com.json") << api.dump();
        App& a = pc.app();
        a.tasks.start([&a] { linkDiscord(a); });
        return a;
    }
    // The listener's real port and the state of the address the browser was sent to.
    std::pair<uint16_t, std::string> browser() {
        for (int i = 0; i < 300; ++i) {
            uint16_t port = 0;
            for (const auto& e : pc.journal("listen"))
                if (e.value("event", "") == "open") port = e.value("boundPort", 0);
            for (const auto& e : pc.journal("open")) {
                std::smatch m;
                const std::string t = e.value("target", "");
                if (port && std::regex_search(t, m, std::regex("&state=([0-9A-F]+)&"))) return {port, m[1]};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {0, ""};
    }
    std::vector<std::string> lines(App& a) {
        std::vector<std::string> out;
        for (const auto& l : a.log.lines()) out.push_back(l.text.substr(11));
        return out;
    }
    int requests(const std::string& method, const std::string& pathPart) {
        int n = 0;
        for (const auto& e : pc.journal("https"))
            if (e.value("method", "") == method && e.value("path", "").find(pathPart) != std::string::npos) ++n;
        return n;
    }
    std::string link(const std::string& query) {
        const auto [port, state] = browser();
        return test::httpCall(port, test::callbackGet(query));
    }
};

struct Link : ::testing::Test, LinkRig {};

TEST_F(Link, LinksJoinsAndAppliesTheExistingRole) {
    configured();
    App& a = start();
    const auto [port, state] = browser();
    ASSERT_NE(port, 0);
    ASSERT_EQ(state.size(), 32u);  // 128 random bits
    const std::string url = pc.journal("open")[0].value("target", "");
    EXPECT_EQ(
        url.rfind("https://discord.com/api/oauth2/authorize?client_id=1187414470316752896&redirect_uri="
                  "http%3A%2F%2F127.0.0.1%3A17891%2Fcallback&response_type=code&scope=identify%20guilds.join&state=",
                  0),
        0u);
    EXPECT_NE(url.find("&code_challenge_method=S256&prompt=consent"), std::string::npos);
    const std::string page = test::httpCall(port, test::callbackGet(std::string("code=") + kCode + "&state=" + state));
    a.tasks.wait();
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_NE(page.find("Discord linked"), std::string::npos);
    EXPECT_EQ(lines(a).back(), "Linked Discord: Nelly \u2014 RGW User role applied.");
    EXPECT_TRUE(a.discord.linked);
    EXPECT_EQ(a.discord.linkId, "80351110224678912");
    EXPECT_EQ(a.discord.linkAvatar,
              "https://cdn.discordapp.com/avatars/80351110224678912/8342729096ea3675442027381ff50dfe.png");
    EXPECT_EQ(requests("POST", "/roles"), 0);  // the role existed
    EXPECT_NE(
        pc.read("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\rgw.store").find("duser 1\tNelly\t80351110224678912"),
        std::string::npos);
}

TEST_F(Link, EveryCallOfDiscordsApiHasTheApiTimeLimits) {
    configured();
    App& a = start();
    link(std::string("code=") + kCode + "&state=" + browser().second);
    a.tasks.wait();
    std::vector<nlohmann::json> calls;
    for (const auto& e : pc.journal("https"))
        if (e.value("host", "") == "discord.com") calls.push_back(e);  // the avatar is a quick lookup
    ASSERT_FALSE(calls.empty());
    for (const auto& e : calls) {
        EXPECT_EQ(e.value("receiveMs", 0u), kApiLimits.receiveMs) << e.value("path", "");
        EXPECT_EQ(e.value("totalMs", 0u), kApiLimits.totalMs) << e.value("path", "");
    }
}

TEST_F(Link, NoSecretReachesTheJournalTheStoreOrTheLog) {
    configured(R"(, "clientSecret": "ClientSecretXyz")");
    App& a = start();
    link(std::string("code=") + kCode + "&state=" + browser().second);
    a.tasks.wait();
    StoreFile::save(a);
    std::string everything;
    for (const auto& e : pc.journal()) everything += e.dump();
    everything += pc.read("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\rgw.store");
    everything += a.log.exportText();
    for (const char* secret : {kBotToken, kAccessToken, kCode, "ClientSecretXyz"})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
    EXPECT_TRUE(a.discord.linked);
}

TEST_F(Link, TheSecretIsSentOnlyWhenConfigured) {
    EXPECT_EQ(discord::tokenRequestBody("1", "c d", "http://x/", "v", ""),
              "client_id=1&grant_type=authorization_code&code=c%20d&redirect_uri=http%3A%2F%2Fx%2F&code_verifier=v");
    EXPECT_NE(discord::tokenRequestBody("1", "c", "r", "v", "s&t").find("&client_secret=s%26t"), std::string::npos);
}

TEST_F(Link, AForgedOrStrayCallbackIsRefusedAndTheRealOneStillLinks) {
    configured();
    App& a = start();
    const auto [port, state] = browser();
    const struct {
        std::string request;
        bool answered;  // a head beyond the cap may be cut off unanswered
    } strays[] = {
        {test::callbackGet("code=evil&state=0000"), true},                     // wrong state
        {test::callbackGet(std::string("code=") + kCode), true},               // no state
        {"GET /other?code=x&state=" + state + " HTTP/1.1\r\n\r\n", true},      // another path
        {"POST /callback?code=x&state=" + state + " HTTP/1.1\r\n\r\n", true},  // another method
        {"GET /callback?code=x&state=" + state + " HTTP/1.1\r\nX: " + std::string(9000, 'a'), false},
    };
    for (const auto& s : strays) {
        const std::string page = test::httpCall(port, s.request);
        if (s.answered) {
            EXPECT_EQ(page.rfind("HTTP/1.1 400", 0), 0u) << s.request.substr(0, 40);
        }
        EXPECT_EQ(page.find("Discord linked"), std::string::npos);
    }
    EXPECT_FALSE(a.discord.linked);
    test::httpCall(port, test::callbackGet(std::string("code=") + kCode + "&state=" + state));
    a.tasks.wait();
    EXPECT_TRUE(a.discord.linked);
}

TEST_F(Link, TimesOutWhenTheBrowserNeverComesBack) {
    configured();
    App& a = start();
    ASSERT_NE(browser().first, 0);
    pc.sim().clock.advance(121);
    a.tasks.wait();
    EXPECT_EQ(lines(a).back(), "Discord link timed out or was cancelled.");
    EXPECT_EQ(requests("POST", "/api/oauth2/token"), 0);
}

// A port of 127.0.0.1 that is free now, so every listen of a test lands on it.
uint16_t freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

TEST_F(Link, WaitsBesideTheTaskSlotAndARetryAfterADoneOrCancelledLinkBindsAtOnce) {
    const uint16_t port = freePort();
    pc.machine["loopbackPorts"] = {{"17891", port}};
    configured();
    std::filesystem::create_directories(pc.dir() / "http");
    std::ofstream(pc.dir() / "http" / "discord.com.json") << api.dump();
    App& a = pc.app();
    auto listens = [&] {
        size_t n = 0;
        for (const auto& e : pc.journal("listen")) n += e.value("event", "") == "open";
        return n;
    };
    auto listening = [&](size_t n) {
        for (int i = 0; i < 1000 && listens() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return listens() == n;
    };
    startLinkDiscord(a);
    const auto [bound, state] = browser();
    ASSERT_EQ(bound, port);
    // The task slot stays free while the browser is awaited.
    EXPECT_TRUE(a.tasks.start([] {}));
    a.tasks.wait();
    // The program answers the browser and closes that connection first: it
    // sits in TIME_WAIT on the listener's port.
    EXPECT_EQ(test::httpCall(port, test::callbackGet(std::string("code=") + kCode + "&state=" + state))
                  .rfind("HTTP/1.1 200", 0),
              0u);
    ASSERT_TRUE(endLinkDiscord(a, std::chrono::seconds(20)));
    EXPECT_TRUE(a.discord.linked);
    // A link right after binds the same port at once; cancelled, it frees it for the next.
    for (size_t attempt = 2; attempt <= 3; ++attempt) {
        startLinkDiscord(a);
        ASSERT_TRUE(listening(attempt));
        cancelLinkDiscord(a);
        ASSERT_TRUE(endLinkDiscord(a, std::chrono::seconds(20)));
        EXPECT_EQ(lines(a).back(), "Discord link timed out or was cancelled.");
    }
    for (const auto& e : pc.journal("listen")) EXPECT_NE(e.value("event", ""), "busy");
}

TEST_F(Link, ADeclinedConsentEndsTheWaitAtOnce) {
    configured();
    App& a = start();
    const std::string page = link("error=access_denied&state=" + browser().second);
    a.tasks.wait();
    EXPECT_EQ(page.rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_EQ(lines(a).back(), "Discord link timed out or was cancelled.");
}

TEST_F(Link, TemplateIsCreatedInTheDataFolderAndReadsAsNotSetUp) {
    App& a = start();
    a.tasks.wait();
    const std::string created = pc.read(kDataConfig);
    EXPECT_NE(created.find("\"botToken\": \"PASTE_"), std::string::npos);
    EXPECT_FALSE(pc.exists(kExeConfig));
    const auto l = lines(a);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2], std::string("Discord bot is not set up. Put botToken in ") + kDataConfig + ".");
    EXPECT_EQ(l.back(), "Open DISCORD-LINK.txt \u2014 5 minute setup. The tool creates the RGW User role itself.");
    EXPECT_TRUE(pc.journal("listen").empty());
    EXPECT_FALSE(a.discord.linkReady);
    // The guide the notice names is beside the file to fill in.
    const std::string guide = "C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\DISCORD-LINK.txt";
    EXPECT_NE(pc.read(guide).find("http://127.0.0.1:17891/callback"), std::string::npos);
}

TEST_F(Link, TheFileBesideTheExeIsReadWhenPresent) {
    config("{\"botToken\": \"XXELG_ZTI_YGUPL\"}");  // an earlier release's template
    App& a = start();
    a.tasks.wait();
    EXPECT_EQ(lines(a)[lines(a).size() - 2],
              "Discord bot is not set up. Put botToken in discord.json next to the exe.");
    EXPECT_FALSE(pc.exists(kDataConfig));
    EXPECT_TRUE(pc.exists("C:\\Program Files\\Rigwarden\\DISCORD-LINK.txt"));
}

TEST_F(Link, RoleRulesDecideLookupAndCreation) {
    const struct {
        const char* name;
        std::string extraConfig;
        json rolesAnswer;  // null: the table's answer
        int gets, posts;
        const char* last;
    } cases[] = {
        {"roleId in the file: no lookup", R"(, "roleId": "41771983423143937")", nullptr, 0, 0,
         "Linked Discord: Nelly \u2014 RGW User role applied."},
        {"no such role: created once", "",
         answer("/api/v10/guilds/1187414203261685800/roles", R"([{"id":"1","name":"Mods"}])", "GET"), 1, 1,
         "Linked Discord: Nelly \u2014 RGW User role applied."},
        {"failed list: nothing created", "",
         answer("/api/v10/guilds/1187414203261685800/roles", R"({"message":"Missing Access","code":50001})", "GET",
                403),
         1, 0, "Linked as Nelly but could not create/find the RGW User role. Set roleId in discord.json."},
        {"empty list answer: nothing created", "", answer("/api/v10/guilds/1187414203261685800/roles", "", "GET", 500),
         1, 0, "Linked as Nelly but could not create/find the RGW User role. Set roleId in discord.json."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig t;
        if (!c.rolesAnswer.is_null()) t.api.insert(t.api.begin(), c.rolesAnswer);
        t.configured(c.extraConfig);
        App& a = t.start();
        t.link(std::string("code=") + kCode + "&state=" + t.browser().second);
        a.tasks.wait();
        EXPECT_EQ(t.requests("GET", "/roles"), c.gets);
        EXPECT_EQ(t.requests("POST", "/roles"), c.posts);
        EXPECT_EQ(t.lines(a).back(), c.last);
        EXPECT_TRUE(a.discord.linked);
    }
}

TEST_F(Link, TheRoleIsAppliedOnlyOnASuccessfulAnswer) {
    api.insert(api.begin(),
               answer("/api/v10/guilds/1187414203261685800/members/80351110224678912/roles/41771983423143937",
                      R"({"message":"Missing Permissions"})", "PUT", 403));
    configured();
    App& a = start();
    link(std::string("code=") + kCode + "&state=" + browser().second);
    a.tasks.wait();
    EXPECT_EQ(lines(a).back(), "Linked as Nelly but the RGW User role could not be applied.");
}

TEST_F(Link, UserWithoutAvatarAndIdsThatAreNotIds) {
    api.insert(api.begin(),
               answer("/api/v10/users/@me",
                      R"({"id":"80351110224678912","username":"nelly","global_name":null,"avatar":null})"));
    configured(R"(, "guildId": "../../users/@me")");  // not an id: the default server
    App& a = start();
    link(std::string("code=") + kCode + "&state=" + browser().second);
    a.tasks.wait();
    EXPECT_TRUE(a.discord.linked);
    EXPECT_EQ(a.discord.linkName, "nelly");
    EXPECT_EQ(a.discord.linkAvatar, "");
    for (const auto& e : pc.journal("https")) EXPECT_EQ(e.value("path", "").find(".."), std::string::npos);
}

TEST_F(Link, ALongNameIsCutOnWholeCharacters) {
    std::string name = "a";
    for (int i = 0; i < 40; ++i) name += "\xC3\xA4";  // 81 bytes
    api.insert(api.begin(), answer("/api/v10/users/@me",
                                   R"({"id":"80351110224678912","username":"nelly","global_name":")" + name + "\"}"));
    configured();
    App& a = start();
    link(std::string("code=") + kCode + "&state=" + browser().second);
    a.tasks.wait();
    EXPECT_EQ(a.discord.linkName, name.substr(0, 63));
    for (const auto& l : lines(a)) EXPECT_TRUE(isValidUtf8(l)) << l;
}

TEST_F(Link, UserIdThatIsNotAnIdStopsTheLink) {
    api.insert(api.begin(), answer("/api/v10/users/@me", R"({"id":"1/../../x","username":"nelly"})"));
    configured();
    App& a = start();
    link(std::string("code=") + kCode + "&state=" + browser().second);
    a.tasks.wait();
    EXPECT_EQ(lines(a).back(), "Could not read Discord user.");
    EXPECT_FALSE(a.discord.linked);
    EXPECT_EQ(requests("PUT", "/members/"), 0);
}

TEST_F(Link, TokenFailureNamesTheRedirect) {
    api.insert(api.begin(), answer("/api/oauth2/token", R"({"error":"invalid_grant"})", "POST", 400));
    configured();
    App& a = start();
    const std::string page = link(std::string("code=") + kCode + "&state=" + browser().second);
    a.tasks.wait();
    EXPECT_EQ(lines(a).back(),
              "Discord token failed. Add the redirect http://127.0.0.1:17891/callback in the Discord portal.");
    EXPECT_EQ(page.rfind("HTTP/1.1 400", 0), 0u);  // the browser is not told it worked
    EXPECT_EQ(page.find("Discord linked"), std::string::npos);
}

TEST_F(Link, ABusyPortStopsBeforeTheBrowserOpens) {
    // Another program holds the port the listener is given.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::listen(fd, 1);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    pc.machine["loopbackPorts"] = {{"17891", ntohs(addr.sin_port)}};
    configured();
    App& a = start();
    a.tasks.wait();
    ::close(fd);
    EXPECT_EQ(lines(a).back(), "Discord link could not start: port 17891 on 127.0.0.1 is in use.");
    EXPECT_TRUE(pc.journal("open").empty());
}

TEST_F(Link, UnlinkWaitsForNoLinkAndForgetsOnThisPcOnly) {
    configured();
    App& a = start();
    browser();
    unlinkDiscord(a);  // while the link runs
    EXPECT_EQ(lines(a).back(), "Discord link is still running. Unlink once it has finished.");
    link(std::string("code=") + kCode + "&state=" + browser().second);
    a.tasks.wait();
    ASSERT_TRUE(a.discord.linked);
    pc.file("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\discord-link.txt", "1\n5\nold\n\n");
    const size_t before = pc.journal("https").size();
    unlinkDiscord(a);
    EXPECT_FALSE(a.discord.linked);
    EXPECT_EQ(a.discord.linkName, "");
    EXPECT_FALSE(pc.exists("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\discord-link.txt"));
    EXPECT_EQ(pc.journal("https").size(), before);
    EXPECT_EQ(lines(a).back(), "Discord unlinked on this PC. The server role stays until a mod removes it.");
}

}  // namespace
}  // namespace rgw
