#include "discord/rich_presence.hpp"

#include <chrono>
#include <thread>

#include "common/text.hpp"
#include "core/app.hpp"
#include "discord/discord_text.hpp"

namespace rgw {

namespace discord {

std::string activityPayload(uint32_t nonce, uint32_t pid, long long startTime) {
    return format(
        "{\"cmd\":\"SET_ACTIVITY\",\"nonce\":\"%u\",\"args\":{\"pid\":%u,\"activity\":{\"type\":0,\"details\":\"%s\","
        "\"state\":\"%s\",\"timestamps\":{\"start\":%lld},\"assets\":{\"large_image\":\"rgw\",\"large_text\":"
        "\"Rigwarden\"}}}}",
        nonce, pid, "Cleaning and optimizing this PC", kPresenceState, startTime);
}

std::string frameHeader(uint32_t op, uint32_t length) {
    std::string h(8, '\0');
    for (int i = 0; i < 4; ++i) {
        h[i] = static_cast<char>((op >> (8 * i)) & 0xFF);
        h[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return h;
}

}  // namespace discord

namespace {

void closePipe(RichPresence& p) {
    p.pipe.reset();
    p.connected = false;
}

// A broken pipe, or one whose other end does not take the frame within the
// write limit, is closed, so presence comes back when Discord does.
bool writeFrame(RichPresence& p, uint32_t op, const std::string& payload) {
    if (p.pipe && p.pipe->write(discord::frameHeader(op, static_cast<uint32_t>(payload.size())) + payload)) return true;
    closePipe(p);
    return false;
}

// Reads and discards what Discord sent, one whole frame at a time, so the
// host loop never waits on the pipe. A pass takes a bounded share: whatever
// serves the pipe may send without end.
void drain(RichPresence& p) {
    size_t bytes = 0;
    for (int frames = 0; p.pipe && frames < discord::kDrainFramesPerPass && bytes < discord::kDrainBytesPerPass;
         ++frames) {
        const auto avail = p.pipe->available();
        if (!avail) return closePipe(p);
        if (*avail < 8) return;
        const auto header = p.pipe->peek(8);
        if (!header) return closePipe(p);
        if (header->size() < 8) return;
        uint32_t len = 0;
        for (int i = 3; i >= 0; --i) len = (len << 8) | static_cast<unsigned char>((*header)[4 + i]);
        if (len > discord::kMaxFrameBytes) return closePipe(p);  // not Discord talking
        if (*avail < 8 + len) return;
        std::string frame;
        if (!p.pipe->read(frame, 8 + size_t{len})) return closePipe(p);
        bytes += frame.size();
    }
}

void connect(App& app, RichPresence& p) {
    if (p.connected) return;
    std::string clientId;
    {
        std::lock_guard lock(app.discord.configLock);
        clientId = app.discord.config.clientId;
    }
    if (!discord::isSnowflake(clientId)) clientId = discord::kDefaultClientId;
    for (int i = 0; i <= 9; ++i) {
        p.pipe = app.pc.pipes.openExisting(format("\\\\.\\pipe\\discord-ipc-%d", i));
        if (!p.pipe) continue;
        if (writeFrame(p, 0, "{\"v\":1,\"client_id\":\"" + clientId + "\"}")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            drain(p);
            p.connected = p.pipe != nullptr;
        }
        return;
    }
}

}  // namespace

void richPresenceTick(App& app) {
    auto& p = app.discord.presence;
    if (!app.settings.rpc) {
        closePipe(p);
        p.attempted = false;  // switched on again, it connects at once rather than up to 15 s later
        return;
    }
    const uint32_t now = app.pc.clock.tickMs();
    if (p.attempted && now - p.lastAttempt < discord::kPresenceIntervalMs) return;
    p.attempted = true;
    p.lastAttempt = now;
    connect(app, p);
    if (p.connected) drain(p);
    if (!p.pipe) connect(app, p);  // Discord restarted: its new pipe is taken at once
    if (!p.connected) return;
    if (p.startTime == 0) p.startTime = app.pc.clock.unixNow();
    writeFrame(p, 1, discord::activityPayload(now, app.pc.system.processId(), static_cast<long long>(p.startTime)));
}

void richPresenceClose(App& app) {
    closePipe(app.discord.presence);
}

}  // namespace rgw
