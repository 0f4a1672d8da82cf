#pragma once
// The network page: the adapter list, DNS presets and DHCP, flush, renew,
// Winsock and stack reset, diagnostics, pings, the speed test and the public IP.
#include <string>

#include "platform/network.hpp"
#include "systools/systools.hpp"

namespace rgw {

struct App;

namespace systools {

inline constexpr const char* kSpeedTestHost = "speed.cloudflare.com";
inline constexpr const char* kSpeedTestPath = "/__down?bytes=8000000";
inline constexpr const char* kPublicIpHost = "api.ipify.org";
// The speed test's ~8 MB download may take a while on a slow line; a host
// that stops sending is given up on.
inline constexpr platform::HttpsLimits kSpeedTestLimits{5'000, 5'000, 10'000, 15'000, 120'000};

void refreshAdapters(App& app);
// The name of the adapter at selectedAdapterIndex; empty outside the list.
std::string selectedAdapterName(App& app);

void setDnsPreset(App& app, const std::string& primary, const std::string& secondary);
void setDnsAutomatic(App& app);
void setIpv4Automatic(App& app);
void renewIp(App& app);
void renewIpQuiet(App& app);
void winsockReset(App& app);
void networkReset(App& app);
void networkDiagnostics(App& app);
void quickPing(App& app, const std::string& address, const std::string& label);
void speedTest(App& app);
void publicIp(App& app);

// The last diagnostics verdict and public IP, read under the tools' lock.
std::string networkVerdict(App& app);
std::string publicIpText(App& app);

}  // namespace systools
}  // namespace rgw
