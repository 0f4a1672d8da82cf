#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace rgw {

inline constexpr const char* kCommunityInvite = "https://discord.gg/quillhaven";

struct DiscordPerson {
    std::string name, status, avatar;
};

struct DiscordState {
    std::mutex cardLock;  // the server card lock
    bool ok = false;
    std::string name, invite, icon, banner, desc;
    int online = 0, members = 0;
    std::vector<DiscordPerson> people;
    std::vector<std::string> channels;
    // Linked account (store `duser` line).
    bool linked = false;
    std::string linkName, linkId, linkAvatar;
    bool linkReady = false;
};

}  // namespace rgw
