// The page's Discord commands.
#include "core/app.hpp"
#include "core/command.hpp"
#include "discord/account_link.hpp"
#include "discord/discord_text.hpp"
#include "discord/server_card.hpp"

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
    startLinkDiscord(app);
}

void cancelLink(App& app, const PageMessage&) {
    cancelLinkDiscord(app);
}

void unlink(App& app, const PageMessage&) {
    unlinkDiscord(app);
}

constexpr Command kDiscordCommands[] = {
    {"refreshDiscord", Runs::Inline, refreshDiscord, "Refresh server card"},
    {"joinDiscord", Runs::Inline, joinDiscord, "Join the Discord server"},
    // Beside the task slot: the link waits up to two minutes for the browser.
    {"linkDiscord", Runs::Inline, link, "Link Discord"},
    {"cancelLinkDiscord", Runs::Inline, cancelLink, "Cancel Discord link"},
    {"unlinkDiscord", Runs::Inline, unlink, "Unlink Discord"},
};

}  // namespace

std::span<const Command> discordCommands() {
    return kDiscordCommands;
}

}  // namespace rgw
