#include "discord/server_card.hpp"

#include "common/detached_work.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "discord/discord_config.hpp"
#include "discord/discord_text.hpp"
#include "services/https_client.hpp"

namespace rgw {

namespace discord {

namespace {

// Through the platform's network alone: a detached fetch may outlive the App.
// The card refreshes every 25 s: a stalled host is given up on quickly.
std::string get(platform::Network& net, const std::string& host, const std::string& path,
                uint64_t maxBody = platform::kDefaultMaxBody) {
    return httpsGet(net, host, path, maxBody, kLookupLimits);
}

std::string fetchCdnImage(platform::Network& net, const std::string& url) {
    const std::string checked = checkedCdnUrl(url);
    if (checked.empty()) return {};
    const std::string prefix = std::string("https://") + kCdnHost;
    // A larger answer is refused while it arrives, not after it filled memory.
    return get(net, kCdnHost, checked.substr(prefix.size()), kMaxImageBytes);
}

}  // namespace

std::string fetchCdnImage(App& app, const std::string& url) {
    return fetchCdnImage(app.pc.network, url);
}

}  // namespace discord

// The result slot a fetch shares with the UI thread, which takes it over.
struct CardFetch {
    std::mutex lock;
    bool done = false;
    discord::Card card;
    std::string iconImage;
};

namespace {

using namespace discord;

// On the detached thread: touches only the network and its own slot.
void fetchServerCard(platform::Network& net, std::string guildId, CardFetch& slot) {
    Card card;
    card.guildId = kDefaultGuildId;
    std::string iconImage;
    try {
        if (!isSnowflake(guildId)) guildId = kDefaultGuildId;
        const bool widget = readWidget(card, get(net, kWebHost, "/api/guilds/" + guildId + "/widget.json"));
        const bool invite =
            readInvite(card, get(net, kWebHost, std::string("/api/v10/invites/") + kInviteCode + "?with_counts=true"));
        card.ok = widget || invite;
        if (!card.iconUrl.empty()) iconImage = fetchCdnImage(net, card.iconUrl);
    } catch (...) {
        // Whatever was gathered is shown.
    }
    std::lock_guard lock(slot.lock);
    slot.card = std::move(card);
    slot.iconImage = std::move(iconImage);
    slot.done = true;
}

// Moves an ended fetch's card into the shared record and clears busy.
bool takeCard(App& app, CardFetch& slot) {
    std::lock_guard slotLock(slot.lock);
    if (!slot.done) return false;
    Card& card = slot.card;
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
    d.iconImage = std::move(slot.iconImage);
    d.busy = false;
    return true;
}

}  // namespace

void refreshServerCard(App& app) {
    auto& d = app.discord;
    {
        std::lock_guard lock(d.cardLock);
        if (d.busy) return;
        d.busy = true;
    }
    std::string guildId;
    {
        std::lock_guard lock(d.configLock);
        guildId = d.config.guildId;
    }
    auto slot = std::make_shared<CardFetch>();
    try {
        // Exit does not wait for it: the thread holds its slot, not the App.
        detached::start([&net = app.pc.network, guildId, slot] { fetchServerCard(net, guildId, *slot); });
    } catch (...) {
        std::lock_guard lock(d.cardLock);
        d.busy = false;
        throw;
    }
    d.cardFetch = std::move(slot);
}

void collectServerCard(App& app) {
    auto& d = app.discord;
    if (d.cardFetch && takeCard(app, *d.cardFetch)) d.cardFetch.reset();
}

void forceRefreshServerCard(App& app) {
    {
        std::lock_guard lock(app.discord.cardLock);
        app.discord.ok = false;
    }
    refreshServerCard(app);
    app.notices.plain("Refreshing Discord card...");
}

void waitForServerCard(App& app) {
    detached::waitAll();
    collectServerCard(app);
}

}  // namespace rgw
