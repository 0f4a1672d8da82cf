#include "audio/audio_devices.hpp"

#include "app/app.hpp"
#include "common/text.hpp"
#include "games/tune_snapshot.hpp"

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
    if (selectedPlayback(app).empty()) enumerateAudioDevices(app);
    const std::string id = selectedPlayback(app);
    return id.empty() ? std::string() : endpointKey(id);
}

// What a driver or another tool had in the effect slots before our first
// change, so a later "off" (in this run or the next, by any account) puts it
// back instead of deleting it. Each record is a value under the program's own
// HKLM key, named like a store record and holding its value text: "off" runs
// elevated and writes what a record holds into the endpoint, so records live
// where only Administrators can write. The data folder, where an earlier
// release kept them (audio_effects.json), is open to every program of the
// user; that file is never read.
bool recordedOriginal(App& app, const std::string& ref, std::optional<RegValue>& value) {
    const auto text = app.pc.registry.get(Hive::LocalMachine, kOriginalsKey, ref);
    return text && text->type == RegType::String && TuneSnapshot::parseValueText(text->text, value);
}

// Records the values as they are now, unless already recorded.
void recordOriginals(App& app, const std::string& key, std::initializer_list<const char*> names) {
    auto& reg = app.pc.registry;
    for (const char* name : names) {
        const std::string ref = TuneSnapshot::keyOf({Hive::LocalMachine, key, name});
        std::optional<RegValue> held;
        if (recordedOriginal(app, ref, held)) continue;
        reg.set(Hive::LocalMachine, kOriginalsKey, ref,
                RegValue::str(TuneSnapshot::valueText(reg.get(Hive::LocalMachine, key, name))));
    }
}

// Puts back the recorded values of names (deleting the ones that were absent)
// and forgets each one put back; a name without a record gets the fallback.
// True when all worked.
bool restoreOriginals(App& app, const std::string& key, std::initializer_list<const char*> names,
                      const std::function<bool(const char*)>& fallback) {
    auto& reg = app.pc.registry;
    bool ok = true;
    for (const char* name : names) {
        const std::string ref = TuneSnapshot::keyOf({Hive::LocalMachine, key, name});
        std::optional<RegValue> value;
        if (!recordedOriginal(app, ref, value)) {
            ok = fallback(name) && ok;
            continue;
        }
        const bool put =
            value ? reg.set(Hive::LocalMachine, key, name, *value)
                  : !reg.get(Hive::LocalMachine, key, name) || reg.removeValue(Hive::LocalMachine, key, name);
        // A record that stays only puts the same value back once more.
        if (put) reg.removeValue(Hive::LocalMachine, kOriginalsKey, ref);
        ok = put && ok;
    }
    return ok;
}

bool deleteValue(App& app, const std::string& key, const char* name) {
    auto& reg = app.pc.registry;
    return !reg.get(Hive::LocalMachine, key, name) || reg.removeValue(Hive::LocalMachine, key, name);
}

// Writing below an endpoint's HKLM key needs elevation; the test spares a
// half-done write on a machine that refuses it.
bool canWriteEndpoint(App& app, const std::string& key) {
    return !key.empty() && app.pc.system.isAdmin();
}

bool dwordOn(App& app, const std::string& key, const char* name) {
    const auto v = app.pc.registry.get(Hive::LocalMachine, key, name);
    return v && v->type == RegType::Dword && v->number != 0;
}

}  // namespace

std::string endpointKey(const std::string& playbackId) {
    return std::string(platform::kRenderEndpointsKey) + "\\" + platform::endpointKeyName(playbackId);
}

void enumerateAudioDevices(App& app) {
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
            return;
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
    app.notices.done("Audio devices: " + std::to_string(n));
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
    enumerateAudioDevices(app);
}

