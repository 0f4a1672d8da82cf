#pragma once
// Audio endpoints as Core Audio shows them, the policy object that sets
// default endpoints, an endpoint's property store, and sound playback.
// Ids and names are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rgw::platform {

enum class AudioFlow { Playback, Recording };
enum class AudioRole { Console, Multimedia, Communications };

struct AudioEndpoint {
    std::string id;
    std::string name;  // friendly name; empty when the endpoint has none as text
};

// {1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},5: the endpoint's "disable system effects" flag.
inline constexpr const char* kDisableSysFxKey = "{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5";

// Where Windows keeps an endpoint's settings below HKEY_LOCAL_MACHINE.
inline constexpr const char* kRenderEndpointsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render";
inline constexpr const char* kCaptureEndpointsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Capture";
// The endpoint's key name: its id from the last opening brace on (the whole id when it has none).
inline std::string endpointKeyName(const std::string& id) {
    const size_t brace = id.rfind('{');
    return brace == std::string::npos ? id : id.substr(brace);
}

class Audio {
public:
    virtual ~Audio() = default;
    // The active endpoints in the enumerator's order; empty optional when the
    // enumerator cannot be created.
    virtual std::optional<std::vector<AudioEndpoint>> activeEndpoints(AudioFlow flow) = 0;
    // The default endpoint's id for a role; empty when there is none.
    virtual std::string defaultEndpoint(AudioFlow flow, AudioRole role) = 0;
    // Through the policy-configuration object; false when it cannot be created or refuses.
    virtual bool setDefaultEndpoint(const std::string& id, AudioRole role) = 0;
    virtual bool setEndpointVisibility(const std::string& id, bool visible) = 0;
    // The disable-system-effects property: a 32-bit unsigned or boolean value
    // read as a number; empty when unreadable or of another type.
    virtual std::optional<uint32_t> disableSysFx(const std::string& id) = 0;
    // Writes it as a 32-bit unsigned value and commits the store.
    virtual bool setDisableSysFx(const std::string& id, bool on) = 0;
    // Starts playing a WAV file or WAV bytes and returns at once; false when it
    // could not start. A new sound stops the one before.
    virtual bool playSoundFile(const std::string& path) = 0;
    virtual bool playSoundMemory(const std::string& wav) = 0;
};

// A machine without sound: no enumerator, nothing plays.
Audio& unavailableAudio();

}  // namespace rgw::platform
