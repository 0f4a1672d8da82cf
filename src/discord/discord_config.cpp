#include "discord/discord_config.hpp"

#include "discord/discord_text.hpp"

namespace rgw::discord {

namespace {

// A value the operator has not filled in yet. "XXELG_ZTI_YGUPL" is the token
// of the template an earlier release wrote.
bool placeholder(std::string_view v) {
    return v.substr(0, 6) == "PASTE_" || v == "XXELG_ZTI_YGUPL";
}

std::string configured(std::string_view text, std::string_view key) {
    std::string v = textValue(text, key);
    return placeholder(v) ? std::string() : v;
}

std::string configuredId(std::string_view text, std::string_view key) {
    std::string v = configured(text, key);
    return isSnowflake(v) ? v : std::string();
}

}  // namespace

std::string configTemplate() {
    return std::string("{\n  \"clientId\": \"") + kDefaultClientId +
           "\",\n  \"botToken\": \"PASTE_BOT_TOKEN_HERE\",\n  \"guildId\": \"" + kDefaultGuildId +
           "\",\n  \"roleId\": \"\"\n}\n";
}

const char* const kSetupGuide =
    "Rigwarden - linking Discord accounts (about 5 minutes)\r\n"
    "\r\n"
    "Linking signs a user in to Discord, adds them to your server and gives them\r\n"
    "the \"RGW User\" role. It needs a Discord application with a bot, set up once\r\n"
    "by whoever runs the server. The settings go into discord.json, in the same\r\n"
    "folder as this file.\r\n"
    "\r\n"
    "1. Open https://discord.com/developers/applications and choose New Application.\r\n"
    "2. OAuth2 page: copy the Client ID into \"clientId\". Under Redirects add\r\n"
    "   http://127.0.0.1:17891/callback and save.\r\n"
    "3. Bot page: choose Reset Token, copy the token into \"botToken\". Keep it\r\n"
    "   secret: anyone holding it controls the bot.\r\n"
    "4. Invite the bot to your server with the Manage Roles and Create Instant\r\n"
    "   Invite permissions (OAuth2 > URL Generator, scope \"bot\").\r\n"
    "5. In Discord turn on Developer Mode (Settings > Advanced), right-click your\r\n"
    "   server, Copy Server ID, and put it into \"guildId\".\r\n"
    "6. Leave \"roleId\" empty: Rigwarden finds or creates the RGW User role itself.\r\n"
    "   Drag the bot's own role above it in Server Settings > Roles.\r\n"
    "7. Save discord.json and press Link Discord again.\r\n";

DiscordConfig readConfig(std::string_view text) {
    DiscordConfig c;
    c.clientId = configuredId(text, "clientId");
    if (c.clientId.empty()) c.clientId = kDefaultClientId;
    c.guildId = configuredId(text, "guildId");
    if (c.guildId.empty()) c.guildId = kDefaultGuildId;
    c.clientSecret = configured(text, "clientSecret");
    c.botToken = configured(text, "botToken");
    c.roleId = configuredId(text, "roleId");
    return c;
}

}  // namespace rgw::discord