bool setLoudness(App& app, bool on) {
    const std::string key = selectedEndpointKey(app);
    const std::string fx = key + "\\FxProperties";
    if (!canWriteEndpoint(app, key)) {
        app.notices.notice("Loudness EQ needs Admin (HKLM audio device).");
        return false;
    }
    auto& reg = app.pc.registry;
    bool ok;
    if (on) {
        // The enable flag is not recorded: "off" sets it to 0.
        recordOriginals(app, fx, {kLoudnessStream, kLoudnessMode, kLoudnessRelease});
        RegValue release;
        release.type = RegType::Binary;
        release.bytes = {0x0B, 0x00, 0x00, 0x00};
        ok = reg.set(Hive::LocalMachine, fx, kLoudnessStream, RegValue::str(kLoudnessFxClsid)) &&
             reg.set(Hive::LocalMachine, fx, kLoudnessMode, RegValue::str(kLoudnessFxClsid)) &&
             reg.set(Hive::LocalMachine, fx, kLoudnessEnable, RegValue::dword(1)) &&
             reg.set(Hive::LocalMachine, fx, kLoudnessRelease, release);
    } else {
        // The enable flag goes to 0; the effect slots get back what the driver had.
        ok = reg.set(Hive::LocalMachine, fx, kLoudnessEnable, RegValue::dword(0)) &&
             restoreOriginals(app, fx, {kLoudnessStream, kLoudnessMode, kLoudnessRelease}, [&](const char* name) {
                 return std::string_view(name) == kLoudnessRelease || deleteValue(app, fx, name);
             });
    }
    if (!ok) {
        app.notices.notice("Loudness EQ needs Admin (HKLM audio device).");
        return false;
    }
    std::lock_guard lock(app.audio.lock);
    app.audio.loudness = on;
    return true;
}

bool setSpatial(App& app, bool on) {
    const std::string key = selectedEndpointKey(app);
    const std::string props = key + "\\Properties";
    if (!canWriteEndpoint(app, key)) {
        app.notices.notice("Spatial audio needs Admin.");
        return false;
    }
    auto& reg = app.pc.registry;
    bool ok;
    if (on) {
        recordOriginals(app, props, {kSpatialFormat});
        ok = reg.set(Hive::LocalMachine, props, kSpatialFormat, RegValue::str(kSonicClsid)) &&
             reg.set(Hive::LocalMachine, props, kSpatialEnable, RegValue::dword(1));
    } else {
        ok = reg.set(Hive::LocalMachine, props, kSpatialEnable, RegValue::dword(0)) &&
             restoreOriginals(app, props, {kSpatialFormat},
                              [&](const char* name) { return deleteValue(app, props, name); });
    }
    if (!ok) {
        app.notices.notice("Spatial audio needs Admin.");
        return false;
    }
    std::lock_guard lock(app.audio.lock);
    app.audio.sonic = on;
    return true;
}

bool setRawMode(App& app, bool on) {
    auto& audio = app.pc.audio;
    const std::string id = audio.defaultEndpoint(AudioFlow::Playback, AudioRole::Multimedia);
    return !id.empty() && audio.setDisableSysFx(id, on);
}

void setDucking(App& app, int value) {
    // Windows reads 3 as "Do nothing"; 2 still lowers other sounds by half.
    const int written = value >= kDuckReduce50 ? kDuckDoNothing : std::max(value, 0);
    app.pc.registry.set(Hive::CurrentUser, kDuckingKey, kDuckingValue, RegValue::dword(static_cast<uint32_t>(written)));
    std::lock_guard lock(app.audio.lock);
    app.audio.duck = written == kDuckDoNothing ? 2 : 1;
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
    // A missing value is Windows' own default: lower other sounds by 80%.
    const auto d = app.pc.registry.get(Hive::CurrentUser, kDuckingKey, kDuckingValue);
    const bool ducking = !d || d->type != RegType::Dword || d->number != kDuckDoNothing;
    std::lock_guard lock(app.audio.lock);
    app.audio.loudness = loud;
    app.audio.sonic = sonic;
    app.audio.raw = raw;
    app.audio.duck = ducking ? 1 : 2;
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
    return out;
}

}  // namespace rgw::audio
