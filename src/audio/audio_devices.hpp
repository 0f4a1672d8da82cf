#pragma once
// Audio endpoints and the Windows-level effects beside Equalizer APO:
// loudness equalisation, spatial sound, raw mode and communications ducking.
#include <string>
#include <vector>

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
// Where the effect values an endpoint had before our first change are kept.
inline constexpr const char* kOriginalsKey = "Software\\Rigwarden\\AudioEffects";
inline constexpr const char* kDuckingKey = "Software\\Microsoft\\Multimedia\\Audio";
inline constexpr const char* kDuckingValue = "UserDuckingPreference";

// The registry's UserDuckingPreference values, as the Sound control panel's
// Communications tab sets them.
inline constexpr int kDuckMuteOthers = 0;
inline constexpr int kDuckReduce80 = 1;
inline constexpr int kDuckReduce50 = 2;
inline constexpr int kDuckDoNothing = 3;

// HKLM key of a playback endpoint: the Render key joined with the id's last brace group.
std::string endpointKey(const std::string& playbackId);

void enumerateAudioDevices(App& app);
// Ids must name a listed endpoint of the right kind; empty leaves that side unchanged.
void setDefaultDevices(App& app, const std::string& playbackId, const std::string& micId);
// false when the endpoint key could not be written (not elevated).
bool setLoudness(App& app, bool on);
bool setSpatial(App& app, bool on);
bool setRawMode(App& app, bool on);
// 1 (or 0): Windows lowers other sounds during calls; 2 or more: it leaves them alone.
void setDucking(App& app, int value);
void reassertPlaybackDevice(App& app);
void readAudioState(App& app);

// The effect values an effect change may write, for the tune snapshot.
struct EffectValue {
    platform::Hive hive;
    std::string key, name;
};
std::vector<EffectValue> effectValues(App& app);

}  // namespace audio
}  // namespace rgw
