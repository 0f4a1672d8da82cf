// The whole link through the real program's stdio bridge: the check plays the
// browser, reading the authorization address from the journal and calling
// the loopback callback.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>

#include "http_call.hpp"
#include "support/test_pc.hpp"

namespace rgw {
namespace {

TEST(DiscordLinkEndToEnd, AForgedCallbackIsRefusedAndTheBrowsersOneLinks) {
    test::TestPc pc;
    pc.machine["loopbackPorts"] = {{"17891", 0}};
    pc.file("C:\\Program Files\\Rigwarden\\discord.json", R"({"botToken": "BotSecret.e2e"})");
    std::filesystem::create_directories(pc.dir() / "http");
    std::ofstream(pc.dir() / "http" / "discord.com.json")
        << nlohmann::json::array(
               {
                   {{"path", "/api/oauth2/token"}, {"method", "POST"}, {"body", R"({"access_token":"E2eAccess"})"}},
                   {{"path", "/api/v10/users/@me"},
                    {"body", R"({"id":"80351110224678912","username":"nelly","global_name":"Nelly","avatar":null})"}},
                   {{"match", "/api/v10/guilds/.*/roles"},
                    {"method", "GET"},
                    {"body", R"([{"id":"77","name":"RGW User"}])"}},
                   {{"match", "/api/v10/guilds/.*"}, {"method", "PUT"}, {"status", 204}},
               })
               .dump();
    pc.sim();  // writes machine.json
    const auto outFile = pc.dir() / "stdout.txt";
    const std::string cmd = std::string(RGW_EXE) + " --machine '" + pc.dir().string() + "' --ui stdio > '" +
                            outFile.string() + "' 2>/dev/null";
    FILE* in = ::popen(cmd.c_str(), "w");
    ASSERT_NE(in, nullptr);
    std::fputs("{\"cmd\":\"linkDiscord\"}\n", in);
    std::fflush(in);

    uint16_t port = 0;
    std::string state;
    for (int i = 0; i < 1000 && state.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto& e : pc.journal("listen"))
            if (e.value("event", "") == "open") port = e.value("boundPort", 0);
        std::smatch m;
        for (const auto& e : pc.journal("open")) {
            const std::string t = e.value("target", "");
            if (std::regex_search(t, m,
                                  std::regex("^https://discord\\.com/api/oauth2/authorize\\?.*&state=([0-9A-F]{32})&")))
                state = m[1];
        }
    }
    ASSERT_NE(port, 0);
    ASSERT_FALSE(state.empty());
    const std::string forged = test::httpCall(port, test::callbackGet("code=Evil&state=" + std::string(32, 'A')));
    EXPECT_EQ(forged.rfind("HTTP/1.1 400", 0), 0u);
    const std::string page = test::httpCall(port, test::callbackGet("code=GoodCode&state=" + state));
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_NE(page.find("Discord linked"), std::string::npos);
    EXPECT_EQ(::pclose(in), 0);

    std::ifstream out(outFile);
    nlohmann::json last;
    std::vector<std::string> texts;
    for (std::string line; std::getline(out, line);) {
        auto j = nlohmann::json::parse(line);
        if (j.value("type", "") == "state") last = j;
        if (j.contains("text")) texts.push_back(j["text"]);
    }
    ASSERT_TRUE(last.is_object());
    EXPECT_TRUE(last["discord"]["linked"].get<bool>());
    EXPECT_EQ(last["discord"]["linkName"], "Nelly");
    EXPECT_EQ(last["discord"]["linkId"], "80351110224678912");
    EXPECT_TRUE(last["discord"]["linkReady"].get<bool>());
    // Neither the code nor a token is anywhere the program wrote.
    std::string everything;
    for (const auto& e : pc.journal()) everything += e.dump();
    std::ifstream all(outFile);
    everything.append(std::istreambuf_iterator<char>(all), {});
    everything += pc.read("C:\\Users\\Gamer\\AppData\\Local\\Rigwarden\\rgw.store");
    for (const char* secret : {"GoodCode", "E2eAccess", "BotSecret.e2e"})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace rgw
