#include "discord/server_card.hpp"

#include "app/app.hpp"
#include "common/text.hpp"
#include "discord/discord_config.hpp"
#include "discord/discord_text.hpp"
#include "systools/https_client.hpp"

namespace rgw {

namespace discord {

std::string fetchCdnImage(App& app, const std::string& url) {
    const std::string checked = checkedCdnUrl(url);
    if (checked.empty()) return {};
    const std::string prefix = std::string("https://") + kCdnHost;
    // A larger answer is refused while it arrives, not after it filled memory.
    return httpsGet(app, kCdnHost, checked.substr(prefix.size()), kMaxImageBytes, kLookupLimits);
}

}  // namespace discord

namespace {

using namespace discord;

void fetchServerCard(App& app) {
    Card card;
    card.guildId = kDefaultGuildId;
    std::string iconImage;
    try {
        std::string guildId;
        {
            std::lock_guard lock(app.discord.configLock);
            guildId = app.discord.config.guildId;
        }
        if (!isSnowflake(guildId)) guildId = kDefaultGuildId;
        // The card refreshes every 25 s on its own thread: a stalled host is given up on quickly.
        auto get = [&](const std::string& path) {
            return httpsGet(app, kWebHost, path, platform::kDefaultMaxBody, kLookupLimits);
        };
        const bool widget = readWidget(card, get("/api/guilds/" + guildId + "/widget.json"));
        const bool invite = readInvite(card, get(std::string("/api/v10/invites/") + kInviteCode + "?with_counts=true"));
        card.ok = widget || invite;
        if (!card.iconUrl.empty()) iconImage = fetchCdnImage(app, card.iconUrl);
    } catch (...) {
        // Whatever was gathered is shown.
    }
    auto& d = app.discord;
    std::lock_guard lock(d.cardLock);
    d.ok = card.ok;
    d.name = card.name;
    d.invite = card.invite;
    d.guildId = card.guildId;
    d.icon = card.iconUrl;
    d.banner = card.bannerUrl;
    d.desc = card.description;
    d.online = card.online;
    d.members = card.members;
    d.people = std::move(card.people);
    d.iconImage = std::move(iconImage);
    d.busy = false;
}

}  // namespace

void refreshServerCard(App& app) {
    auto& d = app.discord;
    {
        std::lock_guard lock(d.cardLock);
        if (d.busy) return;
        d.busy = true;
    }
    std::lock_guard lock(d.fetchLock);
    if (d.fetchThread.joinable()) d.fetchThread.join();  // it has ended: busy was clear
    d.fetchThread = std::thread([&app] { fetchServerCard(app); });
}

void forceRefreshServerCard(App& app) {
    {
        std::lock_guard lock(app.discord.cardLock);
        app.discord.ok = false;
    }
    refreshServerCard(app);
    app.notices.plain("Refreshing Discord card...");
}

void joinServerCardFetch(App& app) {
    std::lock_guard lock(app.discord.fetchLock);
    if (app.discord.fetchThread.joinable()) app.discord.fetchThread.join();
}

}  // namespace rgw
