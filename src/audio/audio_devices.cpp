#include "audio/audio_devices.hpp"

#include "common/text.hpp"
#include "core/app.hpp"
#include "services/tune_snapshot.hpp"

namespace rgw::audio {

using platform::AudioFlow;
using platform::AudioRole;
using platform::Hive;
using platform::RegType;
using platform::RegValue;

namespace {

std::string selectedPlayback(App& app) {
    std::lock_guard lock(app.audio.lock);
    return app.audio.play;
}

// The selected playback endpoint's key; enumerates first when none is selected.
std::string selectedEndpointKey(App& app) {
    if (selectedPlayback(app).empty()) refreshAudioDevices(app);
    const std::string id = selectedPlayback(app);
    return id.empty() ? std::string() : endpointKey(id);
}

// What a driver or another tool had in the effect slots before our first
// change, so a later "off" (in this run or the next, by any account) puts it
// back instead of deleting it. Each record is a value under the program's own
// key in the same hive as the value, named like a store record and holding its
// value text: "off" runs elevated and writes what a record holds into the
// endpoint, so the endpoint's records live where only Administrators can
// write. The data folder, where an earlier release kept them
// (audio_effects.json), is open to every program of the user; that file is
// never read.
bool recordedOriginal(App& app, Hive hive, const std::string& ref, std::optional<RegValue>& value) {
    const auto text = app.pc.registry.get(hive, kOriginalsKey, ref);
    return text && text->type == RegType::String && TuneSnapshot::parseValueText(text->text, value);
}

// Records the values as they are now, unless already recorded. Called before
// every write of them (by a switch, a preset or a mix), so the record holds
// what was there before the program first touched them.
void recordOriginals(App& app, Hive hive, const std::string& key, std::initializer_list<const char*> names) {
    auto& reg = app.pc.registry;
    for (const char* name : names) {
        const std::string ref = TuneSnapshot::keyOf({hive, key, name});
        std::optional<RegValue> held;
        if (recordedOriginal(app, hive, ref, held)) continue;
        reg.set(hive, kOriginalsKey, ref, RegValue::str(TuneSnapshot::valueText(reg.get(hive, key, name))));
    }
}

// Puts back the recorded values of names (deleting the ones that were absent,
// which only the program can have written) and forgets each one put back. A
// name without a record was never changed by the program: it stays as it is.
// True when all worked.
bool restoreOriginals(App& app, Hive hive, const std::string& key, std::initializer_list<const char*> names) {
    auto& reg = app.pc.registry;
    bool ok = true;
    for (const char* name : names) {
        const std::string ref = TuneSnapshot::keyOf({hive, key, name});
        std::optional<RegValue> value;
        if (!recordedOriginal(app, hive, ref, value)) continue;
        const bool put =
            value ? reg.set(hive, key, name, *value) : !reg.get(hive, key, name) || reg.removeValue(hive, key, name);
        // A record that stays only puts the same value back once more.
        if (put) reg.removeValue(hive, kOriginalsKey, ref);
        ok = put && ok;
    }
    return ok;
}

bool anyRecord(App& app, Hive hive, const std::string& key, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::optional<RegValue> value;
        if (recordedOriginal(app, hive, TuneSnapshot::keyOf({hive, key, name}), value)) return true;
    }
    return false;
}

bool dwordOn(App& app, const std::string& key, const char* name) {
    const auto v = app.pc.registry.get(Hive::LocalMachine, key, name);
    return v && v->type == RegType::Dword && v->number != 0;
}

// Raises a refusal as a Notice and hands its text to the caller.
bool refuse(App& app, const char* text, std::string* refusal) {
    app.notices.notice(text);
    if (refusal) *refusal = text;
    return false;
}

int duckingNow(App& app) {
    // A missing value is Windows' own default: lower other sounds by 80%.
    const auto d = app.pc.registry.get(Hive::CurrentUser, kDuckingKey, kDuckingValue);
    if (!d || d->type != RegType::Dword || d->number > static_cast<uint64_t>(kDuckDoNothing)) return kDuckReduce80;
    return static_cast<int>(d->number);
}

void publishDuck(App& app) {
    const int now = duckingNow(app);
    std::lock_guard lock(app.audio.lock);
    app.audio.duck = now;
}

}  // namespace

std::string endpointKey(const std::string& playbackId) {
    return std::string(platform::kRenderEndpointsKey) + "\\" + platform::endpointKeyName(playbackId);
}

