#pragma once
// The community server's card: widget and invite answers read by plain text
// search, on a detached fetch thread.
#include <string>
#include <string_view>
#include <vector>

#include "core/discord_state.hpp"

namespace rgw {

struct App;

namespace discord {

inline constexpr size_t kMaxPeople = 24;
inline constexpr size_t kMaxImageBytes = 256 * 1024;

struct Card {
    bool ok = false;
    std::string name = "Quillhaven", invite = kCommunityInvite, guildId, icon, iconUrl, bannerUrl, description;
    int online = 0, members = 0;
    std::vector<DiscordPerson> people;
};

// Step 1: the widget answer; false when it was empty or Discord's error object.
bool readWidget(Card& card, std::string_view answer);
// Step 2: the invite answer; false when it was empty.
bool readInvite(Card& card, std::string_view answer);

// The image bytes of a checked CDN address (https on the CDN host only), at
// most kMaxImageBytes; empty otherwise.
std::string fetchCdnImage(App& app, const std::string& url);

}  // namespace discord

// Starts a fetch unless one runs (the card lock's busy flag). The fetch runs
// on a detached thread that Exit does not wait for. UI thread.
void refreshServerCard(App& app);
// Takes an ended fetch's card into the shared record; every loop pass. UI thread.
void collectServerCard(App& app);
// The page's "refreshDiscord": clears the marks and refreshes.
void forceRefreshServerCard(App& app);
// Waits for every detached fetch to end and takes the card (tests).
void waitForServerCard(App& app);

}  // namespace rgw
