// The Settings and Help tabs.
#include <string>
#include <vector>

#include "common/text.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "core/update_state.hpp"
#include "discord/server_card.hpp"
#include "fallback/fallback_logic.hpp"
#include "fallback/fallback_ui.hpp"
#include "persistence/store_file.hpp"

namespace rgw::fallback {

namespace {

// Lists and texts of the settings that a running task reads (the whitelist
// while it lists processes) are replaced only between tasks; tasks start on
// this thread, so none can begin while the change is made.
bool idleForChange(App& app) {
    if (!app.tasks.busy()) return true;
    app.notices.notice("Already working.");
    return false;
}

}  // namespace

void drawSettings(App& app, Ui& ui) {
    heading(app, "SETTINGS");
    Settings& s = app.settings;
    ImGui::BeginChild("##settings", ImVec2(0, 0), false);
    checkbox("Dry run", &s.dryRun);
    checkbox("Confirm", &s.confirmClean);
    checkbox("Explain mode", &s.explainMode);
    checkbox("Pause while gaming", &s.gameLock);
    checkbox("Family mode (lock kill / deep clean)", &s.familyMode);
    checkbox("Windows notifications", &s.toasts);
    checkbox("Sunday scheduled clean", &s.scheduleOn);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120 * ui.scale);
    int hour = clampHour(s.scheduleHour);
    if (ImGui::InputInt("Hour", &hour) || hour != s.scheduleHour) s.scheduleHour = clampHour(hour);
    checkbox("RGB fade", &s.rgbFadeEnabled);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120 * ui.scale);
    float speed = clampFadeSpeed(s.rgbFadeSpeed);
    if (ImGui::InputFloat("Speed", &speed, 0.1f, 1.0f, "%.3f") || speed != s.rgbFadeSpeed)
        s.rgbFadeSpeed = clampFadeSpeed(speed);
    float accent[4] = {s.accentR, s.accentG, s.accentB, s.accentA};
    ImGui::SetNextItemWidth(320 * ui.scale);
    if (ImGui::ColorEdit4("Accent", accent)) {
        s.accentR = accent[0];
        s.accentG = accent[1];
        s.accentB = accent[2];
        s.accentA = accent[3];
    }
    ImGui::Spacing();
    ImGui::TextDisabled("Browsers");
    checkbox("Chrome", &s.scanChrome);
    ImGui::SameLine();
    checkbox("Edge", &s.scanEdge);
    ImGui::SameLine();
    checkbox("Brave", &s.scanBrave);
    ImGui::SameLine();
    checkbox("Firefox", &s.scanFirefox);
    ImGui::SameLine();
    checkbox("Opera GX", &s.scanOperaGX);
    ImGui::Spacing();
    if (button("Export profile")) act(app, exportProfile);
    ImGui::SameLine();
    if (button("Import profile") && idleForChange(app)) act(app, importProfile);
    ImGui::Spacing();
    ImGui::TextDisabled("Whitelist");
    ImGui::SetNextItemWidth(320 * ui.scale);
    ImGui::InputText("##whitelist", ui.whitelistText, sizeof ui.whitelistText);
    ImGui::SameLine();
    if (button("Add") && ui.whitelistText[0] && idleForChange(app)) {
        s.whitelist.push_back(toLower(ui.whitelistText));
        ui.whitelistText[0] = 0;
    }
    for (const auto& w : s.whitelist) ImGui::BulletText("%s", w.c_str());
    ImGui::Spacing();
    if (button("Save")) {
        act(app, saveSettingsAndStore);
        app.notices.done("Saved.");
    }
    ImGui::SameLine();
    if (button("Reset") && idleForChange(app)) {
        s = app.factoryDefaults;
        act(app, saveSettingsAndStore);
    }
    ImGui::Spacing();
    // The updater exists now, so the window says what the feed offered rather than that none is hosted.
    const UpdateOffer offer = app.update.offer();
    if (offer.pending) {
        ImGui::TextDisabled("Version %s  -  %s", versionText().c_str(),
                            offer.message.empty() ? "Update available." : offer.message.c_str());
        ImGui::SameLine();
        if (button("Update")) command(app, "doUpdate", "");
        ImGui::SameLine();
        if (button("Not now")) command(app, "skipUpdate", "");
    } else {
        ImGui::TextDisabled("Version %s", versionText().c_str());
    }
    ImGui::EndChild();
}

void drawHelp(App& app, Ui& ui) {
    heading(app, "HELP");
    bool ok = false, busy = false;
    int online = 0, members = 0;
    std::string name;
    std::vector<DiscordPerson> people;
    {
        std::lock_guard lock(app.discord.cardLock);
        ok = app.discord.ok;
        busy = app.discord.busy;
        online = app.discord.online;
        members = app.discord.members;
        name = app.discord.name.empty() ? "Quillhaven" : app.discord.name;
        people = app.discord.people;
    }
    // Opening the tab fetches the card once when it is neither loaded nor loading.
    if (!ok && !busy && !ui.cardRequested) {
        ui.cardRequested = true;
        act(app, refreshServerCard);
    }
    ImGui::BeginChild("##card", ImVec2(0, 230 * ui.scale), true);
    if (ui.cardTexture) {
        const float side = 64 * ui.scale;
        const float w = ui.cardWidth >= ui.cardHeight ? side : side * ui.cardWidth / ui.cardHeight;
        const float h = ui.cardHeight >= ui.cardWidth ? side : side * ui.cardHeight / ui.cardWidth;
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(ui.cardTexture)), ImVec2(w, h));
        ImGui::SameLine();
    }
    ImGui::BeginGroup();
    ImGui::TextColored(accentColour(app), "%s", name.c_str());
    if (ok)
        ImGui::Text("%d online    %d members", online, members);
    else
        ImGui::TextDisabled("%s", busy ? "Fetching server..." : "Loading...");
    ImGui::EndGroup();
    if (!people.empty()) {
        ImGui::TextDisabled("Online now");
        std::string names;
        for (const auto& p : people) {
            if (!names.empty()) names += ", ";
            names += p.name;
        }
        ImGui::TextWrapped("%s", names.c_str());
    }
    if (button("Join Discord")) command(app, "joinDiscord");
    ImGui::SameLine();
    if (button("Refresh card")) command(app, "refreshDiscord");
    ImGui::EndChild();

    ImGui::Spacing();
    heading(app, "HOW IT WORKS");
    ImGui::PushTextWrapPos(0);
    ImGui::TextWrapped(
        "X and close send the app to the tray. Right-click the tray icon to Exit or run Quick Optimize.");
    ImGui::TextWrapped("Clean only touches this Windows account: temps, browser cache, thumbnails, dumps you select.");
    ImGui::TextWrapped("Network DNS buttons need Administrator. Pick Ethernet or Wi-Fi first, then 1.1.1.1.");
    ImGui::TextWrapped("Family mode in Settings blocks End Process and Deep Clean.");
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    ImGui::TextDisabled("v%s", versionText().c_str());
}

}  // namespace rgw::fallback
