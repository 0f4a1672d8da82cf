#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/activity_log.hpp"
#include "platform/pipes.hpp"

namespace rgw {

struct CardFetch;  // server_card.cpp

inline constexpr const char* kCommunityInvite = "https://discord.gg/quillhaven";

struct DiscordPerson {
    std::string name, status, avatar;
};

// The account link configuration (discord.json).
struct DiscordConfig {
    std::string clientId, clientSecret, botToken, guildId, roleId;
    bool complete() const { return !clientId.empty() && !botToken.empty() && !guildId.empty(); }
};

// The rich presence pipe; touched by the host loop thread only.
struct RichPresence {
    std::unique_ptr<platform::PipeConnection> pipe;
    bool connected = false;
    bool attempted = false;  // lastAttempt holds a tick (a tick count of 0 is a real time too)
    uint32_t lastAttempt = 0;
    int64_t startTime = 0;
};

struct DiscordState {
    std::mutex cardLock;  // the server card lock; the link fields are read under it too
    bool ok = false;
    bool busy = false;  // a card fetch runs
    std::string name, invite, icon, banner, desc, guildId;
    int online = 0, members = 0;
    std::vector<DiscordPerson> people;
    std::vector<std::string> channels;
    std::string iconImage;  // the icon's image bytes for the fallback window, capped
    // Linked account (store `duser` line).
    bool linked = false;
    std::string linkName, linkId, linkAvatar;
    std::string linkAvatarImage;  // the avatar's image bytes, capped
    bool linkReady = false;

    // The configuration, with the role id found in this run; guarded by configLock.
    std::mutex configLock;
    DiscordConfig config;
    std::string configPath;  // the discord.json in use

    std::atomic<bool> linking{false};      // a link runs; unlink waits for it
    std::atomic<bool> linkWaiting{false};  // the link waits for the browser ("Finish in your browser")
    std::atomic<bool> linkCancel{false};   // the user cancelled the wait
    std::thread linkThread;                // the link, beside the task slot; UI thread only
    std::mutex outcomeLock;
    std::optional<std::vector<RaisedNotice>> linkOutcome;  // an ended link's notices, for the page
    // The running card fetch's result slot, shared with its detached thread; UI thread only.
    std::shared_ptr<CardFetch> cardFetch;

    RichPresence presence;
};

}  // namespace rgw