bool refreshAudioDevices(App& app, size_t* listed) {
    auto& audio = app.pc.audio;
    std::vector<AudioDevice> list;
    std::string play, mic;
    for (AudioFlow flow : {AudioFlow::Playback, AudioFlow::Recording}) {
        const auto endpoints = audio.activeEndpoints(flow);
        if (!endpoints) {
            {
                std::lock_guard lock(app.audio.lock);
                app.audio.devices.clear();
            }
            app.notices.notice("Audio enumerator failed.");
            return false;
        }
        const bool rec = flow == AudioFlow::Recording;
        const std::string def = audio.defaultEndpoint(flow, rec ? AudioRole::Communications : AudioRole::Multimedia);
        for (size_t i = 0; i < endpoints->size() && i < kMaxEndpointsPerFlow; ++i) {
            const auto& e = (*endpoints)[i];
            AudioDevice d{validUtf8(e.id), e.name.empty() ? "Device" : validUtf8(e.name), rec, e.id == def};
            if (d.isDefault) (rec ? mic : play) = d.id;
            list.push_back(std::move(d));
        }
    }
    const size_t n = list.size();
    {
        std::lock_guard lock(app.audio.lock);
        app.audio.devices = std::move(list);
        if (!play.empty()) app.audio.play = play;
        if (!mic.empty()) app.audio.mic = mic;
    }
    if (listed) *listed = n;
    return true;
}

void enumerateAudioDevices(App& app) {
    size_t n = 0;
    if (refreshAudioDevices(app, &n)) app.notices.done("Audio devices: " + std::to_string(n));
}

void setDefaultDevices(App& app, const std::string& playbackId, const std::string& micId) {
    // The ids come from the page and become part of a registry path later:
    // only endpoints of the current list are addressed.
    bool playKnown = false, micKnown = false;
    {
        std::lock_guard lock(app.audio.lock);
        for (const auto& d : app.audio.devices) {
            if (!d.capture && d.id == playbackId) playKnown = true;
            if (d.capture && d.id == micId) micKnown = true;
        }
    }
    if ((!playbackId.empty() && !playKnown) || (!micId.empty() && !micKnown)) {
        app.notices.issue("That audio device is not in the current list. Read devices and pick again.");
        return;
    }
    auto& audio = app.pc.audio;
    if (!playbackId.empty()) {
        const bool ok = audio.setDefaultEndpoint(playbackId, AudioRole::Console) &&
                        audio.setDefaultEndpoint(playbackId, AudioRole::Multimedia);
        if (ok) {
            {
                std::lock_guard lock(app.audio.lock);
                app.audio.play = playbackId;
            }
            app.notices.done("Game playback device set.");
        } else {
            app.notices.issue("Windows did not take the playback device. Set it in Sound settings instead.");
        }
    }
    if (!micId.empty()) {
        if (audio.setDefaultEndpoint(micId, AudioRole::Communications)) {
            {
                std::lock_guard lock(app.audio.lock);
                app.audio.mic = micId;
            }
            app.notices.done("Chat / Discord mic set.");
        } else {
            app.notices.issue("Windows did not take the microphone. Set it in Sound settings instead.");
        }
    }
    // Quietly: the answer is which device was set, not how many there are.
    refreshAudioDevices(app);
}

bool setLoudness(App& app, bool on, std::string* refusal) {
    const std::string key = selectedEndpointKey(app);
    if (key.empty()) return refuse(app, kNoPlaybackDevice, refusal);
    const std::string fx = key + "\\FxProperties";
    const auto slots = {kLoudnessStream, kLoudnessMode, kLoudnessRelease};
    auto& reg = app.pc.registry;
    // Off with nothing of ours there changes nothing, and needs no rights.
    const bool change = on || dwordOn(app, fx, kLoudnessEnable) || anyRecord(app, Hive::LocalMachine, fx, slots);
    if (change && !app.pc.system.isAdmin()) return refuse(app, kLoudnessNeedsAdmin, refusal);
    bool ok = true;
    if (on) {
        // The enable flag is not recorded: "off" sets it to 0.
        recordOriginals(app, Hive::LocalMachine, fx, slots);
        RegValue release;
        release.type = RegType::Binary;
        release.bytes = {0x0B, 0x00, 0x00, 0x00};
        ok = reg.set(Hive::LocalMachine, fx, kLoudnessStream, RegValue::str(kLoudnessFxClsid)) &&
             reg.set(Hive::LocalMachine, fx, kLoudnessMode, RegValue::str(kLoudnessFxClsid)) &&
             reg.set(Hive::LocalMachine, fx, kLoudnessEnable, RegValue::dword(1)) &&
             reg.set(Hive::LocalMachine, fx, kLoudnessRelease, release);
    } else if (change) {
        // The enable flag goes to 0; the effect slots get back what the driver had.
        ok = reg.set(Hive::LocalMachine, fx, kLoudnessEnable, RegValue::dword(0)) &&
             restoreOriginals(app, Hive::LocalMachine, fx, slots);
    }
    if (!ok) return refuse(app, kLoudnessNeedsAdmin, refusal);
    std::lock_guard lock(app.audio.lock);
    app.audio.loudness = on;
    return true;
}

