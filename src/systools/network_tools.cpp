#include "systools/network_tools.hpp"

#include "common/text.hpp"
#include "core/app.hpp"
#include "services/command_runner.hpp"
#include "services/https_client.hpp"
#include "services/outside_text.hpp"

namespace rgw::systools {

namespace {

constexpr size_t kMaxNameBytes = 255;

// At most max bytes, never cutting a UTF-8 sequence in two.
std::string utf8Prefix(const std::string& s, size_t max) {
    if (s.size() <= max) return s;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

std::string firstV4(const std::vector<platform::NetAddress>& list) {
    for (const auto& a : list)
        if (a.family == 4) return a.text;
    return {};
}

std::string dnsText(const std::vector<platform::NetAddress>& list) {
    std::string out;
    for (const auto& a : list)
        if (a.family == 4) out += (out.empty() ? "" : " / ") + a.text;
    return out.empty() ? "(DHCP / none)" : out;
}

// The adapter name quoted for a netsh line that cmd.exe runs; empty (after an
// Issue) when the name holds something cmd.exe would act on even inside quotes.
std::optional<std::string> quotedAdapter(App& app, const std::string& name) {
    std::string quoted;
    if (quoteCmdArgument(name, quoted)) return quoted;
    app.notices.issue(
        "The adapter name holds a quote, %, ! or a control character and cannot be passed to netsh safely. Rename "
        "the adapter in Windows and try again.");
    return std::nullopt;
}

void setText(App& app, std::string SystoolsState::*field, std::string value) {
    std::lock_guard lock(app.systools.lock);
    app.systools.*field = std::move(value);
}

std::string getText(App& app, std::string SystoolsState::*field) {
    std::lock_guard lock(app.systools.lock);
    return app.systools.*field;
}

void releaseRenew(App& app) {
    CommandRunner::run(app, "ipconfig /release >nul 2>&1", nullptr);
    CommandRunner::run(app, "ipconfig /renew >nul 2>&1", nullptr);
}

}  // namespace

void refreshAdapters(App& app) {
    std::vector<NetAdapter> rows;
    if (auto list = app.pc.network.adapters()) {
        for (const auto& a : *list) {
            if (a.ifType == 24 || (a.operStatus != 1 && a.operStatus != 5)) continue;  // loopback, not up
            NetAdapter r;
            r.name = utf8Prefix(a.name, kMaxNameBytes);
            r.description = utf8Prefix(a.description, kMaxNameBytes);
            r.ipv4 = firstV4(a.unicast);
            r.gateway = firstV4(a.gateways);
            r.dns = dnsText(a.dnsServers);
            r.ifIndex = a.ifIndex;
            r.up = a.operStatus == 1;
            rows.push_back(std::move(r));
        }
    }
    std::lock_guard lock(app.systools.lock);
    app.systools.adapters = std::move(rows);
    const int n = static_cast<int>(app.systools.adapters.size());
    if (app.selectedAdapterIndex < 0 || app.selectedAdapterIndex >= n) app.selectedAdapterIndex = 0;
}

std::string selectedAdapterName(App& app) {
    std::lock_guard lock(app.systools.lock);
    const int i = app.selectedAdapterIndex;
    const auto& list = app.systools.adapters;
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[i].name : std::string();
}

void setDnsPreset(App& app, const std::string& primary, const std::string& secondary) {
    if (!requireAdmin(app, "DNS change")) return;
    const std::string name = selectedAdapterName(app);
    if (name.empty()) {
        app.notices.notice("Pick an adapter.");
        return;
    }
    const auto quoted = quotedAdapter(app, name);
    if (!quoted) return;
    const int code = CommandRunner::run(
        app, "netsh interface ip set dns name=" + *quoted + " static " + primary + " primary", nullptr);
    if (!secondary.empty())
        CommandRunner::run(app, "netsh interface ip add dns name=" + *quoted + " " + secondary + " index=2", nullptr);
    CommandRunner::run(app, kFlushDns, nullptr);
    if (code != 0)
        app.notices.issue("netsh failed. Check the adapter name.");
    else
        app.notices.done("DNS on " + name + " -> " + primary + (secondary.empty() ? "" : " / " + secondary));
    refreshAdapters(app);
}

namespace {

// The selected adapter back to automatic: one netsh line ("This action" gate;
// an empty name is passed as it is and makes netsh fail).
struct ToDhcp {
    const char* setting;  // "dns" or "address"
    const char* value;    // what follows the name
    const char* failed;
    const char* subject;  // "DNS on " or "IPv4 on ", then the name and done
    const char* done;
    bool flush;
};

void adapterToDhcp(App& app, const ToDhcp& t) {
    if (!requireAdmin(app, "This action")) return;
    const std::string name = selectedAdapterName(app);
    const auto quoted = quotedAdapter(app, name);
    if (!quoted) return;
    const std::string line = std::string("netsh interface ip set ") + t.setting + " name=" + *quoted + " " + t.value;
    if (CommandRunner::run(app, line, nullptr) != 0)
        app.notices.issue(t.failed);
    else
        app.notices.done(t.subject + name + t.done);
    if (t.flush) CommandRunner::run(app, kFlushDns, nullptr);
    refreshAdapters(app);
}

}  // namespace

void setDnsAutomatic(App& app) {
    adapterToDhcp(app, {"dns", "dhcp", "Could not set DHCP DNS.", "DNS on ", " back to automatic (DHCP).", true});
}

void setIpv4Automatic(App& app) {
    adapterToDhcp(app, {"address", "source=dhcp", "IPv4 DHCP failed.", "IPv4 on ", " set to automatic.", false});
}

void flushDns(App& app) {
    CommandRunner::run(app, kFlushDns, nullptr);
    app.notices.done("DNS flushed.");
}

void renewIp(App& app) {
    releaseRenew(app);
    app.notices.done("IP released and renewed.");
}

void renewIpQuiet(App& app) {
    releaseRenew(app);
    app.notices.done("IP renewed.");
}

void winsockReset(App& app) {
    if (!requireAdmin(app, "Winsock reset")) return;
    CommandRunner::run(app, "netsh winsock reset >nul 2>&1", nullptr);
    app.notices.notice("Winsock reset queued. Reboot to finish.");
}

void networkReset(App& app) {
    if (app.settings.confirmClean && !app.pc.shell.askYesNo("Network Reset", "Reset stack? Plan a reboot.")) return;
    for (const char* cmd : {kFlushDns, "netsh winsock reset >nul 2>&1", "netsh int ip reset >nul 2>&1"})
        CommandRunner::run(app, cmd, nullptr);
    app.notices.notice("Network reset done. Reboot when you can.");
}

void networkDiagnostics(App& app) {
    app.notices.plain("Network diagnostics...");
    const auto lines = split(CommandRunner::capture(app, "ipconfig"), '\n');
    for (size_t i = 0; i < lines.size() && i < 24; ++i)
        if (!lines[i].empty()) app.notices.plain(lines[i]);
    const bool resolver = pingAnswered(CommandRunner::capture(app, "ping -n 2 1.1.1.1"));
    const bool internet = pingAnswered(CommandRunner::capture(app, "ping -n 1 8.8.8.8"));
    std::string verdict;
    if (!internet)
        verdict = "No reply off-machine. Check Wi-Fi / cable / gateway.";
    else if (resolver)
        verdict = "Path looks healthy. Internet and DNS both answered.";
    else
        verdict = "Internet works, DNS is the weak point. Try Flush DNS.";
    setText(app, &SystoolsState::verdict, verdict);
    app.notices.done(verdict);
}

std::string pingShown(int ms) {
    return ms > 0 ? std::to_string(ms) + " ms" : "no reply";
}

void quickPing(App& app, const std::string& address, const std::string& label) {
    const int ms = pingReplyMs(CommandRunner::capture(app, "ping -n 1 " + address));
    app.systools.lastPingMs = ms;
    if (ms > 0)
        app.notices.done(label + pingShown(ms));
    else
        app.notices.notice(label + pingShown(ms));
}

void speedTest(App& app) {
    app.notices.plain("Speed test \u2014 ping then ~8 MB download...");
    std::string pingOut;
    CommandRunner::run(app, "ping -n 1 1.1.1.1", &pingOut);
    const int ping = pingReplyMs(pingOut);
    app.systools.lastPingMs = ping;
    const uint32_t start = app.pc.clock.tickMs();
    const std::string body = httpsGet(app, kSpeedTestHost, kSpeedTestPath, platform::kDefaultMaxBody, kSpeedTestLimits);
    const double seconds = static_cast<uint32_t>(app.pc.clock.tickMs() - start) / 1000.0;
    const double mbps = downloadMbps(body.size(), seconds);
    app.systools.speedMbps = mbps;
    if (mbps > 0)
        app.notices.done(format("Ping %s  \u00b7  Download %.1f Mbps", pingShown(ping).c_str(), mbps));
    else
        app.notices.notice("Speed test could not finish. Check the connection.");
}

void publicIp(App& app) {
    setText(app, &SystoolsState::publicIp, "");
    const std::string value =
        acceptPublicIp(httpsGet(app, kPublicIpHost, "/", platform::kDefaultMaxBody, kLookupLimits))
            .value_or("unavailable");
    setText(app, &SystoolsState::publicIp, value);
    app.notices.done("Public IP " + value);
}

std::string networkVerdict(App& app) {
    return getText(app, &SystoolsState::verdict);
}
std::string publicIpText(App& app) {
    return getText(app, &SystoolsState::publicIp);
}

}  // namespace rgw::systools
