#pragma once
// Audio endpoints and the Windows-level effects beside Equalizer APO:
// loudness equalisation, spatial sound, raw mode and communications ducking;
// whether Equalizer APO is there. What the other features use of audio.
#include <string>
#include <vector>

#include "core/audio_state.hpp"
#include "platform/audio.hpp"
#include "platform/registry.hpp"

namespace rgw {

struct App;

namespace audio {

inline constexpr size_t kMaxEndpointsPerFlow = 16;

inline constexpr const char* kLoudnessClsid = "{d04e05a6-594b-4fb6-a80d-01af5eed7dc8}";
inline constexpr const char* kLoudnessStream = "{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},1";
inline constexpr const char* kLoudnessMode = "{d04e05a6-594b-4fb6-a80d-01af5eed7dc8},2";
inline constexpr const char* kLoudnessFxClsid = "{E0F158E1-CB04-4FA6-B3C7-7C6C0C2B3C5F}";
inline constexpr const char* kLoudnessEnable = "{fc52a749-4be9-4710-8595-2ab7e5ac89bf},4";
inline constexpr const char* kLoudnessRelease = "{fc52a749-4be9-4710-8595-2ab7e5ac89bf},3";
inline constexpr const char* kSpatialFormat = "{e4870e26-3cc5-4cd2-ba46-ca0a9a70ed04},0";
inline constexpr const char* kSpatialEnable = "{e4870e26-3cc5-4cd2-ba46-ca0a9a70ed04},2";
inline constexpr const char* kSonicClsid = "{b53d8d67-3db5-4e51-83ab-d1f0c2b5de59}";
// Raw mode: the endpoint's disable-system-effects value, below its FxProperties key.
inline constexpr const char* kRawMode = platform::kDisableSysFxKey;
// Where the effect values an endpoint had before our first change are kept
// (below HKLM, and below HKCU for the ducking preference).
inline constexpr const char* kOriginalsKey = "Software\\Rigwarden\\AudioEffects";
inline constexpr const char* kDuckingKey = "Software\\Microsoft\\Multimedia\\Audio";
inline constexpr const char* kDuckingValue = "UserDuckingPreference";

// The registry's UserDuckingPreference values, as the Sound control panel's
// Communications tab sets them.
inline constexpr int kDuckMuteOthers = 0;
inline constexpr int kDuckReduce80 = 1;
inline constexpr int kDuckReduce50 = 2;
inline constexpr int kDuckDoNothing = 3;
// A mix or preset that leaves the ducking preference as it is.
inline constexpr int kDuckKeep = -1;

// Why an effect switch changed nothing.
inline constexpr const char* kNoPlaybackDevice = "No playback device found. Plug in your headset and Read devices.";
inline constexpr const char* kLoudnessNeedsAdmin = "Loudness EQ needs Admin (HKLM audio device).";
inline constexpr const char* kSpatialNeedsAdmin = "Spatial audio needs Admin.";
inline constexpr const char* kRawModeNeedsAdmin = "Raw mode needs Admin (the device's own settings).";
inline constexpr const char* kRawModeRefused = "Windows did not take raw mode for the playback device.";

// HKLM key of a playback endpoint: the Render key joined with the id's last brace group.
std::string endpointKey(const std::string& playbackId);

void enumerateAudioDevices(App& app);
// The same without the count's Done line, for callers that answer something
// else; false (after the enumerator's Notice) when the list could not be read.
bool refreshAudioDevices(App& app, size_t* listed = nullptr);
// Ids must name a listed endpoint of the right kind; empty leaves that side unchanged.
void setDefaultDevices(App& app, const std::string& playbackId, const std::string& micId);
// False when nothing was changed: no playback device, or the endpoint key
// could not be written (not elevated); the reason is raised as a Notice and
// put in *refusal. An "off" puts back what the endpoint had before the first
// change and deletes only values the program created; with nothing of the
// program's there it changes nothing.
bool setLoudness(App& app, bool on, std::string* refusal = nullptr);
bool setSpatial(App& app, bool on, std::string* refusal = nullptr);
// Raises nothing: the reason goes to *refusal. Writes only a change.
bool setRawMode(App& app, bool on, std::string* refusal = nullptr);
// Windows' own UserDuckingPreference value (0 mute others, 1 lower by 80%,
// 2 lower by 50%, 3 do nothing), written only when it differs from the
// current one; anything else (kDuckKeep) leaves it. The value before the
// first change is recorded.
bool setDucking(App& app, int value);
// The "lower other sounds" switch: on gives back the user's own ducking value
// when there was one (else 1), off writes 3 (or gives back a recorded 3).
bool setDuckingOn(App& app, bool on);
void reassertPlaybackDevice(App& app);
void readAudioState(App& app);

// The effect values an effect change may write, for the tune snapshot.
struct EffectValue {
    platform::Hive hive;
    std::string key, name;
};
std::vector<EffectValue> effectValues(App& app);

}  // namespace audio

namespace apo {
// Looks whether Equalizer APO is installed, owned by another stack or hooked
// by us, and publishes it into the audio state.
ApoState detectApo(App& app);
}  // namespace apo

}  // namespace rgw