bool setSpatial(App& app, bool on, std::string* refusal) {
    const std::string key = selectedEndpointKey(app);
    if (key.empty()) return refuse(app, kNoPlaybackDevice, refusal);
    const std::string props = key + "\\Properties";
    auto& reg = app.pc.registry;
    const bool change =
        on || dwordOn(app, props, kSpatialEnable) || anyRecord(app, Hive::LocalMachine, props, {kSpatialFormat});
    if (change && !app.pc.system.isAdmin()) return refuse(app, kSpatialNeedsAdmin, refusal);
    bool ok = true;
    if (on) {
        recordOriginals(app, Hive::LocalMachine, props, {kSpatialFormat});
        ok = reg.set(Hive::LocalMachine, props, kSpatialFormat, RegValue::str(kSonicClsid)) &&
             reg.set(Hive::LocalMachine, props, kSpatialEnable, RegValue::dword(1));
    } else if (change) {
        ok = reg.set(Hive::LocalMachine, props, kSpatialEnable, RegValue::dword(0)) &&
             restoreOriginals(app, Hive::LocalMachine, props, {kSpatialFormat});
    }
    if (!ok) return refuse(app, kSpatialNeedsAdmin, refusal);
    std::lock_guard lock(app.audio.lock);
    app.audio.sonic = on;
    return true;
}

bool setRawMode(App& app, bool on, std::string* refusal) {
    auto& audio = app.pc.audio;
    const std::string id = audio.defaultEndpoint(AudioFlow::Playback, AudioRole::Multimedia);
    const char* why = nullptr;
    if (id.empty()) {
        why = kNoPlaybackDevice;
    } else {
        const auto now = audio.disableSysFx(id);
        // Already so: nothing to write.
        if (now && (*now != 0) == on) return true;
        if (!now && !on) return true;
        if (audio.setDisableSysFx(id, on)) return true;
        why = app.pc.system.isAdmin() ? kRawModeRefused : kRawModeNeedsAdmin;
    }
    if (refusal) *refusal = why;
    return false;
}

bool setDucking(App& app, int value) {
    if (value < kDuckMuteOthers || value > kDuckDoNothing) return true;
    const auto stored = app.pc.registry.get(Hive::CurrentUser, kDuckingKey, kDuckingValue);
    // Written only when it changes what Windows does, so an Apply that left
    // the switch alone leaves the user's own value alone.
    if (value == duckingNow(app) && (stored || value == kDuckReduce80)) return true;
    recordOriginals(app, Hive::CurrentUser, kDuckingKey, {kDuckingValue});
    const bool ok = app.pc.registry.set(Hive::CurrentUser, kDuckingKey, kDuckingValue,
                                        RegValue::dword(static_cast<uint32_t>(value)));
    publishDuck(app);
    return ok;
}

bool setDuckingOn(App& app, bool on) {
    if ((duckingNow(app) != kDuckDoNothing) == on) return true;
    std::optional<RegValue> original;
    const std::string ref = TuneSnapshot::keyOf({Hive::CurrentUser, kDuckingKey, kDuckingValue});
    if (recordedOriginal(app, Hive::CurrentUser, ref, original)) {
        // The user's own choice comes back: "Mute all other sounds" stays that.
        const bool ducks = !original || original->type != RegType::Dword || original->number != kDuckDoNothing;
        if (ducks == on) {
            const bool ok = restoreOriginals(app, Hive::CurrentUser, kDuckingKey, {kDuckingValue});
            publishDuck(app);
            return ok;
        }
    }
    return setDucking(app, on ? kDuckReduce80 : kDuckDoNothing);
}

void reassertPlaybackDevice(App& app) {
    const std::string id = selectedPlayback(app);
    if (id.empty()) return;
    // Hiding and showing the endpoint makes Windows open it again with the new effects.
    app.pc.audio.setEndpointVisibility(id, false);
    app.pc.audio.setEndpointVisibility(id, true);
}

void readAudioState(App& app) {
    const std::string key = selectedEndpointKey(app);
    const bool loud = !key.empty() && dwordOn(app, key + "\\FxProperties", kLoudnessEnable);
    const bool sonic = !key.empty() && dwordOn(app, key + "\\Properties", kSpatialEnable);
    auto& audio = app.pc.audio;
    const std::string def = audio.defaultEndpoint(AudioFlow::Playback, AudioRole::Multimedia);
    const bool raw = !def.empty() && audio.disableSysFx(def).value_or(0) != 0;
    const int duck = duckingNow(app);
    std::lock_guard lock(app.audio.lock);
    app.audio.loudness = loud;
    app.audio.sonic = sonic;
    app.audio.raw = raw;
    app.audio.duck = duck;
}

std::vector<EffectValue> effectValues(App& app) {
    std::vector<EffectValue> out{{Hive::CurrentUser, kDuckingKey, kDuckingValue}};
    const std::string id = selectedPlayback(app);
    if (id.empty()) return out;
    const std::string key = endpointKey(id);
    for (const char* name : {kLoudnessStream, kLoudnessMode, kLoudnessEnable, kLoudnessRelease})
        out.push_back({Hive::LocalMachine, key + "\\FxProperties", name});
    for (const char* name : {kSpatialFormat, kSpatialEnable})
        out.push_back({Hive::LocalMachine, key + "\\Properties", name});
    // Raw mode is the default endpoint's, which need not be the selected one.
    const std::string def = app.pc.audio.defaultEndpoint(AudioFlow::Playback, AudioRole::Multimedia);
    if (!def.empty()) out.push_back({Hive::LocalMachine, endpointKey(def) + "\\FxProperties", kRawMode});
    return out;
}

}  // namespace rgw::audio
