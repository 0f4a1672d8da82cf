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
