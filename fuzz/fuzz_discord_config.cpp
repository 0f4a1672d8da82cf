// discord.json by the plain-text rules: it never crashes, ids that reach API
// paths are 1-20 digits, and a placeholder never reads as a token.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "discord/discord_config.hpp"
#include "discord/discord_text.hpp"

using namespace rgw::discord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const rgw::DiscordConfig c = readConfig(text);
    for (const std::string* id : {&c.clientId, &c.guildId})
        if (!isSnowflake(*id)) std::abort();
    if (!c.roleId.empty() && !isSnowflake(c.roleId)) std::abort();
    if (c.botToken.rfind("PASTE_", 0) == 0) std::abort();
    if (urlEncode(c.botToken).find_first_of("&= /?#") != std::string::npos) std::abort();
    return 0;
}
