#include "platform/audio.hpp"
#include "platform/instance.hpp"
#include "platform/loopback.hpp"
#include "platform/network.hpp"
#include "platform/pipes.hpp"
#include "platform/programs.hpp"

namespace rgw::platform {

namespace {

class NoNetwork final : public Network {
public:
    std::optional<std::vector<AdapterInfo>> adapters() override { return std::nullopt; }
    HttpsResponse https(const HttpsRequest&) override { return {}; }
};

class NoPrograms final : public Programs {
public:
    std::optional<std::string> startupFolder(bool) override { return std::nullopt; }
    std::string companyName(const std::string&) override { return {}; }
};

class NoPipes final : public Pipes {
public:
    std::unique_ptr<PipeConnection> openExisting(const std::string&) override { return nullptr; }
};

class NoLoopback final : public Loopback {
public:
    std::unique_ptr<LoopbackListener> listen(uint16_t) override { return nullptr; }
};

class NoAudio final : public Audio {
public:
    std::optional<std::vector<AudioEndpoint>> activeEndpoints(AudioFlow) override { return std::nullopt; }
    std::string defaultEndpoint(AudioFlow, AudioRole) override { return {}; }
    bool setDefaultEndpoint(const std::string&, AudioRole) override { return false; }
    bool setEndpointVisibility(const std::string&, bool) override { return false; }
    std::optional<uint32_t> disableSysFx(const std::string&) override { return std::nullopt; }
    bool setDisableSysFx(const std::string&, bool) override { return false; }
    bool playSoundFile(const std::string&) override { return false; }
    bool playSoundMemory(const std::string&) override { return false; }
};

class NoInstance final : public Instance {
public:
    std::unique_ptr<InstanceClaim> claim() override { return std::make_unique<InstanceClaim>(); }
    bool askToShow() override { return false; }
};

}  // namespace

Instance& unavailableInstance() {
    static NoInstance none;
    return none;
}

Audio& unavailableAudio() {
    static NoAudio none;
    return none;
}

Pipes& unavailablePipes() {
    static NoPipes none;
    return none;
}

Loopback& unavailableLoopback() {
    static NoLoopback none;
    return none;
}

Network& unavailableNetwork() {
    static NoNetwork none;
    return none;
}

Programs& unavailablePrograms() {
    static NoPrograms none;
    return none;
}

}  // namespace rgw::platform
