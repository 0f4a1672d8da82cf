#pragma once
// discord.json: the account link configuration the operator fills in.
#include <string>
#include <string_view>

#include "core/discord_state.hpp"

namespace rgw {

struct App;

namespace discord {

// The text written when no discord.json exists; its token is a placeholder
// that reads as not configured.
std::string configTemplate();
// DISCORD-LINK.txt, the setup steps the not-set-up notice points to; written
// beside the discord.json in use when it is missing.
extern const char* const kSetupGuide;
// Reads the keys by the plain-text rules: a missing key, a non-string value or
// a placeholder counts as empty; ids that are not 1-20 digits count as empty;
// clientId and guildId keep their defaults when empty.
DiscordConfig readConfig(std::string_view text);

// Reads discord.json beside the executable when one is there (operators ship
// it there), else the one in the data folder, created from the template when
// missing. Fills the configuration (keeping a role id found earlier in this
// run), its path and linkReady. Returns false when the file there exists but
// cannot be read.
bool loadConfig(App& app);

}  // namespace discord
}  // namespace rgw
