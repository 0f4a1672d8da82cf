// The Performance, Network and Repair tabs.
#include <algorithm>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "core/app.hpp"
#include "fallback/fallback_ui.hpp"
#include "systools/network_tools.hpp"
#include "systools/process_tools.hpp"
#include "systools/startup_items.hpp"

namespace rgw::fallback {

namespace {

struct Card {
    const char *title, *subtitle, *risk;
    void (*run)(App& app);
};

void cards(App& app, const Card* list, size_t n) {
    const float width = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x * 2) / 3;
    for (size_t i = 0; i < n; ++i) {
        if (i % 3) ImGui::SameLine();
        if (toolCard(app, list[i].title, list[i].subtitle, list[i].risk, width)) list[i].run(app);
    }
}

}  // namespace

void drawPerformance(App& app, Ui& ui) {
    heading(app, "PERFORMANCE");
    if (button("Refresh")) act(app, systools::refreshProcesses);
    ImGui::SameLine();
    if (button("Trim RAM")) command(app, "trimRam");
    ImGui::SameLine();
    if (button("End selected")) task(app, "endSelected", "End selected", systools::endSelected);
    ImGui::SameLine();
    if (button("Old RAM Boost")) task(app, "ramBoost", "Old RAM Boost", systools::ramBoost);

    // Copies taken under the tools' lock: the task thread refreshes both lists.
    std::vector<ProcessRow> procs;
    std::vector<StartupItem> starts;
    {
        std::lock_guard lock(app.systools.lock);
        procs = app.systools.processes;
        starts = app.systools.startup;
    }
    const float h = ImGui::GetContentRegionAvail().y * 0.55f;
    ImGui::BeginChild("##procs", ImVec2(0, h), true);
    if (procs.empty()) ImGui::TextDisabled("Refresh lists the running processes.");
    const ProcessRow* current = nullptr;
    for (const auto& p : procs) {
        const std::string row = format("%u  %s  %s%s", p.pid, visibleControls(p.name).c_str(),
                                       formatSize(p.workingSet).c_str(), p.locked ? " lock" : "");
        ImGui::PushID(static_cast<int>(p.pid));
        if (selectable(row.c_str(), p.selected)) {
            systools::selectProcess(app, p.pid, !p.selected);
            ui.selectedProcess = static_cast<int>(p.pid);
        }
        ImGui::PopID();
        if (static_cast<int>(p.pid) == ui.selectedProcess) current = &p;
    }
    ImGui::EndChild();
    if (current)
        ImGui::Text("   %s  %s  whitelist/critical protected=%s", visibleControls(current->name).c_str(),
                    formatSize(current->workingSet).c_str(), current->locked ? "yes" : "no");
    else
        ImGui::TextDisabled("   Pick a process to see its details.");

    if (button("Refresh startup")) task(app, "startupList", "Refresh startup", StartupItems::list);
    ImGui::BeginChild("##startup", ImVec2(0, 0), true);
    if (starts.empty()) ImGui::TextDisabled("Refresh startup lists the programs that start with Windows.");
    for (size_t i = 0; i < starts.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (button(starts[i].enabled ? "ON" : "OFF", ImVec2(48 * ui.scale, 0)))
            task(app, "startupToggle", "Startup item", [i](App& a) { StartupItems::toggle(a, i); });
        ImGui::PopID();
        ImGui::SameLine();
        ImGui::Text("%s", visibleControls(starts[i].name).c_str());
        ImGui::SameLine();
        ImGui::TextDisabled("%s  %s", starts[i].location.c_str(), visibleControls(starts[i].detail).c_str());
    }
    ImGui::EndChild();
}

void drawNetwork(App& app, Ui& ui) {
    heading(app, "NETWORK");
    static constexpr Card kCards[] = {
        {"Diagnostics", "IP + ping + verdict", "Safe", [](App& a) { command(a, "netDiag"); }},
        {"Flush DNS", "Clear resolver cache", "Safe", [](App& a) { command(a, "flushDns"); }},
        {"Renew IP", "Release / renew", "Caution", [](App& a) { command(a, "renewIp"); }},
        {"Reset stack", "Winsock + IP", "Reboot",
         [](App& a) { task(a, "networkReset", "Reset network stack", systools::networkReset); }},
    };
    cards(app, kCards, std::size(kCards));
    ImGui::Spacing();
    ImGui::TextDisabled("Adapters  (needs Admin to write DNS)");
    ImGui::SameLine();
    if (button("Refresh adapters")) act(app, systools::refreshAdapters);

    std::vector<NetAdapter> adapters;
    {
        std::lock_guard lock(app.systools.lock);
        adapters = app.systools.adapters;
    }
    ImGui::BeginChild("##adapters", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.6f), true);
    for (size_t i = 0; i < adapters.size(); ++i) {
        const auto& a = adapters[i];
        const std::string row = a.name + "  " + (a.up ? "UP" : "down");
        ImGui::PushID(static_cast<int>(i));
        if (selectable(row.c_str(), app.selectedAdapterIndex == static_cast<int>(i)))
            app.selectedAdapterIndex = static_cast<int>(i);
        ImGui::PopID();
        ImGui::TextDisabled("   IPv4 %s   GW %s", a.ipv4.empty() ? "(none)" : a.ipv4.c_str(),
                            a.gateway.empty() ? "(none)" : a.gateway.c_str());
        ImGui::TextDisabled("   DNS %s", a.dns.empty() ? "(none)" : a.dns.c_str());
    }
    ImGui::EndChild();
    const std::string target = systools::selectedAdapterName(app);
    ImGui::Text("Set DNS on: %s", target.empty() ? "(none)" : target.c_str());
    if (button("Cloudflare 1.1.1.1")) command(app, "dnsCf");
    ImGui::SameLine();
    if (button("Google 8.8.8.8")) command(app, "dnsGo");
    ImGui::SameLine();
    if (button("Quad9 9.9.9.9")) command(app, "dnsQ9");
    ImGui::SameLine();
    if (button("DNS automatic (DHCP)")) command(app, "dnsDhcp");
    ImGui::SameLine();
    if (button("IPv4 automatic (DHCP)")) task(app, "ipv4Dhcp", "IPv4 automatic", systools::setIpv4Automatic);
    (void)ui;
}

void drawRepair(App& app, Ui&) {
    heading(app, "REPAIR");
    if (app.tasks.busy())
        ImGui::TextColored(colour(kNoticeAmber), "A long tool is running. Leave this window open.");
    else
        ImGui::TextDisabled("SFC / DISM take 10\u201320 minutes.");
    ImGui::Spacing();
    static constexpr Card kCards[] = {
        {"Hardware", "Snapshot", "Safe", [](App& a) { command(a, "hardware"); }},
        {"Restore point", "System Restore", "Admin", [](App& a) { command(a, "restorePoint"); }},
        {"SFC", "10\u201320 min", "Admin", [](App& a) { command(a, "sfc"); }},
        {"DISM", "10\u201320 min", "Admin", [](App& a) { command(a, "dism"); }},
        {"Component cleanup", "WinSxS", "Admin", [](App& a) { command(a, "componentCleanup"); }},
        {"CHKDSK", "Next reboot", "Reboot", [](App& a) { command(a, "chkdsk"); }},
    };
    cards(app, kCards, std::size(kCards));
}

}  // namespace rgw::fallback
