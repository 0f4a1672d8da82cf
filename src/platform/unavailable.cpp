#include "platform/network.hpp"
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

}  // namespace

Network& unavailableNetwork() {
    static NoNetwork none;
    return none;
}

Programs& unavailablePrograms() {
    static NoPrograms none;
    return none;
}

}  // namespace rgw::platform
