#include "core/app.hpp"
#include "discord/discord_config.hpp"

namespace rgw::discord {

bool loadConfig(App& app) {
    auto& d = app.discord;
    std::string path = app.exeFile("discord.json");
    platform::FileError err = platform::FileError::None;
    auto text = app.pc.files.read(path, &err);
    if (!text && err == platform::FileError::NotFound) {
        // A standard user cannot write under Program Files: the data folder's copy is used.
        path = app.dataFile("discord.json");
        err = platform::FileError::None;
        text = app.pc.files.read(path, &err);
        if (!text && err == platform::FileError::NotFound) {
            const std::string t = configTemplate();
            app.pc.files.write(path, t);
            text = t;
        }
    }
    DiscordConfig c;
    if (text) c = readConfig(*text);
    {
        std::lock_guard lock(d.configLock);
        if (c.roleId.empty() && d.config.guildId == c.guildId) c.roleId = d.config.roleId;
        d.config = std::move(c);
        d.configPath = path;
        if (!text) d.config.botToken.clear();  // unreadable: nothing is configured
    }
    const bool ready = text && d.config.complete();
    std::lock_guard lock(d.cardLock);
    d.linkReady = ready;
    return text.has_value();
}

}  // namespace rgw::discord
