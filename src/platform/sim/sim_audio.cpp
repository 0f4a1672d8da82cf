/*
 * Answers audio calls from endpoint lists and three switches, read from the machine's
 * configuration once at construction. Later changes go to the table of defaults, guarded by the
 * mutex, or to the simulated registry for the effects setting. The setters and the two sound calls
 * journal each attempt with its outcome, refused ones included. The switches separately gate
 * lookups, changes of default or visibility, and sound.
 */
#include "platform/sim/sim_audio.hpp"

#include "common/text.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

using nlohmann::json;

namespace {

// Indexed by the number of an AudioRole, so the order must match that enum. The names serve as
// configuration keys and in the journal.
constexpr const char* kRoleNames[] = {"console", "multimedia", "communications"};

const char* flowName(AudioFlow f) {
    return f == AudioFlow::Playback ? "playback" : "recording";
}

// An entry without a string id is skipped, as nothing could refer to it; one without a name is
// kept.
std::vector<AudioEndpoint> endpoints(const json& list) {
    std::vector<AudioEndpoint> out;
    if (!list.is_array()) return out;
    for (const auto& e : list) {
        if (!e.is_object() || !e.contains("id") || !e["id"].is_string()) continue;
        AudioEndpoint ep;
        ep.id = e["id"].get<std::string>();
        if (e.contains("name") && e["name"].is_string()) ep.name = e["name"].get<std::string>();
        out.push_back(std::move(ep));
    }
    return out;
}

}  // namespace

SimAudio::SimAudio(SimMachine& m) : m_(m) {
    const json cfg = m.config().value("audio", json::object());
    // Leaves the switches on and both lists empty.
    if (!cfg.is_object()) return;
    enumerator_ = cfg.value("enumerator", true);
    policy_ = cfg.value("policy", true);
    sound_ = cfg.value("sound", true);
    playback_ = endpoints(cfg.value("playback", json::array()));
    recording_ = endpoints(cfg.value("recording", json::array()));
    const json defaults = cfg.value("defaults", json::object());
    for (AudioFlow flow : {AudioFlow::Playback, AudioFlow::Recording}) {
        const auto& list = flow == AudioFlow::Playback ? playback_ : recording_;
        const json d = defaults.is_object() ? defaults.value(flowName(flow), json()) : json();
        for (int role = 0; role < 3; ++role) {
            std::string id;
            // A plain string sets all three roles, an object each by name. With endpoints a and b
            // and {"console": "b"}, console gets b and the other two fall back to a, the first
            // listed.
            if (d.is_string()) id = d.get<std::string>();
            if (d.is_object() && d.contains(kRoleNames[role]) && d[kRoleNames[role]].is_string())
                id = d[kRoleNames[role]].get<std::string>();
            // Windows names a default whenever an endpoint is active.
            if (id.empty() && !list.empty()) id = list.front().id;
            defaults_[{static_cast<int>(flow), role}] = id;
        }
    }
}

std::optional<std::vector<AudioEndpoint>> SimAudio::activeEndpoints(AudioFlow flow) {
    std::lock_guard lock(mutex_);
    // No value means enumeration itself failed, which differs from an empty list.
    if (!enumerator_) return std::nullopt;
    return flow == AudioFlow::Playback ? playback_ : recording_;
}

std::string SimAudio::defaultEndpoint(AudioFlow flow, AudioRole role) {
    std::lock_guard lock(mutex_);
    if (!enumerator_) return {};
    // The lookup inserts an empty id for a missing pair, so even this read needs the lock.
    return defaults_[{static_cast<int>(flow), static_cast<int>(role)}];
}

// Takes no lock, because its callers hold mutex_, which one thread cannot lock twice. Playback is
// searched first, and flow is written only when the id is found.
bool SimAudio::known(const std::string& id, AudioFlow* flow) {
    for (const auto& e : playback_)
        if (e.id == id) return *flow = AudioFlow::Playback, true;
    for (const auto& e : recording_)
        if (e.id == id) return *flow = AudioFlow::Recording, true;
    return false;
}

bool SimAudio::setDefaultEndpoint(const std::string& id, AudioRole role) {
    std::lock_guard lock(mutex_);
    AudioFlow flow{};
    const bool ok = policy_ && known(id, &flow);
    // The flow comes from the list holding the id, so only that direction's default changes.
    if (ok) defaults_[{static_cast<int>(flow), static_cast<int>(role)}] = id;
    m_.journal({{"kind", "audioDefault"}, {"id", id}, {"role", kRoleNames[static_cast<int>(role)]}, {"ok", ok}});
    return ok;
}

// The request is checked and journalled only; the endpoint lists stay as they are.
bool SimAudio::setEndpointVisibility(const std::string& id, bool visible) {
    std::lock_guard lock(mutex_);
    AudioFlow flow{};
    const bool ok = policy_ && known(id, &flow);
    m_.journal({{"kind", "audioVisibility"}, {"id", id}, {"visible", visible}, {"ok", ok}});
    return ok;
}

std::string SimAudio::fxKey(const std::string& id) {
    std::lock_guard lock(mutex_);
    AudioFlow flow{};
    if (!enumerator_ || !known(id, &flow)) return {};
    return std::string(flow == AudioFlow::Playback ? kRenderEndpointsKey : kCaptureEndpointsKey) + "\\" +
           endpointKeyName(id) + "\\FxProperties";
}

std::optional<uint32_t> SimAudio::disableSysFx(const std::string& id) {
    // fxKey locks and unlocks mutex_ itself, so it must be called without the lock, and the
    // registry is read after its release.
    const std::string key = fxKey(id);
    if (key.empty()) return std::nullopt;
    auto v = m_.registry.get(Hive::LocalMachine, key, kDisableSysFxKey);
    // A missing value or one of another type gives no value, so callers can tell it from a stored
    // 0.
    if (!v || v->type != RegType::Dword) return std::nullopt;
    return static_cast<uint32_t>(v->number);
}

bool SimAudio::setDisableSysFx(const std::string& id, bool on) {
    const std::string key = fxKey(id);
    // An endpoint's property store opens for writing only to an administrator.
    const bool ok = !key.empty() && m_.system.isAdmin() &&
                    m_.registry.set(Hive::LocalMachine, key, kDisableSysFxKey, RegValue::dword(on ? 1 : 0));
    // Records the value asked for, even when nothing was written.
    m_.journal({{"kind", "audioProperty"}, {"id", id}, {"key", kDisableSysFxKey}, {"value", on ? 1 : 0}, {"ok", ok}});
    return ok;
}

bool SimAudio::playSoundFile(const std::string& path) {
    FileError err = FileError::None;
    const auto data = m_.files.read(path, &err);
    // Only the leading RIFF tag is checked, not the rest of the data. A failed read is journalled
    // with 0 bytes.
    const bool ok = sound_ && data && startsWith(*data, "RIFF");
    m_.journal({{"kind", "sound"}, {"source", "file"}, {"path", path}, {"bytes", data ? data->size() : 0}, {"ok", ok}});
    return ok;
}

bool SimAudio::playSoundMemory(const std::string& wav) {
    const bool ok = sound_ && startsWith(wav, "RIFF");
    m_.journal({{"kind", "sound"}, {"source", "memory"}, {"bytes", wav.size()}, {"ok", ok}});
    return ok;
}

}  // namespace rgw::platform::sim
