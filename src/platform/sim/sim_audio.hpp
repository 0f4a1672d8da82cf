#pragma once
// The simulated PC's audio endpoints (machine.json "audio"). Endpoint
// properties live in the simulated registry under the endpoint's key, as on
// Windows; default changes, visibility and sounds are journalled.
#include <map>
#include <mutex>
#include <vector>

#include "platform/audio.hpp"

namespace rgw::platform::sim {

class SimMachine;

class SimAudio final : public Audio {
public:
    explicit SimAudio(SimMachine& m);
    std::optional<std::vector<AudioEndpoint>> activeEndpoints(AudioFlow flow) override;
    std::string defaultEndpoint(AudioFlow flow, AudioRole role) override;
    bool setDefaultEndpoint(const std::string& id, AudioRole role) override;
    bool setEndpointVisibility(const std::string& id, bool visible) override;
    std::optional<uint32_t> disableSysFx(const std::string& id) override;
    bool setDisableSysFx(const std::string& id, bool on) override;
    bool playSoundFile(const std::string& path) override;
    bool playSoundMemory(const std::string& wav) override;

private:
    // The registry key of an endpoint's FxProperties; empty when no such endpoint.
    std::string fxKey(const std::string& id);
    bool known(const std::string& id, AudioFlow* flow);
    SimMachine& m_;
    std::mutex mutex_;
    bool enumerator_ = true, policy_ = true, sound_ = true;
    std::vector<AudioEndpoint> playback_, recording_;
    std::map<std::pair<int, int>, std::string> defaults_;  // (flow, role) -> id
};

}  // namespace rgw::platform::sim
