#pragma once
// Network adapters and HTTPS requests, as the network tools and the HTTPS
// client routines reach them. Adapter names and descriptions are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rgw::platform {

struct NetAddress {
    int family = 4;    // 4 or 6
    std::string text;  // numeric form: "192.168.1.20", "fe80::1"
};

struct AdapterInfo {
    std::string name;  // friendly name, as netsh expects it
    std::string description;
    uint32_t ifType = 6;  // IANA interface type: 6 Ethernet, 71 Wi-Fi, 24 software loopback
    int operStatus = 1;   // 1 Up, 2 Down, 3 Testing, 4 Unknown, 5 Dormant, 6 NotPresent, 7 LowerLayerDown
    uint32_t ifIndex = 0;
    std::vector<NetAddress> unicast;  // in the order Windows reports them
    std::vector<NetAddress> dnsServers;
    std::vector<NetAddress> gateways;
};

// What an answer may hold unless the caller says otherwise: far above any page,
// image or installer the program fetches, far below what would exhaust memory.
inline constexpr uint64_t kDefaultMaxBody = 64ull * 1024 * 1024;

// How long one request may take, in milliseconds (0: no limit). Each step has its own
// limit (name resolution, connecting, sending, then each wait for the answer
// and for each part of the body); totalMs bounds the whole request, so a
// server that trickles its answer cannot hold a caller either: past it the
// request is unanswered, with no body. The defaults suit the largest
// downloads; quick lookups pass shorter ones.
struct HttpsLimits {
    uint32_t resolveMs = 10'000;
    uint32_t connectMs = 10'000;
    uint32_t sendMs = 30'000;
    uint32_t receiveMs = 30'000;
    uint32_t totalMs = 600'000;
};

struct HttpsRequest {
    std::string host;
    uint16_t port = 443;
    std::string method = "GET";
    std::string path = "/";
    std::string userAgent;
    std::string headers;                 // extra header lines, each ending in "\r\n"; empty for none
    std::string body;                    // request body bytes; empty for none
    uint64_t maxBody = kDefaultMaxBody;  // a longer answer is not read on
    HttpsLimits limits = {};
};

struct HttpsResponse {
    bool answered = false;  // false: no connection, TLS failure, time-out, ...
    int status = 0;         // the HTTP status when answered
    std::string body;       // the whole body as received (possibly cut short by a failed read)
    bool tooLarge = false;  // the answer held more than maxBody bytes: reading stopped, body is empty
};

class Network {
public:
    virtual ~Network() = default;
    // Every adapter with its addresses of all families, in Windows' order.
    // Empty when the system cannot report them.
    virtual std::optional<std::vector<AdapterInfo>> adapters() = 0;
    // One blocking request over TLS with its own session; nothing is reused.
    virtual HttpsResponse https(const HttpsRequest& request) = 0;
};

// A machine without networking: no adapters, every request fails.
Network& unavailableNetwork();

}  // namespace rgw::platform
