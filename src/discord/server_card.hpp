#pragma once
// The community server's card: widget and invite answers read by plain text
// search, on a fetch thread the program owns.
#include <string>
#include <string_view>
#include <vector>

#include "discord/discord_state.hpp"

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

// Starts a fetch unless one runs (the card lock's busy flag).
void refreshServerCard(App& app);
// The page's "refreshDiscord": clears the marks and refreshes.
void forceRefreshServerCard(App& app);
// Waits for a running fetch (exit).
void joinServerCardFetch(App& app);

}  // namespace rgw
