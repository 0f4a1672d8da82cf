// The page's Discord commands.
#include "app/app.hpp"
#include "discord/account_link.hpp"
#include "discord/discord_text.hpp"
#include "discord/server_card.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw {

namespace {

void refreshDiscord(App& app, const PageMessage&) {
    forceRefreshServerCard(app);
}

void joinDiscord(App& app, const PageMessage&) {
    std::string invite;
    {
        std::lock_guard lock(app.discord.cardLock);
        invite = discord::checkedInvite(app.discord.invite);
    }
    app.pc.shell.open(invite.empty() ? kCommunityInvite : invite);
    app.notices.done("Opened Discord invite.");
}

void link(App& app, const PageMessage&) {
    linkDiscord(app);
}

void unlink(App& app, const PageMessage&) {
    unlinkDiscord(app);
}

constexpr Command kDiscordCommands[] = {
    {"refreshDiscord", Runs::Inline, refreshDiscord, "Refresh server card"},
    {"joinDiscord", Runs::Inline, joinDiscord, "Join the Discord server"},
    {"linkDiscord", Runs::Task, link, "Link Discord"},
    {"unlinkDiscord", Runs::Inline, unlink, "Unlink Discord"},
};

}  // namespace

std::span<const Command> discordCommands() {
    return kDiscordCommands;
}

}  // namespace rgw
