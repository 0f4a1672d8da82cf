// The plain-text readers, encoders and discord.json rules.
#include "discord/discord_text.hpp"

#include <gtest/gtest.h>

#include "discord/callback.hpp"
#include "discord/discord_config.hpp"
#include "platform/crypto.hpp"

namespace rgw {
namespace {

using namespace discord;

TEST(DiscordText, ValuesByPlainSearch) {
    const struct {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {R"({"a": "x"})", "a", "x"},
        {R"({"a":"q\"uote\\n"})", "a", "q\"uote\\n"},
        {R"({"a":"l\nt\tz"})", "a", "l\nt\tz"},
        {R"({"a":"\u00e9\ud83d\ude00"})", "a", "\xC3\xA9\xF0\x9F\x98\x80"},
        {R"({"a":"\ud83d"})", "a", "\xEF\xBF\xBD"},
        {R"({"a":12})", "a", ""},
        {R"({"a":"never ends)", "a", ""},
        {R"({"b":"x"})", "a", ""},
        {R"({"a" : "x"})", "a", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(textValue(c.text, c.key), c.value) << c.text;
    EXPECT_EQ(numberValue(R"({"n":  42,"m":"7"})", "n"), 42);
    EXPECT_EQ(numberValue(R"({"m":"7"})", "m"), 0);
}

TEST(DiscordText, ConfigRules) {
    const DiscordConfig t = readConfig(configTemplate());
    EXPECT_EQ(t.clientId, kDefaultClientId);
    EXPECT_EQ(t.guildId, kDefaultGuildId);
    EXPECT_EQ(t.botToken, "");  // the placeholder is not a token
    EXPECT_FALSE(t.complete());
    const DiscordConfig c = readConfig(
        R"({"clientId": "PASTE_ID", "botToken": "b\u0041t", "guildId": "12a", "roleId": "123456789012345678901", "clientSecret": "s"})");
    EXPECT_EQ(c.clientId, kDefaultClientId);
    EXPECT_EQ(c.botToken, "bAt");
    EXPECT_EQ(c.guildId, kDefaultGuildId);  // not an id
    EXPECT_EQ(c.roleId, "");                // 21 digits
    EXPECT_EQ(c.clientSecret, "s");
}

TEST(DiscordText, EncodersAndIds) {
    EXPECT_EQ(urlEncode("identify guilds.join"), "identify%20guilds.join");
    EXPECT_EQ(urlEncode("a~b-_/\xff"), "a~b-_%2F%FF");
    uint8_t bytes[32];
    for (int i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(i * 8 + 3);
    const std::string b = base64Url32(bytes);
    EXPECT_EQ(b.size(), 43u);
    EXPECT_EQ(b.substr(0, 8), "AwsTGyMr");
    EXPECT_EQ(b.find_first_of("+/="), std::string::npos);
    EXPECT_TRUE(isSnowflake("80351110224678912"));
    for (const char* bad : {"", "1a", "-1", "123456789012345678901", "1/2"}) EXPECT_FALSE(isSnowflake(bad)) << bad;
    EXPECT_EQ(imageExtension("a_x"), ".gif");
    EXPECT_EQ(imageExtension("a_"), ".png");
}

// RFC 7636 appendix B: the verifier's S256 challenge.
TEST(DiscordText, PkceChallengeOfThePublishedExample) {
    const auto d = platform::sha256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    ASSERT_TRUE(d);
    EXPECT_EQ(base64Url32(d->data()), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(DiscordText, CallbackRequestParsing) {
    const auto ok = parseCallbackRequest("GET /callback?code=ab%2Dc&state=F00D&x=1 HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_TRUE(ok.callback);
    EXPECT_EQ(ok.code, "ab-c");
    EXPECT_EQ(ok.state, "F00D");
    EXPECT_EQ(parseCallbackRequest("GET /callback?code=a&code=b&state=1&state=2 HTTP/1.1\r\n\r\n").state, "1");
    EXPECT_EQ(parseCallbackRequest("GET /callback?code=a%22b&state=1 HTTP/1.1\r\n\r\n").code, "");
    EXPECT_FALSE(parseCallbackRequest("GET /callbackX?code=a HTTP/1.1\r\n\r\n").callback);
    EXPECT_FALSE(parseCallbackRequest("GET /callback?code=a\r\n\r\n").callback);
    EXPECT_FALSE(parseCallbackRequest("PUT /callback?code=a HTTP/1.1\r\n\r\n").callback);
}

}  // namespace
}  // namespace rgw
